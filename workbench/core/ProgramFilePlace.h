#pragma once

// Where the program keeps the files of its own that a portable copy keeps
// beside its executable: the settings file and the log file.

#include <QString>

#include <functional>

// Where to read one such file and where to write it.
struct ProgramFilePlace
{
    QString readFrom;
    QString writeTo;
    friend bool operator==(const ProgramFilePlace &, const ProgramFilePlace &) = default;
};

// True when a file can be created in folder: one is created there and
// removed again. False for a missing folder.
bool CanCreateFilesIn(const QString &folder);

// The place of the file besidePath (beside the executable), with userFolder
// (the per-user configuration folder) as the other choice:
// - a folder beside that files can be created in (a portable copy): read and
//   write besidePath, as before;
// - otherwise (an installed program): write in userFolder; read the file
//   there once it exists, else besidePath when that exists, so a file that
//   came with the program is the starting point and the user's own changes
//   are what is read afterwards.
// canCreate decides whether the folder beside takes files.
ProgramFilePlace PlaceOfProgramFile(
    const QString &besidePath, const QString &userFolder,
    const std::function<bool(const QString &)> &canCreate = CanCreateFilesIn);

// The same for the running program, with its per-user configuration folder
// (QStandardPaths::AppConfigLocation), which is created when it is the one to
// write in.
ProgramFilePlace ProgramFile(const QString &besidePath);
