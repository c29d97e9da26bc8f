#include "ProgramFilePlace.h"

#include "libraryfolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

bool CanCreateFilesIn(const QString &folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    // Permission bits do not tell: root writes into a read-only folder, but
    // not onto a read-only mount.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".write-probe-XXXXXX")));
    return probe.open();
}

ProgramFilePlace PlaceOfProgramFile(const QString &besidePath, const QString &userFolder,
                                    ProgramKind kind,
                                    const std::function<bool(const QString &)> &canCreate)
{
    const QFileInfo beside(besidePath);
    const QString own =
        userFolder.isEmpty() ? QString() : QDir(userFolder).filePath(beside.fileName());
    if (kind == ProgramKind::Installed)
        return {own, own};
    // Without a home there is no per-user folder; the write then fails
    // silently as it always did.
    if (userFolder.isEmpty() || canCreate(beside.absolutePath()))
        return {besidePath, besidePath};
    const bool readBeside = !QFileInfo::exists(own) && beside.exists();
    return {readBeside ? besidePath : own, own};
}

ProgramFilePlace ProgramFile(const QString &besidePath)
{
    if (!vbase::IsAbsoluteFilePath(besidePath))
        return {};
    const ProgramKind kind = vbase::IsInstalledProgramFolder(QFileInfo(besidePath).path())
                                 ? ProgramKind::Installed
                                 : ProgramKind::Portable;
    const QString userFolder = vbase::UserFolder(QStandardPaths::AppConfigLocation);
    ProgramFilePlace place = PlaceOfProgramFile(besidePath, userFolder, kind);
    if (!place.writeTo.isEmpty() && place.writeTo != besidePath)
        QDir().mkpath(userFolder);
    return place;
}
