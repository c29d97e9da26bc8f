#pragma once

#include <QString>

// Cleans a free text into a file name: first as it shows (VisibleText: its
// format characters removed, then composed to NFC), then character by
// character by the character-class table in modStringTrim.cpp. Never fails,
// whatever the length.
QString CleanFileName(const QString &sName, bool bStrict, bool bKeepSpaces,
                      const QString &sSpaceReplacement, const QString &sInvalidReplacement);

// The result for one character (a Unicode code point): empty, the character
// itself, or one of the two replacement texts.
QString CleanChar(char32_t ch, bool bStrict, bool bKeepSpaces, const QString &sSpaceReplacement,
                  const QString &sInvalidReplacement);
