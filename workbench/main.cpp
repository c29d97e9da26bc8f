#include "Form1.h"
#include "clsDownload.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantrel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vantrel"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/vantrel.svg")));
    const CurlGlobal curl;

    Form1 window;
    window.show();
    return QApplication::exec();
}
