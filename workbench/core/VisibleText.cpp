#include "VisibleText.h"

#include <QStringView>

namespace {

// The code point that begins at i, and in units how long it is.
char32_t codePointAt(QStringView text, qsizetype i, qsizetype *units)
{
    const QChar ch = text.at(i);
    if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        *units = 2;
        return QChar::surrogateToUcs4(ch, text.at(i + 1));
    }
    *units = 1;
    return ch.unicode();
}

} // namespace

bool IsFormatCharacter(char32_t ch)
{
    // No character of ASCII is one; most names are ASCII.
    return ch > 127 && QChar::category(ch) == QChar::Other_Format;
}

QString VisibleText(const QString &text)
{
    const QStringView view(text);
    qsizetype first = 0;
    qsizetype units = 1;
    while (first < view.size() && !IsFormatCharacter(codePointAt(view, first, &units)))
        first += units;
    if (first == view.size())
        return text.normalized(QString::NormalizationForm_C);

    // The format characters go before the text is composed: one that stands
    // between a letter and its accent would keep the two apart.
    QString shown;
    shown.reserve(view.size() - units);
    shown.append(view.left(first));
    for (qsizetype i = first + units; i < view.size(); i += units) {
        if (!IsFormatCharacter(codePointAt(view, i, &units)))
            shown.append(view.mid(i, units));
    }
    return shown.normalized(QString::NormalizationForm_C);
}
