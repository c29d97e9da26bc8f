#pragma once

// Drags from another process through the X11 drag-and-drop protocol: the
// drag source is a program of its own (dragsource), and the real pointer is
// driven with XTest through xdotool. The caller goes on handling events while
// a drag runs, so a drop target in the same process answers. Every step waits
// for what the other side says, never for a time: the X server takes the
// steps of all its clients in order, and a loaded machine only makes the
// answers come later.

#include "testlimit.h"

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

    // Runs xdotool with args; true when it ran to its end and succeeded.
    bool xdotool(const QStringList &args)
    {
        QProcess process;
        process.start(m_xdotool, args);
        if (!process.waitForStarted(testlimit::untilTheTestEnds()))
            return false;
        if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; },
                             testlimit::untilTheTestEnds())) {
            process.kill();
            process.waitForFinished(5000);
            return false;
        }
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    bool moveTo(QPoint p)
    {
        return xdotool(
            {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
    }

    // A left click at p, in screen pixels.
    bool clickAt(QPoint p)
    {
        return moveTo(p) && xdotool({QStringLiteral("click"), QStringLiteral("1")});
    }

    // Starts a drag source offering offer (its options), drags from it to
    // target (screen pixels) with the real pointer and drops there; action
    // is what the source reported, such as "CopyAction", or "IgnoreAction"
    // when the target refused. The pointer goes onto the target in one step,
    // so the target is asked about that point alone, and lets go only once
    // the source has heard the target's answer: let go before, Qt cancels
    // the drop whatever the target would have said. The source stays until
    // end(), as it must serve the data of the drop. Fails the running test
    // on any step that does not happen.
    void dragTo(QPoint target, const QStringList &offer, QString *action)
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
        const int limit = testlimit::untilTheTestEnds();
        QVERIFY(m_source->waitForStarted(limit));
        QTRY_VERIFY2_WITH_TIMEOUT(m_said.contains("ready\n"), m_said.constData(), limit);

        const QPoint centre = sourceAt + QPoint(60, 60);
        QVERIFY(moveTo(centre));
        QVERIFY(xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
        for (int step = 1; step <= 3; ++step)
            QVERIFY(moveTo(centre + QPoint(8, 8) * step));
        QTRY_VERIFY2_WITH_TIMEOUT(m_said.contains("dragging\n"), m_said.constData(), limit);

        // The source asks a target about the pointer's place only once the
        // target has answered for the last one; with one step there is one
        // question, and the answer is for the place of the drop.
        QVERIFY(moveTo(target));
        QTRY_VERIFY2_WITH_TIMEOUT(m_said.contains("\nover ") && m_said.endsWith('\n'),
                                  m_said.constData(), limit);
        QVERIFY(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));

        const QByteArray dropped("\ndropped ");
        QTRY_VERIFY2_WITH_TIMEOUT(m_said.contains(dropped) && m_said.endsWith('\n'),
                                  m_said.constData(), limit);
        const qsizetype at = m_said.indexOf(dropped) + dropped.size();
        *action = QString::fromLatin1(m_said.mid(at, m_said.indexOf('\n', at) - at));
    }

    // Lets the drag source go: it ends once a target that took the drop is
    // done with the data. True when it ended cleanly.
    bool end()
    {
        if (!m_source)
            return false;
        m_source->closeWriteChannel();
        return QTest::qWaitFor([this] { return m_source->state() == QProcess::NotRunning; },
                               testlimit::untilTheTestEnds()) &&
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
