// Drops onto Form1 from another process, through the X11 drag-and-drop
// protocol: the drag source is a program of its own (dragsource), and the
// real pointer is driven with XTest through xdotool.

#include "DropIcon.h"
#include "Form1.h"
#include "clsDownload.h"
#include "modIniFile.h"
#include "testfiles.h"
#include "testhttpserver.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <memory>
#include <tuple>

namespace {

const QString crlf = QStringLiteral("\r\n");

// Where the drag source opens its window, in screen pixels, clear of Form1.
const QPoint sourceAt(600, 300);
const QPoint sourceCentre = sourceAt + QPoint(60, 60);

// Answers every request on 127.0.0.1 with 200 and one body, from a thread of
// its own, so that it never waits for the test's thread.
class HttpThread : public QThread
{
public:
    explicit HttpThread(QByteArray body) : m_body(std::move(body)) {}
    ~HttpThread() override
    {
        requestInterruption();
        wait();
    }

    // The port it listens on; 0 when it could not listen. Waits until known.
    quint16 port()
    {
        m_known.acquire();
        m_known.release();
        return m_port;
    }

protected:
    void run() override
    {
        QTcpServer server;
        if (server.listen(QHostAddress::LocalHost, 0))
            m_port = server.serverPort();
        m_known.release();
        while (m_port != 0 && !isInterruptionRequested()) {
            if (!server.waitForNewConnection(50))
                continue;
            const std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
            QByteArray request;
            while (!request.contains("\r\n\r\n") && socket->waitForReadyRead(5000))
                request += socket->readAll();
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nContent-Length: " +
                          QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" +
                          m_body);
            socket->waitForBytesWritten(5000);
            socket->disconnectFromHost();
            if (socket->state() != QAbstractSocket::UnconnectedState)
                socket->waitForDisconnected(5000);
        }
    }

private:
    const QByteArray m_body;
    QSemaphore m_known;
    std::atomic<quint16> m_port = 0;
};

template <std::size_t N> QByteArray bytesOf(const char (&text)[N])
{
    return QByteArray(text, N - 1);
}

const QByteArray zipBody = bytesOf("PK\x03\x04 the archive, served from 127.0.0.1");
const QByteArray gifBytes = bytesOf("GIF89a\x01\x00\x01\x00 the picture's bytes");
const QByteArray pngBytes = bytesOf("\x89PNG\r\n\x1a\n another picture's bytes");

} // namespace

class tst_Form1_xdnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void dropFromAnotherProcess_data();
    void dropFromAnotherProcess();
    void dropAnsweredWhileFetchRuns();

private:
    bool xdotool(const QStringList &args);
    void dragOnto(DropIcon *icon, const QStringList &offer, QString *action);
    bool endDrag();

    QString m_xdotool;
    std::unique_ptr<HttpThread> m_http;
    std::unique_ptr<testhttp::TestHttpServer> m_slow;
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_dest;
    QString m_src;
    std::unique_ptr<QProcess> m_source;
    QByteArray m_said; // what the drag source printed
    std::unique_ptr<Form1> m_form;
};

void tst_Form1_xdnd::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server: run under Xvfb with QT_QPA_PLATFORM=xcb");
    m_xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (m_xdotool.isEmpty())
        QSKIP("xdotool is not installed (scripts/setup.sh installs it); it drives the pointer");
    QVERIFY2(QFile::exists(QStringLiteral(DRAGSOURCE)), DRAGSOURCE);

    QApplication::setApplicationDisplayName(QStringLiteral("Vantrel"));
    m_http = std::make_unique<HttpThread>(zipBody);
    m_http->start();
    QVERIFY(m_http->port() != 0);
    testhttp::bypassProxies();
    m_slow = std::make_unique<testhttp::TestHttpServer>();
    QVERIFY(m_slow->startListening());
}

void tst_Form1_xdnd::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    m_dest = m_root->filePath(QStringLiteral("dest"));
    m_src = m_root->filePath(QStringLiteral("src"));
    QVERIFY(QDir().mkpath(m_dest));
    QVERIFY(QDir().mkpath(m_src));
    QVERIFY(testfiles::writeBytes(m_src + QStringLiteral("/logo.gif"), gifBytes));
    QVERIFY(testfiles::writeBytes(m_src + QStringLiteral("/picture.bytes"), pngBytes));

    // No window manager places it: it appears where its settings put it,
    // 600 twips (40 pixels) from the corner.
    Form1Setup setup;
    setup.settingsFile = m_root->filePath(QStringLiteral("Vantrel.ini"));
    for (const auto &[section, key, value] :
         {std::tuple(QStringLiteral("POSITION"), QStringLiteral("Left"), QStringLiteral("600")),
          std::tuple(QStringLiteral("POSITION"), QStringLiteral("Top"), QStringLiteral("600")),
          std::tuple(QStringLiteral("PATHS"), QStringLiteral("Destination"), m_dest)})
        QVERIFY(WriteIniValue(section, key, value, setup.settingsFile));
    m_form = std::make_unique<Form1>(std::move(setup));
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void tst_Form1_xdnd::cleanup()
{
    if (m_source && m_source->state() != QProcess::NotRunning) {
        m_source->kill();
        m_source->waitForFinished(5000);
    }
    m_source.reset();
    // A failed drag may leave the button held down for the next case.
    if (QTest::currentTestFailed())
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    m_form.reset();
    m_root.reset();
}

// Runs xdotool with args while this process goes on handling events, then
// pauses a little so both sides see each step. True when xdotool succeeded.
bool tst_Form1_xdnd::xdotool(const QStringList &args)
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

// Starts a drag source offering offer, drags from it onto the centre of icon
// with the real pointer and drops there; action is what the source reported.
// The source stays until endDrag(), as it must serve the data of the drop.
void tst_Form1_xdnd::dragOnto(DropIcon *icon, const QStringList &offer, QString *action)
{
    m_source = std::make_unique<QProcess>();
    m_source->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_said.clear();
    QProcess *source = m_source.get();
    connect(source, &QProcess::readyReadStandardOutput, this,
            [this, source] { m_said += source->readAllStandardOutput(); });
    m_source->start(QStringLiteral(DRAGSOURCE),
                    QStringList{QStringLiteral("--at"),
                                QStringLiteral("%1,%2").arg(sourceAt.x()).arg(sourceAt.y())} +
                        offer);
    QVERIFY(m_source->waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(m_said.contains("ready\n"), 20000);

    const auto moveTo = [this](QPoint p) {
        return xdotool(
            {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
    };
    QVERIFY(moveTo(sourceCentre));
    QVERIFY(xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
    for (int step = 1; step <= 3; ++step)
        QVERIFY(moveTo(sourceCentre + QPoint(8, 8) * step));
    QTRY_VERIFY_WITH_TIMEOUT(m_said.contains("dragging\n"), 10000);

    const QPoint from = sourceCentre + QPoint(24, 24);
    const QPoint target = icon->mapToGlobal(icon->rect().center());
    constexpr int steps = 8;
    for (int step = 1; step <= steps; ++step)
        QVERIFY(moveTo(from + (target - from) * step / steps));
    // A few moves over the target, so it has answered before the drop.
    for (const QPoint nudge : {QPoint(1, 0), QPoint(0, 1), QPoint(0, 0)})
        QVERIFY(moveTo(target + nudge));
    QTest::qWait(200);
    QVERIFY(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));

    QTRY_VERIFY_WITH_TIMEOUT(m_said.count('\n') >= 3, 20000);
    *action = QString::fromLatin1(m_said.trimmed().split('\n').last());
}

// Lets the drag source go; true when it ended cleanly.
bool tst_Form1_xdnd::endDrag()
{
    m_source->closeWriteChannel();
    return QTest::qWaitFor([this] { return m_source->state() == QProcess::NotRunning; }, 20000) &&
           m_source->exitStatus() == QProcess::NormalExit && m_source->exitCode() == 0;
}

void tst_Form1_xdnd::dropFromAnotherProcess_data()
{
    // A real name drag onto FileName first; empty for none.
    QTest::addColumn<QString>("openWith");
    QTest::addColumn<int>("icon");
    // The source's options; {zip} is an archive's address on the test's
    // server, {logo} a picture file's URL, {bytes} a file with the bytes of
    // another picture, so that a copy and a store of the bytes tell apart.
    QTest::addColumn<QStringList>("offer");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("baseName");
    QTest::addColumn<QString>("picture");
    // What the drop appended to the log pane.
    QTest::addColumn<QString>("logged");
    // The file stored in the destination; empty when it must stay empty.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QByteArray>("storedBytes");

    const QString text = QStringLiteral("--text");
    const QString uriList = QStringLiteral("--uri-list");
    const QString name = QStringLiteral("My Project");

    QTest::newRow("selected text names the collection")
        << QString() << 1 << QStringList{text, QStringLiteral(" My Project ")}
        << QStringLiteral("CopyAction") << QStringLiteral("My_Project")
        << QStringLiteral("imgClosedOK") << crlf + QStringLiteral("<My_Project>") << QString()
        << QByteArray();
    QTest::newRow("link on Zip downloads the archive")
        << name << 4 << QStringList{uriList, QStringLiteral("{zip}"), text, QStringLiteral("{zip}")}
        << QStringLiteral("CopyAction") << QStringLiteral("My_Project")
        << QStringLiteral("imgSucces")
        << crlf + QStringLiteral(" My_Project.zip") + crlf + QStringLiteral("> Succes!")
        << QStringLiteral("My_Project.zip") << zipBody;
    QTest::newRow("picture on Image copies the file")
        << name << 3
        << QStringList{uriList,
                       QStringLiteral("{logo}"),
                       text,
                       QStringLiteral("{logo}"),
                       QStringLiteral("--octet-stream"),
                       QStringLiteral("{bytes}")}
        << QStringLiteral("CopyAction") << QStringLiteral("My_Project")
        << QStringLiteral("imgSucces")
        << crlf + QStringLiteral(" My_Project.gif") + crlf + QStringLiteral("> Succes!")
        << QStringLiteral("My_Project.gif") << gifBytes;
    QTest::newRow("picture bytes alone on Image are stored")
        << name << 3 << QStringList{QStringLiteral("--octet-stream"), QStringLiteral("{bytes}")}
        << QStringLiteral("CopyAction") << QStringLiteral("My_Project")
        << QStringLiteral("imgSucces")
        << crlf + QStringLiteral(" My_Project.png") + crlf + QStringLiteral("> Succes!")
        << QStringLiteral("My_Project.png") << pngBytes;
    // A browser may offer a link and no copy; the name is still taken, and the
    // source is told the link it offered. Taking a move-only drag would tell
    // the source to delete what it offered.
    QTest::newRow("link-only drag names the collection")
        << QString() << 1
        << QStringList{text, name, QStringLiteral("--actions"), QStringLiteral("link")}
        << QStringLiteral("LinkAction") << QStringLiteral("My_Project")
        << QStringLiteral("imgClosedOK") << crlf + QStringLiteral("<My_Project>") << QString()
        << QByteArray();
    QTest::newRow("move-only drag is refused")
        << QString() << 1
        << QStringList{text, name, QStringLiteral("--actions"), QStringLiteral("move")}
        << QStringLiteral("IgnoreAction") << QString() << QStringLiteral("imgOpenPutIn")
        << QString() << QString() << QByteArray();
    QTest::newRow("text before any name is refused")
        << QString() << 2 << QStringList{text, QStringLiteral("A small demo.")}
        << QStringLiteral("IgnoreAction") << QString() << QStringLiteral("imgClosed") << QString()
        << QString() << QByteArray();
}

void tst_Form1_xdnd::dropFromAnotherProcess()
{
    QFETCH(QString, openWith);
    QFETCH(int, icon);
    QFETCH(QStringList, offer);
    QFETCH(QString, action);
    QFETCH(QString, baseName);
    QFETCH(QString, picture);
    QFETCH(QString, logged);
    QFETCH(QString, stored);
    QFETCH(QByteArray, storedBytes);

    const QString zip = QStringLiteral("http://127.0.0.1:%1/files/code.zip").arg(m_http->port());
    for (QString &option : offer) {
        option.replace(QStringLiteral("{zip}"), zip);
        option.replace(QStringLiteral("{bytes}"), m_src + QStringLiteral("/picture.bytes"));
        option.replace(QStringLiteral("{logo}"),
                       QUrl::fromLocalFile(m_src + QStringLiteral("/logo.gif")).toString());
    }

    QString seen;
    if (!openWith.isEmpty()) {
        dragOnto(m_form->Image(1), {QStringLiteral("--text"), openWith}, &seen);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(seen, QStringLiteral("CopyAction"));
        QTRY_VERIFY_WITH_TIMEOUT(m_form->NameSet(), 10000);
        QVERIFY(endDrag());
    }
    const QString logBefore = m_form->LogText();

    dragOnto(m_form->Image(icon), offer, &seen);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(seen, action);
    QTRY_COMPARE_WITH_TIMEOUT(m_form->LogText(), logBefore + logged, 10000);
    QVERIFY(endDrag());
    QCOMPARE(m_form->BaseName(), baseName);
    QCOMPARE(m_form->PictureName(icon), picture);
    QCOMPARE(m_form->NameSet(), !baseName.isEmpty());
    QCOMPARE(m_form->TextDone(), false);
    QCOMPARE(m_form->ImageDone(), icon == 3);
    QCOMPARE(m_form->ZipDone(), icon == 4);
    QCOMPARE(testfiles::entries(m_dest), stored.isEmpty() ? QStringList() : QStringList{stored});
    if (!stored.isEmpty())
        QCOMPARE(testfiles::readAll(m_dest + u'/' + stored), storedBytes);
}

// The source hears that its drop was taken while the archive still arrives;
// a second drag meanwhile is refused, and the fetch goes on.
void tst_Form1_xdnd::dropAnsweredWhileFetchRuns()
{
    const QString slow = QStringLiteral("http://127.0.0.1:%1/slow").arg(m_slow->port());
    QString seen;
    dragOnto(m_form->Image(1), {QStringLiteral("--text"), QStringLiteral("My Project")}, &seen);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(m_form->NameSet(), 10000);
    QVERIFY(endDrag());

    dragOnto(m_form->Image(4), {QStringLiteral("--text"), slow}, &seen);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(seen, QStringLiteral("CopyAction"));
    QVERIFY(m_form->ItemRunning());
    QVERIFY(endDrag());

    dragOnto(m_form->Image(1), {QStringLiteral("--text"), QStringLiteral("Other")}, &seen);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(seen, QStringLiteral("IgnoreAction"));
    QVERIFY(endDrag());
    QVERIFY(m_form->ItemRunning());
    QCOMPARE(m_form->BaseName(), QStringLiteral("My_Project"));

    m_form->CancelItem();
    QVERIFY(m_form->LogText().endsWith(crlf + QStringLiteral(" My_Project.zip") + crlf +
                                       QStringLiteral(">>>> Failure!")));
    QCOMPARE(testfiles::entries(m_dest), QStringList());
}

QTEST_MAIN(tst_Form1_xdnd)
#include "tst_Form1_xdnd.moc"
