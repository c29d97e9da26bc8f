#pragma once

// The properties of QuavButton_c as hosts see them, one row each: the name
// (the key of a saved instance and the name its change notification gives),
// the dispatch identifier, the automation type, the default, what a newly
// placed instance starts with, and the accessors. The type library, the
// property bag hooks and the change notifications all take them from here.

#include "typelib.h"

#include <QVariant>
#include <array>
#include <optional>

class QuavButton_c;

namespace fadewell {

// A value a row names: the default of a property or its first value.
struct PropertyValue
{
    enum class Kind
    {
        None,            // no value: InitProperties leaves the property alone
        AsDefault,       // the property's default
        Number,          // number
        Boolean,         // number != 0
        Text,            // text, also the hex text of a colour ("&HE5E5E5")
        PresetForeColor, // the caption colour of the preset applied last
        AmbientFont,     // the host's ambient font
        NoPicture,       // the empty picture
    };
    Kind kind = Kind::None;
    qint32 number = 0;
    const char *text = nullptr;
};

struct PropertyDesc
{
    const char *name;
    qint32 dispId;
    tk::VarType type;
    // Left out of a saved instance when the property holds it; what a load
    // takes when the entry is missing or does not convert.
    PropertyValue defaultValue;
    // What InitProperties sets.
    PropertyValue initial;
    // The property's value, in the type a saved instance stores.
    QVariant (*get)(const QuavButton_c &button);
    // Sets the property through its public setter, so every step of the set
    // runs; the value is of the row's type, as ConvertTo gives it.
    void (*set)(QuavButton_c &button, const QVariant &value);
};

// In the order of a saved instance, which InitProperties and ReadProperties
// follow too: the preset goes first, so the default of the caption colour is
// the caption colour of the preset just applied.
extern const std::array<PropertyDesc, 10> kProperties;

// The row of a property's dispatch identifier; every property has one.
const PropertyDesc &PropertyOf(qint32 dispId);

// The value v names for button; invalid for Kind::None.
QVariant ValueOf(const PropertyValue &v, const PropertyDesc &row, const QuavButton_c &button);

// A stored value as the C++ type of a property of that type (qint32 for
// numbers and colours, bool, QString, tk::FontDesc, tk::Picture); nullopt
// when it does not convert. Nothing stored counts as no picture.
std::optional<QVariant> ConvertTo(tk::VarType type, const QVariant &stored);

} // namespace fadewell
