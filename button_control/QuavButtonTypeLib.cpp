/*
 * Turns three constant tables (properties, events, presets) into the in-memory type library of the
 * button. One function each builds the default interface, the event interface and the enumeration;
 * build() adds the class and joins them under the library's identity. The parts refer to each
 * other by GUID, so the class and the interface it names must use the same constant. The result is
 * made on the first request and then shared.
 */
#include "QuavButtonTypeLib.h"

#include "QuavButtonIds.h"

#include <array>

namespace fadewell {

namespace {

using tk::MemberKind;
using tk::VarType;

// One property of the default interface; it becomes two members, the get and
// the let (or set by reference), which share the dispatch identifier.
struct PropertyRow
{
    const char *name;
    VarType type;
    // Kept as text beside the VarType. For Appearance it is the name that appearanceEnum() gives
    // the enumeration, so the two have to be renamed together.
    const char *typeName;
    MemberKind put; // PropertyPut (let) or PropertyPutRef (set)
    qint32 dispId;
};

// In slot order, after Refresh (slot 1).
constexpr std::array<PropertyRow, 10> kProperties{{
    {"Caption", VarType::String, "String", MemberKind::PropertyPut, dispid::Caption},
    {"ForeColor", VarType::Color, "OLE_COLOR", MemberKind::PropertyPut, dispid::ForeColor},
    {"Font", VarType::Font, "IFontDisp", MemberKind::PropertyPutRef, dispid::Font},
    {"Appearance", VarType::Enum, "AppearanceConst", MemberKind::PropertyPut, dispid::Appearance},
    {"ButtonIcon", VarType::Picture, "IPictureDisp", MemberKind::PropertyPutRef,
     dispid::ButtonIcon},
    {"Enabled", VarType::Bool, "Boolean", MemberKind::PropertyPut, dispid::Enabled},
    {"BackColorTop", VarType::Color, "OLE_COLOR", MemberKind::PropertyPut, dispid::BackColorTop},
    {"BackColorBottom", VarType::Color, "OLE_COLOR", MemberKind::PropertyPut,
     dispid::BackColorBottom},
    {"BorderColorTop", VarType::Color, "OLE_COLOR", MemberKind::PropertyPut,
     dispid::BorderColorTop},
    {"BorderColorBottom", VarType::Color, "OLE_COLOR", MemberKind::PropertyPut,
     dispid::BorderColorBottom},
}};

// Events with the same parameter list share a shape; eventParams() turns the shape into that list,
// and QuavButton_c::emitEvent reads the arguments by the same positions.
enum class EventShape
{
    None,
    Key,
    KeyAscii,
    Mouse
};

struct EventRow
{
    qint32 dispId;
    const char *name;
    EventShape shape;
};

// In declaration order; the identifiers are 1 to 10.
constexpr std::array<EventRow, 10> kEvents{{
    {eventid::Click, "Click", EventShape::None},
    {eventid::Resize, "Resize", EventShape::None},
    {eventid::MouseIn, "MouseIn", EventShape::None},
    {eventid::MouseOut, "MouseOut", EventShape::None},
    {eventid::KeyDown, "KeyDown", EventShape::Key},
    {eventid::KeyPress, "KeyPress", EventShape::KeyAscii},
    {eventid::KeyUp, "KeyUp", EventShape::Key},
    {eventid::MouseDown, "MouseDown", EventShape::Mouse},
    {eventid::MouseMove, "MouseMove", EventShape::Mouse},
    {eventid::MouseUp, "MouseUp", EventShape::Mouse},
}};

// The number is what the Appearance property holds and a saved design stores, so an existing row
// must keep its value even if the rows are reordered.
struct PresetRow
{
    qint32 value;
    const char *name;
};

// AppearanceConst; each member's description is its name.
constexpr std::array<PresetRow, 16> kPresets{{
    {0, "Flat"},
    {1, "Autumn"},
    {2, "Spring"},
    {3, "Summer"},
    {4, "Winter"},
    {5, "Purple"},
    {6, "Pink"},
    {7, "Blue"},
    {8, "Yellow"},
    {9, "Brown"},
    {10, "GrayOrang"},
    {11, "NeonBlue"},
    {12, "NeonGreen"},
    {13, "HardGray"},
    {14, "SoftGray"},
    {15, "Custom"},
}};

// Event parameters are declared by reference; the control passes copies.
QList<tk::ParamDesc> eventParams(EventShape shape)
{
    // The last field of ParamDesc marks the parameter as passed by reference; defaultInterface()
    // passes false there for the new value of a property.
    const auto byRef = [](const char *name, VarType type) {
        return tk::ParamDesc{QString::fromLatin1(name), type, true};
    };
    switch (shape) {
    case EventShape::None:
        return {};
    case EventShape::Key:
        return {byRef("KeyCode", VarType::Int16), byRef("Shift", VarType::Int16)};
    case EventShape::KeyAscii:
        return {byRef("KeyAscii", VarType::Int16)};
    case EventShape::Mouse:
        return {byRef("Button", VarType::Int16), byRef("Shift", VarType::Int16),
                byRef("X", VarType::Single), byRef("Y", VarType::Single)};
    }
    // The switch names each shape and has no default, so a compiler can warn about a shape added
    // without a case. This return serves a value outside the enumerators.
    return {};
}

// Appends members in slot order: Refresh, then a get and a put for each property, 1 + 2 * 10 = 21
// members in all. A host bound through the vtable calls by position, so inserting or moving a row
// shifts the members after it.
tk::InterfaceDesc defaultInterface()
{
    tk::InterfaceDesc iface;
    iface.iid = kDefaultInterfaceId;
    iface.name = QStringLiteral("_QuavButton_c");
    // Dual lets a host call through the vtable as well as through IDispatch; non-extensible says
    // that no members beyond the declared ones appear at run time.
    iface.flags = tk::InterfaceDual | tk::InterfaceHidden | tk::InterfaceNonExtensible |
                  tk::InterfaceDispatchable;
    iface.members.append({QStringLiteral("Refresh"),
                          MemberKind::Method,
                          VarType::Void,
                          QString(),
                          dispid::Refresh,
                          {}});
    // The Caption row, for example, gives a get without parameters and a let whose one parameter
    // is New_Caption, both under dispid::Caption.
    for (const PropertyRow &row : kProperties) {
        const QString name = QString::fromLatin1(row.name);
        const QString typeName = QString::fromLatin1(row.typeName);
        iface.members.append({name, MemberKind::PropertyGet, row.type, typeName, row.dispId, {}});
        // The new value is the let's (or set's) one parameter, passed by value.
        iface.members.append({name,
                              row.put,
                              row.type,
                              typeName,
                              row.dispId,
                              {tk::ParamDesc{QStringLiteral("New_") + name, row.type, false}}});
    }
    return iface;
}

tk::EventInterfaceDesc eventInterface()
{
    tk::EventInterfaceDesc events;
    events.iid = kEventInterfaceId;
    events.name = QStringLiteral("__QuavButton_c");
    for (const EventRow &row : kEvents)
        events.events.append({row.dispId, QString::fromLatin1(row.name), eventParams(row.shape)});
    return events;
}

tk::EnumDesc appearanceEnum()
{
    tk::EnumDesc presets;
    presets.guid = kAppearanceEnumId;
    presets.name = QStringLiteral("AppearanceConst");
    // The name goes in twice, first as the member's name and then as its description.
    for (const PresetRow &row : kPresets) {
        const QString name = QString::fromLatin1(row.name);
        presets.members.append({name, row.value, name});
    }
    return presets;
}

tk::TypeLibrary build()
{
    tk::TypeLibrary library;
    library.name = QString::fromLatin1(kLibraryName);
    library.description = QString::fromLatin1(kLibraryDescription);
    library.libId = kLibraryId;
    library.majorVersion = kLibraryMajor;
    library.minorVersion = kLibraryMinor;
    library.lcid = kLibraryLcid;

    // The class holds only the GUIDs of its interfaces. The descriptions appended to the library
    // below carry the same two constants, which is how a reader gets from the class to its
    // members.
    tk::ClassDesc button;
    button.clsid = kClassId;
    button.name = QString::fromLatin1(kClassName);
    button.progId = QString::fromLatin1(kProgId);
    button.isControl = true;
    button.defaultInterface = kDefaultInterfaceId;
    button.defaultSource = kEventInterfaceId;
    button.toolboxBitmapId = kToolboxBitmapId;
    library.classes.append(button);

    library.interfaces.append(defaultInterface());
    library.eventInterfaces.append(eventInterface());
    library.enums.append(appearanceEnum());
    return library;
}

} // namespace

const tk::TypeLibrary &QuavButtonTypeLibrary()
{
    // A function-local static: built on the first call, once even if threads race for it, and
    // valid until the program or library shuts down, so callers may hold the reference.
    static const tk::TypeLibrary library = build();
    return library;
}

} // namespace fadewell
