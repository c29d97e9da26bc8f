#pragma once

// A type library as data: what a control library declares about itself and
// what registration stores, so that a host can bind by identifiers.

#include "toolkit_export.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

namespace tk {

enum class MemberKind { Method, PropertyGet, PropertyPut, PropertyPutRef };

enum class VarType { Void, Int16, Int32, Single, Double, Bool, String, Color, Font, Picture, Enum };

struct ParamDesc
{
    QString name;
    VarType type = VarType::Int32;
    bool byRef = false;
    friend bool operator==(const ParamDesc &, const ParamDesc &) = default;
};

struct MemberDesc
{
    QString name;
    MemberKind kind = MemberKind::Method;
    VarType type = VarType::Void; // property type, or the method's result
    QString typeName;             // e.g. "OLE_COLOR", "AppearanceConst"
    qint32 dispId = 0;
    QList<ParamDesc> params;
    friend bool operator==(const MemberDesc &, const MemberDesc &) = default;
};

enum InterfaceFlag : quint32 {
    InterfaceDual = 0x1,
    InterfaceHidden = 0x2,
    InterfaceNonExtensible = 0x4,
    InterfaceDispatchable = 0x8,
};

// An interface: members in slot order (slot 1 is the first entry).
struct InterfaceDesc
{
    QUuid iid;
    QString name;
    quint32 flags = 0;
    QList<MemberDesc> members;
    friend bool operator==(const InterfaceDesc &, const InterfaceDesc &) = default;
};

struct EventDesc
{
    qint32 dispId = 0;
    QString name;
    QList<ParamDesc> params;
    friend bool operator==(const EventDesc &, const EventDesc &) = default;
};

struct EventInterfaceDesc
{
    QUuid iid;
    QString name;
    QList<EventDesc> events;
    friend bool operator==(const EventInterfaceDesc &, const EventInterfaceDesc &) = default;
};

struct EnumMemberDesc
{
    QString name;
    qint32 value = 0;
    QString description;
    friend bool operator==(const EnumMemberDesc &, const EnumMemberDesc &) = default;
};

struct EnumDesc
{
    QUuid guid;
    QString name;
    QList<EnumMemberDesc> members;
    friend bool operator==(const EnumDesc &, const EnumDesc &) = default;
};

struct ClassDesc
{
    QUuid clsid;
    QString name;
    QString progId;
    bool isControl = false;
    QUuid defaultInterface;
    QUuid defaultSource; // the event interface
    int toolboxBitmapId = 0;
    friend bool operator==(const ClassDesc &, const ClassDesc &) = default;
};

struct TOOLKIT_EXPORT TypeLibrary
{
    QString name;
    QString description;
    QUuid libId;
    quint16 majorVersion = 1;
    quint16 minorVersion = 0;
    quint32 lcid = 0x409;
    QList<ClassDesc> classes;
    QList<InterfaceDesc> interfaces;
    QList<EventInterfaceDesc> eventInterfaces;
    QList<EnumDesc> enums;

    // Lookups; nullptr when absent.
    const ClassDesc *findClass(const QUuid &clsid) const;
    const ClassDesc *findClassByProgId(const QString &progId) const;
    const InterfaceDesc *findInterface(const QUuid &iid) const;
    const EventInterfaceDesc *findEventInterface(const QUuid &iid) const;

    friend bool operator==(const TypeLibrary &, const TypeLibrary &) = default;
};

// A type library as a text document, and back. Reading fails (nullopt, with
// a reason in *error) on malformed or incomplete text.
TOOLKIT_EXPORT QByteArray WriteTypeLibrary(const TypeLibrary &library);
TOOLKIT_EXPORT std::optional<TypeLibrary> ReadTypeLibrary(const QByteArray &text,
                                                          QString *error = nullptr);

} // namespace tk
