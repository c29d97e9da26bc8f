#pragma once

// Late binding by dispatch identifier: a host gets, lets, sets by reference
// or calls a member of a control's default interface. The type library names
// the member; the control's Qt meta-object carries it out (a Q_PROPERTY of
// the member's name for properties, or the one its class info
// "dispatch:<member>" names; a Q_INVOKABLE of the member's name for methods).

#include "result.h"
#include "toolkit_export.h"
#include "typelib.h"

#include <QMetaProperty>
#include <QObject>
#include <QVariant>
#include <QVariantList>

namespace tk {

class ControlHandle;

enum class InvokeKind
{
    Get,
    Let,
    SetRef,
    Call
};

enum class DispatchError
{
    None,
    NoObject,       // no control or no interface to bind to
    UnknownMember,  // no member with that dispatch identifier
    WrongKind,      // the member exists, but not for this kind of call
    TypeMismatch,   // the value does not convert to the member's type
    WrongArgCount,  // a method called with the wrong number of arguments
    NotImplemented, // the control lacks the property or method the library declares
};

struct DispatchResult
{
    QVariant value; // a get's or a method's result; invalid for lets and void methods
    DispatchError code = DispatchError::None;
    QString error;

    explicit operator bool() const { return code == DispatchError::None; }
};

// The Q_PROPERTY that carries a property member of a class: the one its class
// info "dispatch:<member>" names, so that a property of the member's own name
// may take other types (Qt's, for forms); else the one of the member's name.
// Invalid when there is none.
TOOLKIT_EXPORT QMetaProperty DispatchProperty(const QMetaObject &metaObject, const QString &member);

// Invokes the member dispId of iface on object. Let and SetRef take the new
// value as their single argument. Values are converted to the member's type:
// numbers, Booleans and numeric text ("&H" too) for integers and colours,
// Booleans as True = -1 for integers, FontDesc and Picture for fonts and pictures.
TOOLKIT_EXPORT DispatchResult Invoke(QObject *object, const InterfaceDesc &iface, qint32 dispId,
                                     InvokeKind kind, const QVariantList &args = {});

// The same on a created control, through its class's default interface.
TOOLKIT_EXPORT DispatchResult Invoke(const ControlHandle &control, qint32 dispId, InvokeKind kind,
                                     const QVariantList &args = {});
TOOLKIT_EXPORT DispatchResult DispGet(const ControlHandle &control, qint32 dispId);
TOOLKIT_EXPORT DispatchResult DispLet(const ControlHandle &control, qint32 dispId,
                                      const QVariant &value);
TOOLKIT_EXPORT DispatchResult DispCall(const ControlHandle &control, qint32 dispId,
                                       const QVariantList &args = {});

} // namespace tk
