// The start-up benchmark's reference: a bare Qt Widgets program showing one
// QLabel, marking its first frame the way Vantrel does.
#include "FirstPaintMark.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Vantrel"));
    const FirstPaintMark mark(label);
    label.show();
    return QApplication::exec();
}
