/*
 * Holds the property table of the button and turns its entries into values. A row only describes
 * its default and first value; ValueOf resolves such a description against a given button when it
 * is asked, so the result can depend on the button's state or its host. ConvertTo then brings a
 * stored or resolved value to the C++ type of the row, and must come before the row's set, which
 * unpacks the variant without reporting a mismatch.
 */
#include "QuavProperties.h"

#include "QuavButtonIds.h"
#include "QuavButtonParts.h"
#include "QuavButton_c.h"
#include "propertybag.h"

#include <type_traits>

namespace fadewell {

namespace {

using tk::VarType;
using Kind = PropertyValue::Kind;

constexpr PropertyValue none()
{
    return {Kind::None};
}
constexpr PropertyValue asDefault()
{
    return {Kind::AsDefault};
}
constexpr PropertyValue number(qint32 n)
{
    return {Kind::Number, n};
}
constexpr PropertyValue boolean(bool b)
{
    return {Kind::Boolean, b ? 1 : 0};
}
// The row keeps the bare pointer, so t must outlive the table; the string literals used here do.
constexpr PropertyValue text(const char *t)
{
    return {Kind::Text, 0, t};
}
constexpr PropertyValue presetForeColor()
{
    return {Kind::PresetForeColor};
}
constexpr PropertyValue ambientFont()
{
    return {Kind::AmbientFont};
}
constexpr PropertyValue noPicture()
{
    return {Kind::NoPicture};
}

// Takes the parameter type out of a setter pointer. The primary template stays undefined, so a
// setter of another shape does not compile; the decay turns const QString & into QString, a type
// QVariant can hand out.
template <typename> struct SetterArgument;
template <typename A> struct SetterArgument<void (QuavButton_c::*)(A)>
{
    using type = std::decay_t<A>;
};

// The get and set of a row, from the public getter and setter.
template <auto Get> QVariant get(const QuavButton_c &button)
{
    return QVariant::fromValue((button.*Get)());
}
// The setter is a template argument, so each instantiation is a plain function that fits the row's
// pointer. A value that does not convert reaches the setter as a default-constructed one.
template <auto Set> void set(QuavButton_c &button, const QVariant &value)
{
    (button.*Set)(value.value<typename SetterArgument<decltype(Set)>::type>());
}

} // namespace

// The rows name the public getters and setters.
using B = QuavButton_c;

// clang-format off
const std::array<PropertyDesc, 10> kProperties{{
    // name, dispatch id, type, default;
    // what InitProperties sets, get, set
    {"Appearance",        dispid::Appearance,        VarType::Enum,    number(0),
     number(B::Yellow),  get<&B::Appearance>,       set<&B::SetAppearance>},
    {"Caption",           dispid::Caption,           VarType::String,  text("Quav"),
     asDefault(),        get<&B::Caption>,          set<&B::SetCaption>},
    {"ForeColor",         dispid::ForeColor,         VarType::Color,   presetForeColor(),
     asDefault(),        get<&B::ForeColor>,        set<&B::SetForeColor>},
    {"Font",              dispid::Font,              VarType::Font,    ambientFont(),
     asDefault(),        get<&B::Font>,             set<&B::SetFont>},
    {"ButtonIcon",        dispid::ButtonIcon,        VarType::Picture, noPicture(),
     none(),             get<&B::ButtonIcon>,       set<&B::SetButtonIcon>},
    {"Enabled",           dispid::Enabled,           VarType::Bool,    boolean(true),
     asDefault(),        get<&B::Enabled>,          set<&B::SetEnabled>},
    {"BackColorTop",      dispid::BackColorTop,      VarType::Color,   text("&HE5E5E5"),
     asDefault(),        get<&B::BackColorTop>,     set<&B::SetBackColorTop>},
    {"BackColorBottom",   dispid::BackColorBottom,   VarType::Color,   text("&H808080"),
     asDefault(),        get<&B::BackColorBottom>,  set<&B::SetBackColorBottom>},
    {"BorderColorTop",    dispid::BorderColorTop,    VarType::Color,   text("&HF5F5F5"),
     asDefault(),        get<&B::BorderColorTop>,   set<&B::SetBorderColorTop>},
    {"BorderColorBottom", dispid::BorderColorBottom, VarType::Color,   text("&H505050"),
     asDefault(),        get<&B::BorderColorBottom>, set<&B::SetBorderColorBottom>},
}};
// clang-format on

const PropertyDesc &PropertyOf(qint32 dispId)
{
    for (const PropertyDesc &row : kProperties) {
        if (row.dispId == dispId)
            return row;
    }
    // An identifier without a row is undefined behaviour here, not an error the caller can detect.
    Q_UNREACHABLE();
    return kProperties.front();
}

QVariant ValueOf(const PropertyValue &v, const PropertyDesc &row, const QuavButton_c &button)
{
    switch (v.kind) {
    case Kind::None:
        return {};
    case Kind::AsDefault:
        // Goes one level deep, since no default in the table is itself AsDefault; one that was
        // would recurse without end. For Caption this leads to "Quav".
        return ValueOf(row.defaultValue, row, button);
    case Kind::Number:
        return v.number;
    case Kind::Boolean:
        return v.number != 0;
    // A colour also comes out as text: "&HE5E5E5" is still a string here and needs ConvertTo
    // before it can be set.
    case Kind::Text:
        // A copy, so nothing a host keeps points into this library.
        return QString::fromLatin1(v.text);
    case Kind::PresetForeColor:
        // Read from the live state, so it changes with the preset: once Yellow is applied it is
        // 2121728.
        return Parts(button).state().presetForeColor;
    case Kind::AmbientFont:
        return button.Ambient(QStringLiteral("Font"));
    case Kind::NoPicture:
        return QVariant::fromValue(tk::Picture{});
    }
    return {};
}

std::optional<QVariant> ConvertTo(tk::VarType type, const QVariant &stored)
{
    // Unwraps the converter's optional, so a failure stays nullopt instead of becoming a variant
    // that holds an empty optional.
    const auto wrap = [](const auto &converted) -> std::optional<QVariant> {
        if (!converted)
            return std::nullopt;
        return QVariant::fromValue(*converted);
    };
    switch (type) {
    case VarType::Enum:
        return wrap(tk::PropertyBag::ToInt32(stored));
    case VarType::Color:
        return wrap(tk::PropertyBag::ToColor(stored));
    case VarType::Bool:
        return wrap(tk::PropertyBag::ToBool(stored));
    case VarType::String:
        // Accepts whatever QVariant can turn into text, so a stored number 42 becomes "42".
        if (!stored.canConvert<QString>())
            return std::nullopt;
        return stored.toString();
    case VarType::Font:
        if (!stored.canConvert<tk::FontDesc>())
            return std::nullopt;
        return QVariant::fromValue(stored.value<tk::FontDesc>());
    case VarType::Picture:
        // Tested before canConvert, which an invalid variant fails, so that a missing picture
        // counts as the empty one and not as a failed conversion.
        if (!stored.isValid())
            return QVariant::fromValue(tk::Picture{});
        if (!stored.canConvert<tk::Picture>())
            return std::nullopt;
        return QVariant::fromValue(stored.value<tk::Picture>());
    // No row of the table has these types, so they count as not convertible.
    case VarType::Void:
    case VarType::Int16:
    case VarType::Int32:
    case VarType::Single:
    case VarType::Double:
        break;
    }
    return std::nullopt;
}

} // namespace fadewell
