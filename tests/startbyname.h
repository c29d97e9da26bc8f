#pragma once

// Starting a program the way a desktop launcher does: by its bare name,
// found through PATH, in a folder of the launcher's choosing (the user's
// home, or wherever a terminal stands).

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace startbyname {

// Starts the program name from programFolder, which goes first in PATH, with
// args, in workingFolder and the environment env. The program gets its bare
// name as argv[0], as from a launcher's execvp: QProcess itself would hand
// it the full path it found, and env does not.
inline void start(QProcess &process, const QString &programFolder, const QString &name,
                  const QStringList &args, const QString &workingFolder,
                  QProcessEnvironment env = QProcessEnvironment::systemEnvironment())
{
    const QString path = env.value(QStringLiteral("PATH"));
    env.insert(QStringLiteral("PATH"),
               path.isEmpty() ? programFolder : programFolder + u':' + path);
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(workingFolder);
    process.start(QStandardPaths::findExecutable(QStringLiteral("env")), QStringList{name} + args);
}

} // namespace startbyname
