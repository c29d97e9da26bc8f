// The probe library's four server entry points.

#include "probecontrol.h"
#include "probeids.h"
#include "server.h"

namespace {

const tk::LibraryDescriptor &descriptor()
{
    // Built on the first call and then shared, so the live object count kept in it holds across
    // entry points. kUnservedClassId has no entry here, although the type library declares it.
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

TK_DEFINE_SERVER_ENTRY_POINTS(descriptor)
