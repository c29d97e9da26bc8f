#include "FirstPaintMark.h"
#include "Form1.h"
#include "SvgPicture.h"
#include "platform.h"

#include <QApplication>

#include <cstring>

namespace {

// On a Wayland session a client can neither place its window nor keep it on
// top, so the strip runs through XWayland there, unless the user chose a
// platform (QT_QPA_PLATFORM or -platform).
void preferX11OnWayland(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || !qEnvironmentVariableIsSet("DISPLAY"))
        return;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return;
    }
    const bool wayland = qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
                         qgetenv("XDG_SESSION_TYPE").compare("wayland", Qt::CaseInsensitive) == 0;
    if (wayland)
        qputenv("QT_QPA_PLATFORM", "xcb");
}

} // namespace

int main(int argc, char *argv[])
{
    preferX11OnWayland(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantrel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vantrel"));

    Form1 window;
    // After the window exists: it registers the pictures' resources.
    QApplication::setWindowIcon(SvgPicture(QStringLiteral(":/vantrel.svg"), {16, 24, 32, 48, 64}));
    const FirstPaintMark mark(window);
    // A request to end closes the window as its close box would, so the
    // settings are written, and leaves any dialog that is open.
    tk::WatchEndRequests(&window, [&window] {
        window.close();
        QCoreApplication::quit();
    });
    window.show();
    return QApplication::exec();
}
