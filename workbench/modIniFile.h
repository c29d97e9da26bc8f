#pragma once

// The settings file: one INI file beside the executable, read and written one
// key at a time, in the layout of the classic profile functions.

#include <QString>

// The value stored under key in section of the file fileName, at most 255
// characters long: the text after the "=", without blanks around it and
// without one pair of double quotes around it. Section and key names match
// byte for byte, ASCII letters without regard to case; of several keys of
// one name the first counts. "<no value>" when the file, the section or the
// key does not exist or the file cannot be read.
QString ReadIniValue(const QString &section, const QString &key, const QString &fileName);

// Stores value under key in section of fileName, creating the file, the
// section and the key as needed (new ones go last, as "[section]" and
// "key=value" lines with CR LF line ends). Every other line of the file is
// kept byte for byte. A value with blanks at either end, or with double
// quotes at both, is written in double quotes, so that it reads back as it
// was. The file is replaced atomically, so a failed write leaves the earlier
// file whole. Refused, as names the reader would not find again: a section
// or key that is empty, holds a line break or a NUL, or has blanks at either
// end; a section holding "]"; a key holding "=" or starting with ";", "#" or
// "[". A value holding a line break or a NUL is refused too. Returns false
// when refused or when the file could not be written; callers may ignore it.
bool WriteIniValue(const QString &section, const QString &key, const QString &value,
                   const QString &fileName);

// The settings file of the executable at exeFilePath: its folder, the
// separator, its name without extension, ".ini".
QString IniFilePathFor(const QString &exeFilePath);
// The settings file of the running executable.
QString IniFilePath();

// The number at the start of text: an optional minus sign, digits and an
// optional fraction after a period ("120abc" is 120, "-150" is -150, "12.5"
// is 12.5). 0 when text does not start with a number ("", "abc", "<no value>").
double LeadingNumber(const QString &text);
