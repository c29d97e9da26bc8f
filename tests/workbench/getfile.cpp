// Runs one Get_File in a process of its own, so a test can run it from a
// folder that holds no download module.
// Usage: getfile SOURCE TARGET; prints "stored", or the failure's kind (as a
// number) and its text, one per line.

#include "clsDownload.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3)
        return 2;
    QTextStream out(stdout);
    const ItemResult fetched = clsDownload().Fetch(args.at(1), args.at(2));
    if (fetched)
        out << "stored" << Qt::endl;
    else
        out << int(fetched.error().kind) << Qt::endl << fetched.error().text << Qt::endl;
    return 0;
}
