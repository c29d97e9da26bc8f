#include "libraryfolders.h"

#include <QDir>

namespace tk {

QStringList ProgramLibraryFolders(const QString &programFolder)
{
    QStringList folders{programFolder};
    const auto addInstalled = [&](const QString &relative) {
        const QString folder = QDir::cleanPath(programFolder + QLatin1Char('/') + relative);
        if (!folders.contains(folder) && folder != QDir::cleanPath(programFolder))
            folders << folder;
    };
#ifdef BASE_INSTALLED_LIBRARY_DIR
    addInstalled(QStringLiteral(BASE_INSTALLED_LIBRARY_DIR));
#endif
#ifdef BASE_INSTALLED_PUBLIC_LIBRARY_DIR
    addInstalled(QStringLiteral(BASE_INSTALLED_PUBLIC_LIBRARY_DIR));
#endif
    return folders;
}

} // namespace tk
