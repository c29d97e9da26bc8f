#include "DownloadJob.h"
#include "ItemDownload.h"
#include "ProgressWindow.h"
#include "testfiles.h"
#include "testhttpserver.h"

#include <QApplication>
#include <QPushButton>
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

} // namespace

Q_DECLARE_METATYPE(CancelBy)

// An item fetched off the window's thread: the busy cursor, the progress
// window of a long transfer and what its Cancel leaves behind.
class tst_ItemDownload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void quickItemShowsNoWindow();
    void cancelFromProgressWindow_data();
    void cancelFromProgressWindow();
    void cancelAndWaitEndsAtOnce();
    void texts_data();
    void texts();

private:
    QString slowUrl() const
    {
        return QStringLiteral("http://127.0.0.1:%1/slow").arg(m_server->port());
    }

    std::unique_ptr<TestHttpServer> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QWidget> m_owner;
};

void tst_ItemDownload::initTestCase()
{
    testhttp::bypassProxies();
    m_server = std::make_unique<TestHttpServer>();
    QVERIFY(m_server->startListening());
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
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toBool(), true);
    QCOMPARE(readAll(target), kBody);
    QVERIFY(!item.isRunning());
    QVERIFY(!busyCursorShown());
    // Nothing comes up after the end either.
    QTest::qWait(ItemDownload::progressDelayMs + 100);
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
// leaving it cancels: a failure that keeps the earlier file.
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

    switch (by) {
    case CancelBy::Button:
        QTest::mouseClick(window->cancelButton(), Qt::LeftButton);
        break;
    case CancelBy::CloseWindow:
        QVERIFY(window->close());
        break;
    case CancelBy::Escape:
        QTest::keyClick(window, Qt::Key_Escape);
        break;
    }
    QVERIFY(!window->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 5000);
    QCOMPARE(finished.first().first().toBool(), false);
    QVERIFY(!item.progressWindow());
    QVERIFY(!busyCursorShown());
    QCOMPARE(readAll(target), kEarlier);
    QCOMPARE(entries(m_dir->path()), before);
}

// What the window does when it closes during a transfer: the end is there
// before the call returns. The name is as long as a dropped text can make it;
// the progress window shows it shortened and keeps a small size.
void tst_ItemDownload::cancelAndWaitEndsAtOnce()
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

    item.cancelAndWait();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toBool(), false);
    QVERIFY(!item.isRunning());
    QVERIFY(!item.progressWindow());
    QVERIFY(!busyCursorShown());
    QVERIFY(entries(m_dir->path()).isEmpty());
    // The queued end of the thread does not deliver a second time.
    QTest::qWait(50);
    QCOMPARE(finished.count(), 1);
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

QTEST_MAIN(tst_ItemDownload)
#include "tst_ItemDownload.moc"
