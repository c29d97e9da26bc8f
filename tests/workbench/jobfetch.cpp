// Runs one DownloadJob, as the window does, in a process of its own, so a
// test can run it on a kernel of another kind (nolandlock).
// Usage: jobfetch SOURCE TARGET; prints "stored", or the failure's kind (as
// a number) and its text, one per line.

#include "DownloadJob.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3)
        return 2;
    DownloadJob job(args.at(1), args.at(2));
    QObject::connect(&job, &DownloadJob::finished, &app, [&](bool ok) {
        QTextStream out(stdout);
        if (ok)
            out << "stored" << Qt::endl;
        else
            out << int(job.result().error().kind) << Qt::endl
                << job.result().error().text << Qt::endl;
        app.quit();
    });
    job.start();
    return app.exec();
}
