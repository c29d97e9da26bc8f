/*
 * Turns a call by dispatch identifier into a read, write or invocation through the Qt meta-object.
 * A control handle first yields its object and default interface; the identifier and the kind of
 * call together then select one member description. Methods go to invokeMethod and properties are
 * found by DispatchProperty, while incoming values pass convertTo and then fitTo before they reach
 * the object. The first failure ends the call and comes back as a DispatchResult with a code and a
 * message. No state is kept between calls.
 */
#include "dispatch.h"

#include "activation.h"
#include "oletypes.h"
#include "propertybag.h"
#include "usercontrol.h"
#include "vbconvert.h"

#include <QImage>
#include <QMetaMethod>
#include <QMetaProperty>
#include <array>
#include <limits>

namespace tk {

namespace {

DispatchResult fail(DispatchError code, QString error)
{
    DispatchResult r;
    r.code = code;
    r.error = std::move(error);
    return r;
}

QString hex(qint32 dispId)
{
    return QStringLiteral("&H%1").arg(HexText(dispId));
}

MemberKind memberKindOf(InvokeKind kind)
{
    switch (kind) {
    case InvokeKind::Get:
        return MemberKind::PropertyGet;
    case InvokeKind::Let:
        return MemberKind::PropertyPut;
    case InvokeKind::SetRef:
        return MemberKind::PropertyPutRef;
    case InvokeKind::Call:
        break;
    }
    return MemberKind::Method;
}

const char *kindText(InvokeKind kind)
{
    // The order must follow InvokeKind, whose value is the index: SetRef is 2 and gives "set by
    // reference". A new kind needs its text at the same position.
    constexpr std::array texts{"read", "assigned", "set by reference", "called"};
    return texts[static_cast<std::size_t>(kind)];
}

bool isText(const QVariant &v)
{
    return v.metaType().id() == QMetaType::QString;
}

// value as the member type says, or an invalid QVariant when it does not convert.
QVariant convertTo(VarType type, const QVariant &value)
{
    // Callers take an invalid result for a type mismatch. Void asks for no conversion and hands
    // the value through, so an invalid argument stays invalid and is refused there.
    switch (type) {
    case VarType::Void:
        return value;
    case VarType::Int16: {
        // Widens first and checks the range after, so that 40000 is refused rather than wrapped to
        // a negative qint16.
        const auto v = PropertyBag::ToInt32(value);
        if (!v || *v < std::numeric_limits<qint16>::min() ||
            *v > std::numeric_limits<qint16>::max())
            return {};
        return QVariant::fromValue(static_cast<qint16>(*v));
    }
    case VarType::Int32:
    case VarType::Enum: {
        const auto v = PropertyBag::ToInt32(value);
        return v ? QVariant::fromValue(*v) : QVariant();
    }
    case VarType::Color: {
        const auto v = PropertyBag::ToColor(value);
        return v ? QVariant::fromValue(*v) : QVariant();
    }
    case VarType::Single:
    case VarType::Double: {
        std::optional<double> d;
        if (isText(value))
            d = TextToDouble(value.toString());
        else if (value.metaType().id() == QMetaType::Bool)
            d = value.toBool() ? -1.0 : 0.0;
        else if (PropertyBag::ToInt32(value) || value.metaType().id() == QMetaType::Double ||
                 value.metaType().id() == QMetaType::Float)
            d = value.toDouble();
        if (!d)
            return {};
        return type == VarType::Single ? QVariant::fromValue(static_cast<float>(*d))
                                       : QVariant::fromValue(*d);
    }
    case VarType::Bool: {
        const auto b = PropertyBag::ToBool(value);
        return b ? QVariant(*b) : QVariant();
    }
    case VarType::String:
        if (isText(value))
            return value;
        // Booleans and floating-point values must be tested before ToInt32: True has to become
        // "True" and not a number, and a fraction has to keep its digits.
        if (value.metaType().id() == QMetaType::Bool)
            return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        if (value.metaType().id() == QMetaType::Double || value.metaType().id() == QMetaType::Float)
            return DoubleToText(value.toDouble());
        if (const auto i = PropertyBag::ToInt32(value))
            return QString::number(*i);
        return {};
    case VarType::Font:
        if (value.metaType() == QMetaType::fromType<FontDesc>())
            return value;
        if (value.metaType() == QMetaType::fromType<QFont>())
            return QVariant::fromValue(FontDesc::fromQFont(value.value<QFont>()));
        return {};
    // The empty Picture is itself a valid QVariant, so clearing passes the callers' isValid check
    // and is written like any other value.
    case VarType::Picture:
        // Nothing (an invalid value) clears the picture.
        if (!value.isValid())
            return QVariant::fromValue(Picture{});
        if (value.metaType() == QMetaType::fromType<Picture>())
            return value;
        if (value.metaType() == QMetaType::fromType<QImage>())
            return QVariant::fromValue(Picture::fromImage(value.value<QImage>()));
        return {};
    }
    return {};
}

// The converted value fitted to the Qt type of the property or parameter.
bool fitTo(QVariant &value, QMetaType target)
{
    // An unknown target type or a QVariant target takes the value as it is. Otherwise the value is
    // changed in place, for example from qint16 to int when an Int16 member is carried by an int
    // property.
    if (!target.isValid() || target == QMetaType::fromType<QVariant>() ||
        value.metaType() == target)
        return true;
    return value.convert(target);
}

// Picks the first non-signal method with the member's name and the right number of arguments. That
// one decides the outcome: if an argument does not convert, the call fails without trying later
// overloads of the same length.
DispatchResult invokeMethod(QObject *object, const MemberDesc &member, const QVariantList &args)
{
    const QMetaObject *mo = object->metaObject();
    const QByteArray name = member.name.toUtf8();
    bool nameFound = false;
    for (int i = 0; i < mo->methodCount(); ++i) {
        const QMetaMethod method = mo->method(i);
        if (method.name() != name || method.methodType() == QMetaMethod::Signal)
            continue;
        // Remembers that the name exists, so that running out of candidates is reported as a wrong
        // argument count and not as a missing method.
        nameFound = true;
        if (method.parameterCount() != args.size())
            continue;
        // The argument array below has ten slots. More arguments leave the loop and end as
        // WrongArgCount.
        if (args.size() > 10)
            break;
        QVariantList converted;
        for (qsizetype a = 0; a < args.size(); ++a) {
            // Arguments beyond the parameters the library declares count as Void: they skip
            // convertTo's rules and only have to fit the Qt parameter type.
            const VarType declared =
                a < member.params.size() ? member.params[a].type : VarType::Void;
            QVariant v = convertTo(declared, args[a]);
            if (!v.isValid() || !fitTo(v, method.parameterMetaType(int(a))))
                return fail(DispatchError::TypeMismatch,
                            QStringLiteral("Argument %1 of %2 has the wrong type.")
                                .arg(a + 1)
                                .arg(member.name));
            converted.append(v);
        }
        // The slots hold raw pointers into converted, so they are filled only after the last
        // append; a growing list could move its elements.
        std::array<QGenericArgument, 10> generic{};
        for (qsizetype a = 0; a < converted.size(); ++a)
            generic[std::size_t(a)] =
                QGenericArgument(converted[a].metaType().name(), converted[a].constData());
        QVariant result;
        QGenericReturnArgument returnArgument;
        // Qt writes the return value into storage the caller provides, so result is first built as
        // an empty value of the return type. For void methods it stays invalid.
        if (method.returnMetaType().isValid() && method.returnMetaType().id() != QMetaType::Void) {
            result = QVariant(method.returnMetaType());
            returnArgument = QGenericReturnArgument(method.returnMetaType().name(), result.data());
        }
        // A direct connection runs the method before invoke returns, which keeps the pointers to
        // the local arguments and result valid for the whole call. Slots left empty mark the end
        // of the argument list.
        const bool ok = method.invoke(object, Qt::DirectConnection, returnArgument, generic[0],
                                      generic[1], generic[2], generic[3], generic[4], generic[5],
                                      generic[6], generic[7], generic[8], generic[9]);
        if (!ok)
            return fail(DispatchError::TypeMismatch,
                        QStringLiteral("The method %1 could not be called with these arguments.")
                            .arg(member.name));
        DispatchResult r;
        r.value = result;
        return r;
    }
    if (nameFound)
        return fail(DispatchError::WrongArgCount,
                    QStringLiteral("%1 takes no %2 arguments.").arg(member.name).arg(args.size()));
    return fail(DispatchError::NotImplemented,
                QStringLiteral("The control has no method %1.").arg(member.name));
}

} // namespace

QMetaProperty DispatchProperty(const QMetaObject &metaObject, const QString &member)
{
    const int info = metaObject.indexOfClassInfo(("dispatch:" + member).toUtf8().constData());
    // Class info takes precedence over the member's name. If it names a property that does not
    // exist, the result is invalid; the member's own name is not tried as well.
    const QByteArray name =
        info >= 0 ? QByteArray(metaObject.classInfo(info).value()) : member.toUtf8();
    const int index = metaObject.indexOfProperty(name.constData());
    return index >= 0 ? metaObject.property(index) : QMetaProperty();
}

DispatchResult Invoke(QObject *object, const InterfaceDesc &iface, qint32 dispId, InvokeKind kind,
                      const QVariantList &args)
{
    if (!object)
        return fail(DispatchError::NoObject, QStringLiteral("There is no object to call."));
    const MemberKind wanted = memberKindOf(kind);
    const MemberDesc *member = nullptr;
    bool idKnown = false;
    // Several members may share one identifier, such as the get and the put of a property, so the
    // search goes on until the kind matches too. idKnown separates a member that lacks this kind
    // from an identifier that is not there.
    for (const MemberDesc &m : iface.members) {
        if (m.dispId != dispId)
            continue;
        idKnown = true;
        if (m.kind == wanted) {
            member = &m;
            break;
        }
    }
    if (!member) {
        if (idKnown)
            return fail(DispatchError::WrongKind,
                        QStringLiteral("The member %1 of %2 cannot be %3.")
                            .arg(hex(dispId), iface.name, QLatin1String(kindText(kind))));
        return fail(DispatchError::UnknownMember,
                    QStringLiteral("%1 has no member %2.").arg(iface.name, hex(dispId)));
    }
    if (kind == InvokeKind::Call)
        return invokeMethod(object, *member, args);

    // Let and SetRef differ only in the member description they select; from here on both write
    // the same way.
    const QMetaProperty property = DispatchProperty(*object->metaObject(), member->name);
    if (!property.isValid())
        return fail(DispatchError::NotImplemented,
                    QStringLiteral("The control has no property %1.").arg(member->name));
    if (kind == InvokeKind::Get) {
        if (!args.isEmpty())
            return fail(DispatchError::WrongArgCount,
                        QStringLiteral("%1 takes no arguments.").arg(member->name));
        DispatchResult r;
        // The value keeps the Qt type of the property. Only values on their way in are converted
        // to the member's type.
        r.value = property.read(object);
        return r;
    }
    if (args.size() != 1)
        return fail(DispatchError::WrongArgCount,
                    QStringLiteral("%1 takes exactly one value.").arg(member->name));
    // The declared type comes first, so its ranges and Boolean rules hold whatever Qt type the
    // property has.
    QVariant value = convertTo(member->type, args.front());
    if (!value.isValid() || !fitTo(value, property.metaType()))
        return fail(DispatchError::TypeMismatch,
                    QStringLiteral("The value does not fit %1.").arg(member->name));
    // write also returns false for a property without a setter, so a read-only property ends here
    // as TypeMismatch.
    if (!property.write(object, value))
        return fail(DispatchError::TypeMismatch,
                    QStringLiteral("%1 did not accept the value.").arg(member->name));
    return {};
}

DispatchResult Invoke(const ControlHandle &control, qint32 dispId, InvokeKind kind,
                      const QVariantList &args)
{
    const InterfaceDesc *iface = control.defaultInterface();
    // Both conditions must hold before the interface is dereferenced for the overload that works
    // on the object.
    if (!control || !iface)
        return fail(DispatchError::NoObject,
                    QStringLiteral("The control is gone or its class has no default interface."));
    return Invoke(control.get(), *iface, dispId, kind, args);
}

DispatchResult DispGet(const ControlHandle &control, qint32 dispId)
{
    return Invoke(control, dispId, InvokeKind::Get);
}

DispatchResult DispLet(const ControlHandle &control, qint32 dispId, const QVariant &value)
{
    // The braces make a list of one, the exact count that Invoke demands for an assignment.
    return Invoke(control, dispId, InvokeKind::Let, {value});
}

DispatchResult DispCall(const ControlHandle &control, qint32 dispId, const QVariantList &args)
{
    return Invoke(control, dispId, InvokeKind::Call, args);
}

} // namespace tk
