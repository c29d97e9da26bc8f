#include "QuavButtonTypeLib.h"

#include "QuavButtonIds.h"
#include "QuavPresets.h"
#include "QuavProperties.h"

#include <algorithm>
#include <array>

namespace fadewell {

namespace {

using tk::MemberKind;
using tk::VarType;

// The enumeration of the presets, which Appearance takes.
constexpr char kAppearanceEnumName[] = "AppearanceConst";

// The automation type a member of that type declares.
QString typeNameOf(VarType type)
{
    switch (type) {
    case VarType::String:
        return QStringLiteral("String");
    case VarType::Color:
        return QStringLiteral("OLE_COLOR");
    case VarType::Font:
        return QStringLiteral("IFontDisp");
    case VarType::Enum:
        return QString::fromLatin1(kAppearanceEnumName);
    case VarType::Picture:
        return QStringLiteral("IPictureDisp");
    case VarType::Bool:
        return QStringLiteral("Boolean");
    default:
        return {};
    }
}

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

tk::InterfaceDesc defaultInterface()
{
    tk::InterfaceDesc iface;
    iface.iid = kDefaultInterfaceId;
    iface.name = QStringLiteral("_QuavButton_c");
    iface.flags = tk::InterfaceDual | tk::InterfaceHidden | tk::InterfaceNonExtensible |
                  tk::InterfaceDispatchable;
    iface.members.append({QStringLiteral("Refresh"),
                          MemberKind::Method,
                          VarType::Void,
                          QString(),
                          dispid::Refresh,
                          {}});
    // The properties take the slots after it in the order of their dispatch
    // identifiers, highest first; each is a get and a let, or for an object
    // (a font, a picture) a get and a set by reference.
    std::array<const PropertyDesc *, kProperties.size()> bySlot;
    std::transform(kProperties.begin(), kProperties.end(), bySlot.begin(),
                   [](const PropertyDesc &row) { return &row; });
    std::sort(bySlot.begin(), bySlot.end(),
              [](const PropertyDesc *a, const PropertyDesc *b) { return a->dispId > b->dispId; });
    for (const PropertyDesc *row : bySlot) {
        const QString name = QString::fromLatin1(row->name);
        const QString typeName = typeNameOf(row->type);
        const bool object = row->type == VarType::Font || row->type == VarType::Picture;
        iface.members.append({name, MemberKind::PropertyGet, row->type, typeName, row->dispId, {}});
        // The new value is the let's (or set's) one parameter, passed by value.
        iface.members.append({name,
                              object ? MemberKind::PropertyPutRef : MemberKind::PropertyPut,
                              row->type,
                              typeName,
                              row->dispId,
                              {tk::ParamDesc{QStringLiteral("New_") + name, row->type, false}}});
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
    presets.name = QString::fromLatin1(kAppearanceEnumName);
    // Each member's description is its name.
    for (const Preset &preset : kPresets) {
        const QString name = QString::fromLatin1(preset.name);
        presets.members.append({name, preset.value, name});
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
