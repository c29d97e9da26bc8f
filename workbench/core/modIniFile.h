#pragma once

// The settings file: one INI file beside the executable, read and written one
// key at a time, in the layout of the classic profile functions.

#include <QList>
#include <QString>

// The value stored under key in section of the file fileName, at most 255
// characters long: the text after the "=", without blanks around it and
// without one pair of double quotes around it (a value that WriteIniValue
// encoded for its line breaks comes back decoded). Section and key names
// match byte for byte, ASCII letters without regard to case; of several keys
// of one name the first counts. "<no value>" when the file, the section or
// the key does not exist, or the file cannot be read. Only a regular file (or
// a link to one) is read: anything else under the name (a FIFO, a device)
// reads as no file, without waiting on it.
QString ReadIniValue(const QString &section, const QString &key, const QString &fileName);

// One value of the settings file, with the section and key it goes under.
struct IniSetting
{
    QString section;
    QString key;
    QString value;
};

// Stores value under key in section of fileName, creating the file, the
// section and the key as needed (new ones go last, as "[section]" and
// "key=value" lines with CR LF line ends). Every other line of the file is
// kept byte for byte. A value with blanks at either end, or with double
// quotes at both, is written in double quotes, so that it reads back as it
// was. A value holding a CR or an LF is written encoded, on one line: two
// double quotes, the value with each backslash doubled, each CR written as
// "\r" and each LF as "\n", then a backslash and one double quote, as in
// Destination=""/media/two\nlines\". No other value was ever written in
// that form (one in quotes that begins with a quote ends in two quotes or in
// a blank and a quote), and a text in that form that holds no encoded line
// break reads as it always did. The file is replaced atomically,
// so a failed write leaves the earlier file whole. Refused, as names the
// reader would not find again: a section or key that is empty, holds a line
// break or a NUL, or has blanks at either end; a section holding "]"; a key
// holding "=" or starting with ";", "#" or "[". A value holding a NUL is
// refused too, and so is a write when the node under fileName (or at the end
// of a link) is not a regular file. Returns false when refused or when the
// file could not be written; callers may ignore it.
bool WriteIniValue(const QString &section, const QString &key, const QString &value,
                   const QString &fileName);

// Stores every one of settings, in their order, as WriteIniValue stores one,
// all in one replacement of the file: a reader sees the file with all of
// them or with none. Refused as a whole when one of them would be.
bool WriteIniValues(const QList<IniSetting> &settings, const QString &fileName);

// The settings file of the executable at exeFilePath: its folder, the
// separator, its name without extension, ".ini". Empty for a path that is
// not absolute.
QString IniFilePathFor(const QString &exeFilePath);
// The settings file beside the running executable (vbase::ExecutableFile());
// empty when the executable is unknown.
QString IniFilePath();

// The number at the start of text: an optional minus sign, digits and an
// optional fraction after a period ("120abc" is 120, "-150" is -150, "12.5"
// is 12.5). 0 when text does not start with a number ("", "abc", "<no value>").
double LeadingNumber(const QString &text);
