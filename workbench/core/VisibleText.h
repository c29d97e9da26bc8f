#pragma once

// Outside text as the names and log lines made from it show it.

#include <QString>

// Whether ch (a Unicode code point) is a format character, of the Unicode
// category Cf: the bidirectional controls (U+200E, U+200F, U+202A to U+202E,
// U+2066 to U+2069, U+061C), the zero-width characters (U+200B to U+200D,
// U+2060, U+FEFF), the soft hyphen U+00AD, the tags beyond the BMP and the
// rest of that category. They show as nothing, yet change how the text around
// them shows: U+202E turns "piz.exe" into what reads as "exe.zip".
bool IsFormatCharacter(char32_t ch);

// text with every format character removed, then composed (Unicode NFC), so
// that one text that shows alike is one text: "Café" typed with a composed or
// a decomposed accent gives the same result. A surrogate pair counts as one
// character; a lone surrogate stays. Returns text itself, not a copy, when
// nothing changes.
QString VisibleText(const QString &text);
