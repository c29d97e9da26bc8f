/*
 * Implements the calls behind a control library's entry points. Registration and removal go
 * through a ComponentRegistry and leave their reason in g_lastServerError. A class object request
 * is matched against the descriptor and yields either a new factory or the library's own type
 * library. Factories and the controls they create count in the descriptor's liveObjects, from
 * which ServerCanUnloadNow answers, so the descriptor must outlive them.
 */
#include "server.h"

#include "modulefile.h"
#include "registry.h"
#include "usercontrol.h"

#include <QObject>
#include <cstring>

namespace tk {

namespace {

QString g_lastServerError;

// The class object handed out by ServerGetClassObject. It counts itself and
// every instance it creates in the library's liveObjects.
class LibraryClassFactory final : public ClassFactory
{
public:
    // Keeps references, not copies, so the descriptor and its classes list must stay in place
    // while the factory lives.
    LibraryClassFactory(const LibraryDescriptor &library, const ClassEntry &entry)
        : m_library(library), m_entry(entry)
    {
        ++m_library.liveObjects;
    }
    ~LibraryClassFactory() override { --m_library.liveObjects; }
    Q_DISABLE_COPY_MOVE(LibraryClassFactory)

    UserControl *CreateInstance(QWidget *parent) override
    {
        if (!m_entry.create)
            return nullptr;
        UserControl *control = m_entry.create(parent);
        if (control) {
            ++m_library.liveObjects;
            const LibraryDescriptor *library = &m_library;
            // Captures the descriptor instead of this, because the factory may be deleted while
            // the control lives on. One factory with two controls counts 3; deleting the factory
            // leaves 2.
            QObject::connect(control, &QObject::destroyed, [library] { --library->liveObjects; });
        }
        return control;
    }

    const TypeLibrary *typeLibrary() const override { return &m_library.typeLibrary; }

private:
    const LibraryDescriptor &m_library;
    const ClassEntry &m_entry;
};

} // namespace

ClassFactory::~ClassFactory() = default;

GuidC ToGuidC(const QUuid &uuid)
{
    GuidC g{};
    g.Data1 = uuid.data1;
    g.Data2 = uuid.data2;
    g.Data3 = uuid.data3;
    std::memcpy(g.Data4, uuid.data4, sizeof g.Data4);
    return g;
}

QUuid FromGuidC(const GuidC &guid)
{
    return QUuid(guid.Data1, guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2],
                 guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
}

HResult ServerRegister(const LibraryDescriptor &library)
{
    // The descriptor is a static of the library, so its address names the file.
    const QString file = vbase::ModuleFileOf(&library);
    if (file.isEmpty()) {
        g_lastServerError =
            QStringLiteral("Cannot find the file of the library %1.").arg(library.typeLibrary.name);
        return kRegistryWriteFailed;
    }
    ComponentRegistry registry;
    const vbase::Result<> status = registry.Register(library, file);
    g_lastServerError = status.error().text;
    return status ? kOk : kRegistryWriteFailed;
}

HResult ServerUnregister(const LibraryDescriptor &library)
{
    ComponentRegistry registry;
    const vbase::Result<> status = registry.Unregister(library.typeLibrary.libId);
    g_lastServerError = status.error().text;
    return status ? kOk : kRegistryWriteFailed;
}

HResult ServerGetClassObject(const LibraryDescriptor &library, const GuidC *clsid, const GuidC *iid,
                             void **object)
{
    // Checked first because *object is cleared next, so that each later failure leaves null there.
    if (!object)
        return kPointer;
    *object = nullptr;
    if (!clsid)
        return kPointer;
    const QUuid classId = FromGuidC(*clsid);
    // A null iid becomes the null identifier, which passes the check below and selects the class
    // factory.
    const QUuid interfaceId = iid ? FromGuidC(*iid) : QUuid();
    if (interfaceId == kIidTypeLibrary) {
        // The type library belongs to no single class, so clsid must point to an all-zero GUID; a
        // null pointer has already returned kPointer.
        if (!classId.isNull())
            return kNoInterface;
        *object = const_cast<TypeLibrary *>(&library.typeLibrary);
        return kOk;
    }
    if (!interfaceId.isNull() && interfaceId != kIidClassFactory)
        return kNoInterface;
    for (const ClassEntry &entry : library.classes) {
        if (entry.clsid == classId) {
            // Converted to ClassFactory * before it becomes void *, since that is the type the
            // caller must cast back to.
            ClassFactory *factory = new LibraryClassFactory(library, entry);
            *object = factory;
            return kOk;
        }
    }
    return kClassNotAvailable;
}

HResult ServerCanUnloadNow(const LibraryDescriptor &library)
{
    return library.liveObjects.load() == 0 ? kOk : kFalse;
}

QString ServerLastError()
{
    return g_lastServerError;
}

} // namespace tk
