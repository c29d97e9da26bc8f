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
        {tk::ClassEntry{fadewell::kClassId,
                        [](QWidget *parent) -> tk::UserControl * {
                            return new QuavButton_c(QuavButton_c::Hosted{}, parent);
                        }}},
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

TK_DEFINE_SERVER_ENTRY_POINTS(descriptor)
