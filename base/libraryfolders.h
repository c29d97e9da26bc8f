#pragma once

#include "base_export.h"

#include <QString>
#include <QStringList>

namespace tk {

// The folders a program's own libraries are looked for in, in order:
// programFolder (the executable's folder), then the private library folder
// of an installed copy (the download module), then its public library folder
// (the base library, the toolkit, Fadewell), both relative to it, so an
// installed program needs no registration step and no search path.
BASE_EXPORT QStringList ProgramLibraryFolders(const QString &programFolder);

} // namespace tk
