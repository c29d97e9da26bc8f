#pragma once

// The per-user component registry: which classes exist, which library file
// serves them, their interfaces and their type libraries. One JSON file,
// written atomically; a damaged file is reported and never overwritten.

#include "result.h"
#include "toolkit_export.h"
#include "typelib.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

namespace tk {

struct LibraryDescriptor;

// What registration records for one class.
struct RegisteredClass
{
    QUuid clsid;
    QString name;
    QString progId;
    QString libraryFile; // absolute path of the serving library
    QUuid libId;         // the type library that declares the class
    bool isControl = false;
    int toolboxBitmapId = 0;  // resource id of the toolbox picture (0: none)
    QString toolboxResource;  // where the library keeps it
    QByteArray toolboxBitmap; // its bytes, as read at registration
    QUuid defaultInterface;
    QUuid defaultSource; // the event interface
    friend bool operator==(const RegisteredClass &, const RegisteredClass &) = default;
};

// What registration records for one interface.
struct RegisteredInterface
{
    QUuid iid;
    QString name;
    QUuid libId;
    bool isSource = false; // an event interface
    friend bool operator==(const RegisteredInterface &, const RegisteredInterface &) = default;
};

// A view of one registry file. Every call reads the file afresh, so several
// hosts and libraries may share it; writes replace the file atomically.
class TOOLKIT_EXPORT ComponentRegistry
{
public:
    // GenericConfigLocation + "/vantrel-toolkit/components.json"; empty when
    // the user has no configuration folder of an absolute path (see
    // UserFolder). An empty path is a registry that holds nothing and takes
    // no registration; a relative one is refused.
    static QString DefaultPath();

    explicit ComponentRegistry(QString path = DefaultPath());
    const QString &path() const { return m_path; }

    // Records the library's classes, interfaces and type library, served by
    // libraryFile. Replaces an earlier registration of the same library (and
    // of the same class or interface identifiers); leaves every other entry
    // alone. Fails without touching the file when the file is damaged or the
    // toolbox picture cannot be read.
    vbase::Result<> Register(const LibraryDescriptor &library, const QString &libraryFile);
    // Removes exactly the entries registered for that library. Unregistering a
    // library that is not registered succeeds. Fails, without writing, on a
    // damaged file.
    vbase::Result<> Unregister(const QUuid &libId);

    // A class by programmatic identifier or by class identifier as "{...}" text.
    vbase::Result<RegisteredClass> FindClass(const QString &progIdOrClsid) const;
    vbase::Result<RegisteredClass> FindClass(const QUuid &clsid) const;
    vbase::Result<RegisteredInterface> FindInterface(const QUuid &iid) const;
    // The type library as registered, whole.
    vbase::Result<TypeLibrary> TypeLibraryOf(const QUuid &libId) const;
    // Every registered class; an empty list for a missing file.
    vbase::Result<QList<RegisteredClass>> Classes() const;

    // The reason of the last failed call; empty after a call that succeeded.
    QString error() const { return m_error; }

private:
    template <typename T> Q_DECL_HIDDEN vbase::Result<T> fail(const QString &reason) const;
    Q_DECL_HIDDEN vbase::Result<> failStatus(const QString &reason) const;

    QString m_path;
    mutable QString m_error;
};

} // namespace tk
