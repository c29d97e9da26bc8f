#pragma once

// A window manager (openbox) on the test's own X server, which frames and
// focuses windows as a desktop does, with a home and configuration folder of
// its own: the default configuration, nothing of the user's.

#include "testprocess.h"
#include "xtools.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QThread>

class WindowManager
{
public:
    explicit WindowManager(const QString &home) : m_home(home) {}
    ~WindowManager() { endProcess(m_wm); }
    WindowManager(const WindowManager &) = delete;
    WindowManager &operator=(const WindowManager &) = delete;

    // Whether a window manager manages the screen: its check window is on
    // the root.
    static bool runs()
    {
        return xtools::tool(QStringLiteral("xprop"),
                            {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
            .contains(QLatin1String("window id"));
    }

    // Starts it and waits until it manages the screen; false when it did not.
    bool start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home + QStringLiteral("/wmconfig"));
        m_wm.setProcessEnvironment(env);
        m_wm.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_wm.start(QStandardPaths::findExecutable(QStringLiteral("openbox")),
                   {QStringLiteral("--sm-disable")});
        if (!m_wm.waitForStarted(testlimit::untilTheTestEnds()))
            return false;
        // It takes the screen at once; the bound is only the test's own.
        const QDeadlineTimer deadline(testlimit::untilTheTestEnds());
        while (!runs()) {
            if (deadline.hasExpired() || m_wm.state() != QProcess::Running)
                return false;
            QThread::msleep(20);
        }
        return true;
    }

private:
    QString m_home;
    QProcess m_wm;
};
