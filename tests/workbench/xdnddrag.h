#pragma once

// Drags from another process through the X11 drag-and-drop protocol: the
// drag source is a program of its own (dragsource), and the real pointer is
// driven with XTest through xdotool. The caller goes on handling events while
// a drag runs, so a drop target in the same process answers.

#include <QObject>
#include <QPoint>
#include <QProcess>
#include <QStringList>
#include <QTest>

#include <memory>

class XdndDrag : public QObject
{
public:
    // Where the drag source opens its window, in screen pixels, clear of the
    // windows under test.
    static constexpr QPoint sourceAt{600, 300};

    XdndDrag(QString dragsource, QString xdotool)
        : m_dragsource(std::move(dragsource)), m_xdotool(std::move(xdotool))
    {
    }
    ~XdndDrag() override { stop(); }

    // Runs xdotool with args, then pauses a little so every side sees the
    // step. True when xdotool succeeded.
    bool xdotool(const QStringList &args)
    {
        QProcess process;
        process.start(m_xdotool, args);
        if (!process.waitForStarted(10000))
            return false;
        if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 10000)) {
            process.kill();
            process.waitForFinished(5000);
            return false;
        }
        QTest::qWait(60);
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    bool moveTo(QPoint p)
    {
        return xdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
    }

    // A left click at p, in screen pixels, after the pointer has rested there.
    bool clickAt(QPoint p)
    {
        if (!moveTo(p))
            return false;
        QTest::qWait(100);
        return xdotool({QStringLiteral("click"), QStringLiteral("1")});
    }

    // Starts a drag source offering offer (its options), drags from it to
    // target (screen pixels) with the real pointer and drops there; action
    // is what the source reported, such as "CopyAction". With awaited (such
    // as "CopyAction"), the pointer lets go only once the target has
    // answered that it takes the drop so, however long it takes to answer;
    // without, after a short rest over the target (a target that refuses
    // tells the source nothing new). The source stays until end(), as it
    // must serve the data of the drop. Fails the running test on any step
    // that does not happen.
    void dragTo(QPoint target, const QStringList &offer, QString *action,
                const QString &awaited = {})
    {
        stop();
        m_source = std::make_unique<QProcess>();
        m_source->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_said.clear();
        QProcess *source = m_source.get();
        connect(source, &QProcess::readyReadStandardOutput, this,
                [this, source] { m_said += source->readAllStandardOutput(); });
        m_source->start(m_dragsource,
                        QStringList{QStringLiteral("--at"),
                                    QStringLiteral("%1,%2").arg(sourceAt.x()).arg(sourceAt.y())} +
                            offer);
        QVERIFY(m_source->waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(m_said.contains("ready\n"), 20000);

        const QPoint centre = sourceAt + QPoint(60, 60);
        QVERIFY(moveTo(centre));
        QVERIFY(xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
        for (int step = 1; step <= 3; ++step)
            QVERIFY(moveTo(centre + QPoint(8, 8) * step));
        QTRY_VERIFY_WITH_TIMEOUT(m_said.contains("dragging\n"), 10000);

        const QPoint from = centre + QPoint(24, 24);
        constexpr int steps = 8;
        for (int step = 1; step <= steps; ++step)
            QVERIFY(moveTo(from + (target - from) * step / steps));
        // A few moves over the target, so it has answered before the drop.
        for (const QPoint nudge : {QPoint(1, 0), QPoint(0, 1), QPoint(0, 0)})
            QVERIFY(moveTo(target + nudge));
        if (awaited.isEmpty())
            QTest::qWait(200);
        else
            QTRY_VERIFY_WITH_TIMEOUT(m_said.contains("\nover " + awaited.toLatin1() + '\n'), 30000);
        QVERIFY(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));

        const QByteArray dropped("\ndropped ");
        QTRY_VERIFY_WITH_TIMEOUT(m_said.contains(dropped) && m_said.endsWith('\n'), 20000);
        const qsizetype at = m_said.indexOf(dropped) + dropped.size();
        *action = QString::fromLatin1(m_said.mid(at, m_said.indexOf('\n', at) - at));
    }

    // Lets the drag source go; true when it ended cleanly.
    bool end()
    {
        if (!m_source)
            return false;
        m_source->closeWriteChannel();
        return QTest::qWaitFor([this] { return m_source->state() == QProcess::NotRunning; },
                               20000) &&
               m_source->exitStatus() == QProcess::NormalExit && m_source->exitCode() == 0;
    }

    // Ends a drag source that is still running, and lets the pointer's button
    // go should a failed drag have left it held.
    void stop()
    {
        if (!m_source)
            return;
        if (m_source->state() != QProcess::NotRunning) {
            m_source->kill();
            m_source->waitForFinished(5000);
            xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        }
        m_source.reset();
    }

private:
    const QString m_dragsource;
    const QString m_xdotool;
    std::unique_ptr<QProcess> m_source;
    QByteArray m_said; // what the drag source printed
};
