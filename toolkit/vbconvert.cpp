#include "vbconvert.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tk {

std::optional<double> TextToDouble(QStringView text)
{
    const QStringView t = text.trimmed();
    if (t.size() > 2 && (t.startsWith(u"&H") || t.startsWith(u"&h"))) {
        const QStringView digits = t.mid(2);
        if (digits.size() > 8)
            return std::nullopt;
        bool ok = false;
        const qulonglong raw = digits.toULongLong(&ok, 16);
        if (!ok)
            return std::nullopt;
        if (digits.size() <= 4)
            return static_cast<double>(static_cast<qint16>(static_cast<quint16>(raw)));
        return static_cast<double>(static_cast<qint32>(static_cast<quint32>(raw)));
    }
    // Painting converts running values on every row, so this path stays off
    // the locale machinery: plain ASCII into a stack buffer, then from_chars.
    if (t.isEmpty() || t.size() > 63)
        return std::nullopt;
    char buf[64];
    qsizetype n = 0;
    for (const QChar c : t) {
        if (c.unicode() > 127)
            return std::nullopt;
        buf[n++] = static_cast<char>(c.unicode());
    }
    const char *first = buf;
    const char *const last = buf + n;
    if (*first == '+' && n > 1 && first[1] != '-')
        ++first;
    double v = 0;
    const auto [end, ec] = std::from_chars(first, last, v, std::chars_format::general);
    if (ec != std::errc() || end != last || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString DoubleToText(double value)
{
    if (value == 0.0 || !std::isfinite(value))
        return QStringLiteral("0");
    // Near the largest double, rounding to 15 digits goes past it
    // ("1.79769313486232E+308"), and that text would not read back: such
    // values are written as the largest 15-digit number that does.
    constexpr double kLargest = 1.79769313486231e308;
    if (std::fabs(value) > kLargest)
        value = std::copysign(kLargest, value);
    // Shortest form of at most 15 significant digits, as printf's %.15G would
    // give it ("1.4210854715202E-14", "1E+20"), without printf's cost.
    char buf[64];
    const auto [end, ec] =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    if (ec != std::errc())
        return QStringLiteral("0");
    QString text = QString::fromLatin1(buf, end - buf);
    const qsizetype e = text.indexOf(u'e');
    if (e >= 0)
        text[e] = u'E';
    return text;
}

namespace {
template <typename Int>
std::optional<Int> roundToInt(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double r = std::nearbyint(value); // default rounding mode: halves to even
    if (r < static_cast<double>(std::numeric_limits<Int>::min()) ||
        r > static_cast<double>(std::numeric_limits<Int>::max()))
        return std::nullopt;
    return static_cast<Int>(r);
}
} // namespace

std::optional<qint16> ToInt16(double value) { return roundToInt<qint16>(value); }
std::optional<qint32> ToInt32(double value) { return roundToInt<qint32>(value); }

std::optional<qint32> ToOleColor(double value)
{
    if (const auto v = roundToInt<qint32>(value))
        return v;
    if (const auto u = roundToInt<quint32>(value))
        return static_cast<qint32>(*u);
    return std::nullopt;
}

std::optional<qint16> TextToInt16(QStringView text)
{
    const auto d = TextToDouble(text);
    return d ? ToInt16(*d) : std::nullopt;
}

std::optional<qint32> TextToInt32(QStringView text)
{
    const auto d = TextToDouble(text);
    return d ? ToInt32(*d) : std::nullopt;
}

QString HexText(qint32 value)
{
    return QString::number(static_cast<quint32>(value), 16).toUpper();
}

} // namespace tk
