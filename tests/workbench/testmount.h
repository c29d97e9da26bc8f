#pragma once

// Small file systems of a test's own, for tests that run in a mount
// namespace (tests/run-in-mount-namespace.sh): full disks and read-only
// folders, which even root cannot write into.

#include <QProcess>
#include <QString>
#include <QStringList>

// A file system mounted over a folder for one test, unmounted when it goes.
class Mount
{
public:
    // Mounts a tmpfs of size bytes over dir; check mounted().
    Mount(const QString &dir, qint64 size) : m_dir(dir)
    {
        m_mounted = run({QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                         QStringLiteral("size=%1").arg(size), QStringLiteral("tmpfs"), m_dir});
    }
    ~Mount()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_dir});
    }
    Mount(const Mount &) = delete;
    Mount &operator=(const Mount &) = delete;

    bool mounted() const { return m_mounted; }
    // Makes the mount read-only. Only the mount's own flag changes (a bind
    // remount): inside a user namespace the file system itself may not be
    // remounted, and the flag refuses every write just as well.
    bool makeReadOnly()
    {
        return run({QStringLiteral("-o"), QStringLiteral("remount,bind,ro"), m_dir});
    }

private:
    static bool run(const QStringList &arguments)
    {
        QProcess mount;
        mount.start(QStringLiteral("mount"), arguments);
        return mount.waitForFinished() && mount.exitStatus() == QProcess::NormalExit &&
               mount.exitCode() == 0;
    }

    QString m_dir;
    bool m_mounted = false;
};

// A file of the test's own bound over another file (such as the resolver's
// settings) for as long as it lives; check bound().
class BindMount
{
public:
    BindMount(const QString &source, const QString &target) : m_target(target)
    {
        QProcess mount;
        mount.start(QStringLiteral("mount"), {QStringLiteral("--bind"), source, m_target});
        m_bound = mount.waitForFinished() && mount.exitStatus() == QProcess::NormalExit &&
                  mount.exitCode() == 0;
    }
    ~BindMount()
    {
        if (m_bound)
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_target});
    }
    BindMount(const BindMount &) = delete;
    BindMount &operator=(const BindMount &) = delete;

    bool bound() const { return m_bound; }

private:
    QString m_target;
    bool m_bound = false;
};
