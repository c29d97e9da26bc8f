// The probe library's four server entry points.

#include "probecontrol.h"
#include "probeids.h"
#include "server.h"

namespace {

const tk::LibraryDescriptor &descriptor()
{
    static const tk::LibraryDescriptor library{
        probe::TypeLibrary(),
        {tk::ClassEntry{
             probe::kClassId,
             [](QWidget *parent) -> tk::UserControl * { return new ProbeControl(parent); }},
         tk::ClassEntry{probe::kBrokenClassId,
                        [](QWidget *) -> tk::UserControl * { return nullptr; }}},
        QStringLiteral("1.0.0.1"),
        QStringLiteral("toolkitprobe"),
        QString::fromLatin1(probe::kToolboxResource),
    };
    return library;
}

} // namespace

extern "C" {

Q_DECL_EXPORT std::int32_t DllRegisterServer()
{
    return tk::ServerRegister(descriptor());
}

Q_DECL_EXPORT std::int32_t DllUnregisterServer()
{
    return tk::ServerUnregister(descriptor());
}

Q_DECL_EXPORT std::int32_t DllGetClassObject(const tk::GuidC *clsid, const tk::GuidC *iid,
                                             void **object)
{
    return tk::ServerGetClassObject(descriptor(), clsid, iid, object);
}

Q_DECL_EXPORT std::int32_t DllCanUnloadNow()
{
    return tk::ServerCanUnloadNow(descriptor());
}

} // extern "C"
