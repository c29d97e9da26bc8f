#include "DisplayPlatform.h"
#include "Form1.h"
#include "ProgramEnd.h"
#include "endrequests.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // On a Wayland session the strip runs through XWayland, where it can be
    // placed and kept on top.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const QByteArray platform =
        ChooseDisplayPlatform(arguments, QProcessEnvironment::systemEnvironment());
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
    QApplication app(argc, argv);
    Form1::PreparePictures();
    // No display name: Qt would append it to every window title, and the
    // captions are the windows' own. The name is also the class of the
    // windows (WM_CLASS), which the desktop entry's StartupWMClass names; the
    // desktop file name ties the windows to that entry.
    QApplication::setApplicationName(QStringLiteral("Vantrel"));
    QGuiApplication::setDesktopFileName(QStringLiteral(VANTREL_APP_ID));

    Form1Setup setup;
    setup.hiddenPartsLater = true;
    Form1 window(std::move(setup));
    // The program's icon, drawn once by the window, for every other window too.
    QApplication::setWindowIcon(window.windowIcon());
    // A request to end closes the window as its close box would, so the
    // settings are written at once, and leaves any dialog that is open.
    vbase::WatchEndRequests(&window, [&window] {
        window.close();
        QCoreApplication::quit();
    });
    window.show();
    const int status = QApplication::exec();
    // A transfer cancelled on the way out may be held up by the system (a
    // name server or a file system that does not answer): it gets a moment,
    // and then the program ends without it.
    if (!LetTransfersEnd())
        EndProcessNow(status);
    return status;
}
