#include "activation.h"

#include "modulefile.h"
#include "oletypes.h"
#include "server.h"
#include "typelibjson.h"
#include "usercontrol.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QLoggingCategory>
#include <QMutex>
#include <map>

// Each control created, with the file that served it. Off by default; on
// with QT_LOGGING_RULES="toolkit.activation.debug=true", which is how the
// tests of an installed program see which library made its controls.
Q_LOGGING_CATEGORY(lcActivation, "toolkit.activation", QtWarningMsg)

namespace tk {

// One loaded library file, shared by every handle of a control it serves.
// It stays loaded until the process ends, as Qt's own plugin loader keeps
// plugins: texts, variants, meta types and vtables that a control hands to
// its host may point into the library's image, and the host may keep them
// long after the control is gone. DllCanUnloadNow is still the library's to
// answer; the toolkit just never acts on it.
class LoadedLibrary
{
public:
    explicit LoadedLibrary(QString file) : m_file(std::move(file))
    {
        m_library.setFileName(m_file);
        // Also keeps the code mapped when another user of the same file unloads it.
        m_library.setLoadHints(QLibrary::PreventUnloadHint);
    }
    Q_DISABLE_COPY_MOVE(LoadedLibrary)

    const QString &file() const { return m_file; }

    // Loads the file and resolves DllGetClassObject. LoadFailed or
    // MissingEntryPoint with a reason on failure.
    vbase::Result<void, ActivationError> load()
    {
        if (!m_library.load())
            return vbase::Error<ActivationError>{ActivationError::LoadFailed,
                                                 QStringLiteral("Cannot load the library %1: %2")
                                                     .arg(m_file, m_library.errorString())};
        m_getClassObject =
            reinterpret_cast<DllGetClassObjectFn>(m_library.resolve("DllGetClassObject"));
        if (!m_getClassObject)
            return vbase::Error<ActivationError>{
                ActivationError::MissingEntryPoint,
                QStringLiteral("The library %1 does not export DllGetClassObject.").arg(m_file)};
        return {};
    }

    HResult getClassObject(const QUuid &clsid, const QUuid &iid, void **object) const
    {
        const GuidC c = ToGuidC(clsid);
        const GuidC i = ToGuidC(iid);
        return m_getClassObject(&c, &i, object);
    }

private:
    QString m_file;
    QLibrary m_library;
    DllGetClassObjectFn m_getClassObject = nullptr;
};

namespace {

QMutex g_librariesLock;
// Every library loaded so far, by canonical path; never emptied.
std::map<QString, std::shared_ptr<LoadedLibrary>> g_libraries;

using Opened = vbase::Result<std::shared_ptr<LoadedLibrary>, ActivationError>;

vbase::Error<ActivationError> failure(ActivationError code, QString error)
{
    return {code, std::move(error)};
}

Opened openLibrary(const QString &file)
{
    if (!vbase::IsAbsoluteFilePath(file))
        return failure(
            ActivationError::RelativePath,
            QStringLiteral("The library file %1 is not an absolute path; it is not loaded.")
                .arg(file));
    const QString key = QFileInfo(file).canonicalFilePath();
    if (key.isEmpty())
        return failure(ActivationError::MissingFile,
                       QStringLiteral("The library file %1 does not exist.").arg(file));
    QMutexLocker lock(&g_librariesLock);
    if (const auto found = g_libraries.find(key); found != g_libraries.end())
        return found->second;
    auto library = std::make_shared<LoadedLibrary>(key);
    if (const auto loaded = library->load(); !loaded)
        return loaded.error();
    g_libraries.emplace(key, library);
    return library;
}

// The file a side-by-side reference names, inside folder. Only bare file
// names are followed: a description cannot point outside the folder. A bare
// library name also matches the file named after the type library's major
// version, as a shared library's runtime name carries it (libFadewell.so.1):
// that is what a library package installs without its development link.
vbase::Result<QString, ActivationError>
sideBySideFile(const QString &folder, const QString &fileName, quint16 majorVersion)
{
    const QString name = fileName.trimmed();
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name == QLatin1String("..") || name == QLatin1String(".") || QDir::isAbsolutePath(name))
        return failure(ActivationError::MissingFile,
                       QStringLiteral("The referenced library \"%1\" is not a file name in %2.")
                           .arg(fileName, folder));
    const QDir dir(folder);
    QStringList candidates{name};
    const QString major = QString::number(majorVersion);
#if defined(Q_OS_WIN)
    Q_UNUSED(major);
    candidates << name + QLatin1String(".dll");
#elif defined(Q_OS_MACOS)
    candidates << QLatin1String("lib") + name + QLatin1Char('.') + major + QLatin1String(".dylib")
               << QLatin1String("lib") + name + QLatin1String(".dylib")
               << name + QLatin1String(".dylib");
#else
    candidates << QLatin1String("lib") + name + QLatin1String(".so.") + major
               << QLatin1String("lib") + name + QLatin1String(".so") << name + QLatin1String(".so");
#endif
    for (const QString &candidate : std::as_const(candidates)) {
        const QFileInfo info(dir.filePath(candidate));
        if (info.isFile())
            return info.absoluteFilePath();
    }
    return failure(ActivationError::MissingFile,
                   QStringLiteral("The library file %1 does not exist.").arg(dir.filePath(name)));
}

// The folders searched for a referenced library: the program's own (see
// ProgramLibraryFolders); a folder the host names is the only one searched.
// Only absolute folders: none when the host's folder is relative or the
// program's own is unknown.
QStringList referenceFolders(const QString &hostFolder)
{
    if (!hostFolder.isEmpty())
        return vbase::IsAbsoluteFilePath(hostFolder) ? QStringList{hostFolder} : QStringList{};
    return vbase::ProgramLibraryFolders(vbase::ExecutableFolder());
}

// The first of folders that holds the referenced file; otherwise the reason
// the first folder gave.
vbase::Result<QString, ActivationError> referencedFile(const QStringList &folders,
                                                       const ReferencedLibrary &reference)
{
    vbase::Result<QString, ActivationError> first = failure(ActivationError::MissingFile, {});
    for (const QString &folder : folders) {
        auto found = sideBySideFile(folder, reference.fileName, reference.majorVersion);
        if (found)
            return found;
        if (first.error().text.isEmpty())
            first = std::move(found);
    }
    return first;
}

void registerToolkitTypes()
{
    // The toolkit's own registration of its value types comes first, so that
    // the one Qt keeps never lives in a library that a host loaded by other
    // means and may unload.
    qRegisterMetaType<FontDesc>();
    qRegisterMetaType<Picture>();
}

} // namespace

ControlHandle::ControlHandle() = default;

ControlHandle::~ControlHandle()
{
    reset();
}

ControlHandle::ControlHandle(ControlHandle &&other) noexcept
    : m_control(std::move(other.m_control)), m_typeLibrary(std::move(other.m_typeLibrary)),
      m_clsid(other.m_clsid), m_fromRegistry(other.m_fromRegistry),
      m_library(std::move(other.m_library))
{
    other.m_control = nullptr;
}

ControlHandle &ControlHandle::operator=(ControlHandle &&other) noexcept
{
    if (this != &other) {
        reset();
        m_control = std::move(other.m_control);
        other.m_control = nullptr;
        m_typeLibrary = std::move(other.m_typeLibrary);
        m_clsid = other.m_clsid;
        m_fromRegistry = other.m_fromRegistry;
        m_library = std::move(other.m_library);
    }
    return *this;
}

UserControl *ControlHandle::get() const
{
    return m_control.data();
}

const ClassDesc *ControlHandle::classDesc() const
{
    return m_typeLibrary ? m_typeLibrary->findClass(m_clsid) : nullptr;
}

const InterfaceDesc *ControlHandle::defaultInterface() const
{
    const ClassDesc *c = classDesc();
    return c ? m_typeLibrary->findInterface(c->defaultInterface) : nullptr;
}

const EventInterfaceDesc *ControlHandle::eventInterface() const
{
    const ClassDesc *c = classDesc();
    return c ? m_typeLibrary->findEventInterface(c->defaultSource) : nullptr;
}

QString ControlHandle::libraryFile() const
{
    return m_library ? m_library->file() : QString();
}

void ControlHandle::reset()
{
    // The control goes first: its library may only go once it is gone.
    delete m_control.data();
    m_control = nullptr;
    m_typeLibrary.reset();
    m_library.reset();
}

Activator::Activator(QString registryPath, QString sideBySideFolder)
    : m_registryPath(std::move(registryPath)), m_folder(std::move(sideBySideFolder))
{
}

QString Activator::sideBySideFolder() const
{
    return m_folder.isEmpty() ? vbase::ExecutableFolder() : m_folder;
}

ActivationResult Activator::createFrom(const std::shared_ptr<LoadedLibrary> &library,
                                       const QUuid &clsid, bool fromRegistry, QWidget *parent)
{
    void *object = nullptr;
    const HResult hr = library->getClassObject(clsid, kIidClassFactory, &object);
    const QString clsidText = detail::GuidText(clsid);
    if (hr == kClassNotAvailable)
        return failure(ActivationError::ClassNotAvailable,
                       QStringLiteral("The library %1 does not provide the class %2.")
                           .arg(library->file(), clsidText));
    if (hr != kOk || !object)
        return failure(ActivationError::FactoryFailed,
                       QStringLiteral("The library %1 gave no class object for %2 (error %3).")
                           .arg(library->file(), clsidText)
                           .arg(quint32(hr), 8, 16, QLatin1Char('0')));
    const std::unique_ptr<ClassFactory> factory(static_cast<ClassFactory *>(object));
    // The library's own declaration, which stays mapped as long as the
    // library is loaded: the handle keeps the library.
    std::shared_ptr<const TypeLibrary> typeLibrary;
    if (const TypeLibrary *declared = factory->typeLibrary())
        typeLibrary = std::shared_ptr<const TypeLibrary>(library, declared);
    UserControl *control = factory->CreateInstance(parent);
    if (!control)
        return failure(ActivationError::FactoryFailed,
                       QStringLiteral("The class %1 of %2 created no instance.")
                           .arg(clsidText, library->file()));
    qCDebug(lcActivation, "created %s from %s (%s)", control->metaObject()->className(),
            qUtf8Printable(library->file()), fromRegistry ? "registered" : "referenced");
    ControlHandle handle;
    handle.m_control = control;
    handle.m_typeLibrary = std::move(typeLibrary);
    handle.m_clsid = clsid;
    handle.m_fromRegistry = fromRegistry;
    handle.m_library = library;
    return handle;
}

namespace {

// The type library a loaded file carries, or nullptr.
const TypeLibrary *carriedTypeLibrary(const LoadedLibrary &library)
{
    void *object = nullptr;
    if (library.getClassObject(QUuid(), kIidTypeLibrary, &object) != kOk)
        return nullptr;
    return static_cast<const TypeLibrary *>(object);
}

} // namespace

ActivationResult Activator::Create(const QString &classId,
                                   const QList<ReferencedLibrary> &references,
                                   QWidget *parent) const
{
    registerToolkitTypes();
    const auto requestedClsid = detail::ParseGuid(classId);

    // Failures that say more than "unknown class", best first.
    vbase::Error<ActivationError> classFailure;    // the class was found but not created
    vbase::Error<ActivationError> registryFailure; // the registered file could not serve
    vbase::Error<ActivationError> fileFailure;     // a referenced file that could not be opened

    const ComponentRegistry registry(m_registryPath);
    if (const auto registered = registry.FindClass(classId)) {
        const Opened opened = openLibrary(registered->libraryFile);
        if (opened) {
            ActivationResult r = createFrom(*opened, registered->clsid, true, parent);
            if (r)
                return r;
            classFailure = r.error();
        } else {
            registryFailure = opened.error();
        }
    }

    const QStringList folders = referenceFolders(m_folder);
    if (folders.isEmpty() && !references.isEmpty())
        fileFailure = failure(
            ActivationError::RelativePath,
            m_folder.isEmpty()
                ? QStringLiteral("The program's own folder is not known; no referenced library "
                                 "is loaded.")
                : QStringLiteral("The folder %1 that the host names for its libraries is not an "
                                 "absolute path; no library is loaded from it.")
                      .arg(m_folder));
    for (const ReferencedLibrary &reference : references) {
        const vbase::Result<QString, ActivationError> file = referencedFile(folders, reference);
        if (!file) {
            if (!fileFailure.failed())
                fileFailure = file.error();
            continue;
        }
        const Opened opened = openLibrary(*file);
        if (!opened) {
            if (!fileFailure.failed())
                fileFailure = opened.error();
            continue;
        }
        std::optional<QUuid> clsid = requestedClsid;
        const TypeLibrary *carried = carriedTypeLibrary(**opened);
        if (carried) {
            const ClassDesc *desc =
                clsid ? carried->findClass(*clsid) : carried->findClassByProgId(classId);
            if (!desc)
                continue;
            clsid = desc->clsid;
        }
        if (!clsid)
            continue; // a programmatic identifier needs the type library
        ActivationResult r = createFrom(*opened, *clsid, false, parent);
        if (r)
            return r;
        if (r.error().kind == ActivationError::ClassNotAvailable && !carried)
            continue; // asked blindly, and this library does not have it
        if (!classFailure.failed())
            classFailure = r.error();
    }

    for (const vbase::Error<ActivationError> *best :
         {&classFailure, &registryFailure, &fileFailure}) {
        if (best->failed())
            return *best;
    }
    QString reason = QStringLiteral("The class %1 is not registered and no referenced library "
                                    "provides it.")
                         .arg(classId);
    // A registry that cannot be read is worth knowing about when nothing was found.
    if (const auto listed = registry.Classes(); !listed)
        reason += QLatin1Char(' ') + listed.error().text;
    return failure(ActivationError::UnknownClass, reason);
}

} // namespace tk
