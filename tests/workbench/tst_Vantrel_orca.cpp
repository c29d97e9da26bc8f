// The real Vantrel program as a blind keyboard user meets it: the Orca
// screen reader, its speech written to a file, on an X server with a window
// manager (openbox), a session bus and an accessibility bus of the test's
// own. Each test first hears a plain Qt program, which proves that the
// set-up speaks and takes keys; then a user who only types runs the strip:
// expands it, runs each command, reads the log line by line, pastes a whole
// submission and hears what became of each item by itself, and cancels a
// transfer and hears it cancelled.
//
// Orca speaks through speech-dispatcher, which the test gives a
// configuration of its own: one output module, the generic one, whose
// command appends each message to the speech file instead of sounding it.
// Orca refuses to start while another Orca of the same user runs, on any
// display: the runs of this test in other build trees take turns.
// The program is the build installed as a user installs it, started by its
// bare name through PATH from the test's home folder.

#include "sessionbus.h"
#include "startbyname.h"
#include "testfiles.h"
#include "testhttpserver.h"
#include "testprocess.h"
#include "windowmanager.h"
#include "xtools.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <memory>

namespace {

using testfiles::readAll;
using testfiles::writeBytes;

// Orca speaks within a fraction of a second; the bound is for a fault only
// (an Orca that stopped hearing the program), so that it fails and does not
// hang.
const int kHeardWithin = std::min(testlimit::untilTheTestEnds(), 120000);

// Whether an Orca of this user runs, which a new one would not start beside.
bool orcaRuns()
{
    QProcess pgrep;
    pgrep.start(QStringLiteral("sh"),
                {QStringLiteral("-c"), QStringLiteral("pgrep -u \"$(id -u)\" -x orca")});
    return pgrep.waitForFinished(10000) && pgrep.exitCode() == 0;
}

// Orca's speech as it was written, one message a line, with its white space
// made single blanks, so that a message split over lines reads as one.
QString heardText(const QString &file)
{
    return QString::fromUtf8(readAll(file)).simplified();
}

} // namespace

class tst_Vantrel_orca : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void keyboardUserCollects();
    void cancelledItemIsHeardCancelled();

private:
    // Waits until Orca has said phrase since what was heard last; what it
    // said up to there counts as heard. False, with what it did say, when it
    // does not say it.
    bool hears(const QString &phrase);
    // Presses key (xdotool's name for it) where the keyboard focus is.
    static bool type(const QString &key);
    // Presses key, then waits until Orca says phrase.
    bool typeAndHear(const QString &key, const QString &phrase)
    {
        return type(key) && hears(phrase);
    }
    // Puts bytes on the clipboard as type, owned by a process of its own
    // (xclip) until the next call; false when it does not own it.
    bool putOnClipboard(const QByteArray &bytes,
                        const QString &type = QStringLiteral("UTF8_STRING"));
    // Starts the installed program with the destination folder set; false
    // when it did not start.
    bool startVantrel();
    // Vantrel's configuration folder, the test's own.
    QString userFolder() const
    {
        return m_env.value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/Vantrel");
    }
    QString destination() const { return m_dir->filePath(QStringLiteral("dest")); }
    QString url(const char *path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_http->port()).arg(QLatin1String(path));
    }

    std::unique_ptr<QTemporaryDir> m_installed; // the build, installed as a user installs it
    QString m_programFolder;                    // its bin folder
    std::unique_ptr<QTemporaryDir> m_wmHome;
    std::unique_ptr<WindowManager> m_wm;
    std::unique_ptr<testhttp::TestHttpServer> m_http;

    std::unique_ptr<QLockFile> m_orcaTurn; // held while this test's Orca runs
    std::unique_ptr<QTemporaryDir> m_dir;  // the session's home, settings and files
    std::unique_ptr<SessionBus> m_bus;
    QProcessEnvironment m_env;
    QString m_speech;      // the speech file
    QString m_orcaDebug;   // Orca's own record of what it did
    qsizetype m_heard = 0; // how much of the speech has been heard
    std::unique_ptr<QProcess> m_orca;
    std::unique_ptr<QProcess> m_clipboard;
    std::unique_ptr<QProcess> m_vantrel;
};

void tst_Vantrel_orca::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server: run under Xvfb with QT_QPA_PLATFORM=xcb");
    for (const char *name :
         {"orca", "speech-dispatcher", "openbox", "xdotool", "xclip", "xprop", "dbus-daemon"}) {
        if (QStandardPaths::findExecutable(QLatin1String(name)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed (scripts/setup.sh installs it)")
                                 .arg(QLatin1String(name))));
    }
    QVERIFY2(!WindowManager::runs(), "the X server has a window manager already");
    testhttp::bypassProxies();

    m_installed = std::make_unique<QTemporaryDir>();
    QVERIFY(m_installed->isValid());
    QVERIFY(installBuild(QStringLiteral(CMAKE_COMMAND), QStringLiteral(BUILD_DIR),
                         m_installed->path()));
    m_programFolder = m_installed->filePath(QStringLiteral(BIN_DIR));
    QVERIFY(QFileInfo(m_programFolder + QStringLiteral("/Vantrel")).isExecutable());

    m_wmHome = std::make_unique<QTemporaryDir>();
    QVERIFY(m_wmHome->isValid());
    m_wm = std::make_unique<WindowManager>(m_wmHome->path());
    QVERIFY(m_wm->start());

    m_http = std::make_unique<testhttp::TestHttpServer>();
    QVERIFY(m_http->startListening());
    m_http->setAnswer("/images/logo.gif", "GIF89a the served picture");
    m_http->setAnswer("/files/code.zip", "PK\x03\x04 the served archive");
}

void tst_Vantrel_orca::cleanupTestCase()
{
    if (m_http)
        m_http->stop();
    m_wm.reset();
}

// A session with Orca running, which has first spoken the reference program.
void tst_Vantrel_orca::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const QString folder = m_dir->filePath(QString::fromLatin1(name).toLower());
        QVERIFY(QDir().mkpath(folder));
        env.insert(QLatin1String(name), folder);
    }
    // Orca's settings live in its preferences folder; nothing of the user's.
    env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    env.remove(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"));
    m_bus = std::make_unique<SessionBus>(m_dir->filePath(QStringLiteral("runtime")), env);
    QVERIFY(m_bus->start());
    m_env = m_bus->environment();

    // speech-dispatcher, which Orca starts, with the one output module that
    // writes each message to the speech file and needs no sound device.
    m_speech = m_dir->filePath(QStringLiteral("speech.txt"));
    m_orcaDebug = m_dir->filePath(QStringLiteral("orca-debug.txt"));
    m_heard = 0;
    const QString speechd =
        m_env.value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/speech-dispatcher");
    QVERIFY(QDir().mkpath(speechd + QStringLiteral("/modules")));
    QVERIFY(writeBytes(speechd + QStringLiteral("/speechd.conf"),
                       "LogLevel 3\nLogDir \"" + m_dir->path().toUtf8() +
                           "\"\n"
                           "AddModule \"file\" \"sd_generic\" \"file.conf\"\n"
                           "DefaultModule file\n"
                           "DefaultLanguage \"en\"\n"
                           "AudioOutputMethod \"alsa\"\n"
                           "AudioALSADevice \"null\"\n"));
    QVERIFY(writeBytes(speechd + QStringLiteral("/modules/file.conf"),
                       "GenericExecuteSynth \"printf '%s\\\\n' \\'$DATA\\' >> " +
                           m_speech.toUtf8() +
                           "\"\n"
                           "AddVoice \"en\" \"MALE1\" \"en\"\n"
                           "GenericLanguage \"en\" \"en\" \"utf-8\"\n"));

    // The turn of this test, among the runs in other build trees; then no
    // other Orca of the user's may run, such as the one of a desktop.
    m_orcaTurn =
        std::make_unique<QLockFile>(QDir::temp().filePath(QStringLiteral("tst_Vantrel_orca.lock")));
    // Only a lock whose holder has gone counts as left over.
    m_orcaTurn->setStaleLockTime(0);
    // For all the functions together at most half the time the test may
    // run, so that the other half is left for its own run however long the
    // others took; once the turn did not come, the later functions skip too.
    static QDeadlineTimer turnWait(testlimit::untilTheTestEnds() / 2);
    if (!m_orcaTurn->tryLock(int(std::max<qint64>(turnWait.remainingTime(), 0))))
        QSKIP("the runs of this test in other build trees kept their turn too long");
    if (!QTest::qWaitFor([] { return !orcaRuns(); }, kHeardWithin))
        QSKIP("another Orca of this user runs, and Orca starts only one per user");

    m_orca = std::make_unique<QProcess>();
    m_orca->setProcessEnvironment(m_env);
    m_orca->setStandardOutputFile(m_dir->filePath(QStringLiteral("orca-output.txt")));
    m_orca->setStandardErrorFile(m_dir->filePath(QStringLiteral("orca-output.txt")),
                                 QIODevice::Append);
    m_orca->start(QStandardPaths::findExecutable(QStringLiteral("orca")),
                  {QStringLiteral("--user-prefs"), m_dir->filePath(QStringLiteral("orca")),
                   QStringLiteral("--debug-file"), m_orcaDebug});
    QVERIFY(m_orca->waitForStarted(10000));
    QVERIFY(hears(QStringLiteral("Screen reader on.")));

    // The reference: a plain Qt window gets the focus from the window
    // manager and is read out; Tab and Space reach its buttons.
    QProcess reference;
    startbyname::start(reference, QFileInfo(QStringLiteral(ORCA_REFERENCE)).absolutePath(),
                       QFileInfo(QStringLiteral(ORCA_REFERENCE)).fileName(), {},
                       m_env.value(QStringLiteral("HOME")), m_env);
    QVERIFY(reference.waitForStarted(10000));
    QVERIFY(hears(QStringLiteral("Reference")));
    QVERIFY(hears(QStringLiteral("First push button")));
    QVERIFY(typeAndHear(QStringLiteral("Tab"), QStringLiteral("Second push button")));
    QVERIFY(type(QStringLiteral("space")));
    QVERIFY(reference.waitForFinished(kHeardWithin));
    QCOMPARE(reference.readAllStandardOutput(), QByteArray("Second pressed\n"));
}

void tst_Vantrel_orca::cleanup()
{
    // What Orca said, for the record.
    if (m_dir) {
        for (const QByteArray &line : readAll(m_speech).split('\n'))
            qInfo("said: %s", line.constData());
    }
    if (QTest::currentTestFailed() && m_dir) {
        qInfo("Orca's own record of its last steps:");
        const QList<QByteArray> lines = readAll(m_orcaDebug).split('\n');
        for (qsizetype i = std::max<qsizetype>(0, lines.size() - 60); i < lines.size(); ++i)
            qInfo("  %s", lines[i].constData());
    }
    if (m_vantrel && m_vantrel->state() != QProcess::NotRunning) {
        m_vantrel->kill();
        m_vantrel->waitForFinished(5000);
    }
    m_vantrel.reset();
    if (m_clipboard)
        endProcess(*m_clipboard);
    m_clipboard.reset();
    if (m_orca)
        endProcess(*m_orca);
    m_orca.reset();
    // speech-dispatcher leaves once its last client has gone; its pid file
    // names it, should it linger.
    if (m_bus) {
        const QString pidFile = m_env.value(QStringLiteral("XDG_RUNTIME_DIR")) +
                                QStringLiteral("/speech-dispatcher/pid/speech-dispatcher.pid");
        const QByteArray pid = readAll(pidFile).trimmed();
        if (!pid.isEmpty() &&
            QFileInfo::exists(QStringLiteral("/proc/") + QString::fromLatin1(pid)))
            QProcess::execute(QStringLiteral("kill"), {QString::fromLatin1(pid)});
    }
    m_bus.reset();
    m_dir.reset();
    m_orcaTurn.reset();
}

bool tst_Vantrel_orca::hears(const QString &phrase)
{
    QString heard;
    qsizetype at = -1;
    const QDeadlineTimer deadline(kHeardWithin);
    do {
        heard = heardText(m_speech);
        at = heard.indexOf(phrase, m_heard);
        if (at >= 0) {
            m_heard = at + phrase.size();
            return true;
        }
        QThread::msleep(20);
    } while (!deadline.hasExpired());
    qWarning("Orca did not say \"%s\"; it said: %s", qPrintable(phrase),
             qPrintable(heard.mid(m_heard)));
    return false;
}

bool tst_Vantrel_orca::type(const QString &key)
{
    return xtools::run(QStringLiteral("xdotool"), {QStringLiteral("key"), key}).has_value();
}

bool tst_Vantrel_orca::putOnClipboard(const QByteArray &bytes, const QString &type)
{
    if (m_clipboard)
        endProcess(*m_clipboard);
    m_clipboard = std::make_unique<QProcess>();
    m_clipboard->start(QStringLiteral("xclip"),
                       {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                        QStringLiteral("clipboard"), QStringLiteral("-t"), type,
                        QStringLiteral("-i")});
    if (!m_clipboard->waitForStarted(10000))
        return false;
    m_clipboard->write(bytes);
    m_clipboard->closeWriteChannel();
    return QTest::qWaitFor(
        [&] {
            QProcess reader;
            reader.start(QStringLiteral("xclip"),
                         {QStringLiteral("-o"), QStringLiteral("-selection"),
                          QStringLiteral("clipboard"), QStringLiteral("-t"), type});
            return reader.waitForFinished(10000) && reader.readAllStandardOutput() == bytes;
        },
        10000);
}

bool tst_Vantrel_orca::startVantrel()
{
    if (!QDir().mkpath(userFolder()) || !QDir().mkpath(destination()) ||
        !writeBytes(userFolder() + QStringLiteral("/Vantrel.ini"),
                    "[POSITION]\r\nLeft=1500\r\nTop=1500\r\n[PATHS]\r\nDestination=" +
                        destination().toUtf8() + "\r\n"))
        return false;
    m_vantrel = std::make_unique<QProcess>();
    m_vantrel->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    startbyname::start(*m_vantrel, m_programFolder, QStringLiteral("Vantrel"), {},
                       m_env.value(QStringLiteral("HOME")), m_env);
    return m_vantrel->waitForStarted(10000);
}

// A user who only types: the window manager gives the new strip the focus,
// Tab walks along what shows, Space on the arrow expands the strip and Space
// on each button runs its command; the log is read line by line; each item
// pasted with Ctrl+V is heard ending, stored or failed, without another key.
void tst_Vantrel_orca::keyboardUserCollects()
{
    QVERIFY(startVantrel());
    QVERIFY(hears(QStringLiteral("Vorla-Downloader frame")));
    QVERIFY(hears(QStringLiteral("FileName image. waiting for a drop.")));

    // The compact strip: the icons, then the arrow; nothing below the edge.
    QVERIFY(typeAndHear(QStringLiteral("Tab"), QStringLiteral("Text image.")));
    QVERIFY(typeAndHear(QStringLiteral("Tab"), QStringLiteral("Image image.")));
    QVERIFY(typeAndHear(QStringLiteral("Tab"), QStringLiteral("Zip image.")));
    QVERIFY(typeAndHear(QStringLiteral("Tab"), QStringLiteral("Expand push button.")));
    QVERIFY(typeAndHear(QStringLiteral("Tab"), QStringLiteral("FileName image.")));
    QVERIFY(typeAndHear(QStringLiteral("shift+Tab"), QStringLiteral("Expand push button.")));
    QVERIFY(type(QStringLiteral("space")));

    // Expanded: the buttons, and not the hidden log.
    QVERIFY(typeAndHear(QStringLiteral("Tab"), QStringLiteral("HowTo + About push button.")));
    QVERIFY(typeAndHear(QStringLiteral("space"), QStringLiteral("About - Vorla-downloader")));
    QVERIFY(hears(QStringLiteral("About push button.")));
    QVERIFY(typeAndHear(QStringLiteral("Escape"), QStringLiteral("HowTo + About push button.")));

    QVERIFY(typeAndHear(QStringLiteral("Tab"),
                        QStringLiteral("Destination path push button. ") + destination()));
    QVERIFY(typeAndHear(QStringLiteral("Return"),
                        QStringLiteral("The destination folder is currently set to: ") +
                            destination()));
    QVERIFY(typeAndHear(QStringLiteral("Escape"), QStringLiteral("Destination path push button.")));

    QVERIFY(typeAndHear(QStringLiteral("Tab"), QStringLiteral("Show log push button.")));
    // Return: Orca takes the keypad's Enter for a command of its own.
    QVERIFY(type(QStringLiteral("Return")));
    // The log shows, before the buttons in the keyboard's order, and reads
    // line by line: the destination at the start, and the one the
    // Destination command kept.
    QVERIFY(
        typeAndHear(QStringLiteral("shift+Tab"), QStringLiteral("Destination path push button.")));
    QVERIFY(typeAndHear(QStringLiteral("shift+Tab"), QStringLiteral("HowTo + About push button.")));
    QVERIFY(typeAndHear(QStringLiteral("shift+Tab"), QStringLiteral("Log read only text.")));
    // The caret stands at the end, after the last line break.
    QVERIFY(typeAndHear(QStringLiteral("Up"), QStringLiteral("Dest.path: ") + destination()));
    QVERIFY(typeAndHear(QStringLiteral("Up"), QStringLiteral("Dest.path=") + destination()));
    QVERIFY(typeAndHear(QStringLiteral("Down"), QStringLiteral("Dest.path: ") + destination()));

    // A whole submission, pasted icon by icon.
    QVERIFY(typeAndHear(QStringLiteral("shift+Tab"), QStringLiteral("Collapse push button.")));
    QVERIFY(typeAndHear(QStringLiteral("shift+Tab"), QStringLiteral("Zip image.")));
    QVERIFY(typeAndHear(QStringLiteral("shift+Tab"), QStringLiteral("Image image.")));
    QVERIFY(typeAndHear(QStringLiteral("shift+Tab"), QStringLiteral("Text image.")));
    QVERIFY(typeAndHear(QStringLiteral("shift+Tab"), QStringLiteral("FileName image.")));
    QVERIFY(putOnClipboard("My Project"));
    QVERIFY(typeAndHear(QStringLiteral("ctrl+v"),
                        QStringLiteral("notification FileName: done: My_Project")));
    QVERIFY(putOnClipboard("What the project does."));
    QVERIFY(typeAndHear(QStringLiteral("Tab"), QStringLiteral("Text image. waiting for a drop.")));
    QVERIFY(typeAndHear(QStringLiteral("ctrl+v"), QStringLiteral("notification Text: done")));
    QVERIFY(putOnClipboard(url("/images/missing.gif").toUtf8() + "\r\n",
                           QStringLiteral("text/uri-list")));
    QVERIFY(typeAndHear(QStringLiteral("Tab"), QStringLiteral("Image image. waiting for a drop.")));
    QVERIFY(
        typeAndHear(QStringLiteral("ctrl+v"), QStringLiteral("Image: failed: HTTP 404 Not Found")));
    QVERIFY(putOnClipboard(url("/files/code.zip").toUtf8()));
    QVERIFY(typeAndHear(QStringLiteral("Tab"), QStringLiteral("Zip image. waiting for a drop.")));
    QVERIFY(typeAndHear(QStringLiteral("ctrl+v"), QStringLiteral("notification Zip: done")));

    // Exit, from the last button.
    QVERIFY(typeAndHear(QStringLiteral("shift+Tab"), QStringLiteral("Image image.")));
    QVERIFY(typeAndHear(QStringLiteral("shift+Tab"), QStringLiteral("Text image.")));
    QVERIFY(typeAndHear(QStringLiteral("shift+Tab"), QStringLiteral("FileName image.")));
    QVERIFY(typeAndHear(QStringLiteral("shift+Tab"), QStringLiteral("Exit push button.")));
    QVERIFY(type(QStringLiteral("space")));
    QVERIFY(m_vantrel->waitForFinished(kHeardWithin));
    QCOMPARE(m_vantrel->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_vantrel->exitCode(), 0);
    const QByteArray log = readAll(userFolder() + QStringLiteral("/dl.log"));
    QVERIFY2(log.contains("\r\n My_Project_about.txt\r\n> Succes!") &&
                 log.contains("\r\n My_Project.gif\r\n>>>> Failure!") &&
                 log.endsWith("\r\n My_Project.zip\r\n> Succes!\r\n"),
             log.constData());
    QCOMPARE(readAll(destination() + QStringLiteral("/My_Project_about.txt")),
             QByteArray("What the project does.\r\n"));
    QCOMPARE(readAll(destination() + QStringLiteral("/My_Project.zip")),
             QByteArray("PK\x03\x04 the served archive"));
}

// A transfer that drags on: the progress window is read out; Escape cancels
// it, and the strip is heard with the item failed, never still busy.
void tst_Vantrel_orca::cancelledItemIsHeardCancelled()
{
    QVERIFY(startVantrel());
    QVERIFY(hears(QStringLiteral("FileName image. waiting for a drop.")));
    QVERIFY(putOnClipboard("My Project"));
    QVERIFY(typeAndHear(QStringLiteral("ctrl+v"),
                        QStringLiteral("notification FileName: done: My_Project")));
    QVERIFY(putOnClipboard(url("/slow").toUtf8()));
    QVERIFY(typeAndHear(QStringLiteral("shift+Tab"), QStringLiteral("Expand push button.")));
    QVERIFY(
        typeAndHear(QStringLiteral("shift+Tab"), QStringLiteral("Zip image. waiting for a drop.")));
    QVERIFY(typeAndHear(QStringLiteral("ctrl+v"), QStringLiteral("Cancel push button")));
    const qsizetype cancelled = m_heard;
    QVERIFY(typeAndHear(QStringLiteral("Escape"), QStringLiteral("Zip: failed: cancelled")));
    QVERIFY(hears(QStringLiteral("Zip image. failed: cancelled")));
    const QString heard = heardText(m_speech).mid(cancelled);
    QVERIFY2(!heard.contains(QLatin1String("busy")), qPrintable(heard));
}

QTEST_MAIN(tst_Vantrel_orca)
#include "tst_Vantrel_orca.moc"
