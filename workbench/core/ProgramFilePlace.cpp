#include "ProgramFilePlace.h"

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
                                    const std::function<bool(const QString &)> &canCreate)
{
    const QFileInfo beside(besidePath);
    // Without a home there is no per-user folder; the write then fails
    // silently as it always did.
    if (userFolder.isEmpty() || canCreate(beside.absolutePath()))
        return {besidePath, besidePath};
    const QString own = QDir(userFolder).filePath(beside.fileName());
    const bool readBeside = !QFileInfo::exists(own) && beside.exists();
    return {readBeside ? besidePath : own, own};
}

ProgramFilePlace ProgramFile(const QString &besidePath)
{
    const QString userFolder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    ProgramFilePlace place = PlaceOfProgramFile(besidePath, userFolder);
    if (place.writeTo != besidePath)
        QDir().mkpath(userFolder);
    return place;
}
