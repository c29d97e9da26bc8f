#pragma once

// A D-Bus session bus of a test's own, as a desktop session has one. The
// accessibility bus, where screen readers and programs meet, is started from
// it on demand and keeps its socket in the session's runtime folder; it ends
// with the session bus.

#include "testprocess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

class SessionBus
{
public:
    // A bus for a session whose runtime folder is runtime (made here, for
    // the user alone); environment is what the bus's services run with.
    SessionBus(const QString &runtime, QProcessEnvironment environment)
        : m_runtime(runtime), m_env(std::move(environment))
    {
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        m_env.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    }
    ~SessionBus() { endProcess(m_bus); }
    SessionBus(const SessionBus &) = delete;
    SessionBus &operator=(const SessionBus &) = delete;

    // Starts the bus; false when it did not start or named no address.
    bool start()
    {
        if (!QDir().mkpath(m_runtime) ||
            !QFile::setPermissions(m_runtime,
                                   QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return false;
        m_bus.setProcessEnvironment(m_env);
        m_bus.start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--session"), QStringLiteral("--nofork"),
                     QStringLiteral("--print-address=1")});
        if (!m_bus.waitForStarted())
            return false;
        // The address comes at once; the bound is only the test's own.
        const QDeadlineTimer deadline(testlimit::untilTheTestEnds());
        while (!m_bus.canReadLine() && m_bus.state() == QProcess::Running && !deadline.hasExpired())
            m_bus.waitForReadyRead(100);
        const QString address = QString::fromLatin1(m_bus.readLine()).trimmed();
        if (address.isEmpty())
            return false;
        m_env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        return true;
    }

    // The environment of the session's processes: its runtime folder and,
    // once started, the bus's address.
    const QProcessEnvironment &environment() const { return m_env; }

private:
    QString m_runtime;
    QProcessEnvironment m_env;
    QProcess m_bus;
};
