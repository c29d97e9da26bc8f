#pragma once

// Number <-> text conversions with the classic BASIC rules that the controls'
// state records rely on: numbers kept as text, "&H" hex literals, rounding
// halves to even, and doubles written with at most 15 significant digits.

#include "toolkit_export.h"

#include <QString>
#include <QStringView>
#include <optional>

namespace tk {

// Reads decimal text ("12", " -3.5 ", "1.5E-3") or a "&H" hex literal as a
// double. Hex of up to four digits is a 16-bit signed value, of five to eight
// digits a 32-bit signed value ("&HE5" is 229, "&HFFFF" is -1, "&HE5E5E5" is
// 15066597). Empty or malformed text gives nullopt.
TOOLKIT_EXPORT std::optional<double> TextToDouble(QStringView text);

// The decimal text of a double with at most 15 significant digits, no
// trailing zeros, and "E+NN"/"E-NN" for very large or small magnitudes.
// The text always reads back with TextToDouble (magnitudes above
// 1.79769313486231E+308 are written as that); infinities and NaN give "0".
TOOLKIT_EXPORT QString DoubleToText(double value);

// Rounds to the nearest integer, halves to even (126.5 -> 126, 127.5 -> 128).
// nullopt when the result does not fit or the value is not finite.
TOOLKIT_EXPORT std::optional<qint16> ToInt16(double value);
TOOLKIT_EXPORT std::optional<qint32> ToInt32(double value);
// A colour value, rounded like ToInt32: the signed 32-bit range, and also
// 2^31 to 0xFFFFFFFF (a system colour such as 0x80000005 given unsigned),
// which becomes the signed value with the same 32 bits.
TOOLKIT_EXPORT std::optional<qint32> ToOleColor(double value);

// Text -> double -> rounded integer, in one step.
TOOLKIT_EXPORT std::optional<qint16> TextToInt16(QStringView text);
TOOLKIT_EXPORT std::optional<qint32> TextToInt32(QStringView text);

// Upper-case hex digits without prefix or leading zeros ("0" for zero); a
// negative value gives all eight digits of its two's complement.
TOOLKIT_EXPORT QString HexText(qint32 value);

} // namespace tk
