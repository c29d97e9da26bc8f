#include "libraryfolders.h"

#include <QDir>
#include <QFileInfo>

namespace tk {

namespace {

// The private library folder of an installed tree whose bin folder is
// programFolder (absolute); empty in a build without one.
QString installedLibraryFolder(const QString &programFolder)
{
#ifdef BASE_INSTALLED_LIBRARY_DIR
    const QString installed = QDir::cleanPath(programFolder + QLatin1Char('/') +
                                              QStringLiteral(BASE_INSTALLED_LIBRARY_DIR));
    if (installed != QDir::cleanPath(programFolder))
        return installed;
#else
    Q_UNUSED(programFolder);
#endif
    return {};
}

} // namespace

bool IsAbsoluteFilePath(const QString &path)
{
#if defined(Q_OS_WIN)
    const auto separator = [&](qsizetype i) {
        return path.size() > i && (path.at(i) == u'/' || path.at(i) == u'\\');
    };
    // "C:/..." or a UNC path; "/x" depends on the current drive, "C:x" on the
    // current folder of that drive.
    return (path.size() >= 3 && path.at(0).isLetter() && path.at(1) == u':' && separator(2)) ||
           (separator(0) && separator(1));
#else
    return path.startsWith(u'/');
#endif
}

QStringList ProgramLibraryFolders(const QString &programFolder)
{
    if (!IsAbsoluteFilePath(programFolder))
        return {};
    QStringList folders{programFolder};
    const QString installed = installedLibraryFolder(programFolder);
    if (!installed.isEmpty())
        folders << installed;
    return folders;
}

bool IsInstalledProgramFolder(const QString &programFolder)
{
    if (!IsAbsoluteFilePath(programFolder))
        return false;
    const QString installed = installedLibraryFolder(programFolder);
    return !installed.isEmpty() && QFileInfo(installed).isDir();
}

QString UserFolder(QStandardPaths::StandardLocation location)
{
    const QString home = QDir::homePath();
    if (!IsAbsoluteFilePath(home) || QDir::cleanPath(home) == QDir::rootPath())
        return {};
    const QString folder = QStandardPaths::writableLocation(location);
    return IsAbsoluteFilePath(folder) ? QDir::cleanPath(folder) : QString();
}

} // namespace tk
