// The four server entry points. Each hands the call, with the library's
// descriptor, to the toolkit; no code of the control runs in them.

#include "QuavButtonIds.h"
#include "QuavButtonTypeLib.h"
#include "QuavButton_c.h"
#include "server.h"

#include <QtGlobal>

namespace {

tk::LibraryDescriptor makeDescriptor()
{
    return tk::LibraryDescriptor{
        fadewell::QuavButtonTypeLibrary(),
        {tk::ClassEntry{
            fadewell::kClassId,
            [](QWidget *parent) -> tk::UserControl * { return new QuavButton_c(parent); }}},
        QString::fromLatin1(fadewell::kFileVersion),
        QStringLiteral("Fadewell"),
        QStringLiteral(":/fadewell/%1.bmp").arg(fadewell::kToolboxBitmapId),
    };
}

const tk::LibraryDescriptor &descriptor()
{
    static const tk::LibraryDescriptor library = makeDescriptor();
    return library;
}

} // namespace

extern "C" {

// Records the class, its interfaces and the type library in the per-user
// component registry. kOk, or a failure code when the registry cannot be written.
Q_DECL_EXPORT std::int32_t DllRegisterServer()
{
    return tk::ServerRegister(descriptor());
}

// Removes exactly this library's entries from the registry.
Q_DECL_EXPORT std::int32_t DllUnregisterServer()
{
    return tk::ServerUnregister(descriptor());
}

// The class object of clsid in *object; kClassNotAvailable for a class this
// library does not provide.
Q_DECL_EXPORT std::int32_t DllGetClassObject(const tk::GuidC *clsid, const tk::GuidC *iid,
                                             void **object)
{
    return tk::ServerGetClassObject(descriptor(), clsid, iid, object);
}

// kOk when no instance or class object of this library is alive, else kFalse.
Q_DECL_EXPORT std::int32_t DllCanUnloadNow()
{
    return tk::ServerCanUnloadNow(descriptor());
}

} // extern "C"
