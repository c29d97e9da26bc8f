#include "libraryfolders.h"

#include <QDir>
#include <QFileInfo>

namespace tk {

namespace {

// The folder relative (a path from the bin folder of an installed tree) of a
// program whose executable lies in programFolder (absolute); empty when the
// build has no installed layout or the two are one folder.
QString installedFolder(const QString &programFolder, const QString &relative)
{
    if (relative.isEmpty())
        return {};
    const QString folder = QDir::cleanPath(programFolder + QLatin1Char('/') + relative);
    return folder == QDir::cleanPath(programFolder) ? QString() : folder;
}

// The private library folder of an installed tree whose bin folder is
// programFolder: the download module's, and the sign of an installed tree.
QString installedLibraryFolder(const QString &programFolder)
{
#ifdef BASE_INSTALLED_LIBRARY_DIR
    return installedFolder(programFolder, QStringLiteral(BASE_INSTALLED_LIBRARY_DIR));
#else
    Q_UNUSED(programFolder);
    return {};
#endif
}

// The public library folder of that tree: the base library, the toolkit and
// Fadewell, which other programs link too.
QString installedPublicLibraryFolder(const QString &programFolder)
{
#ifdef BASE_INSTALLED_PUBLIC_LIBRARY_DIR
    return installedFolder(programFolder, QStringLiteral(BASE_INSTALLED_PUBLIC_LIBRARY_DIR));
#else
    Q_UNUSED(programFolder);
    return {};
#endif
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
    for (const QString &installed :
         {installedLibraryFolder(programFolder), installedPublicLibraryFolder(programFolder)}) {
        if (!installed.isEmpty() && !folders.contains(installed))
            folders << installed;
    }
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
