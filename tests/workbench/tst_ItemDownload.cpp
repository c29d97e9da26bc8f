#include "DownloadJob.h"
#include "ItemDownload.h"
#include "ProgressWindow.h"
#include "testfiles.h"
#include "testhttpserver.h"
#include "testlimit.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>

namespace {

using testfiles::entries;
using testfiles::readAll;
using testfiles::writeBytes;
using testhttp::kBody;
using testhttp::TestHttpServer;

const QByteArray kEarlier = "an earlier, good download";

bool busyCursorShown()
{
    const QCursor *cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
}

enum class CancelBy
{
    Button,
    CloseWindow,
    Escape,
};

// One launcher-entry signal as a dock receives it.
struct LauncherUpdate
{
    QString app;
    QVariantMap properties;
};

// Receives the launcher-entry signals on a bus connection of its own, as a
// dock does, and the test's own marker signal that follows them.
class LauncherListener : public QObject
{
    Q_OBJECT

public:
    explicit LauncherListener(const QDBusConnection &bus) : m_bus(bus)
    {
        m_bus.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                      QStringLiteral("Update"), this, SLOT(update(QString, QVariantMap)));
        m_bus.connect(QString(), QString(), QStringLiteral("org.vantrel.Test"),
                      QStringLiteral("Marker"), this, SLOT(marker()));
    }
    bool isListening() const { return m_bus.isConnected(); }

    QList<LauncherUpdate> updates;
    int markers = 0;

public slots:
    void update(const QString &app, const QVariantMap &properties)
    {
        updates.append({app, properties});
    }
    void marker() { ++markers; }

private:
    QDBusConnection m_bus;
};

// Sends a marker on the program's own session bus connection: once it
// arrived, so has everything the program sent before it.
bool sendMarker()
{
    return QDBusConnection::sessionBus().send(QDBusMessage::createSignal(
        QStringLiteral("/"), QStringLiteral("org.vantrel.Test"), QStringLiteral("Marker")));
}

} // namespace

Q_DECLARE_METATYPE(CancelBy)

using ProgressSteps = QList<TransferProgress>;
Q_DECLARE_METATYPE(ProgressSteps)

// An item fetched off the window's thread: the busy cursor, the progress
// window of a long transfer and what its Cancel leaves behind.
class tst_ItemDownload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void quickItemShowsNoWindow();
    void cancelFromProgressWindow_data();
    void cancelFromProgressWindow();
    void endNowEndsAtOnce();
    void progressShown_data();
    void progressShown();
    void barAndTimeLeft_data();
    void barAndTimeLeft();
    void afterABrokenConnection_data();
    void afterABrokenConnection();
    void figuresFit_data();
    void figuresFit();
    void texts_data();
    void texts();
    void transferRate_data();
    void transferRate();
    void timeLeftText_data();
    void timeLeftText();

private:
    QString slowUrl() const
    {
        return QStringLiteral("http://127.0.0.1:%1/slow").arg(m_server->port());
    }

    std::unique_ptr<TestHttpServer> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QWidget> m_owner;
    // A session bus of the test's own, and a dock's ear on it.
    QProcess m_bus;
    std::unique_ptr<LauncherListener> m_launcher;
};

void tst_ItemDownload::initTestCase()
{
    testhttp::bypassProxies();
    m_server = std::make_unique<TestHttpServer>();
    QVERIFY(m_server->startListening());

    m_bus.start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--session"), QStringLiteral("--nofork"),
                 QStringLiteral("--nopidfile"), QStringLiteral("--print-address")});
    QVERIFY2(m_bus.waitForStarted(), "dbus-daemon cannot start (scripts/setup.sh installs it)");
    while (!m_bus.canReadLine())
        QVERIFY(m_bus.waitForReadyRead(10000));
    const QByteArray address = m_bus.readLine().trimmed();
    QVERIFY(!address.isEmpty());
    // Before anything in the process opens the session bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    m_launcher = std::make_unique<LauncherListener>(
        QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("dock")));
    QVERIFY(m_launcher->isListening());
}

void tst_ItemDownload::cleanupTestCase()
{
    m_launcher.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("dock"));
    m_bus.kill();
    m_bus.waitForFinished();
}

void tst_ItemDownload::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_owner = std::make_unique<QWidget>();
    m_owner->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_owner.get()));
}

void tst_ItemDownload::quickItemShowsNoWindow()
{
    const QString source = m_dir->filePath(QStringLiteral("logo.gif"));
    const QString target = m_dir->filePath(QStringLiteral("My_Project.gif"));
    QVERIFY(writeBytes(source, kBody));
    ItemDownload item(source, target, QStringLiteral("My_Project.gif"), m_owner.get());
    QSignalSpy finished(&item, &ItemDownload::finished);

    item.start();
    QVERIFY(busyCursorShown());
    QVERIFY(finished.wait(testlimit::untilTheTestEnds()));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toBool(), true);
    QCOMPARE(readAll(target), kBody);
    QVERIFY(!item.isRunning());
    QVERIFY(!busyCursorShown());
    // Nothing comes up after the end either, however late a loaded machine
    // runs a timer that was due by then.
    QTest::qWait(ItemDownload::progressDelayMs + 100);
    QCoreApplication::processEvents();
    QVERIFY(!item.progressWindow());
    QVERIFY(!QApplication::activeModalWidget());
}

void tst_ItemDownload::cancelFromProgressWindow_data()
{
    QTest::addColumn<CancelBy>("by");
    QTest::newRow("Cancel button") << CancelBy::Button;
    QTest::newRow("window closed") << CancelBy::CloseWindow;
    QTest::newRow("Escape") << CancelBy::Escape;
}

// A transfer that drags on gets the progress window, which any way of
// leaving it cancels: a failure that keeps the earlier file. The window says
// so and stays until the end is delivered, then goes.
void tst_ItemDownload::cancelFromProgressWindow()
{
    QFETCH(CancelBy, by);
    const QString target = m_dir->filePath(QStringLiteral("My_Project.zip"));
    QVERIFY(writeBytes(target, kEarlier));
    const QStringList before = entries(m_dir->path());
    ItemDownload item(slowUrl(), target, QStringLiteral("My_Project.zip"), m_owner.get());
    QSignalSpy finished(&item, &ItemDownload::finished);

    item.start();
    QVERIFY(item.isRunning());
    QTRY_VERIFY(item.progressWindow() && item.progressWindow()->isVisible());
    ProgressWindow *window = item.progressWindow();
    QCOMPARE(window->parentWidget(), m_owner.get());
    QVERIFY(window->isModal());
    QCOMPARE(window->shownName(), QStringLiteral("My_Project.zip"));
    QTRY_VERIFY2(window->transferredText().endsWith(QLatin1String(" of 95.4 MiB")) &&
                     !window->transferredText().startsWith(QLatin1String("0 bytes")),
                 qPrintable(window->transferredText()));
    QTRY_VERIFY2(window->rateText().endsWith(QLatin1String("/s")), qPrintable(window->rateText()));
    QVERIFY(busyCursorShown());
    QVERIFY(finished.isEmpty());

    // The window stays until the transfer has ended, and its end is
    // delivered while the window is still open.
    const QPointer<ProgressWindow> shown = window;
    bool openAtTheEnd = false;
    connect(&item, &ItemDownload::finished, this,
            [&] { openAtTheEnd = shown && shown->isVisible(); });
    switch (by) {
    case CancelBy::Button:
        QTest::mouseClick(window->cancelButton(), Qt::LeftButton);
        break;
    case CancelBy::CloseWindow:
        QVERIFY(!window->close());
        break;
    case CancelBy::Escape:
        QTest::keyClick(window, Qt::Key_Escape);
        break;
    }
    QVERIFY(window->isVisible());
    QCOMPARE(window->timeLeftText(), QStringLiteral("Cancelling"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, testlimit::untilTheTestEnds());
    QCOMPARE(finished.first().first().toBool(), false);
    QVERIFY(openAtTheEnd);
    QVERIFY(!shown);
    QVERIFY(!item.progressWindow());
    QVERIFY(!busyCursorShown());
    QCOMPARE(readAll(target), kEarlier);
    QCOMPARE(entries(m_dir->path()), before);
}

// What the window does when it closes during a transfer: the end is there
// before the call returns. The name is as long as a dropped text can make it;
// the progress window shows it shortened and keeps a small size.
void tst_ItemDownload::endNowEndsAtOnce()
{
    const QString name = QString(100000, u'x') + QStringLiteral(".zip");
    const QString target = m_dir->filePath(QStringLiteral("My_Project.zip"));
    ItemDownload item(slowUrl(), target, name, m_owner.get());
    QSignalSpy finished(&item, &ItemDownload::finished);
    item.start();
    QTRY_VERIFY(item.progressWindow() && item.progressWindow()->isVisible());
    ProgressWindow *window = item.progressWindow();
    QCOMPARE(window->itemName(), name);
    QVERIFY2(window->shownName().size() < 100, qPrintable(window->shownName()));
    QVERIFY(window->shownName().endsWith(QLatin1String("x.zip")));
    QVERIFY(window->width() < 600);

    item.endNow();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toBool(), false);
    QVERIFY(!item.isRunning());
    QVERIFY(!item.progressWindow());
    QVERIFY(!busyCursorShown());
    QVERIFY(entries(m_dir->path()).isEmpty());
    // The queued end of the thread, posted before the thread ended, does
    // not deliver a second time.
    QCoreApplication::processEvents();
    QCOMPARE(finished.count(), 1);
}

void tst_ItemDownload::progressShown_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("totalKnown");
    QTest::newRow("total known") << QStringLiteral("/slow") << true;
    QTest::newRow("total unknown") << QStringLiteral("/slowunsized") << false;
}

// The progress window's bar and time left, and the launcher's progress, for
// a transfer that drags on: a share done when the total is known, else only
// a busy bar and nothing on the launcher. The end takes the progress off the
// launcher again.
void tst_ItemDownload::progressShown()
{
    QFETCH(QString, path);
    QFETCH(bool, totalKnown);
    const QString target = m_dir->filePath(QStringLiteral("My_Project.zip"));
    ItemDownload item(QStringLiteral("http://127.0.0.1:%1").arg(m_server->port()) + path, target,
                      QStringLiteral("My_Project.zip"), m_owner.get());
    QSignalSpy finished(&item, &ItemDownload::finished);
    m_launcher->updates.clear();
    const int markersBefore = m_launcher->markers;

    item.start();
    QTRY_VERIFY(item.progressWindow() && item.progressWindow()->isVisible());
    ProgressWindow *window = item.progressWindow();
    QProgressBar *bar = window->progressBar();
    QVERIFY(bar->isVisible());
    if (totalKnown) {
        QCOMPARE(bar->minimum(), 0);
        QVERIFY(bar->maximum() > 0);
        // 5 KB/s of 100 MB: the bar has not moved yet, but shows a share.
        QCOMPARE(bar->value(), 0);
        // About 5 hours and a half at that rate.
        QTRY_VERIFY_WITH_TIMEOUT(
            QRegularExpression(QStringLiteral("^About \\d+ hours? (\\d+ minutes? )?left$"))
                .match(window->timeLeftText())
                .hasMatch(),
            15000);
        QTRY_VERIFY(!m_launcher->updates.isEmpty());
        const LauncherUpdate &shown = m_launcher->updates.last();
        QCOMPARE(shown.app, QStringLiteral("application://org.vantrel.Vantrel.desktop"));
        QCOMPARE(shown.properties.value(QStringLiteral("progress-visible")), QVariant(true));
        const double progress = shown.properties.value(QStringLiteral("progress")).toDouble();
        QVERIFY2(progress >= 0 && progress < 1, qPrintable(QString::number(progress)));
    } else {
        QTRY_VERIFY(window->transferredText() != QLatin1String("0 bytes"));
        QCOMPARE(bar->minimum(), 0);
        QCOMPARE(bar->maximum(), 0);
        QCOMPARE(window->timeLeftText(), QString());
    }

    QTest::mouseClick(window->cancelButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, testlimit::untilTheTestEnds());
    QVERIFY(sendMarker());
    QTRY_COMPARE(m_launcher->markers, markersBefore + 1);
    if (totalKnown) {
        QVERIFY(m_launcher->updates.size() >= 2);
        const LauncherUpdate &last = m_launcher->updates.last();
        QCOMPARE(last.app, QStringLiteral("application://org.vantrel.Vantrel.desktop"));
        QCOMPARE(last.properties.value(QStringLiteral("progress-visible")), QVariant(false));
    } else {
        QCOMPARE(m_launcher->updates.size(), 0);
    }
}

void tst_ItemDownload::barAndTimeLeft_data()
{
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");

    QTest::newRow("a quarter") << qint64(250) << qint64(1000) << 1000 << 250;
    QTest::newRow("nothing yet") << qint64(0) << qint64(1000) << 1000 << 0;
    QTest::newRow("all of 4 GiB") << (qint64(4) << 30) << (qint64(4) << 30) << 1000 << 1000;
    QTest::newRow("a third of 1 TiB") << (qint64(1) << 40) / 3 << (qint64(1) << 40) << 1000 << 333;
    QTest::newRow("more than the total") << qint64(1200) << qint64(1000) << 1000 << 1000;
    QTest::newRow("total unknown: busy") << qint64(5000) << qint64(-1) << 0 << -1;
}

// The bar as each step of a transfer leaves it.
void tst_ItemDownload::barAndTimeLeft()
{
    QFETCH(qint64, done);
    QFETCH(qint64, total);
    QFETCH(int, maximum);
    QFETCH(int, value);
    ProgressWindow window(QStringLiteral("My_Project.zip"), m_owner.get());
    window.setProgress({done, total}, 1000);
    QCOMPARE(window.progressBar()->minimum(), 0);
    QCOMPARE(window.progressBar()->maximum(), maximum);
    if (value >= 0)
        QCOMPARE(window.progressBar()->value(), value);
    // One sample is no steady rate.
    QCOMPARE(window.timeLeftText(), QString());
}

void tst_ItemDownload::afterABrokenConnection_data()
{
    // What the transfer reports, one step after the other, and how the
    // window then shows it.
    QTest::addColumn<ProgressSteps>("steps");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("transferred");
    QTest::addColumn<QString>("retryText");

    const auto at = [](qint64 done, int retry = 0, int startsOver = 0) {
        return TransferProgress{done, 1000, retry, startsOver};
    };
    const QString starting = QStringLiteral("Starting over from the beginning");
    QTest::newRow("waiting for the second retry")
        << ProgressSteps{at(300), at(300, 1), at(300), at(300, 2)} << 300
        << "300 bytes of 1000 bytes" << QStringLiteral("Retrying (2 of 5)\u2026");
    QTest::newRow("resumed after a wait")
        << ProgressSteps{at(300), at(300, 1), at(400)} << 400 << "400 bytes of 1000 bytes"
        << "";
    QTest::newRow("figures that lag behind")
        << ProgressSteps{at(500), at(300)} << 500 << "500 bytes of 1000 bytes"
        << "";
    QTest::newRow("started over") << ProgressSteps{at(500), at(500, 1), at(100, 0, 1)} << 100
                                  << "100 bytes of 1000 bytes" << starting;
    QTest::newRow("started over, going on")
        << ProgressSteps{at(500), at(500, 1), at(100, 0, 1), at(200, 0, 1)} << 200
        << "200 bytes of 1000 bytes" << starting;
    QTest::newRow("started over, waiting again")
        << ProgressSteps{at(500), at(500, 1), at(100, 0, 1), at(150, 1, 1)} << 150
        << "150 bytes of 1000 bytes" << QStringLiteral("Retrying (1 of 5)\u2026");
    QTest::newRow("started over, then resumed")
        << ProgressSteps{at(500), at(500, 1), at(100, 0, 1), at(150, 1, 1), at(200, 0, 1)} << 200
        << "200 bytes of 1000 bytes"
        << "";
}

// The bar goes back only when the transfer starts over, which the window
// says; a wait before another try says which try it waits for.
void tst_ItemDownload::afterABrokenConnection()
{
    QFETCH(ProgressSteps, steps);
    QFETCH(int, value);
    QFETCH(QString, transferred);
    QFETCH(QString, retryText);
    ProgressWindow window(QStringLiteral("My_Project.zip"), m_owner.get());
    qint64 msecs = 0;
    for (const TransferProgress &step : std::as_const(steps))
        window.setProgress(step, msecs += 100);
    QCOMPARE(window.progressBar()->value(), value);
    QCOMPARE(window.transferredText(), transferred);
    QCOMPARE(window.retryText(), retryText);
}

void tst_ItemDownload::figuresFit_data()
{
    afterABrokenConnection_data();
}

// Every text a shown window shows fits its line whole: the longest figures,
// each retry's words and Cancelling.
void tst_ItemDownload::figuresFit()
{
    QFETCH(ProgressSteps, steps);
    ProgressWindow window(QStringLiteral("My_Project.zip"), m_owner.get());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto fits = [&window] {
        for (const QLabel *label : window.findChildren<QLabel *>()) {
            if (label->fontMetrics().horizontalAdvance(label->text()) >
                label->contentsRect().width())
                return false;
        }
        return true;
    };
    qint64 msecs = 0;
    for (const TransferProgress &step : std::as_const(steps)) {
        window.setProgress(step, msecs += 100);
        QVERIFY(fits());
    }
    window.setProgress({qint64(1000) << 30, qint64(1023) << 30, 0, 0}, msecs += 1000);
    window.setProgress({qint64(1001) << 30, qint64(1023) << 30, 0, 0}, msecs += 500000);
    QVERIFY(fits());
    window.reject();
    QVERIFY(fits());
}

void tst_ItemDownload::texts_data()
{
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("msecs");
    QTest::addColumn<QString>("transferred");
    QTest::addColumn<QString>("rate");

    QTest::newRow("total known") << qint64(5 << 20) << (qint64(1) << 30) << qint64(2000)
                                 << "5.0 MiB of 1.0 GiB"
                                 << "2.5 MiB/s";
    QTest::newRow("total unknown") << qint64(1536) << qint64(-1) << qint64(1000) << "1.5 KiB"
                                   << "1.5 KiB/s";
    QTest::newRow("no time passed yet") << qint64(0) << qint64(-1) << qint64(0) << "0 bytes"
                                        << "";
}

void tst_ItemDownload::texts()
{
    QFETCH(qint64, done);
    QFETCH(qint64, total);
    QFETCH(qint64, msecs);
    QFETCH(QString, transferred);
    QFETCH(QString, rate);
    QCOMPARE(TransferredText({done, total}), transferred);
    QCOMPARE(RateText(done, msecs), rate);
}

using Samples = QList<QPair<qint64, qint64>>; // milliseconds, bytes done

void tst_ItemDownload::transferRate_data()
{
    QTest::addColumn<Samples>("samples");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("secondsLeft");

    // 1000 bytes a second, sampled every 100 ms.
    const auto steadyFor = [](qint64 msecs, qint64 startBytes = 0) {
        Samples samples;
        for (qint64 t = 0; t <= msecs; t += 100)
            samples.append({t, startBytes + t});
        return samples;
    };
    QTest::newRow("steady for 3 s") << steadyFor(3000) << qint64(10000) << qint64(7);
    QTest::newRow("steady for 1.5 s: too soon") << steadyFor(1500) << qint64(10000) << qint64(-1);
    QTest::newRow("total unknown") << steadyFor(3000) << qint64(-1) << qint64(-1);
    QTest::newRow("done") << steadyFor(3000) << qint64(3000) << qint64(0);
    // A burst at first (a cache), then a tenth of its rate: not steady yet.
    Samples burst;
    for (qint64 t = 0; t <= 1500; t += 100)
        burst.append({t, t * 10});
    for (qint64 t = 1600; t <= 3000; t += 100)
        burst.append({t, 15000 + (t - 1500)});
    QTest::newRow("burst, then slow") << burst << qint64(100000) << qint64(-1);
    // Steady once, and after the window has moved on, only the latest
    // seconds count: 2000 bytes a second from 10 s on.
    Samples faster = steadyFor(4000);
    for (qint64 t = 4100; t <= 12000; t += 100)
        faster.append({t, 4000 + (t - 4000) * 2});
    QTest::newRow("faster later") << faster << qint64(20000 + 10000) << qint64(5);
    // Nothing moves after a steady start: no time left is known.
    Samples stalled = steadyFor(3000);
    for (qint64 t = 3100; t <= 10000; t += 100)
        stalled.append({t, 3000});
    QTest::newRow("stalled") << stalled << qint64(10000) << qint64(-1);
}

void tst_ItemDownload::transferRate()
{
    QFETCH(Samples, samples);
    QFETCH(qint64, total);
    QFETCH(qint64, secondsLeft);
    TransferRate rate;
    for (const auto &[msecs, bytes] : samples)
        rate.add(msecs, bytes);
    QCOMPARE(rate.secondsLeft(total), secondsLeft);
}

void tst_ItemDownload::timeLeftText_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("unknown") << qint64(-1) << QString();
    QTest::newRow("done") << qint64(0) << QStringLiteral("About 1 second left");
    QTest::newRow("1 s") << qint64(1) << QStringLiteral("About 1 second left");
    QTest::newRow("59 s") << qint64(59) << QStringLiteral("About 59 seconds left");
    QTest::newRow("60 s") << qint64(60) << QStringLiteral("About 1 minute left");
    QTest::newRow("89 s") << qint64(89) << QStringLiteral("About 1 minute left");
    QTest::newRow("90 s") << qint64(90) << QStringLiteral("About 2 minutes left");
    QTest::newRow("59 min 40 s") << qint64(3580) << QStringLiteral("About 1 hour left");
    QTest::newRow("2 h 5 min") << qint64(7500) << QStringLiteral("About 2 hours 5 minutes left");
    QTest::newRow("1 h 1 min") << qint64(3660) << QStringLiteral("About 1 hour 1 minute left");
}

void tst_ItemDownload::timeLeftText()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(TimeLeftText(seconds), text);
}

QTEST_MAIN(tst_ItemDownload)
#include "tst_ItemDownload.moc"
