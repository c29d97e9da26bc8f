/*
 * Keeps named values in write order, and compares and converts them by loose rules. WriteProperty
 * asks SameValue whether a value differs from its default, and stores it through set only if it
 * does. ToInt32, ToColor, ToBool and the mixed comparisons in SameValue go through asDouble, so
 * they share one view of numbers, Booleans and numeric text.
 */
#include "propertybag.h"

#include "oletypes.h"
#include "vbconvert.h"

#include <cmath>

namespace tk {

namespace {
bool isNumber(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

std::optional<double> asDouble(const QVariant &v)
{
    if (isNumber(v))
        return v.toDouble();
    // With True as -1, a stored True equals the number -1 but not 1.
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool() ? -1.0 : 0.0;
    if (v.metaType().id() == QMetaType::QString)
        return TextToDouble(v.toString());
    return std::nullopt;
}

bool isNoPicture(const QVariant &v)
{
    return !v.isValid() || (v.metaType() == QMetaType::fromType<Picture>() && v.value<Picture>().isNull());
}
} // namespace

qsizetype PropertyBag::indexOf(const QString &name) const
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].first.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant PropertyBag::ReadProperty(const QString &name, const QVariant &defaultValue) const
{
    const qsizetype i = indexOf(name);
    return i < 0 ? defaultValue : m_entries[i].second;
}

bool PropertyBag::SameValue(const QVariant &a, const QVariant &b)
{
    // An unset value and an empty Picture count as the same, so writing an empty picture without a
    // default stores nothing. This must precede the validity test below, which would tell them
    // apart.
    if (isNoPicture(a) && isNoPicture(b))
        return true;
    if (!a.isValid() || !b.isValid())
        return false;
    // Numbers against numbers or numeric text compare by value; two texts compare as text.
    const bool bothText = a.metaType().id() == QMetaType::QString && b.metaType().id() == QMetaType::QString;
    // So "&H10" equals the number 16 but not the text "16". A side that does not convert makes the
    // values different.
    if (!bothText && (isNumber(a) || isNumber(b) || a.metaType().id() == QMetaType::Bool ||
                      b.metaType().id() == QMetaType::Bool)) {
        const auto x = asDouble(a);
        const auto y = asDouble(b);
        return x && y && *x == *y;
    }
    return a == b;
}

void PropertyBag::WriteProperty(const QString &name, const QVariant &value, const QVariant &defaultValue)
{
    if (SameValue(value, defaultValue)) {
        const qsizetype i = indexOf(name);
        if (i >= 0)
            m_entries.removeAt(i);
        return;
    }
    set(name, value);
}

bool PropertyBag::contains(const QString &name) const { return indexOf(name) >= 0; }

void PropertyBag::set(const QString &name, const QVariant &value)
{
    const qsizetype i = indexOf(name);
    // Replacing keeps the entry's position and the spelling of the name from its first write.
    if (i >= 0)
        m_entries[i].second = value;
    else
        m_entries.append({name, value});
}

std::optional<qint32> PropertyBag::ToInt32(const QVariant &value)
{
    const auto d = asDouble(value);
    // The tk:: is needed: a plain ToInt32 would find this member again, since a double converts to
    // QVariant, and recurse without end.
    return d ? tk::ToInt32(*d) : std::nullopt;
}

std::optional<qint32> PropertyBag::ToColor(const QVariant &value)
{
    const auto d = asDouble(value);
    return d ? tk::ToOleColor(*d) : std::nullopt;
}

std::optional<bool> PropertyBag::ToBool(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QString) {
        const QString t = value.toString().trimmed();
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
    }
    // Text other than True and False still counts if it is numeric, so "0" gives false and "-1"
    // gives true.
    const auto d = asDouble(value);
    if (!d)
        return std::nullopt;
    return *d != 0.0;
}

} // namespace tk
