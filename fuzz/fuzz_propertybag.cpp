// The property bag's conversions and the number <-> text rules under them.
// Promises: every number written as text reads back, to the same text; text
// that reads as a number gives the same integer and Boolean through the bag
// as through the conversions; SameValue is symmetric; and a value written
// with a default reads back as that value.

#include "fuzzcheck.h"
#include "propertybag.h"
#include "vbconvert.h"

#include <cmath>

namespace {

// Takes value to text and back, then compares the two texts rather than the two doubles, since
// rounding may lose the last bits: 0.1 + 0.2 is written as 0.3, which reads back as a neighbouring
// double.
void numberReadsBack(double value)
{
    if (!std::isfinite(value))
        return;
    const QString text = tk::DoubleToText(value);
    const auto back = tk::TextToDouble(text);
    fuzz::Check(back.has_value(), "a number written as text reads back", text);
    fuzz::Check(tk::DoubleToText(*back) == text, "and writes as the same text", text);
    // 15 significant digits: the text is within a few parts in 10^15.
    fuzz::Check(std::fabs(*back - value) <= std::fabs(value) * 1e-14, "and is close to the number", text);
}

// The first byte modulo five picks the type. Spent input yields zeros, so it ends up as the qint32
// 0.
QVariant valueOf(fuzz::Input &in)
{
    switch (in.byte() % 5) {
    case 0:
        return QVariant::fromValue(in.raw<qint32>());
    case 1:
        return bool(in.byte() & 1);
    case 2:
        return in.raw<double>();
    case 3:
        return tk::DoubleToText(in.raw<double>());
    default:
        return in.shortText();
    }
}

bool isNaN(const QVariant &v)
{
    return v.metaType().id() == QMetaType::Double && std::isnan(v.toDouble());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    numberReadsBack(in.raw<double>());

    const qint32 n = in.raw<qint32>();
    // Zeros on the left fill up to eight digits: 255 becomes &H000000FF.
    const QString hex = QStringLiteral("&H%1").arg(tk::HexText(n), 8, u'0');
    fuzz::Check(tk::TextToInt32(hex) == n, "eight hex digits read back as the number", hex);

    const QString text = in.shortText();
    const auto number = tk::TextToDouble(text);
    if (number) {
        // Has to come before numberReadsBack, which returns without a check for a number that is
        // not finite.
        fuzz::Check(std::isfinite(*number), "text reads as a finite number", text);
        numberReadsBack(*number);
        fuzz::Check(tk::TextToInt32(text) == tk::ToInt32(*number), "text to integer in one step", text);
        fuzz::Check(tk::TextToInt16(text) == tk::ToInt16(*number), "text to short in one step", text);
    } else {
        fuzz::Check(!tk::TextToInt32(text), "text that is no number is no integer", text);
    }
    fuzz::Check(tk::PropertyBag::ToInt32(text) == tk::TextToInt32(text), "the bag reads text as the conversions do",
                text);
    // ToBool returns an optional: comparing it with false demands a value, while the negation in
    // the last branch demands that there is none.
    const QString word = text.trimmed();
    if (word.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        fuzz::Check(tk::PropertyBag::ToBool(text) == true, "\"True\" is true", text);
    else if (word.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        fuzz::Check(tk::PropertyBag::ToBool(text) == false, "\"False\" is false", text);
    else if (number)
        fuzz::Check(tk::PropertyBag::ToBool(text) == (*number != 0), "numeric text is true when not zero", text);
    else
        fuzz::Check(!tk::PropertyBag::ToBool(text), "other text is no Boolean", text);

    const QVariant a = valueOf(in);
    const QVariant b = valueOf(in);
    fuzz::Check(tk::PropertyBag::SameValue(a, b) == tk::PropertyBag::SameValue(b, a), "SameValue is symmetric",
                a.toString() + QLatin1String(" / ") + b.toString());
    // NaN differs from itself, so it cannot pass the checks that a comes back the same; b may
    // still be NaN.
    if (!isNaN(a)) {
        fuzz::Check(tk::PropertyBag::SameValue(a, a), "a value is the same as itself", a.toString());
        tk::PropertyBag bag;
        bag.WriteProperty(QStringLiteral("Value"), a, b);
        // When a matches b nothing is stored and the default b comes back, hence SameValue instead
        // of plain equality. The differing case of the names also requires that lookup ignores it.
        fuzz::Check(tk::PropertyBag::SameValue(bag.ReadProperty(QStringLiteral("value"), b), a),
                    "a value written with a default reads back", a.toString() + QLatin1String(" / ") + b.toString());
        // Unequal Booleans mean exactly one holds: either the bag has the entry or a matches its
        // default.
        fuzz::Check(bag.contains(QStringLiteral("VALUE")) != tk::PropertyBag::SameValue(a, b),
                    "only a value unlike its default is stored", a.toString());
    }
    return 0;
}
