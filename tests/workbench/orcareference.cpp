// A plain Qt program for the screen reader test to hear first, so that it
// knows its set-up speaks before it judges Vantrel: a window "Reference"
// with the push buttons "First" and "Second". A press of "Second" (a click,
// or Space while it has the focus) prints "Second pressed" and ends the
// program.

#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Reference"));
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QPushButton(QStringLiteral("First"), &window));
    auto *second = new QPushButton(QStringLiteral("Second"), &window);
    layout->addWidget(second);
    QObject::connect(second, &QPushButton::clicked, [] {
        std::puts("Second pressed");
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    window.show();
    return QApplication::exec();
}
