#pragma once

// Where the program keeps the files of its own that a portable copy keeps
// beside its executable: the settings file and the log file.

#include <QString>

#include <functional>

// Where to read one such file and where to write it. An empty path reads as
// no file (the defaults) and takes no write.
struct ProgramFilePlace
{
    QString readFrom;
    QString writeTo;
    friend bool operator==(const ProgramFilePlace &, const ProgramFilePlace &) = default;
};

// How a program was put where it runs from (see vbase::IsInstalledProgramFolder).
enum class ProgramKind
{
    // The build tree, or a folder of its own that holds it with its libraries.
    Portable,
    // An installed tree: cmake --install, the package, an unpacked package.
    Installed,
};

// True when a file can be created in folder: one is created there and
// removed again. False for a missing folder.
bool CanCreateFilesIn(const QString &folder);

// The place of the file besidePath (beside the executable), with userFolder
// (the per-user configuration folder) as the other choice:
// - an installed program reads and writes only in userFolder, whoever runs
//   it, root included, and never reads, writes or probes anything beside
//   itself; without a userFolder nothing is read and the writes fail;
// - a portable copy whose folder takes files: read and write besidePath;
// - a portable copy whose folder takes none: write in userFolder; read the
//   file there once it exists, else besidePath when that exists, so a file
//   that came with the program is the starting point and the user's own
//   changes are what is read afterwards.
// canCreate decides whether the folder beside takes files.
ProgramFilePlace
PlaceOfProgramFile(const QString &besidePath, const QString &userFolder, ProgramKind kind,
                   const std::function<bool(const QString &)> &canCreate = CanCreateFilesIn);

// The same for the running program, whose executable lies in the folder of
// besidePath: installed or not as that folder says, with its per-user
// configuration folder (QStandardPaths::AppConfigLocation, see
// vbase::UserFolder), which is created when it is the one to write in. A
// besidePath that is not absolute (the executable is unknown) gives the
// empty place.
ProgramFilePlace ProgramFile(const QString &besidePath);
