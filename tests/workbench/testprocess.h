#pragma once

// Ending a process a test started.

#include "testlimit.h"

#include <QProcess>

// Asks process to end, and kills it when it does not within ten seconds;
// returns once it has ended. Nothing when it does not run.
inline void endProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000))
        process.kill();
    process.waitForFinished(5000);
}

// Installs the build in folder build into prefix with the cmake program, as
// a user installs it; its output passes through. False when it failed.
inline bool installBuild(const QString &cmake, const QString &build, const QString &prefix)
{
    QProcess install;
    install.setProcessChannelMode(QProcess::ForwardedChannels);
    install.start(cmake, {QStringLiteral("--install"), build, QStringLiteral("--prefix"), prefix});
    return install.waitForFinished(testlimit::untilTheTestEnds()) &&
           install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0;
}
