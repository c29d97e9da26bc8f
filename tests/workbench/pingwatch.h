#pragma once

// How long a window keeps the window system waiting, measured from outside
// by pingwatch, a process of its own that sends the window a _NET_WM_PING
// every 10 ms, as a window manager does, and times each answer.

#include "testlimit.h"

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QTest>

class PingWatch
{
public:
    // Starts watching window (an X id) with the pingwatch program.
    PingWatch(const QString &program, const QString &window) { m_process.start(program, {window}); }
    ~PingWatch()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    PingWatch(const PingWatch &) = delete;
    PingWatch &operator=(const PingWatch &) = delete;

    // True once the window has answered a first ping.
    bool ready()
    {
        return QTest::qWaitFor(
                   [this] {
                       m_said += m_process.readAllStandardOutput();
                       return m_said.contains("ready\n") ||
                              m_process.state() == QProcess::NotRunning;
                   },
                   testlimit::untilTheTestEnds()) &&
               m_said.contains("ready\n");
    }

    // Asks the window to close, as a window manager's close button does.
    void askToClose() { m_process.write("close\n"); }

    // Ends the watch: the longest any ping waited for its answer until now,
    // or until the window went, in milliseconds; -1 when nothing was measured.
    int longestWait()
    {
        m_process.closeWriteChannel();
        // It has ended by itself when the window went.
        if (m_process.state() != QProcess::NotRunning &&
            !m_process.waitForFinished(testlimit::untilTheTestEnds()))
            return -1;
        m_said += m_process.readAllStandardOutput();
        const QRegularExpressionMatch longest =
            QRegularExpression(QStringLiteral("^longest (\\d+)$"),
                               QRegularExpression::MultilineOption)
                .match(QString::fromLatin1(m_said));
        return longest.hasMatch() ? longest.captured(1).toInt() : -1;
    }

    // What pingwatch said, for a failure's message.
    QString said() const { return QString::fromLatin1(m_said).trimmed(); }

private:
    QProcess m_process;
    QByteArray m_said;
};
