/*
 * Converts a TypeLibrary to and from JSON text and looks up its classes and interfaces. Writing
 * builds the whole object tree, with GUIDs as braced upper-case text and enumerators by their
 * names in two tables that reading uses as well. Reading parses the text and then walks the tree
 * with one Reader for each object. The readers of one run share a single error string, which is
 * also the signal to stop going through lists. The result is all or nothing: after any recorded
 * problem no library is returned.
 */
#include "typelib.h"

#include "typelibjson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace tk {

namespace {

// Returns a pointer into the list itself, so it holds only while the list lives and is not
// changed. The first match wins when there are duplicates, and no match gives nullptr.
template <typename List, typename Pred>
auto findIn(const List &list, Pred pred) -> decltype(&list.front())
{
    for (const auto &item : list) {
        if (pred(item))
            return &item;
    }
    return nullptr;
}

// These names are part of the file format, so renaming one makes files already written unreadable.
// The row count is spelt out in the type and has to grow with a new kind.
constexpr std::array<std::pair<MemberKind, const char *>, 4> kKindNames{{
    {MemberKind::Method, "Method"},
    {MemberKind::PropertyGet, "PropertyGet"},
    {MemberKind::PropertyPut, "PropertyPut"},
    {MemberKind::PropertyPutRef, "PropertyPutRef"},
}};

// A type without a row here would be written as empty text, which the reader then refuses as
// unknown.
constexpr std::array<std::pair<VarType, const char *>, 11> kTypeNames{{
    {VarType::Void, "Void"},
    {VarType::Int16, "Int16"},
    {VarType::Int32, "Int32"},
    {VarType::Single, "Single"},
    {VarType::Double, "Double"},
    {VarType::Bool, "Bool"},
    {VarType::String, "String"},
    {VarType::Color, "Color"},
    {VarType::Font, "Font"},
    {VarType::Picture, "Picture"},
    {VarType::Enum, "Enum"},
}};

template <typename E, std::size_t N>
QString nameOf(const std::array<std::pair<E, const char *>, N> &table, E value)
{
    for (const auto &[v, name] : table) {
        if (v == value)
            return QString::fromLatin1(name);
    }
    return {};
}

// The inverse of nameOf. The comparison is exact, so "int32" does not match "Int32".
template <typename E, std::size_t N>
std::optional<E> valueOf(const std::array<std::pair<E, const char *>, N> &table,
                         const QString &name)
{
    for (const auto &[v, n] : table) {
        if (name == QLatin1String(n))
            return v;
    }
    return std::nullopt;
}

// Reads fields of one JSON object and remembers the first problem, with the
// path of the object it was found in.
class Reader
{
public:
    // The JSON object is held by value, but firstError is only borrowed and must outlive the
    // reader. A nested reader gets the same string and its own longer path, which is how a problem
    // deep in the tree reaches the outermost caller.
    Reader(const QJsonObject &object, QString path, QString *firstError)
        : m_object(object), m_path(std::move(path)), m_error(firstError)
    {
    }

    bool failed() const { return !m_error->isEmpty(); }

    void fail(const QString &what)
    {
        // Later problems are ignored, so the message names the place where reading first went
        // wrong. A missing name in the third member of the first interface reads:
        // interfaces[0].members[2]: "name" must be text.
        if (m_error->isEmpty())
            *m_error = m_path.isEmpty() ? what : m_path + QLatin1String(": ") + what;
    }

    QString text(const char *key, bool required = true)
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        // Optional means that the key may be absent. A key that is present with another type, JSON
        // null included, is still a problem. The other field readers follow the same rule.
        if (v.isUndefined() && !required)
            return {};
        if (!v.isString()) {
            fail(QStringLiteral("\"%1\" must be text").arg(QLatin1String(key)));
            return {};
        }
        return v.toString();
    }

    bool boolean(const char *key, bool required = true)
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (v.isUndefined() && !required)
            return false;
        if (!v.isBool()) {
            fail(QStringLiteral("\"%1\" must be true or false").arg(QLatin1String(key)));
            return false;
        }
        return v.toBool();
    }

    // A whole number within [low, high].
    qint64 integer(const char *key, qint64 low, qint64 high, bool required = true)
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (v.isUndefined() && !required)
            return 0;
        // JSON has one number type, so whole numbers are recognised by value: 5.0 passes and 5.5
        // fails because trunc changes it. The range is tested before the cast, as converting an
        // out-of-range double to an integer is undefined. The bounds used in this code fit in 32
        // bits and are exact as doubles.
        const double d = v.toDouble(std::numeric_limits<double>::quiet_NaN());
        if (!v.isDouble() || std::trunc(d) != d || d < double(low) || d > double(high)) {
            fail(QStringLiteral("\"%1\" must be a whole number from %2 to %3")
                     .arg(QLatin1String(key))
                     .arg(low)
                     .arg(high));
            return 0;
        }
        return qint64(d);
    }

    // A whole number of 32 bits: dispatch identifiers, enumeration values.
    qint32 int32(const char *key)
    {
        return qint32(integer(key, std::numeric_limits<qint32>::min(),
                              std::numeric_limits<qint32>::max()));
    }

    QUuid guid(const char *key, bool required = true)
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (v.isUndefined() && !required)
            return {};
        // A value that is not text and text that is not a GUID end in the same message.
        const auto g = v.isString() ? detail::ParseGuid(v.toString()) : std::nullopt;
        if (!g) {
            fail(QStringLiteral("\"%1\" must be a GUID as {...} text").arg(QLatin1String(key)));
            return {};
        }
        return *g;
    }

    template <typename E, std::size_t N>
    E named(const char *key, const std::array<std::pair<E, const char *>, N> &table)
    {
        const QString name = text(key);
        const auto v = valueOf(table, name);
        // If the key was missing or not text, text() has already recorded that, so only a name
        // outside the table is reported here.
        if (!v && !failed())
            fail(QStringLiteral("unknown %1 \"%2\"").arg(QLatin1String(key), name));
        // The first table entry merely fills the gap after a problem. It does not reach the
        // caller, because the recorded problem discards the whole library.
        return v.value_or(table.front().first);
    }

    // Calls each(object, path) for every element of an array of objects.
    template <typename Each> void objects(const char *key, Each each, bool required = true)
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (v.isUndefined() && !required)
            return;
        if (!v.isArray()) {
            fail(QStringLiteral("\"%1\" must be a list").arg(QLatin1String(key)));
            return;
        }
        const QJsonArray array = v.toArray();
        // failed() looks at the shared string, so a problem recorded by a nested reader inside
        // each also ends this loop.
        for (qsizetype i = 0; i < array.size() && !failed(); ++i) {
            // Paths grow from the outside in: "interfaces[0]" followed by key "members" and index
            // 2 gives "interfaces[0].members[2]".
            const QString path = (m_path.isEmpty() ? QString() : m_path + QLatin1Char('.')) +
                                 QStringLiteral("%1[%2]").arg(QLatin1String(key)).arg(i);
            if (!array.at(i).isObject()) {
                fail(QStringLiteral("%1 must be an object").arg(path));
                return;
            }
            each(array.at(i).toObject(), path);
        }
    }

    // Lets a helper that is only given a Reader open nested readers on the same error string.
    QString *errorSlot() const { return m_error; }

private:
    QJsonObject m_object;
    QString m_path;
    QString *m_error;
};

// Used for interface members and events alike, so both share one parameter format, which
// paramsFromJson reads back.
QJsonArray paramsToJson(const QList<ParamDesc> &params)
{
    QJsonArray out;
    for (const ParamDesc &p : params) {
        out.append(QJsonObject{{QStringLiteral("name"), p.name},
                               {QStringLiteral("type"), nameOf(kTypeNames, p.type)},
                               {QStringLiteral("byRef"), p.byRef}});
    }
    return out;
}

QList<ParamDesc> paramsFromJson(Reader &r)
{
    QList<ParamDesc> params;
    // The list may be absent, which reads as no parameters, although the writer puts it in even
    // when it is empty.
    r.objects(
        "params",
        [&](const QJsonObject &o, const QString &path) {
            Reader p(o, path, r.errorSlot());
            ParamDesc d;
            d.name = p.text("name");
            d.type = p.named("type", kTypeNames);
            d.byRef = p.boolean("byRef");
            params.append(d);
        },
        false);
    return params;
}

} // namespace

namespace detail {

QString GuidText(const QUuid &uuid)
{
    // QUuid writes lower-case digits. Raising them gives each GUID a single spelling in the
    // output, while ParseGuid accepts either case.
    return uuid.toString(QUuid::WithBraces).toUpper();
}

std::optional<QUuid> ParseGuid(const QString &text)
{
    // QUuid reads malformed text as the null GUID, so the null GUID is only
    // accepted when spelt out.
    static const QString kNull = QUuid().toString(QUuid::WithBraces);
    const QString t = text.trimmed();
    // The braces are checked here because QUuid also reads text without them.
    if (!t.startsWith(QLatin1Char('{')) || !t.endsWith(QLatin1Char('}')))
        return std::nullopt;
    const QUuid uuid = QUuid::fromString(t);
    // A null result is ambiguous, so the text decides: "{zz}" is refused, while the written-out
    // null GUID is accepted. GuidText produces that form for an identifier that was left unset,
    // and it has to read back.
    if (uuid.isNull() && t.compare(kNull, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return uuid;
}

// The keys must stay the same as those in TypeLibraryFromJson. A new field that is read there as
// required makes files written without it unreadable, so such a field needs to be optional in the
// reader.
QJsonObject TypeLibraryToJson(const TypeLibrary &library)
{
    QJsonArray classes;
    for (const ClassDesc &c : library.classes) {
        classes.append(
            QJsonObject{{QStringLiteral("clsid"), GuidText(c.clsid)},
                        {QStringLiteral("name"), c.name},
                        {QStringLiteral("progId"), c.progId},
                        {QStringLiteral("isControl"), c.isControl},
                        {QStringLiteral("defaultInterface"), GuidText(c.defaultInterface)},
                        {QStringLiteral("defaultSource"), GuidText(c.defaultSource)},
                        {QStringLiteral("toolboxBitmapId"), c.toolboxBitmapId}});
    }
    QJsonArray interfaces;
    for (const InterfaceDesc &i : library.interfaces) {
        QJsonArray members;
        for (const MemberDesc &m : i.members) {
            members.append(QJsonObject{{QStringLiteral("name"), m.name},
                                       {QStringLiteral("kind"), nameOf(kKindNames, m.kind)},
                                       {QStringLiteral("type"), nameOf(kTypeNames, m.type)},
                                       {QStringLiteral("typeName"), m.typeName},
                                       {QStringLiteral("dispId"), m.dispId},
                                       {QStringLiteral("params"), paramsToJson(m.params)}});
        }
        // flags is unsigned, and widening it to qint64 keeps values above 0x7FFFFFFF positive, as
        // the reader's range from 0 to 0xFFFFFFFF demands. The same goes for lcid below.
        interfaces.append(QJsonObject{{QStringLiteral("iid"), GuidText(i.iid)},
                                      {QStringLiteral("name"), i.name},
                                      {QStringLiteral("flags"), qint64(i.flags)},
                                      {QStringLiteral("members"), members}});
    }
    QJsonArray eventInterfaces;
    for (const EventInterfaceDesc &e : library.eventInterfaces) {
        QJsonArray events;
        for (const EventDesc &ev : e.events) {
            events.append(QJsonObject{{QStringLiteral("dispId"), ev.dispId},
                                      {QStringLiteral("name"), ev.name},
                                      {QStringLiteral("params"), paramsToJson(ev.params)}});
        }
        eventInterfaces.append(QJsonObject{{QStringLiteral("iid"), GuidText(e.iid)},
                                           {QStringLiteral("name"), e.name},
                                           {QStringLiteral("events"), events}});
    }
    QJsonArray enums;
    for (const EnumDesc &e : library.enums) {
        QJsonArray members;
        for (const EnumMemberDesc &m : e.members) {
            members.append(QJsonObject{{QStringLiteral("name"), m.name},
                                       {QStringLiteral("value"), m.value},
                                       {QStringLiteral("description"), m.description}});
        }
        enums.append(QJsonObject{{QStringLiteral("guid"), GuidText(e.guid)},
                                 {QStringLiteral("name"), e.name},
                                 {QStringLiteral("members"), members}});
    }
    // QJsonObject sorts its keys, so the order given here does not show in the text. Lists keep
    // their order.
    return QJsonObject{{QStringLiteral("name"), library.name},
                       {QStringLiteral("description"), library.description},
                       {QStringLiteral("libId"), GuidText(library.libId)},
                       {QStringLiteral("majorVersion"), library.majorVersion},
                       {QStringLiteral("minorVersion"), library.minorVersion},
                       {QStringLiteral("lcid"), qint64(library.lcid)},
                       {QStringLiteral("classes"), classes},
                       {QStringLiteral("interfaces"), interfaces},
                       {QStringLiteral("eventInterfaces"), eventInterfaces},
                       {QStringLiteral("enums"), enums}};
}

// Fields are read one after another with no check in between. A read that fails records its
// problem and returns a default, and the test at the end decides the outcome, so a new field needs
// no error handling of its own. Keys that are not asked for are ignored.
std::optional<TypeLibrary> TypeLibraryFromJson(const QJsonObject &object, QString *error)
{
    QString problem;
    Reader r(object, QString(), &problem);
    TypeLibrary lib;
    lib.name = r.text("name");
    lib.description = r.text("description");
    lib.libId = r.guid("libId");
    // The range check makes the narrowing lossless: 70000 is refused instead of wrapping to 4464.
    lib.majorVersion = quint16(r.integer("majorVersion", 0, 0xFFFF));
    lib.minorVersion = quint16(r.integer("minorVersion", 0, 0xFFFF));
    lib.lcid = quint32(r.integer("lcid", 0, 0xFFFFFFFF));
    r.objects("classes", [&](const QJsonObject &o, const QString &path) {
        // Each nested reader must be given the same problem string; with another one its errors
        // would go unnoticed by the loop and by the final test.
        Reader c(o, path, &problem);
        ClassDesc d;
        d.clsid = c.guid("clsid");
        d.name = c.text("name");
        d.progId = c.text("progId");
        d.isControl = c.boolean("isControl");
        d.defaultInterface = c.guid("defaultInterface");
        d.defaultSource = c.guid("defaultSource");
        d.toolboxBitmapId = int(c.integer("toolboxBitmapId", 0, 0xFFFF));
        lib.classes.append(d);
    });
    r.objects("interfaces", [&](const QJsonObject &o, const QString &path) {
        Reader i(o, path, &problem);
        InterfaceDesc d;
        d.iid = i.guid("iid");
        d.name = i.text("name");
        d.flags = quint32(i.integer("flags", 0, 0xFFFFFFFF));
        i.objects("members", [&](const QJsonObject &mo, const QString &mpath) {
            Reader m(mo, mpath, &problem);
            MemberDesc md;
            md.name = m.text("name");
            md.kind = m.named("kind", kKindNames);
            md.type = m.named("type", kTypeNames);
            // May be absent in the input, although the writer always stores it, empty or not.
            md.typeName = m.text("typeName", false);
            md.dispId = m.int32("dispId");
            md.params = paramsFromJson(m);
            // Appended even if a field of it failed, which does no harm because the library is
            // then dropped as a whole.
            d.members.append(md);
        });
        lib.interfaces.append(d);
    });
    r.objects("eventInterfaces", [&](const QJsonObject &o, const QString &path) {
        Reader e(o, path, &problem);
        EventInterfaceDesc d;
        d.iid = e.guid("iid");
        d.name = e.text("name");
        e.objects("events", [&](const QJsonObject &eo, const QString &epath) {
            Reader ev(eo, epath, &problem);
            EventDesc ed;
            ed.dispId = ev.int32("dispId");
            ed.name = ev.text("name");
            ed.params = paramsFromJson(ev);
            d.events.append(ed);
        });
        lib.eventInterfaces.append(d);
    });
    r.objects("enums", [&](const QJsonObject &o, const QString &path) {
        Reader e(o, path, &problem);
        EnumDesc d;
        d.guid = e.guid("guid");
        d.name = e.text("name");
        e.objects("members", [&](const QJsonObject &mo, const QString &mpath) {
            Reader m(mo, mpath, &problem);
            EnumMemberDesc md;
            md.name = m.text("name");
            // Any signed 32-bit value is allowed, negative ones included.
            md.value = m.int32("value");
            md.description = m.text("description", false);
            d.members.append(md);
        });
        lib.enums.append(d);
    });
    // The single point where a failure becomes visible to the caller. The half-filled library is
    // discarded here, and error may be null for a caller that does not want the reason.
    if (!problem.isEmpty()) {
        if (error)
            *error = problem;
        return std::nullopt;
    }
    // Clears text left from an earlier call, so a caller may reuse one string.
    if (error)
        error->clear();
    return lib;
}

} // namespace detail

// The pointer refers into this library's own list, as with the other lookups, so copy the entry if
// it must outlast the library or a change to the list.
const ClassDesc *TypeLibrary::findClass(const QUuid &clsid) const
{
    return findIn(classes, [&](const ClassDesc &c) { return c.clsid == clsid; });
}

const ClassDesc *TypeLibrary::findClassByProgId(const QString &progId) const
{
    // Programmatic identifiers are matched without regard to case.
    return findIn(classes, [&](const ClassDesc &c) {
        return c.progId.compare(progId, Qt::CaseInsensitive) == 0;
    });
}

const InterfaceDesc *TypeLibrary::findInterface(const QUuid &iid) const
{
    return findIn(interfaces, [&](const InterfaceDesc &i) { return i.iid == iid; });
}

const EventInterfaceDesc *TypeLibrary::findEventInterface(const QUuid &iid) const
{
    // Event interfaces are a separate list, so an event interface's identifier is found here and
    // not by findInterface unless it is in both.
    return findIn(eventInterfaces, [&](const EventInterfaceDesc &e) { return e.iid == iid; });
}

QByteArray WriteTypeLibrary(const TypeLibrary &library)
{
    return QJsonDocument(detail::TypeLibraryToJson(library)).toJson(QJsonDocument::Indented);
}

std::optional<TypeLibrary> ReadTypeLibrary(const QByteArray &text, QString *error)
{
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &parseError);
    // Broken syntax is reported with the parser's offset, since there is no object yet whose path
    // could be named.
    if (parseError.error != QJsonParseError::NoError) {
        if (error)
            *error = QStringLiteral("not a type library: %1 at offset %2")
                         .arg(parseError.errorString())
                         .arg(parseError.offset);
        return std::nullopt;
    }
    // Well-formed JSON may still have a list at the top, which holds no named fields to read.
    if (!doc.isObject()) {
        if (error)
            *error = QStringLiteral("not a type library: the text is not an object");
        return std::nullopt;
    }
    // Sets or clears error itself, so nothing is left to do here on either outcome.
    return detail::TypeLibraryFromJson(doc.object(), error);
}

} // namespace tk
