/*
 * Builds the folder list from path text alone, without checking the disk.
 */
#include "libraryfolders.h"

#include <QDir>

namespace tk {

QStringList ProgramLibraryFolders(const QString &programFolder)
{
    QStringList folders{programFolder};
#ifdef BASE_INSTALLED_LIBRARY_DIR
    const QString installed = QDir::cleanPath(programFolder + QLatin1Char('/') +
                                              QStringLiteral(BASE_INSTALLED_LIBRARY_DIR));
    // An installed directory of "." cleans to the program folder itself, already listed.
    if (installed != QDir::cleanPath(programFolder))
        folders << installed;
#endif
    return folders;
}

} // namespace tk
