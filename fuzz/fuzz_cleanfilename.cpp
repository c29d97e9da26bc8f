// CleanFileName in both modes, on any text with any replacement texts.
// Promises: the result is the characters' own results in order, the
// characters of the text as it shows (its format characters removed, then
// composed; a surrogate pair is one character, a lone surrogate one of its
// own); no format character is in the result unless a replacement text
// brought it; the composed and the decomposed form of a text clean alike;
// nothing the table replaces or removes survives; and, with replacements the
// mode keeps, cleaning the result again changes nothing.

#include "VisibleText.h"
#include "fuzzcheck.h"
#include "modStringTrim.h"

namespace {

// Characters no result may hold unless a replacement text brought them.
bool forbidden(QChar c)
{
    return c.unicode() < 32 || c.unicode() > 126 || QStringView(u"!\"#$%&'*/:;<=>?\\").contains(c);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    const uint8_t flags = in.byte();
    const bool strict = flags & 1;
    const bool keepSpaces = flags & 2;
    // Replacement texts: fixed clean ones most of the time, any text sometimes.
    static const QString kChoices[] = {QString(), QStringLiteral("_"), QStringLiteral("-"),
                                       QStringLiteral("x"), QStringLiteral("%20")};
    const bool anyReplacement = flags & 0x80;
    const QString space = anyReplacement ? in.shortText() : kChoices[(flags >> 2) % 5];
    const QString invalid = anyReplacement ? in.shortText() : kChoices[(flags >> 4) % 5];
    const QString name = in.restAsText();

    const QString cleaned = CleanFileName(name, strict, keepSpaces, space, invalid);

    const QString shown = VisibleText(name);
    QString byCharacter;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        char32_t ch = shown.at(i).unicode();
        if (shown.at(i).isHighSurrogate() && i + 1 < shown.size() &&
            shown.at(i + 1).isLowSurrogate()) {
            ch = QChar::surrogateToUcs4(shown.at(i), shown.at(i + 1));
            ++i;
        }
        byCharacter += CleanChar(ch, strict, keepSpaces, space, invalid);
    }
    fuzz::Check(cleaned == byCharacter, "the result is the characters' results in order");

    for (const char32_t ch : cleaned.toUcs4()) {
        const QString character = QString::fromUcs4(&ch, 1);
        fuzz::Check(!IsFormatCharacter(ch) || space.contains(character) ||
                        invalid.contains(character),
                    "no format character in the result", QString::number(ch, 16));
    }
    fuzz::Check(CleanFileName(name.normalized(QString::NormalizationForm_D), strict, keepSpaces,
                              space, invalid) == cleaned,
                "the decomposed text cleans as the text");

    if (anyReplacement)
        return 0;
    for (const QChar c : cleaned) {
        const bool fromReplacement = space.contains(c) || invalid.contains(c) ||
                                     (keepSpaces && space.isEmpty() && c == u' ');
        fuzz::Check(fromReplacement || !forbidden(c), "no replaced or removed character survives",
                    QString::number(c.unicode(), 16));
        if (strict)
            fuzz::Check(fromReplacement || c.isLetterOrNumber(),
                        "strict keeps letters and digits only");
    }
    // A replacement survives when the mode keeps every one of its characters.
    const auto survives = [&](const QString &text) {
        return CleanFileName(text, strict, false, QString(), QString()) == text;
    };
    if (survives(space) && survives(invalid))
        fuzz::Check(CleanFileName(cleaned, strict, keepSpaces, space, invalid) == cleaned,
                    "cleaning a cleaned name changes nothing");
    return 0;
}
