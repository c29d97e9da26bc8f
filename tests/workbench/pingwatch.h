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

    // What pingwatch measured since the start or the last reset(): pings
    // answered, the longest any of them (or one still unanswered) waited, and
    // how long the oldest unanswered one has waited, in milliseconds; all -1
    // when it gave no answer.
    struct Figures
    {
        int answered = -1;
        int longestMs = -1;
        int pendingMs = -1;
    };

    // Forgets what was measured so far.
    void reset() { m_process.write("reset\n"); }

    // Asks for the figures and waits for them.
    Figures report()
    {
        m_process.write("report\n");
        Figures figures;
        QByteArray line;
        if (!QTest::qWaitFor(
                [&] {
                    line = nextReport();
                    return !line.isEmpty() || m_process.state() == QProcess::NotRunning;
                },
                testlimit::untilTheTestEnds()))
            return figures;
        const QList<QByteArray> words = line.split(' ');
        if (words.size() == 6) {
            figures.answered = words.at(1).toInt();
            figures.longestMs = words.at(3).toInt();
            figures.pendingMs = words.at(5).toInt();
        }
        return figures;
    }

    // Waits until the window answers steadily, as it does once it has done
    // what it does after its start (it builds what it does not show yet
    // right after its first frame), and measures only from then on: true
    // once a run of 50 pings was each answered within 100 ms.
    bool settled()
    {
        return QTest::qWaitFor(
            [this] {
                reset();
                Figures figures;
                if (!QTest::qWaitFor(
                        [&] {
                            figures = report();
                            return figures.answered < 0 || figures.answered >= 50;
                        },
                        testlimit::untilTheTestEnds()))
                    return false;
                return figures.answered >= 0 && figures.longestMs < 100;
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
    // The first line "answered N longest MS pending MS" that came after the
    // last one taken; "" while none has come whole.
    QByteArray nextReport()
    {
        m_said += m_process.readAllStandardOutput();
        const qsizetype at = m_said.indexOf("answered ", m_reportsFrom);
        const qsizetype end = at < 0 ? -1 : m_said.indexOf('\n', at);
        if (end < 0) {
            m_process.waitForReadyRead(10);
            return {};
        }
        m_reportsFrom = end + 1;
        return m_said.mid(at, end - at);
    }

    QProcess m_process;
    QByteArray m_said;
    qsizetype m_reportsFrom = 0;
};
