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

    // Waits until the window answers steadily, as it does once it has done
    // what it does after its start (it builds what it does not show yet
    // right after its first frame), and measures only from then on: true
    // once a run of 50 pings was each answered within 100 ms.
    bool settled()
    {
        return QTest::qWaitFor(
            [this] {
                m_process.write("reset\n");
                QByteArray line;
                if (!QTest::qWaitFor(
                        [&] {
                            m_process.write("report\n");
                            line = lastReport();
                            return m_process.state() == QProcess::NotRunning ||
                                   line.split(' ').value(1).toInt() >= 50;
                        },
                        testlimit::untilTheTestEnds()))
                    return false;
                return line.split(' ').value(3).toInt() < 100;
            },
            testlimit::untilTheTestEnds());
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
    // The last line "answered N longest MS pending MS" said since the last
    // call; "" when none came.
    QByteArray lastReport()
    {
        m_process.waitForReadyRead(100);
        const QByteArray came = m_process.readAllStandardOutput();
        m_said += came;
        QByteArray last;
        for (const QByteArray &line : came.split('\n')) {
            if (line.startsWith("answered "))
                last = line;
        }
        return last;
    }

    QProcess m_process;
    QByteArray m_said;
};
