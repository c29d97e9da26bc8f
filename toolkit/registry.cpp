/*
 * Keeps registered libraries, with their classes, interfaces and type libraries, in one JSON file
 * that is read afresh by each operation instead of being cached. load checks the file and splits
 * it into a Document; Register and Unregister change that Document in memory and hand it to save,
 * while the lookups only read from it. Failures go through fail or failStatus, which also keep the
 * reason in m_error, and a success clears it. The lookups use classFromJson's result without a
 * test because load has already refused a file with a bad class entry.
 */
#include "registry.h"

#include "atomicfile.h"
#include "libraryfolders.h"
#include "server.h"
#include "typelibjson.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStandardPaths>

namespace tk {

namespace {

using detail::GuidText;
using detail::ParseGuid;

// Written by save and demanded by load, so raising it makes existing files unreadable unless load
// learns to accept both numbers.
constexpr int kFormat = 1;

// The registry document: {"format": 1, "classes": {clsid: {...}},
// "progIds": {progId: clsid}, "interfaces": {iid: {...}},
// "typeLibraries": {libId: {"file": ..., "typeLibrary": {...}}}}.
struct Document
{
    // Classes, interfaces and type libraries are keyed by GuidText's form of their identifier, and
    // the lookups match those keys exactly. Anything that adds an entry has to build its key the
    // same way.
    QJsonObject classes;
    QJsonObject progIds;
    QJsonObject interfaces;
    QJsonObject typeLibraries;
};

QJsonObject classToJson(const RegisteredClass &c)
{
    // The class identifier is left out because it is the entry's key, from which classFromJson
    // takes it back. The bitmap is stored as Base64, since a JSON string cannot hold raw bytes.
    return QJsonObject{
        {QStringLiteral("name"), c.name},
        {QStringLiteral("progId"), c.progId},
        {QStringLiteral("libraryFile"), c.libraryFile},
        {QStringLiteral("libId"), GuidText(c.libId)},
        {QStringLiteral("isControl"), c.isControl},
        {QStringLiteral("toolboxBitmapId"), c.toolboxBitmapId},
        {QStringLiteral("toolboxResource"), c.toolboxResource},
        {QStringLiteral("toolboxBitmap"), QString::fromLatin1(c.toolboxBitmap.toBase64())},
        {QStringLiteral("defaultInterface"), GuidText(c.defaultInterface)},
        {QStringLiteral("defaultSource"), GuidText(c.defaultSource)}};
}

std::optional<RegisteredClass> classFromJson(const QString &key, const QJsonValue &value)
{
    const auto clsid = ParseGuid(key);
    if (!clsid || !value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    RegisteredClass c;
    c.clsid = *clsid;
    const auto libId = ParseGuid(o.value(QLatin1String("libId")).toString());
    const auto defaultInterface = ParseGuid(o.value(QLatin1String("defaultInterface")).toString());
    const auto defaultSource = ParseGuid(o.value(QLatin1String("defaultSource")).toString());
    const QJsonValue progId = o.value(QLatin1String("progId"));
    const QJsonValue file = o.value(QLatin1String("libraryFile"));
    // These five values are required. The progId only has to be a string and may be empty, which
    // is what Register stores for a class without one. The values read further down fall back to
    // an empty text, false or 0 when they are absent.
    if (!libId || !defaultInterface || !defaultSource || !progId.isString() || !file.isString())
        return std::nullopt;
    c.libId = *libId;
    c.defaultInterface = *defaultInterface;
    c.defaultSource = *defaultSource;
    c.progId = progId.toString();
    c.libraryFile = file.toString();
    c.name = o.value(QLatin1String("name")).toString();
    c.isControl = o.value(QLatin1String("isControl")).toBool();
    c.toolboxBitmapId = o.value(QLatin1String("toolboxBitmapId")).toInt();
    c.toolboxResource = o.value(QLatin1String("toolboxResource")).toString();
    c.toolboxBitmap =
        QByteArray::fromBase64(o.value(QLatin1String("toolboxBitmap")).toString().toLatin1());
    return c;
}

// Why path cannot be a registry file: a relative one would be found in
// whatever folder the program was started from. Empty when it can.
QString refusedPath(const QString &path)
{
    // load answers an empty path before it asks here, so this reason comes up only in save:
    // without a home folder lookups see an empty registry, while registering fails.
    if (path.isEmpty())
        return QStringLiteral("There is no component registry: the user has no home folder.");
    if (!vbase::IsAbsoluteFilePath(path))
        return QStringLiteral("The component registry %1 is not an absolute path.").arg(path);
    return {};
}

// Reads the registry document. A missing file is an empty registry, and so
// is no registry at all (no path); anything that is not a well-formed
// registry is damaged, with the reason.
vbase::Result<Document> load(const QString &path)
{
    if (path.isEmpty())
        return Document{};
    if (const QString refused = refusedPath(path); !refused.isEmpty())
        return vbase::Result<Document>::failure(refused);
    QFile file(path);
    if (!file.exists())
        return Document{};
    if (!file.open(QIODevice::ReadOnly))
        return vbase::Result<Document>::failure(
            QStringLiteral("Cannot read the component registry %1: %2")
                .arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    // Each caller returns on a failed load before it reaches save, which is why the message can
    // promise that the damaged file stays untouched.
    const auto damaged = [&](const QString &why) {
        return vbase::Result<Document>::failure(
            QStringLiteral("The component registry %1 is damaged (%2); it is left as it is.")
                .arg(path, why));
    };
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return damaged(
            QStringLiteral("%1 at offset %2").arg(parseError.errorString()).arg(parseError.offset));
    if (!doc.isObject())
        return damaged(QStringLiteral("not an object"));
    const QJsonObject root = doc.object();
    // A missing or non-numeric format reads as -1, which never equals kFormat.
    if (root.value(QLatin1String("format")).toInt(-1) != kFormat)
        return damaged(QStringLiteral("unknown format"));
    Document d;
    // Each section has to be present as an object even when it holds nothing; save writes all four
    // for that reason. A new section belongs both here and in save.
    const std::pair<const char *, QJsonObject *> sections[] = {
        {"classes", &d.classes},
        {"progIds", &d.progIds},
        {"interfaces", &d.interfaces},
        {"typeLibraries", &d.typeLibraries},
    };
    for (const auto &[name, target] : sections) {
        const QJsonValue v = root.value(QLatin1String(name));
        if (!v.isObject())
            return damaged(QStringLiteral("section \"%1\" missing").arg(QLatin1String(name)));
        *target = v.toObject();
    }
    // One bad entry fails the whole load. FindClass and Classes depend on this check, as they
    // dereference what classFromJson returns for the same entries.
    for (auto it = d.classes.begin(); it != d.classes.end(); ++it) {
        if (!classFromJson(it.key(), it.value()))
            return damaged(QStringLiteral("class entry %1").arg(it.key()));
    }
    // The entries of progIds and interfaces get no such check, so FindClass and FindInterface
    // parse the identifiers they take from them and handle a failure themselves.
    for (auto it = d.typeLibraries.begin(); it != d.typeLibraries.end(); ++it) {
        QString why;
        if (!ParseGuid(it.key()) || !it.value().isObject() ||
            !detail::TypeLibraryFromJson(
                it.value().toObject().value(QLatin1String("typeLibrary")).toObject(), &why))
            return damaged(QStringLiteral("type library %1 %2").arg(it.key(), why));
    }
    return d;
}

vbase::Result<> save(const QString &path, const Document &d)
{
    const QJsonObject root{{QStringLiteral("format"), kFormat},
                           {QStringLiteral("classes"), d.classes},
                           {QStringLiteral("progIds"), d.progIds},
                           {QStringLiteral("interfaces"), d.interfaces},
                           {QStringLiteral("typeLibraries"), d.typeLibraries}};
    // The path is checked before mkpath, so that a relative path does not create folders under the
    // current directory.
    if (const QString refused = refusedPath(path); !refused.isEmpty())
        return vbase::Result<>::failure(refused);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return vbase::Result<>::failure(
            QStringLiteral("Cannot create the folder of the component registry %1").arg(path));
    // The registry is the user's own file, which a dotfile manager may keep as a link.
    return vbase::SaveFileAtomically(path, QJsonDocument(root).toJson(QJsonDocument::Indented),
                                     QStringLiteral("component registry"),
                                     vbase::LinkAtTarget::Follow);
}

// Removes every entry that belongs to libId.
void removeLibrary(Document &d, const QUuid &libId)
{
    // Works on the Document in memory only; the caller has to save it. A library that was never
    // registered matches nothing and leaves the Document unchanged.
    const QString lib = GuidText(libId);
    for (auto it = d.classes.begin(); it != d.classes.end();) {
        const auto c = classFromJson(it.key(), it.value());
        if (c && c->libId == libId) {
            const QString clsid = GuidText(c->clsid);
            // Each progId that leads to this class goes, not just the one named in its entry, so
            // none is left pointing at a class that no longer exists.
            for (auto p = d.progIds.begin(); p != d.progIds.end();) {
                if (p.value().toString().compare(clsid, Qt::CaseInsensitive) == 0)
                    p = d.progIds.erase(p);
                else
                    ++p;
            }
            // erase returns the iterator to the next entry, so the loop steps forward itself only
            // when nothing was removed.
            it = d.classes.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = d.interfaces.begin(); it != d.interfaces.end();) {
        // An interface entry is tied to its library only by its libId text, so Register must write
        // that field for the entry to be found here.
        if (it.value()
                .toObject()
                .value(QLatin1String("libId"))
                .toString()
                .compare(lib, Qt::CaseInsensitive) == 0)
            it = d.interfaces.erase(it);
        else
            ++it;
    }
    d.typeLibraries.remove(lib);
}

} // namespace

QString ComponentRegistry::DefaultPath()
{
    // An empty result is passed on as it is: appending the file name to it would give a path at
    // the root of the file system.
    const QString folder = vbase::UserFolder(QStandardPaths::GenericConfigLocation);
    return folder.isEmpty() ? QString()
                            : folder + QLatin1String("/vantrel-toolkit/components.json");
}

// Only stores the path; the file is first touched by the first operation, so a bad path shows up
// there and not here.
ComponentRegistry::ComponentRegistry(QString path) : m_path(std::move(path)) {}

template <typename T> vbase::Result<T> ComponentRegistry::fail(const QString &reason) const
{
    // Const lookups set this too, so m_error describes the latest operation only.
    m_error = reason;
    return vbase::Result<T>::failure(reason);
}

vbase::Result<> ComponentRegistry::failStatus(const QString &reason) const
{
    m_error = reason;
    return vbase::Result<>::failure(reason);
}

vbase::Result<> ComponentRegistry::Register(const LibraryDescriptor &library,
                                            const QString &libraryFile)
{
    // All changes are made to the loaded copy and written by the single save at the end, so a
    // failure on the way leaves the file as it was.
    auto loaded = load(m_path);
    if (!loaded)
        return failStatus(loaded.error().text);
    const TypeLibrary &tl = library.typeLibrary;
    if (tl.libId.isNull())
        return failStatus(QStringLiteral("The library declares no library identifier."));

    QByteArray toolbox;
    // The picture belongs to the library and is read once, before the loop, for all classes that
    // use it. A library without a toolbox resource is fine and leaves the bytes empty.
    if (!library.toolboxResource.isEmpty()) {
        QFile picture(library.toolboxResource);
        if (!picture.open(QIODevice::ReadOnly))
            return failStatus(QStringLiteral("Cannot read the toolbox picture %1 of %2.")
                                  .arg(library.toolboxResource, tl.name));
        toolbox = picture.readAll();
    }

    Document &d = *loaded;
    // Old entries go first, so registering again replaces instead of merging. If a library had
    // classes A and B and now lists only A, then B, its progId and interfaces no longer declared
    // disappear.
    removeLibrary(d, tl.libId);
    const QString lib = GuidText(tl.libId);
    for (const ClassEntry &entry : library.classes) {
        // The library's class list only selects classes; their details come from the type library.
        // A class missing there fails the whole registration, and the Document changed so far is
        // simply dropped.
        const ClassDesc *desc = tl.findClass(entry.clsid);
        if (!desc)
            return failStatus(QStringLiteral("The class %1 of %2 is not in its type library.")
                                  .arg(GuidText(entry.clsid), tl.name));
        RegisteredClass c;
        c.clsid = desc->clsid;
        c.name = desc->name;
        c.progId = desc->progId;
        c.libraryFile = libraryFile;
        c.libId = tl.libId;
        c.isControl = desc->isControl;
        c.toolboxBitmapId = desc->toolboxBitmapId;
        // A bitmap identifier of 0 means the class has no toolbox picture, so it gets neither the
        // resource path nor the bytes.
        if (desc->toolboxBitmapId != 0) {
            c.toolboxResource = library.toolboxResource;
            c.toolboxBitmap = toolbox;
        }
        c.defaultInterface = desc->defaultInterface;
        c.defaultSource = desc->defaultSource;
        d.classes.insert(GuidText(c.clsid), classToJson(c));
        // A class without a progId can be found by its class identifier only. Inserting an
        // existing key replaces its value, so a progId spelt the same in another library now leads
        // to this class.
        if (!c.progId.isEmpty())
            d.progIds.insert(c.progId, GuidText(c.clsid));
    }
    // Both kinds of interface share one section; the source flag, false here and true for event
    // interfaces below, is what tells them apart afterwards.
    for (const InterfaceDesc &i : tl.interfaces) {
        d.interfaces.insert(GuidText(i.iid), QJsonObject{{QStringLiteral("name"), i.name},
                                                         {QStringLiteral("libId"), lib},
                                                         {QStringLiteral("source"), false}});
    }
    for (const EventInterfaceDesc &e : tl.eventInterfaces) {
        d.interfaces.insert(GuidText(e.iid), QJsonObject{{QStringLiteral("name"), e.name},
                                                         {QStringLiteral("libId"), lib},
                                                         {QStringLiteral("source"), true}});
    }
    // The complete description is stored with the library's path, so TypeLibraryOf can answer from
    // the registry without opening the library.
    d.typeLibraries.insert(
        lib, QJsonObject{{QStringLiteral("file"), libraryFile},
                         {QStringLiteral("typeLibrary"), detail::TypeLibraryToJson(tl)}});
    const vbase::Result<> saved = save(m_path, d);
    if (!saved)
        return failStatus(saved.error().text);
    m_error.clear();
    return saved;
}

vbase::Result<> ComponentRegistry::Unregister(const QUuid &libId)
{
    auto loaded = load(m_path);
    if (!loaded)
        return failStatus(loaded.error().text);
    // load reports a missing file as an empty registry. Returning here avoids creating a file just
    // to record that nothing is registered, and lets an empty path succeed as well.
    if (!QFile::exists(m_path)) {
        m_error.clear();
        return vbase::Result<>::success();
    }
    removeLibrary(*loaded, libId);
    const vbase::Result<> saved = save(m_path, *loaded);
    if (!saved)
        return failStatus(saved.error().text);
    m_error.clear();
    return saved;
}

vbase::Result<RegisteredClass> ComponentRegistry::FindClass(const QString &progIdOrClsid) const
{
    // Text that parses as an identifier is always taken as a class identifier and is not tried as
    // a progId.
    if (const auto clsid = ParseGuid(progIdOrClsid))
        return FindClass(*clsid);
    const auto loaded = load(m_path);
    if (!loaded)
        return fail<RegisteredClass>(loaded.error().text);
    // Programmatic identifiers are matched without regard to case.
    for (auto it = loaded->progIds.begin(); it != loaded->progIds.end(); ++it) {
        if (it.key().compare(progIdOrClsid, Qt::CaseInsensitive) == 0) {
            // An entry whose value is no identifier is passed over and the search goes on. A match
            // is handed to the other overload, which reads the file again and reports the class
            // identifier if that class is absent.
            if (const auto clsid = ParseGuid(it.value().toString()))
                return FindClass(*clsid);
        }
    }
    return fail<RegisteredClass>(
        QStringLiteral("The class %1 is not registered.").arg(progIdOrClsid));
}

vbase::Result<RegisteredClass> ComponentRegistry::FindClass(const QUuid &clsid) const
{
    const auto loaded = load(m_path);
    if (!loaded)
        return fail<RegisteredClass>(loaded.error().text);
    const QString key = GuidText(clsid);
    if (!loaded->classes.contains(key))
        return fail<RegisteredClass>(QStringLiteral("The class %1 is not registered.").arg(key));
    m_error.clear();
    // load has run classFromJson on this very entry, so the optional holds a value here.
    return *classFromJson(key, loaded->classes.value(key));
}

vbase::Result<RegisteredInterface> ComponentRegistry::FindInterface(const QUuid &iid) const
{
    const auto loaded = load(m_path);
    if (!loaded)
        return fail<RegisteredInterface>(loaded.error().text);
    const QString key = GuidText(iid);
    const QJsonObject o = loaded->interfaces.value(key).toObject();
    const auto libId = ParseGuid(o.value(QLatin1String("libId")).toString());
    // A key that is not there yields an empty object, so this one test covers both an unknown
    // interface and an entry without a usable library identifier.
    if (o.isEmpty() || !libId)
        return fail<RegisteredInterface>(
            QStringLiteral("The interface %1 is not registered.").arg(key));
    m_error.clear();
    return RegisteredInterface{iid, o.value(QLatin1String("name")).toString(), *libId,
                               o.value(QLatin1String("source")).toBool()};
}

vbase::Result<TypeLibrary> ComponentRegistry::TypeLibraryOf(const QUuid &libId) const
{
    const auto loaded = load(m_path);
    if (!loaded)
        return fail<TypeLibrary>(loaded.error().text);
    const QString key = GuidText(libId);
    if (!loaded->typeLibraries.contains(key))
        return fail<TypeLibrary>(QStringLiteral("The type library %1 is not registered.").arg(key));
    QString why;
    auto tl = detail::TypeLibraryFromJson(
        loaded->typeLibraries.value(key).toObject().value(QLatin1String("typeLibrary")).toObject(),
        &why);
    if (!tl)
        return fail<TypeLibrary>(why);
    m_error.clear();
    // tl is local to this call, so its contents can be moved into the result instead of copied.
    return std::move(*tl);
}

vbase::Result<QList<RegisteredClass>> ComponentRegistry::Classes() const
{
    const auto loaded = load(m_path);
    if (!loaded)
        return fail<QList<RegisteredClass>>(loaded.error().text);
    QList<RegisteredClass> out;
    // QJsonObject keeps its keys sorted, so the classes come out ordered by the text of their
    // identifiers and not in the order of registration.
    for (auto it = loaded->classes.begin(); it != loaded->classes.end(); ++it)
        out.append(*classFromJson(it.key(), it.value()));
    m_error.clear();
    return out;
}

} // namespace tk
