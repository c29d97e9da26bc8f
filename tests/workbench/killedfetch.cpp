// Fetches one address (or copies a local file) into a file and never ends by
// itself, so that a test can kill it halfway through the transfer: once the
// first bytes arrived it prints "started" and waits for ever in the progress
// report. Usage: killedfetch SOURCE FILE [named]; "named" makes the writer use
// a named temporary file, as on a file system without unnamed ones.

#include "atomicfile.h"
#include "clsDownload.h"

#include <QCoreApplication>
#include <QTextStream>

#include <future>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3)
        return 2;
    if (args.size() > 3 && args.at(3) == QLatin1String("named"))
        vbase::SetNamedTemporariesForTests(true);
    clsDownload download;
    download.setProgressFunction([](const TransferProgress &now) {
        if (now.bytesDone == 0)
            return;
        QTextStream(stdout) << "started" << Qt::endl;
        // Nothing ever fulfils it: the transfer stops here, halfway.
        std::promise<void>().get_future().wait();
    });
    const bool ok = download.Get_File(args.at(1), args.at(2));
    QTextStream(stdout) << (ok ? "true" : "false") << Qt::endl;
    return 0;
}
