#pragma once

// The main function of the tests that use the component registry.

#include <QApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Parallel test runs share the test-mode registry location under the home
// folder; a home of its own keeps this run's registry to itself.
template <typename Test>
int runWithPrivateHome(int argc, char *argv[])
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", QFile::encodeName(home.path()));
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    Test test;
    return QTest::qExec(&test, argc, argv);
}
