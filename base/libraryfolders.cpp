#include "libraryfolders.h"

#include <QDir>
#include <QFileInfo>

namespace vbase {

namespace {

// The paths from the bin folder of an installed tree to its private library
// folder (the download module's, and the sign of an installed tree) and to
// its public one (the base library, the toolkit and Fadewell, which other
// programs link too); empty in a build without an installed layout.
#ifdef BASE_INSTALLED_LIBRARY_DIR
constexpr char kToPrivateFolder[] = BASE_INSTALLED_LIBRARY_DIR;
#else
constexpr char kToPrivateFolder[] = "";
#endif
#ifdef BASE_INSTALLED_PUBLIC_LIBRARY_DIR
constexpr char kToPublicFolder[] = BASE_INSTALLED_PUBLIC_LIBRARY_DIR;
#else
constexpr char kToPublicFolder[] = "";
#endif

// The folder relative leads to from programFolder (absolute); empty when
// relative is, or when the two are one folder.
QString installedFolder(const QString &programFolder, const char *relative)
{
    if (!*relative)
        return {};
    const QString folder =
        QDir::cleanPath(programFolder + QLatin1Char('/') + QString::fromUtf8(relative));
    return folder == QDir::cleanPath(programFolder) ? QString() : folder;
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
    for (const QString &installed : {installedFolder(programFolder, kToPrivateFolder),
                                     installedFolder(programFolder, kToPublicFolder)}) {
        if (!installed.isEmpty() && !folders.contains(installed))
            folders << installed;
    }
    return folders;
}

bool IsInstalledProgramFolder(const QString &programFolder)
{
    if (!IsAbsoluteFilePath(programFolder))
        return false;
    const QString installed = installedFolder(programFolder, kToPrivateFolder);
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

} // namespace vbase
