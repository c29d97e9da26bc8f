// The real Vantrel program, installed, on an X server of its own, with its
// destination on a file system that stops answering (blockfs, a FUSE file
// system of the test's own, as a dead file server behaves), and on a folder
// that another strip in another process namespace shares. Whether the strip
// answers is measured from outside, as a desktop measures it: pingwatch sends
// it _NET_WM_PING every 10 ms and tells how long a ping went unanswered.
//
// It runs in a mount namespace of its own (tests/run-in-mount-namespace.sh),
// where it may mount the file system; without FUSE it skips.

#include "pingwatch.h"
#include "startbyname.h"
#include "testfiles.h"
#include "testhttpserver.h"
#include "testlimit.h"
#include "xdnddrag.h"
#include "xtools.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

using testfiles::entries;
using testfiles::readAll;
using testfiles::writeBytes;
using xtools::geometryOf;
using xtools::run;
using xtools::tool;

// The longest a ping may go unanswered while a file system holds an item. A
// strip that waits on the file system answers none until the file system is
// released, which happens only after the watch; a strip that does not wait
// answers within milliseconds (the figure is printed), but a checked build on
// a machine loaded twice over took up to a second, so the bound is wide.
constexpr double kPingBudgetMs = 3000;
// Pings answered while the file system holds a request: over a second.
constexpr int kPingsWatched = 100;
// How long the program may take to end once it is asked to: a checked build
// on a loaded machine also runs its leak check then.
const int kEndsWithin = testlimit::untilTheTestEnds();

// A program of the test's whose standard output is gathered as it comes.
class Helper : public QObject
{
public:
    ~Helper() override { stop(); }

    // endsWithInput: the helper ends by itself once its input ends.
    bool start(const QString &program, const QStringList &args, bool endsWithInput = true)
    {
        m_endsWithInput = endsWithInput;
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        connect(&m_process, &QProcess::readyReadStandardOutput, this,
                [this] { m_said += m_process.readAllStandardOutput(); });
        m_process.start(program, args);
        return m_process.waitForStarted(10000);
    }
    // Ends the helper: its input first, which ends it cleanly, then a kill.
    // True when it ended cleanly.
    bool stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.closeWriteChannel();
            if (!m_endsWithInput ||
                !QTest::qWaitFor([this] { return m_process.state() == QProcess::NotRunning; },
                                 10000)) {
                m_process.kill();
                m_process.waitForFinished(5000);
            }
        }
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }
    void tell(const QByteArray &line) { m_process.write(line + '\n'); }
    // How much it has said so far: a mark for saidSince.
    qsizetype mark() const { return m_said.size(); }
    // True once a line beginning with start has been said after mark.
    bool saidSince(qsizetype mark, const QByteArray &start) const
    {
        const QByteArray after = '\n' + m_said.mid(mark);
        return after.contains('\n' + start);
    }
    // The first whole line said after mark that begins with start; empty
    // while there is none.
    QByteArray lineSince(qsizetype mark, const QByteArray &start) const
    {
        const QByteArray after = '\n' + m_said.mid(mark);
        const qsizetype at = after.indexOf('\n' + start);
        if (at < 0)
            return {};
        const qsizetype end = after.indexOf('\n', at + 1);
        return end < 0 ? QByteArray() : after.mid(at + 1, end - at - 1);
    }
    bool waitToSay(qsizetype mark, const QByteArray &start, int timeout = 30000) const
    {
        return QTest::qWaitFor([&] { return saidSince(mark, start); }, timeout);
    }

private:
    QProcess m_process;
    QByteArray m_said;
    bool m_endsWithInput = true;
};

// blockfs over a folder of the test's: every request waits while it is held.
class DeadFs
{
public:
    // Mounts backing at mountPoint, held from the start when held; check
    // mounted().
    DeadFs(const QString &backing, const QString &mountPoint, bool held) : m_mountPoint(mountPoint)
    {
        QStringList args{backing, mountPoint};
        if (held)
            args << QStringLiteral("--held");
        m_mounted = m_fs.start(QStringLiteral(BLOCKFS), args) && m_fs.waitToSay(0, "mounted");
    }
    ~DeadFs()
    {
        // It unmounts itself when its input ends; should it have died, its
        // dead mount is taken away, so that it is never in the way.
        if (m_mounted && !m_fs.stop()) {
            QProcess umount;
            umount.start(QStringLiteral("umount"), {QStringLiteral("-l"), m_mountPoint});
            umount.waitForFinished();
        }
    }
    DeadFs(const DeadFs &) = delete;
    DeadFs &operator=(const DeadFs &) = delete;

    bool mounted() const { return m_mounted; }
    void hold() { m_fs.tell("hold"); }
    void release() { m_fs.tell("release"); }
    Helper &said() { return m_fs; }

private:
    Helper m_fs;
    QString m_mountPoint;
    bool m_mounted = false;
};

// From now on until kPingsWatched pings have been answered, or one went
// unanswered past the budget.
PingWatch::Figures watchPings(PingWatch &pings)
{
    pings.reset();
    PingWatch::Figures figures;
    [[maybe_unused]] const bool ended = QTest::qWaitFor(
        [&] {
            figures = pings.report();
            return figures.answered < 0 || figures.answered >= kPingsWatched ||
                   figures.longestMs > kPingBudgetMs;
        },
        120000);
    qInfo("pings: %d answered, the longest unanswered for %d ms", figures.answered,
          figures.longestMs);
    return figures;
}

QByteArray pngBytes()
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(20, 160, 60));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The drop icons, Image1 to Image4, in pixels from the strip's corner: 480
// twips square, 90 twips from the top, at 90, 750, 1410 and 2070 twips.
QRect iconArea(QPoint corner, int n)
{
    static constexpr int lefts[] = {90, 750, 1410, 2070};
    return {corner + QPoint(lefts[n - 1] / 15, 6), QSize(32, 32)};
}

// What drop icon n shows on the screen.
QImage iconPicture(QPoint corner, int n)
{
    const QRect area = iconArea(corner, n);
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage();
}

const QLatin1String partialMark(".vantrel-partial-");

QStringList temporariesIn(const QString &folder)
{
    QStringList found;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        if (name.contains(partialMark))
            found << name;
    }
    return found;
}

} // namespace

class tst_Vantrel_deadfs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void showsWhileDestinationHangs();
    void storesBesideTheWindow_data();
    void storesBesideTheWindow();
    void secondStripInAnotherNamespace();

private:
    // Starts a strip with its own configuration folder configHome, whose
    // settings place it at left, top twips with destination, through wrapper
    // (a program and its arguments that start the rest) when given. Its X id;
    // empty when no new strip window appeared.
    QString startStrip(QProcess &strip, const QString &configHome, int left,
                       const QString &destination, const QStringList &wrapper = {});
    // Starts m_strip at 40, 40 pixels on the destination that fs serves and
    // waits until it has looked for stale temporaries there. Its X id; empty
    // when it did not appear there.
    QString startFirstStrip(DeadFs &fs);
    // Drags offer from another process onto drop icon n of the strip at
    // corner; the action the drop was taken with.
    QString dropOn(XdndDrag &drag, QPoint corner, int n, const QStringList &offer);
    // Clicks the arrow and Exit of the strip at corner and waits for its end.
    void exitStrip(QProcess &strip, XdndDrag &pointer, QPoint corner, const QString &window);

    std::unique_ptr<QTemporaryDir> m_home; // the installed tree
    QString m_program;
    std::unique_ptr<QTemporaryDir> m_dir; // each test's own
    QString m_backing;                    // what the file system shows
    QString m_dest;                       // where it is mounted: the destination
    std::unique_ptr<QProcess> m_strip;
    std::unique_ptr<QProcess> m_second;
};

void tst_Vantrel_deadfs::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server: run under Xvfb with QT_QPA_PLATFORM=xcb");
    for (const char *name : {"xdotool", "xwininfo", "umount", "unshare"}) {
        if (QStandardPaths::findExecutable(QLatin1String(name)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed (scripts/setup.sh installs it)")
                                 .arg(QLatin1String(name))));
    }
    if (!QFileInfo::exists(QStringLiteral("/dev/fuse")))
        QSKIP("no /dev/fuse here: the file system that stops answering cannot be mounted");
    {
        QTemporaryDir probe;
        QVERIFY(QDir(probe.path()).mkdir(QStringLiteral("backing")) &&
                QDir(probe.path()).mkdir(QStringLiteral("mount")));
        const DeadFs fs(probe.filePath(QStringLiteral("backing")),
                        probe.filePath(QStringLiteral("mount")), false);
        if (!fs.mounted())
            QSKIP("FUSE file systems cannot be mounted here (no mount namespace of the test's "
                  "own, or /dev/fuse refused)");
    }
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    const QString prefix = m_home->filePath(QStringLiteral("prefix"));
    m_program = prefix + QStringLiteral("/" BIN_DIR "/Vantrel");
    QVERIFY(
        run(QStringLiteral(CMAKE_COMMAND), {QStringLiteral("--install"), QStringLiteral(BUILD_DIR),
                                            QStringLiteral("--prefix"), prefix}));
    QVERIFY2(QFileInfo(m_program).isExecutable(), qPrintable(m_program));
}

void tst_Vantrel_deadfs::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_backing = m_dir->filePath(QStringLiteral("server"));
    m_dest = m_dir->filePath(QStringLiteral("mounted"));
    QVERIFY(QDir().mkpath(m_backing) && QDir().mkpath(m_dest));
}

void tst_Vantrel_deadfs::cleanup()
{
    for (std::unique_ptr<QProcess> *strip : {&m_strip, &m_second}) {
        if (*strip && (*strip)->state() != QProcess::NotRunning) {
            (*strip)->kill();
            (*strip)->waitForFinished(5000);
        }
        strip->reset();
    }
    m_dir.reset();
}

QString tst_Vantrel_deadfs::startStrip(QProcess &strip, const QString &configHome, int left,
                                       const QString &destination, const QStringList &wrapper)
{
    const QByteArray settings =
        "[POSITION]\r\nLeft=" + QByteArray::number(left) +
        "\r\nTop=600\r\n[PATHS]\r\nDestination=" + QFile::encodeName(destination) + "\r\n";
    if (!QDir().mkpath(configHome + QStringLiteral("/Vantrel")) ||
        !writeBytes(configHome + QStringLiteral("/Vantrel/Vantrel.ini"), settings))
        return {};
    const auto strips = [] {
        return tool(QStringLiteral("xdotool"),
                    {QStringLiteral("search"), QStringLiteral("--all"),
                     QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                     QStringLiteral("^Vorla-Downloader$")})
            .split(u'\n', Qt::SkipEmptyParts);
    };
    const QStringList before = strips();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    const QString bin = QFileInfo(m_program).absolutePath();
    strip.setProcessChannelMode(QProcess::ForwardedChannels);
    if (wrapper.isEmpty()) {
        startbyname::start(strip, bin, QStringLiteral("Vantrel"), {}, m_dir->path(), env);
    } else {
        env.insert(QStringLiteral("PATH"), bin + u':' + env.value(QStringLiteral("PATH")));
        strip.setProcessEnvironment(env);
        strip.setWorkingDirectory(m_dir->path());
        strip.start(QStandardPaths::findExecutable(wrapper.first()),
                    wrapper.mid(1) + QStringList{QStringLiteral("env"), QStringLiteral("Vantrel")});
    }
    if (!strip.waitForStarted(10000))
        return {};
    QString found;
    [[maybe_unused]] const bool ended = QTest::qWaitFor(
        [&] {
            for (const QString &window : strips()) {
                if (!before.contains(window))
                    found = window;
            }
            return !found.isEmpty() || strip.state() == QProcess::NotRunning;
        },
        30000);
    return found;
}

QString tst_Vantrel_deadfs::startFirstStrip(DeadFs &fs)
{
    m_strip = std::make_unique<QProcess>();
    const QString window =
        startStrip(*m_strip, m_dir->filePath(QStringLiteral("config")), 600, m_dest);
    const bool placed = !window.isEmpty() && QTest::qWaitFor([&] {
        return geometryOf(window) == QRect(40, 40, 175, 58);
    });
    return placed && fs.said().waitToSay(0, "did releasedir /") ? window : QString();
}

QString tst_Vantrel_deadfs::dropOn(XdndDrag &drag, QPoint corner, int n, const QStringList &offer)
{
    QString action;
    drag.dragTo(iconArea(corner, n).center(), offer, &action);
    if (!drag.end())
        return {};
    return action;
}

void tst_Vantrel_deadfs::exitStrip(QProcess &strip, XdndDrag &pointer, QPoint corner,
                                   const QString &window)
{
    // The arrow: 1125, 585 twips, 16 pixels; then Exit, cmd(3) at 1730 twips.
    QVERIFY(pointer.clickAt(corner + QPoint(75 + 8, 39 + 8)));
    QTRY_COMPARE(geometryOf(window).height(), 134);
    QVERIFY(pointer.clickAt(corner + QPoint(87, 115 + 9)));
    QTRY_COMPARE_WITH_TIMEOUT(strip.state(), QProcess::NotRunning, kEndsWithin);
    QCOMPARE(strip.exitStatus(), QProcess::NormalExit);
    QCOMPARE(strip.exitCode(), 0);
}

// A destination that does not answer from the start: the strip shows all the
// same and answers the desktop; the temporary that an earlier run killed
// halfway left there is removed once the file system answers again.
void tst_Vantrel_deadfs::showsWhileDestinationHangs()
{
    const QString source = m_dir->filePath(QStringLiteral("huge.bin"));
    QVERIFY(writeBytes(source, QByteArray(40 << 20, 'h')));
    {
        Helper killed;
        QVERIFY(killed.start(
            QStringLiteral(KILLEDFETCH),
            {source, m_backing + QStringLiteral("/Item.zip"), QStringLiteral("named")}, false));
        QVERIFY(killed.waitToSay(0, "started"));
    }
    const QStringList stale = temporariesIn(m_backing);
    QCOMPARE(stale.size(), 1);

    DeadFs fs(m_backing, m_dest, true);
    QVERIFY(fs.mounted());
    m_strip = std::make_unique<QProcess>();
    const QString window =
        startStrip(*m_strip, m_dir->filePath(QStringLiteral("config")), 600, m_dest);
    QVERIFY2(!window.isEmpty(), "no strip while its destination does not answer");
    QTRY_COMPARE(geometryOf(window), QRect(40, 40, 175, 58));
    QVERIFY(fs.said().waitToSay(0, "waiting "));

    PingWatch pings(QStringLiteral(PINGWATCH), window);
    QVERIFY2(pings.ready(), qPrintable(pings.said()));
    const PingWatch::Figures figures = watchPings(pings);
    QVERIFY2(figures.answered >= kPingsWatched && figures.longestMs <= kPingBudgetMs,
             qPrintable(QStringLiteral("a ping went unanswered for %1 ms").arg(figures.longestMs)));

    const qsizetype mark = fs.said().mark();
    fs.release();
    QVERIFY(fs.said().waitToSay(mark, "did unlink /" + stale.first().toUtf8()));
    QVERIFY(temporariesIn(m_backing).isEmpty());
}

void tst_Vantrel_deadfs::storesBesideTheWindow_data()
{
    QTest::addColumn<bool>("picture"); // a picture dropped as its bytes; else a text
    QTest::newRow("a text dropped") << false;
    QTest::newRow("a picture dropped as bytes") << true;
}

// A text or a picture given as its bytes, written while the destination does not answer:
// the strip answers the desktop all the while, its icon shows the item being
// stored, other drops are refused, and once the file system answers the item
// is stored and logged.
void tst_Vantrel_deadfs::storesBesideTheWindow()
{
    QFETCH(bool, picture);
    const QPoint corner(40, 40);
    const int icon = picture ? 3 : 2;

    DeadFs fs(m_backing, m_dest, false);
    QVERIFY(fs.mounted());
    const QString window = startFirstStrip(fs);
    QVERIFY(!window.isEmpty());
    const QByteArray png = pngBytes();
    const QString pngFile = m_dir->filePath(QStringLiteral("picture.png"));
    QVERIFY(writeBytes(pngFile, png));
    // The item's icon changes once the name has been taken.
    const QImage closed = iconPicture(corner, icon);
    XdndDrag drag(QStringLiteral(DRAGSOURCE),
                  QStandardPaths::findExecutable(QStringLiteral("xdotool")));
    QCOMPARE(dropOn(drag, corner, 1, {QStringLiteral("--text"), QStringLiteral(" My Project ")}),
             QStringLiteral("CopyAction"));
    QTRY_VERIFY(iconPicture(corner, icon) != closed);
    const QString itemName =
        picture ? QStringLiteral("My_Project.png") : QStringLiteral("My_Project_about.txt");
    const auto progressShown = [&] {
        return !tool(QStringLiteral("xdotool"),
                     {QStringLiteral("search"), QStringLiteral("--all"),
                      QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                      QString::number(m_strip->processId()), QStringLiteral("--name"),
                      u'^' + QRegularExpression::escape(itemName) + u'$'})
                    .isEmpty();
    };

    PingWatch pings(QStringLiteral(PINGWATCH), window);
    QVERIFY2(pings.ready(), qPrintable(pings.said()));
    const qsizetype held = fs.said().mark();
    fs.hold();
    const QStringList offer =
        picture ? QStringList{QStringLiteral("--data"), QStringLiteral("image/png=") + pngFile}
                : QStringList{QStringLiteral("--text"), QStringLiteral("A small demo.\nIt draws.")};
    QCOMPARE(dropOn(drag, corner, icon, offer), QStringLiteral("CopyAction"));
    QVERIFY2(fs.said().waitToSay(held, "waiting "), "the item never reached the file system");

    const PingWatch::Figures figures = watchPings(pings);
    QVERIFY2(figures.answered >= kPingsWatched && figures.longestMs <= kPingBudgetMs,
             qPrintable(QStringLiteral("a ping went unanswered for %1 ms").arg(figures.longestMs)));
    // The item shows its progress, as a long download does.
    QTRY_VERIFY(progressShown());

    fs.release();
    const QByteArray content = picture ? png : QByteArray("A small demo.\nIt draws.\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(readAll(m_backing + u'/' + itemName), content,
                              testlimit::untilTheTestEnds());
    QTRY_VERIFY(!progressShown());

    exitStrip(*m_strip, drag, corner, window);
    if (QTest::currentTestFailed())
        return;
    const QByteArray log = readAll(m_dir->filePath(QStringLiteral("config/Vantrel/dl.log")));
    QVERIFY2(log.endsWith("\r\n<My_Project>\r\n " + itemName.toUtf8() + "\r\n> Succes!\r\n"),
             log.constData());
}

// Two strips share a folder without unnamed files, the second in another
// process namespace, where the first one's process ids mean nothing: the
// second one's start leaves the first one's live temporary alone, and an
// abandoned temporary of another machine only when it is old.
void tst_Vantrel_deadfs::secondStripInAnotherNamespace()
{
    if (!run(QStringLiteral("unshare"),
             {QStringLiteral("--pid"), QStringLiteral("--fork"), QStringLiteral("true")}))
        QSKIP("no process namespace can be made here");
    const QPoint corner(40, 40);
    testhttp::bypassProxies();
    testhttp::TestHttpServer http;
    QVERIFY(http.startListening());
    const QString link = QStringLiteral("http://127.0.0.1:%1/held").arg(http.port());

    DeadFs fs(m_backing, m_dest, false);
    QVERIFY(fs.mounted());
    const QString window = startFirstStrip(fs);
    QVERIFY(!window.isEmpty());

    XdndDrag drag(QStringLiteral(DRAGSOURCE),
                  QStandardPaths::findExecutable(QStringLiteral("xdotool")));
    QCOMPARE(dropOn(drag, corner, 1, {QStringLiteral("--text"), QStringLiteral(" My Project ")}),
             QStringLiteral("CopyAction"));
    QCOMPARE(dropOn(drag, corner, 4,
                    {QStringLiteral("--uri-list"), link, QStringLiteral("--text"), link}),
             QStringLiteral("CopyAction"));
    QStringList live;
    QTRY_VERIFY_WITH_TIMEOUT((live = temporariesIn(m_backing)).size() == 1,
                             testlimit::untilTheTestEnds());

    // Another machine's: one written a moment ago, one untouched for two days.
    const QString recent = QStringLiteral(".code.zip.vantrel-partial-0123456789ab-77-abcdef");
    const QString abandoned = QStringLiteral(".old.zip.vantrel-partial-0123456789ab-78-abcdef");
    for (const QString &name : {recent, abandoned})
        QVERIFY(writeBytes(m_backing + u'/' + name, "part"));
    {
        QFile old(m_backing + u'/' + abandoned);
        QVERIFY(old.open(QIODevice::ReadWrite));
        QVERIFY(old.setFileTime(QDateTime::currentDateTime().addDays(-2),
                                QFileDevice::FileModificationTime));
    }

    const qsizetype mark = fs.said().mark();
    m_second = std::make_unique<QProcess>();
    const QString second =
        startStrip(*m_second, m_dir->filePath(QStringLiteral("second")), 4500, m_dest,
                   {QStringLiteral("unshare"), QStringLiteral("--pid"), QStringLiteral("--fork"),
                    QStringLiteral("--kill-child")});
    QVERIFY(!second.isEmpty());
    QVERIFY(fs.said().waitToSay(mark, "did releasedir /"));
    QStringList left = temporariesIn(m_backing);
    QStringList kept{recent, live.first()};
    left.sort();
    kept.sort();
    QCOMPARE(left, kept);

    http.releaseHeld();
    QTRY_COMPARE_WITH_TIMEOUT(readAll(m_backing + QStringLiteral("/My_Project.zip")),
                              QByteArray(1000, 'h'), testlimit::untilTheTestEnds());
    exitStrip(*m_strip, drag, corner, window);
    if (QTest::currentTestFailed())
        return;
    const QByteArray log = readAll(m_dir->filePath(QStringLiteral("config/Vantrel/dl.log")));
    QVERIFY2(log.endsWith("\r\n My_Project.zip\r\n> Succes!\r\n"), log.constData());
}

QTEST_MAIN(tst_Vantrel_deadfs)
#include "tst_Vantrel_deadfs.moc"
