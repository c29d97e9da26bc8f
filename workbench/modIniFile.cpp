#include "modIniFile.h"

#include "modSaveTextFile.h"

#include <QByteArrayList>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <SimpleIni.h>

#include <algorithm>
#include <limits>

namespace {

const QString noValue = QStringLiteral("<no value>");
constexpr qsizetype maxValueLength = 255;
const QByteArray crlf = QByteArrayLiteral("\r\n");

// The first maxValueLength characters, never half of a surrogate pair.
QString clipped(const QString &value)
{
    if (value.size() <= maxValueLength)
        return value;
    qsizetype length = maxValueLength;
    if (value.at(length - 1).isHighSurrogate())
        --length;
    return value.left(length);
}

// One line of an INI file as the reader sees it, its bytes kept as they are.
struct IniLine
{
    enum class Kind
    {
        Section, // "[name]"
        Key,     // "name=value"
        Other,   // comments, blank lines, anything else
    };

    QByteArray bytes; // with its line end, if it has one
    Kind kind = Kind::Other;
    QString name; // the section's or the key's name, without surrounding blanks

    bool blank() const { return bytes.trimmed().isEmpty(); }
    bool endsLine() const { return bytes.endsWith('\n'); }
};

IniLine classify(const QByteArray &bytes)
{
    IniLine line{bytes, IniLine::Kind::Other, {}};
    const QByteArray text = bytes.trimmed();
    if (text.startsWith('[')) {
        const qsizetype close = text.indexOf(']');
        if (close > 0) {
            line.kind = IniLine::Kind::Section;
            line.name = QString::fromLocal8Bit(text.mid(1, close - 1).trimmed());
        }
    } else if (!text.startsWith(';') && !text.startsWith('#')) {
        const qsizetype equals = text.indexOf('=');
        if (equals >= 0) {
            line.kind = IniLine::Kind::Key;
            line.name = QString::fromLocal8Bit(text.left(equals).trimmed());
        }
    }
    return line;
}

QList<IniLine> splitLines(const QByteArray &bytes)
{
    QList<IniLine> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        end = end < 0 ? bytes.size() : end + 1;
        lines.append(classify(bytes.mid(start, end - start)));
        start = end;
    }
    return lines;
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool holdsLineBreak(const QString &text)
{
    return text.contains(u'\r') || text.contains(u'\n') || text.contains(QChar(0));
}

// The whole new text of the file: the earlier text with value stored under
// key in section, everything else as it was.
QByteArray withValue(const QByteArray &earlier, const QString &section, const QString &key,
                     const QString &value)
{
    QList<IniLine> lines = splitLines(earlier);
    const auto keyLine = [&](const QString &name) {
        return name.toLocal8Bit() + '=' + value.toLocal8Bit() + crlf;
    };
    // Puts a new line after line at (-1: at the start); a last line without
    // a line end gets one first.
    const auto insertAfter = [&](qsizetype at, const QByteArray &bytes) {
        if (at >= 0 && !lines[at].endsLine())
            lines[at].bytes += crlf;
        lines.insert(at + 1, classify(bytes));
    };

    const auto header = std::find_if(lines.cbegin(), lines.cend(), [&](const IniLine &line) {
        return line.kind == IniLine::Kind::Section && sameName(line.name, section);
    });
    if (header == lines.cend()) {
        qsizetype last = lines.size() - 1;
        insertAfter(last, '[' + section.toLocal8Bit() + ']' + crlf);
        insertAfter(last + 1, keyLine(key));
    } else {
        const qsizetype first = header - lines.cbegin() + 1;
        qsizetype lastContent = first - 1;
        bool replaced = false;
        for (qsizetype i = first; i < lines.size(); ++i) {
            IniLine &line = lines[i];
            if (line.kind == IniLine::Kind::Section)
                break;
            if (line.kind == IniLine::Kind::Key && sameName(line.name, key)) {
                line = classify(keyLine(line.name));
                replaced = true;
                break;
            }
            if (!line.blank())
                lastContent = i;
        }
        if (!replaced)
            insertAfter(lastContent, keyLine(key));
    }

    QByteArray text;
    for (const IniLine &line : std::as_const(lines))
        text += line.bytes;
    return text;
}

} // namespace

QString ReadIniValue(const QString &section, const QString &key, const QString &fileName)
{
    try {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            return noValue;
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return noValue;
        // Multi-key mode keeps every duplicate in file order, so the first one
        // is found, as the classic profile reader finds it.
        CSimpleIniA ini(false, true, false);
        if (ini.LoadData(bytes.constData(), std::size_t(bytes.size())) < 0)
            return noValue;
        const char *value =
            ini.GetValue(section.toLocal8Bit().constData(), key.toLocal8Bit().constData(), nullptr);
        if (!value)
            return noValue;
        return clipped(QString::fromLocal8Bit(value));
    } catch (...) {
        return QString();
    }
}

bool WriteIniValue(const QString &section, const QString &key, const QString &value,
                   const QString &fileName)
{
    try {
        if (section.isEmpty() || key.isEmpty() || holdsLineBreak(section) ||
            holdsLineBreak(key) || holdsLineBreak(value) || section.contains(u']') ||
            key.contains(u'='))
            return false;
        QByteArray earlier;
        QFile file(fileName);
        if (file.exists()) {
            // A file that is there but cannot be read is left alone rather
            // than replaced by one that lacks its other keys.
            if (!file.open(QIODevice::ReadOnly))
                return false;
            earlier = file.readAll();
            if (file.error() != QFileDevice::NoError)
                return false;
            file.close();
        }
        // The settings file is the user's own; a link under its name (kept by
        // a dotfile manager) is followed and stays a link.
        return SaveBytesFile(withValue(earlier, section, key, value), fileName,
                             tk::LinkAtTarget::Follow);
    } catch (...) {
        return false;
    }
}

QString IniFilePathFor(const QString &exeFilePath)
{
    const QFileInfo exe(exeFilePath);
    return exe.absolutePath() + u'/' + exe.completeBaseName() + QStringLiteral(".ini");
}

QString IniFilePath()
{
    return IniFilePathFor(QCoreApplication::applicationFilePath());
}

double LeadingNumber(const QString &text)
{
    qsizetype end = 0;
    if (end < text.size() && text.at(end) == u'-')
        ++end;
    const auto digits = [&] {
        const qsizetype from = end;
        while (end < text.size() && text.at(end) >= u'0' && text.at(end) <= u'9')
            ++end;
        return end - from;
    };
    qsizetype count = digits();
    const qsizetype integerEnd = end;
    if (end < text.size() && text.at(end) == u'.') {
        ++end;
        const qsizetype fraction = digits();
        if (fraction == 0)
            end = integerEnd;
        count += fraction;
    }
    if (count == 0)
        return 0;
    bool ok = false;
    const double number = text.left(end).toDouble(&ok);
    return ok ? number : 0;
}
