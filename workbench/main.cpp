#include "Form1.h"
#include "clsDownload.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantrel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vantrel"));
    const CurlGlobal curl;

    Form1 window;
    // After the window exists: it registers the pictures' resources.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/vantrel.svg")));
    window.show();
    return QApplication::exec();
}
