#include "modStringTrim.h"

#include "VisibleText.h"

#include <climits>

namespace {

enum class Outcome
{
    Removed,
    Kept,
    Replaced, // by sInvalidReplacement, or removed when that text is empty
    Space,    // decided by bKeepSpaces and sSpaceReplacement
};

struct CharClass
{
    int first;
    int last;
    Outcome strict;
    Outcome lenient;
};

// The code of the format characters: none of the code page's own. They show
// as nothing yet change how the rest of a name shows, so they go in both modes
// whatever the replacement.
constexpr int kFormatCode = 256;

// The character classes by code, first matching row wins. Codes are those of
// the single-byte code page; characters written with two bytes have negative
// codes there.
constexpr CharClass kClasses[] = {
    {0, 31, Outcome::Removed, Outcome::Replaced},      // control characters
    {32, 32, Outcome::Space, Outcome::Space},          // space
    {33, 39, Outcome::Removed, Outcome::Replaced},     // ! " # $ % & '
    {40, 41, Outcome::Removed, Outcome::Kept},         // ( )
    {42, 42, Outcome::Removed, Outcome::Replaced},     // *
    {43, 46, Outcome::Removed, Outcome::Kept},         // + , - .
    {47, 47, Outcome::Removed, Outcome::Replaced},     // /
    {48, 57, Outcome::Kept, Outcome::Kept},            // 0-9
    {58, 63, Outcome::Removed, Outcome::Replaced},     // : ; < = > ?
    {64, 64, Outcome::Removed, Outcome::Kept},         // @
    {65, 90, Outcome::Kept, Outcome::Kept},            // A-Z
    {91, 91, Outcome::Removed, Outcome::Kept},         // [
    {92, 92, Outcome::Removed, Outcome::Replaced},     // backslash
    {93, 96, Outcome::Removed, Outcome::Kept},         // ] ^ _ `
    {97, 122, Outcome::Kept, Outcome::Kept},           // a-z
    {123, 126, Outcome::Removed, Outcome::Kept},       // { | } ~
    {127, 127, Outcome::Removed, Outcome::Removed},    // delete
    {128, 255, Outcome::Removed, Outcome::Replaced},   // upper half of the code page
    {INT_MIN, -1, Outcome::Removed, Outcome::Removed}, // double-byte characters
    // format characters, which have a code of their own
    {kFormatCode, kFormatCode, Outcome::Removed, Outcome::Removed},
};

// File names on this system are UTF-8, so every character beyond ASCII takes
// the class of the code page's upper half, but for the format characters.
int codeOf(char32_t ch)
{
    if (ch <= 127)
        return static_cast<int>(ch);
    return IsFormatCharacter(ch) ? kFormatCode : 128;
}

Outcome outcomeOf(char32_t ch, bool bStrict)
{
    const int code = codeOf(ch);
    for (const CharClass &row : kClasses) {
        if (code >= row.first && code <= row.last)
            return bStrict ? row.strict : row.lenient;
    }
    return Outcome::Removed;
}

void appendCleaned(QString &out, char32_t ch, bool bStrict, bool bKeepSpaces,
                   const QString &sSpaceReplacement, const QString &sInvalidReplacement)
{
    switch (outcomeOf(ch, bStrict)) {
    case Outcome::Removed:
        break;
    case Outcome::Kept:
        out.append(QChar(static_cast<char16_t>(ch))); // only ASCII is ever kept
        break;
    case Outcome::Replaced:
        out.append(sInvalidReplacement);
        break;
    case Outcome::Space:
        if (bKeepSpaces)
            out.append(sSpaceReplacement.isEmpty() ? QStringLiteral(" ") : sSpaceReplacement);
        break;
    }
}

} // namespace

QString CleanFileName(const QString &sName, bool bStrict, bool bKeepSpaces,
                      const QString &sSpaceReplacement, const QString &sInvalidReplacement)
{
    // A name that needs no cleaning is returned as it is, without a copy.
    const qsizetype length = sName.size();
    qsizetype kept = 0;
    while (kept < length && sName.at(kept).unicode() < 128 &&
           outcomeOf(sName.at(kept).unicode(), bStrict) == Outcome::Kept)
        ++kept;
    if (kept == length)
        return sName;
    // The text is cleaned as it shows, so that a name typed with a composed
    // or a decomposed accent cleans alike, and an accent counts once.
    const QString shown = VisibleText(sName);
    QString result;
    result.reserve(shown.size());
    for (qsizetype i = 0; i < shown.size(); ++i) {
        // A surrogate pair is one character; a lone surrogate counts as a
        // character of its own beyond ASCII.
        char32_t ch = shown.at(i).unicode();
        if (QChar::isHighSurrogate(ch) && i + 1 < shown.size() &&
            shown.at(i + 1).isLowSurrogate()) {
            ch = QChar::surrogateToUcs4(shown.at(i), shown.at(i + 1));
            ++i;
        }
        appendCleaned(result, ch, bStrict, bKeepSpaces, sSpaceReplacement, sInvalidReplacement);
    }
    return result;
}

QString CleanChar(char32_t ch, bool bStrict, bool bKeepSpaces, const QString &sSpaceReplacement,
                  const QString &sInvalidReplacement)
{
    QString result;
    appendCleaned(result, ch, bStrict, bKeepSpaces, sSpaceReplacement, sInvalidReplacement);
    return result;
}
