// Writes one settings key in a process of its own, so a test can run the
// write as another user or with a file size limit that kills it halfway.
// Usage: iniwrite SECTION KEY VALUE FILE; prints "true" or "false".

#include "modIniFile.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 5)
        return 2;
    const bool written = WriteIniValue(args.at(1), args.at(2), args.at(3), args.at(4));
    QTextStream(stdout) << (written ? "true" : "false") << Qt::endl;
    return 0;
}
