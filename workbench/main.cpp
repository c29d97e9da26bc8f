#include "FirstPaintMark.h"
#include "Form1.h"
#include "SvgPicture.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantrel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vantrel"));

    Form1 window;
    // After the window exists: it registers the pictures' resources.
    QApplication::setWindowIcon(SvgPicture(QStringLiteral(":/vantrel.svg"), {16, 24, 32, 48, 64}));
    const FirstPaintMark mark(window);
    window.show();
    return QApplication::exec();
}
