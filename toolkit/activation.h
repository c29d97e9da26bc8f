#pragma once

// Creating hosted controls: by programmatic identifier or class identifier,
// from the registry first, else side by side from a library that the host
// references and ships beside its executable.

#include "libraryfolders.h"
#include "registry.h"
#include "result.h"
#include "toolkit_export.h"
#include "typelib.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QWidget>
#include <memory>

namespace tk {

class UserControl;
class LoadedLibrary;

// A library that a host's window references.
struct ReferencedLibrary
{
    QString name; // type library name, e.g. "QuavButton105c"
    QUuid libId;
    quint16 majorVersion = 1;
    quint16 minorVersion = 0;
    // A bare file name in the executable's folder: "Fadewell" (the platform's prefix and
    // suffix are added when that file does not exist, and on ELF systems the
    // major version: libFadewell.so.1) or "libFadewell.so".
    QString fileName;
    friend bool operator==(const ReferencedLibrary &, const ReferencedLibrary &) = default;
};

// Owns one created control. Destroying (or resetting) the handle deletes the
// control. Its library stays loaded until the process ends, so nothing the
// control handed out (texts, variants, meta types) ever points into unmapped
// code or data. Move-only.
class TOOLKIT_EXPORT ControlHandle
{
public:
    ControlHandle();
    ~ControlHandle();
    ControlHandle(ControlHandle &&other) noexcept;
    ControlHandle &operator=(ControlHandle &&other) noexcept;
    ControlHandle(const ControlHandle &) = delete;
    ControlHandle &operator=(const ControlHandle &) = delete;

    // The control; nullptr for an empty handle or after someone else deleted it.
    UserControl *get() const;
    UserControl *operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

    // The class's type library, as the serving library declares it, and its
    // parts; nullptr when absent. Valid as long as the handle.
    const TypeLibrary *typeLibrary() const { return m_typeLibrary.get(); }
    const ClassDesc *classDesc() const;
    const InterfaceDesc *defaultInterface() const;
    const EventInterfaceDesc *eventInterface() const;
    // Absolute path of the library that serves the control.
    QString libraryFile() const;
    // True when the class was found in the registry, false when side by side.
    bool fromRegistry() const { return m_fromRegistry; }

    // Deletes the control now; its library stays loaded.
    void reset();

private:
    friend class Activator;
    QPointer<UserControl> m_control;
    std::shared_ptr<const TypeLibrary> m_typeLibrary;
    QUuid m_clsid;
    bool m_fromRegistry = false;
    std::shared_ptr<LoadedLibrary> m_library;
};

enum class ActivationError
{
    None,
    UnknownClass,      // neither registered nor offered by a referenced library
    MissingFile,       // the library file does not exist
    LoadFailed,        // the file exists but does not load
    MissingEntryPoint, // DllGetClassObject is not exported
    ClassNotAvailable, // the library refuses the class
    FactoryFailed,     // the factory created no instance
    RelativePath,      // a library file or folder that is no absolute path: never loaded
};

// The created control, or why there is none (an empty handle then).
using ActivationResult = vbase::Result<ControlHandle, ActivationError>;

// Creates controls. Registered classes load from the file the registry
// names; others from the referenced libraries in sideBySideFolder. Only
// absolute paths are ever loaded: a registered file or a folder that is not
// one is refused (RelativePath), never resolved against the current folder.
class TOOLKIT_EXPORT Activator
{
public:
    // An empty folder means the running executable's folder as the system
    // reports it (ExecutableFolder), then the library folder of an installed
    // copy beside it.
    explicit Activator(QString registryPath = ComponentRegistry::DefaultPath(),
                       QString sideBySideFolder = {});

    // classId: a programmatic identifier or a class identifier as "{...}"
    // text. The control is created with parent as its parent widget. Never
    // throws; every failure is a code with a reason.
    ActivationResult Create(const QString &classId, const QList<ReferencedLibrary> &references,
                            QWidget *parent = nullptr) const;

    // The folder searched for referenced libraries.
    QString sideBySideFolder() const;

private:
    Q_DECL_HIDDEN static ActivationResult createFrom(const std::shared_ptr<LoadedLibrary> &library,
                                                     const QUuid &clsid, bool fromRegistry,
                                                     QWidget *parent);

    QString m_registryPath;
    QString m_folder;
};

} // namespace tk
