#include "endrequests.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <memory>

// Requests to end the process reach the watcher on the event loop instead of
// ending the process.
class tst_endrequests : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void request_data();
    void request();
};

namespace {

// Sends signal (a name such as "TERM") to this process with kill(1).
bool sendToSelf(const QString &signal)
{
    return QProcess::execute(QStandardPaths::findExecutable(QStringLiteral("kill")),
                             {QStringLiteral("-") + signal,
                              QString::number(QCoreApplication::applicationPid())}) == 0;
}

} // namespace

void tst_endrequests::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("kill")).isEmpty())
        QSKIP("kill(1) is needed to send the requests");
}

void tst_endrequests::request_data()
{
    QTest::addColumn<QString>("signal");
    QTest::newRow("SIGTERM") << "TERM";
    QTest::newRow("SIGINT") << "INT";
    QTest::newRow("SIGHUP, as at the session's end") << "HUP";
}

void tst_endrequests::request()
{
    QFETCH(QString, signal);

    auto context = std::make_unique<QObject>();
    int requests = 0;
    QVERIFY(vbase::WatchEndRequests(context.get(), [&] { ++requests; }));
    QVERIFY(sendToSelf(signal));
    QTRY_COMPARE(requests, 1);
    // A second watcher takes over from the first.
    auto later = std::make_unique<QObject>();
    int laterRequests = 0;
    QVERIFY(vbase::WatchEndRequests(later.get(), [&] { ++laterRequests; }));
    QVERIFY(sendToSelf(signal));
    QTRY_COMPARE(laterRequests, 1);
    QCOMPARE(requests, 1);
}

QTEST_GUILESS_MAIN(tst_endrequests)
#include "tst_endrequests.moc"
