// Fetches one address into a file and never ends by itself, so that a test
// can kill it halfway through the transfer. Prints "started" once the first
// bytes arrived. Usage: killedfetch URL FILE [named]; "named" makes the
// writer use a named temporary file, as on a file system without unnamed ones.

#include "clsDownload.h"
#include "platform.h"

#include <QCoreApplication>
#include <QTextStream>

#include <atomic>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3)
        return 2;
    if (args.size() > 3 && args.at(3) == QLatin1String("named"))
        tk::SetNamedTemporariesForTests(true);
    std::atomic<bool> started{false};
    clsDownload download;
    download.setProgressFunction([&](const TransferProgress &now) {
        if (now.bytesDone > 0 && !started.exchange(true))
            QTextStream(stdout) << "started" << Qt::endl;
    });
    const bool ok = download.Get_File(args.at(1), args.at(2));
    QTextStream(stdout) << (ok ? "true" : "false") << Qt::endl;
    return 0;
}
