// The strip with a long log, for bench_longlog: builds the window with its
// settings file and dl.log in the folder given as its argument, logs
// VANTREL_BENCH_LOG_LINES lines (default 100,000) one drop's entry at a time
// with the log shown, and writes "memory <KiB>" (resident memory the log
// added to the idle window) and "ready" on stdout. A line on stdin then runs
// Exit, which ends the process as a user's Exit does.

#include "Form1.h"

#include "benchfigures.h"

#include <QAction>
#include <QApplication>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int lines = qEnvironmentVariableIsSet("VANTREL_BENCH_LOG_LINES")
                          ? qEnvironmentVariableIntValue("VANTREL_BENCH_LOG_LINES")
                          : 100000;
    Form1Setup setup;
    setup.settingsFile = folder + QStringLiteral("/Vantrel.ini");
    setup.programFolder = folder;
    Form1 form(setup);
    form.show();
    // Show log.
    form.actions().at(2)->trigger();
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    const double idle = benchfigures::residentKiB(QCoreApplication::applicationPid());
    // Each drop logs two lines: its file's name and its end.
    for (int i = 0; i < lines / 2; ++i) {
        form.AppendLog(
            QStringLiteral("\r\n Item_%1.zip\r\n> Succes!").arg(i, 6, 10, QLatin1Char('0')));
        if (i % 64 == 0)
            QApplication::processEvents();
    }
    form.repaint();
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    std::printf("memory %.0f\nready\n",
                benchfigures::residentKiB(QCoreApplication::applicationPid()) - idle);
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    form.actions().at(3)->trigger();
    return 1; // Exit ends the process before this
}
