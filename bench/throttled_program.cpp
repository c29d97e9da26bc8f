// One item downloaded as the strip downloads it, for bench_throttled: the
// job on its worker and the progress window over a window of its own,
// refreshed on this thread, until the item ends. Arguments: the URL and the
// target file. Exits with 0 once the item is stored.

#include "ItemDownload.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    QWidget owner;
    owner.resize(200, 100);
    owner.show();
    ItemDownload item(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]),
                      QStringLiteral("throttled.bin"), &owner);
    bool ok = false;
    QObject::connect(&item, &ItemDownload::finished, &app, [&ok](bool done) {
        ok = done;
        // exit, not quit: quit would first ask the windows to close.
        QApplication::exit(0);
    });
    item.start();
    QApplication::exec();
    return ok ? 0 : 1;
}
