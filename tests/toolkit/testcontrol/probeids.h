/*
 * Supplies the constants and the type library description that both sides use: the control library
 * hands them out through its descriptor, and the test programs use them to activate classes and
 * invoke members. TypeLibrary links its parts by GUID, since each class names its interface and
 * its event interface, and by type name, since Tone refers to Shade. It builds a new value from
 * constants on each call, so a description built in the library and one built in a test compare
 * equal.
 */
#pragma once

// Identity and type library of the probe control library that the toolkit
// tests load; the tests compare what the toolkit stores with this.

#include "typelib.h"

#include <QUuid>

namespace probe {

inline constexpr char kProgId[] = "ToolkitTest.Probe";
inline constexpr char kBrokenProgId[] = "ToolkitTest.Broken";     // its factory creates nothing
inline constexpr char kUnservedProgId[] = "ToolkitTest.Unserved"; // declared, never served
// A bare name with no directory part; the activation test expects a reference that carries a path
// to be refused.
inline constexpr char kFileName[] = "toolkitprobe";
inline constexpr char kNoEntryFileName[] = "toolkitnoentry";
inline constexpr char kToolboxResource[] = ":/probe/toolbox.bmp";

// The GUIDs here differ only in the last byte, which runs from 01 to 07, so a new one needs a last
// byte not yet taken.
inline const QUuid kLibId{0x7d1c4a52, 0x0b3e, 0x4c7a, 0x9e, 0x21, 0x5a,
                          0x6f,       0x10,   0x2c,   0x88, 0x01};
inline const QUuid kClassId{0x7d1c4a52, 0x0b3e, 0x4c7a, 0x9e, 0x21, 0x5a,
                            0x6f,       0x10,   0x2c,   0x88, 0x02};
inline const QUuid kBrokenClassId{0x7d1c4a52, 0x0b3e, 0x4c7a, 0x9e, 0x21, 0x5a,
                                  0x6f,       0x10,   0x2c,   0x88, 0x03};
inline const QUuid kUnservedClassId{0x7d1c4a52, 0x0b3e, 0x4c7a, 0x9e, 0x21, 0x5a,
                                    0x6f,       0x10,   0x2c,   0x88, 0x04};
inline const QUuid kInterfaceId{0x7d1c4a52, 0x0b3e, 0x4c7a, 0x9e, 0x21, 0x5a,
                                0x6f,       0x10,   0x2c,   0x88, 0x05};
inline const QUuid kEventsId{0x7d1c4a52, 0x0b3e, 0x4c7a, 0x9e, 0x21, 0x5a,
                             0x6f,       0x10,   0x2c,   0x88, 0x06};
inline const QUuid kShadeId{0x7d1c4a52, 0x0b3e, 0x4c7a, 0x9e, 0x21, 0x5a,
                            0x6f,       0x10,   0x2c,   0x88, 0x07};

namespace dispid {
// The tests pass these numbers when they invoke a member. The get and the put of a property share
// one number, so the kind of call has to tell them apart.
inline constexpr qint32 Refresh = 0x60030010;
inline constexpr qint32 Add = 0x60030011;
inline constexpr qint32 Poke = 0x60030012;
inline constexpr qint32 Caption = 0x68030001;
inline constexpr qint32 BackColor = 0x68030002;
inline constexpr qint32 Font = 0x68030003;
inline constexpr qint32 Tone = 0x68030004;
inline constexpr qint32 HookLog = 0x68030005;
inline constexpr qint32 Missing = 0x68030006; // declared, but the class has no such property
} // namespace dispid

namespace eventid {
inline constexpr qint32 Poked = 1;
} // namespace eventid

inline tk::TypeLibrary TypeLibrary()
{
    using tk::MemberKind;
    using tk::VarType;
    // Keeps the member table short. Plain types pass an empty type name, while colours, fonts and
    // enumerations give theirs; params can be left out for members without arguments.
    const auto member = [](const char *name, MemberKind kind, VarType type, const char *typeName,
                           qint32 id, QList<tk::ParamDesc> params = {}) {
        return tk::MemberDesc{QString::fromLatin1(name),     kind, type,
                              QString::fromLatin1(typeName), id,   params};
    };
    tk::TypeLibrary lib;
    lib.name = QStringLiteral("ToolkitTest");
    lib.description = QStringLiteral("Toolkit test probe 1.0");
    lib.libId = kLibId;
    lib.majorVersion = 1;
    lib.minorVersion = 0;
    lib.lcid = 0x409;
    // All three classes name the same interface and event interface and differ in how far
    // activation gets. Probe has a working factory, Broken has one that returns null, and Unserved
    // has none, which lets the tests tell a failed factory from an unavailable class.
    lib.classes = {
        {kClassId, QStringLiteral("Probe"), QString::fromLatin1(kProgId), true, kInterfaceId,
         kEventsId, 30000},
        {kBrokenClassId, QStringLiteral("Broken"), QString::fromLatin1(kBrokenProgId), true,
         kInterfaceId, kEventsId, 0},
        {kUnservedClassId, QStringLiteral("Unserved"), QString::fromLatin1(kUnservedProgId), false,
         kInterfaceId, kEventsId, 0},
    };
    // The kinds listed decide which calls are accepted. Font has a PropertyPutRef but no
    // PropertyPut, so the tests expect SetRef to work on it and Let to fail; HookLog has only a
    // get, so it cannot be assigned. Missing is found in this table but has no property behind it
    // in ProbeControl, which leads to the "not implemented" error.
    lib.interfaces = {
        {kInterfaceId,
         QStringLiteral("_Probe"),
         tk::InterfaceDual | tk::InterfaceHidden | tk::InterfaceNonExtensible,
         {
             member("Refresh", MemberKind::Method, VarType::Void, "", dispid::Refresh),
             member("Add", MemberKind::Method, VarType::Int32, "", dispid::Add,
                    {{QStringLiteral("a"), VarType::Int32, false},
                     {QStringLiteral("b"), VarType::Int32, false}}),
             member("Poke", MemberKind::Method, VarType::Void, "", dispid::Poke,
                    {{QStringLiteral("code"), VarType::Int16, true}}),
             member("Caption", MemberKind::PropertyGet, VarType::String, "", dispid::Caption),
             member("Caption", MemberKind::PropertyPut, VarType::String, "", dispid::Caption),
             member("BackColor", MemberKind::PropertyGet, VarType::Color, "OLE_COLOR",
                    dispid::BackColor),
             member("BackColor", MemberKind::PropertyPut, VarType::Color, "OLE_COLOR",
                    dispid::BackColor),
             member("Font", MemberKind::PropertyGet, VarType::Font, "Font", dispid::Font),
             member("Font", MemberKind::PropertyPutRef, VarType::Font, "Font", dispid::Font),
             member("Tone", MemberKind::PropertyGet, VarType::Enum, "Shade", dispid::Tone),
             member("Tone", MemberKind::PropertyPut, VarType::Enum, "Shade", dispid::Tone),
             member("HookLog", MemberKind::PropertyGet, VarType::String, "", dispid::HookLog),
             member("Missing", MemberKind::PropertyGet, VarType::Int32, "", dispid::Missing),
         }}};
    // The identifier and the Int16 parameter match what ProbeControl::Poke raises: eventid::Poked
    // with one qint16 in the list.
    lib.eventInterfaces = {{kEventsId,
                            QStringLiteral("__Probe"),
                            {{eventid::Poked,
                              QStringLiteral("Poked"),
                              {{QStringLiteral("Code"), VarType::Int16, true}}}}}};
    // The numbers follow ProbeControl::Shade, where Light is 0 and Dark is 1. A new shade has to
    // be added in both places with the same value.
    lib.enums = {{kShadeId,
                  QStringLiteral("Shade"),
                  {{QStringLiteral("Light"), 0, QStringLiteral("Light")},
                   {QStringLiteral("Dark"), 1, QStringLiteral("Dark")}}}};
    return lib;
}

} // namespace probe
