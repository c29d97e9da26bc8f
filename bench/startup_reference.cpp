// The start-up benchmark's reference: a bare Qt Widgets program showing one
// QLabel.
#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Vantrel"));
    label.show();
    return QApplication::exec();
}
