#include "modLogText.h"

#include "VisibleText.h"

#include <QLocale>

#include <algorithm>

namespace {

bool breaksLine(QChar ch)
{
    switch (ch.category()) {
    case QChar::Other_Control:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

bool endsLine(QChar ch)
{
    return ch == u'\r' || ch == u'\n';
}

} // namespace

QString LogLineText(const QString &text)
{
    // None of these is a surrogate, so the text is looked at unit by unit.
    qsizetype first = 0;
    while (first < text.size() && !breaksLine(text.at(first)))
        ++first;
    if (first == text.size())
        return VisibleText(text);
    QString cleaned;
    cleaned.reserve(text.size() - 1);
    cleaned.append(QStringView(text).left(first));
    for (qsizetype i = first + 1; i < text.size(); ++i) {
        if (!breaksLine(text.at(i)))
            cleaned.append(text.at(i));
    }
    return VisibleText(cleaned);
}

QString LogPaneLines::shown(QStringView appended)
{
    // Calls onLine(from, to, lengthBefore) for each line of appended, the
    // first continuing the log's last line; to is where the line's end (a CR
    // or an LF) stands, or the end of appended.
    const auto eachLine = [&](qsizetype length, const auto &onLine) {
        for (qsizetype from = 0;;) {
            qsizetype to = from;
            while (to < appended.size() && !endsLine(appended.at(to)))
                ++to;
            onLine(from, to, length);
            if (to == appended.size())
                return;
            length = 0;
            from = to + 1;
        }
    };
    const qsizetype lengthBefore = lineLength;
    bool cut = false;
    eachLine(lengthBefore, [&](qsizetype from, qsizetype to, qsizetype before) {
        lineLength = before + (to - from);
        cut = cut || lineLength > ShownLineLength;
    });
    if (!cut)
        return appended.toString();

    QString result;
    eachLine(lengthBefore, [&](qsizetype from, qsizetype to, qsizetype before) {
        const qsizetype room = std::max<qsizetype>(0, ShownLineLength - before);
        result.append(appended.mid(from, std::min(room, to - from)));
        if (before <= ShownLineLength && before + (to - from) > ShownLineLength)
            result.append(u'\u2026');
        if (to < appended.size())
            result.append(appended.at(to));
    });
    return result;
}

namespace {

const QString crlf = QStringLiteral("\r\n");

} // namespace

QString HeaderLogText(const QDate &date, const QString &destination)
{
    // The header's last line break is the one before the first entry's own
    // leading CR LF.
    return LogLineText(QLocale::system().toString(date, QStringLiteral("dd-MMM-yyyy"))) + crlf +
           QStringLiteral("Dest.path=") + LogLineText(destination) + crlf;
}

QString DestinationLogText(const QString &destination)
{
    // A folder's name may hold line breaks, which must not forge log lines.
    return QStringLiteral("Dest.path: ") + LogLineText(destination) + crlf;
}

LogEntry NameLogEntry(const QString &name)
{
    return {{crlf + u'<', LogLineText(name), QStringLiteral(">")}};
}

QString ItemLogText(const QString &itemName, bool ok)
{
    return crlf + u' ' + LogLineText(itemName) + crlf +
           (ok ? QStringLiteral("> Succes!") : QStringLiteral(">>>> Failure!"));
}
