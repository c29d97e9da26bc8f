// Removes the stale temporaries of a folder as a strip's start does, and
// prints how many it removed. Usage: stalescan FOLDER.

#include "atomicfile.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2)
        return 2;
    QTextStream(stdout) << vbase::RemoveStaleTemporaries(args.at(1)) << Qt::endl;
    return 0;
}
