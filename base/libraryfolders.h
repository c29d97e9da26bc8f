#pragma once

// The program's own folders: where its libraries are looked for, whether it
// is an installed program, and the per-user folders it may keep files in.
// Every folder given out here is an absolute path; nothing is ever looked
// for relative to the current folder, which a launcher or a terminal may
// have left anywhere (a download folder that holds a planted library).

#include "base_export.h"

#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace vbase {

// True for a path that names the same file whatever the current folder is
// (on Windows, whatever the current drive is too): "/usr/bin",
// "C:/Program Files", "//server/share". Qt's resource paths (":/...") and
// empty paths are not.
BASE_EXPORT bool IsAbsoluteFilePath(const QString &path);

// The folders a program's own libraries are looked for in, in order:
// programFolder (the executable's folder), then the private library folder
// of an installed copy (the download module), then its public library folder
// (the base library, the toolkit, Fadewell), both relative to it, so an
// installed program needs no registration step and no search path. Empty
// when programFolder is not an absolute path.
BASE_EXPORT QStringList ProgramLibraryFolders(const QString &programFolder);

// Whether programFolder, the folder of a program's executable, is the bin
// folder of an installed tree (cmake --install, the package, an unpacked
// package): the tree's private library folder lies where an install puts it,
// relative to programFolder. The build tree and a folder that holds the
// program with its libraries beside it are not installed. Decided by the
// layout alone, never by whether the folder takes files: root writes into
// /usr/bin as well. False for a folder that is not an absolute path.
BASE_EXPORT bool IsInstalledProgramFolder(const QString &programFolder);

// The per-user folder that QStandardPaths gives for location (a
// configuration location), cleaned; empty when there is none: without a home
// folder (Qt then falls back to the root folder, and the root folder is
// nobody's own), or when the environment names a relative folder, which
// would resolve against the current one.
BASE_EXPORT QString UserFolder(QStandardPaths::StandardLocation location);

} // namespace vbase
