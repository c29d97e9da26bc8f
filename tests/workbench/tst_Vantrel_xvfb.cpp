// The real Vantrel program on an X server of its own (Xvfb, no window
// manager): where and how its window appears, the names the desktop sees,
// its command buttons' faces on the screen, the settings it writes when it
// is asked to end, one whole collection from drops of another process to
// the Exit command, names from drops that would show as something else,
// how it keeps answering the window system while another program never
// hands over what it pastes or drops, and while it ends during a transfer
// that hangs, and a download module that tries to write outside the
// destination folder.
//
// The program is an installed one, as a user gets it: the build installed
// into the test's folder (cmake --install), or the program of an installed
// tree or an unpacked package that VANTREL_UNDER_TEST names. It is started
// as a desktop starts it: by its bare name through PATH, from another
// folder, which holds libraries planted under the names of its download
// module and control library; none of them may ever be loaded. An installed
// program keeps its settings and dl.log in the user's configuration folder
// (here the test's own) and writes nothing into its tree. Functions that take
// parts of the tree away run only on the test's own installation.

#include "curlfetch.h"
#include "pingwatch.h"
#include "planted.h"
#include "startbyname.h"
#include "testfiles.h"
#include "testhttpserver.h"
#include "testlimit.h"
#include "xdnddrag.h"
#include "xtools.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QLibrary>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <linux/landlock.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <memory>

class tst_Vantrel_xvfb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void opensFramelessOnTopAtSavedPlace();
    void expandedShowsYellowButtons();
    void endRequestWritesSettings_data();
    void endRequestWritesSettings();
    void namesTheDesktopSees_data();
    void namesTheDesktopSees();
    void withoutControlLibrary();
    void withoutDownloadModule();
    void anotherNameAnotherFile();
    void collectThenExit_data();
    void collectThenExit();
    void namesShowAsWhatTheyAre();
    void portableCopyKeepsItsFilesBeside();
    void otherProgramNeverAnswers_data();
    void otherProgramNeverAnswers();
    void endWhileTransferHangs_data();
    void endWhileTransferHangs();
    void transferWritesOnlyIntoDestination_data();
    void transferWritesOnlyIntoDestination();

private:
    // The program's installed tree: the build installed into the test's
    // folder, or the tree VANTREL_UNDER_TEST names. False when it cannot be
    // made.
    bool makeTree();
    // Takes files matching pattern out of the installed library folder
    // folder (relative to the prefix) of the test's own installation; false
    // when that is not what runs or no such file is there.
    bool removeLibraries(const QString &folder, const QString &pattern);
    // Starts the program name of folder (by default the installed program,
    // or a copy of it in its folder under another name) by its bare name
    // from the planted folder, through the command wrapper when one is given
    // (which then starts the program by its name), with environment added to
    // the test's. The window's X id; "" when it did not appear.
    QString start(const QString &name = QStringLiteral("Vantrel"), const QString &folder = {},
                  const QStringList &wrapper = {}, const QProcessEnvironment &environment = {});
    QString binFolder() const { return QFileInfo(m_program).absolutePath(); }
    // The user's configuration folder of the installed program, where its
    // settings file and its log lie.
    QString userFolder() const { return m_dir->filePath(QStringLiteral("config/Vantrel")); }
    QString iniPath(const QString &name = QStringLiteral("Vantrel")) const
    {
        return userFolder() + u'/' + name + QStringLiteral(".ini");
    }
    QString logPath() const { return userFolder() + QStringLiteral("/dl.log"); }
    // Writes the installed program's settings file.
    bool writeSettings(const QByteArray &settings)
    {
        return QDir().mkpath(userFolder()) && testfiles::writeBytes(iniPath(), settings);
    }
    // A drag from another process: what it offers, the drop icon's place in
    // twips from the strip's left, and the file the drop stores in the
    // destination, which is waited for (nullptr for none).
    struct Drop
    {
        QStringList offer;
        int left;
        const char *file = nullptr;
    };
    // Starts the program with dest as its destination and its window's
    // corner at 40, 40 pixels, makes the drops in order, clicks Exit and waits
    // until the program has ended. Fails the running test on any step that
    // does not happen.
    void dropAllThenExit(const QString &dest, const QList<Drop> &drops);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_prefix;  // the installed tree
    QString m_program; // its Vantrel
    bool m_ownTree = false;
    QStringList m_made;    // files this test made in a tree it was given
    QString m_startFolder; // where the program is started, with the planted libraries
    QString m_marker;      // what a planted library leaves when it is loaded
    std::unique_ptr<QProcess> m_vantrel;
};

namespace {

using testfiles::readAll;
using testfiles::treeListing;
using testfiles::writeBytes;
using xtools::geometryOf;
using xtools::run;
using xtools::tool;

const QByteArray savedSettings =
    "[POSITION]\r\nLeft=1500\r\nTop=3000\r\n[PATHS]\r\nDestination=/srv/drops\r\n";

// The fraction of the pixels of area that are yellow: red and green alike
// and high, blue well below them.
double yellowShare(const QImage &image, const QRect &area)
{
    int yellow = 0;
    int all = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            ++all;
            if (c.red() >= 140 && c.green() >= 140 && std::abs(c.red() - c.green()) <= 30 &&
                c.blue() <= c.red() - 60)
                ++yellow;
        }
    }
    return all ? double(yellow) / all : 0;
}

// Drags offer from another process onto the drop icon left twips from the
// left of the strip whose corner is at corner, sees the drop taken as a copy
// and, when file is given, waits until it exists; then lets the source go.
// Fails the running test on any step that does not happen.
void dropOnIcon(XdndDrag &drag, QPoint corner, int left, const QStringList &offer,
                const QString &file = {})
{
    // The icons are 480 twips square, 90 twips from the top.
    QString action;
    drag.dragTo(corner + QPoint(left / 15 + 16, 6 + 16), offer, &action);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(action, QStringLiteral("CopyAction"));
    if (!file.isEmpty())
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(file), testlimit::untilTheTestEnds());
    QVERIFY(drag.end());
}

// Adds variables to the process's environment for as long as it lives.
class ScopedEnvironment
{
public:
    explicit ScopedEnvironment(const QProcessEnvironment &added)
    {
        for (const QString &name : added.keys()) {
            const QByteArray key = name.toLocal8Bit();
            m_saved.append(
                {key, qEnvironmentVariableIsSet(key.constData()), qgetenv(key.constData())});
            qputenv(key.constData(), QFile::encodeName(added.value(name)));
        }
    }
    ~ScopedEnvironment()
    {
        for (const Saved &saved : std::as_const(m_saved)) {
            if (saved.wasSet)
                qputenv(saved.name.constData(), saved.value);
            else
                qunsetenv(saved.name.constData());
        }
    }
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    struct Saved
    {
        QByteArray name;
        bool wasSet;
        QByteArray value;
    };
    QList<Saved> m_saved;
};

// Clicks the arrow of the strip window whose corner is at corner, which
// expands it, then Exit (cmd(3) at 1730 twips), which saves the log and ends
// the program.
void exitByItsButton(XdndDrag &pointer, QPoint corner, const QString &window)
{
    // The arrow: 1125, 585 twips, 16 pixels.
    QVERIFY(pointer.clickAt(corner + QPoint(75 + 8, 39 + 8)));
    QTRY_COMPARE(geometryOf(window).height(), 134);
    QVERIFY(pointer.clickAt(corner + QPoint(87, 115 + 9)));
}

// The inside of the drop icon left twips from the left of the strip whose
// corner is at corner (32 pixels, 90 twips from the top) as the screen shows
// it, without the frame the keyboard focus draws around it.
QImage iconLook(QPoint corner, int left)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, corner.x() + left / 15 + 2, corner.y() + 6 + 2, 28, 28)
        .toImage();
}

// The lines of a helper's output that begin with prefix, without it.
QStringList linesAfter(const QByteArray &output, const QString &prefix)
{
    QStringList found;
    for (const QString &line : QString::fromLatin1(output).split(u'\n')) {
        if (line.startsWith(prefix))
            found.append(line.mid(prefix.size()));
    }
    return found;
}

// The longest the strip may keep the window system waiting while another
// program does not hand over what the user pasted or dropped: it gives up on
// the other program after 5 seconds in all and answers all the while,
// within milliseconds (the figure is printed). The bound is wide for a
// checked build on a loaded machine, and still half of what each question to
// the other program used to hold the window.
constexpr int kPasteAnswersWithin = 2500;
// And while it ends during a transfer that hangs.
constexpr int kEndAnswersWithin = 100;
// How long the program may take to end while its transfer hangs: it gives
// the transfer a second, then leaves without it.
constexpr int kEndsDespiteTransfer = 10000;

} // namespace

void tst_Vantrel_xvfb::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server: run under Xvfb with QT_QPA_PLATFORM=xcb");
    for (const char *name : {"xdotool", "xwininfo", "xprop", "xclip"}) {
        if (QStandardPaths::findExecutable(QLatin1String(name)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed (scripts/setup.sh installs it)")
                                 .arg(QLatin1String(name))));
    }
    for (const char *helper : {DRAGSOURCE, PINGWATCH, HUNGOWNER})
        QVERIFY2(QFile::exists(QString::fromLocal8Bit(helper)), helper);
    QTemporaryDir proof;
    QVERIFY(planted::leavesMarker(proof.path(), proof.filePath(QStringLiteral("marker"))));
}

void tst_Vantrel_xvfb::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(makeTree());
    m_startFolder = m_dir->filePath(QStringLiteral("start"));
    m_marker = m_dir->filePath(QStringLiteral("planted-loaded"));
    QVERIFY(QDir().mkpath(m_startFolder));
    QVERIFY(planted::plantIn(m_startFolder));
}

void tst_Vantrel_xvfb::cleanup()
{
    if (m_vantrel && m_vantrel->state() != QProcess::NotRunning) {
        m_vantrel->kill();
        m_vantrel->waitForFinished(5000);
    }
    m_vantrel.reset();
    for (const QString &file : std::as_const(m_made))
        QFile::remove(file);
    m_made.clear();
    const QString loads = planted::loads(m_marker);
    const QStringList beside =
        m_program.isEmpty() ? QStringList()
                            : QDir(binFolder())
                                  .entryList({QStringLiteral("*.ini"), QStringLiteral("dl.log")},
                                             QDir::AllEntries | QDir::Hidden);
    m_dir.reset();
    QVERIFY2(loads.isEmpty(),
             qPrintable(QStringLiteral("planted libraries were loaded: ") + loads));
    QVERIFY2(beside.isEmpty(), qPrintable(QStringLiteral("written beside the installed program: ") +
                                          beside.join(QLatin1String(", "))));
}

bool tst_Vantrel_xvfb::makeTree()
{
    const QString given = qEnvironmentVariable("VANTREL_UNDER_TEST");
    m_ownTree = given.isEmpty();
    if (!m_ownTree) {
        m_program = QFileInfo(given).absoluteFilePath();
        const QString bin = QStringLiteral("/" BIN_DIR);
        if (!binFolder().endsWith(bin))
            return false;
        m_prefix = binFolder().chopped(bin.size());
        // The copy under another name that this test makes goes with the test.
        m_made = {binFolder() + QStringLiteral("/Strip")};
        for (const QString &file : std::as_const(m_made)) {
            if (QFileInfo::exists(file)) {
                qWarning("%s is in the way", qPrintable(file));
                return false;
            }
        }
        return QFileInfo(m_program).isExecutable();
    }
    m_prefix = m_dir->filePath(QStringLiteral("prefix"));
    m_program = m_prefix + QStringLiteral("/" BIN_DIR "/Vantrel");
    return run(QStringLiteral(CMAKE_COMMAND),
               {QStringLiteral("--install"), QStringLiteral(BUILD_DIR), QStringLiteral("--prefix"),
                m_prefix})
               .has_value() &&
           QFileInfo(m_program).isExecutable();
}

bool tst_Vantrel_xvfb::removeLibraries(const QString &folder, const QString &pattern)
{
    if (!m_ownTree)
        return false;
    const QDir libraries(m_prefix + u'/' + folder);
    const QStringList found = libraries.entryList({pattern}, QDir::Files | QDir::System);
    for (const QString &name : found) {
        if (!QFile::remove(libraries.filePath(name)))
            return false;
    }
    return !found.isEmpty();
}

QString tst_Vantrel_xvfb::start(const QString &name, const QString &folder,
                                const QStringList &wrapper, const QProcessEnvironment &environment)
{
    const QString programFolder = folder.isEmpty() ? binFolder() : folder;
    const QString program = programFolder + u'/' + name;
    if (!QFileInfo::exists(program) && !QFile::copy(m_program, program))
        return QString();

    m_vantrel = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Its component registry and its own configuration folder are the
    // test's.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir->filePath(QStringLiteral("config")));
    env.insert(QLatin1String(planted::kMarkerVariable), m_marker);
    env.insert(environment);
    if (wrapper.isEmpty())
        startbyname::start(*m_vantrel, programFolder, name, {}, m_startFolder, env);
    else
        startbyname::start(*m_vantrel, programFolder, wrapper.first(), wrapper.mid(1) << name,
                           m_startFolder, env);
    if (!m_vantrel->waitForStarted(testlimit::untilTheTestEnds()))
        return QString();
    // A wrapper's program has a process of its own, and the window is the
    // only strip on this server.
    QStringList search{QStringLiteral("search"), QStringLiteral("--all"),
                       QStringLiteral("--onlyvisible")};
    if (wrapper.isEmpty())
        search << QStringLiteral("--pid") << QString::number(m_vantrel->processId());
    search << QStringLiteral("--name") << QStringLiteral("^Vorla-Downloader");
    // Until the window shows, or the program ends without one.
    QString found;
    const auto shown = [&] {
        found = tool(QStringLiteral("xdotool"), search);
        return !found.isEmpty() || m_vantrel->state() == QProcess::NotRunning;
    };
    return QTest::qWaitFor(shown, testlimit::untilTheTestEnds()) ? found.split(u'\n').first()
                                                                 : QString();
}

void tst_Vantrel_xvfb::dropAllThenExit(const QString &dest, const QList<Drop> &drops)
{
    QVERIFY(writeSettings("[POSITION]\r\nLeft=600\r\nTop=600\r\n[PATHS]\r\nDestination=" +
                          QFile::encodeName(dest) + "\r\n"));
    const QString window = start();
    QVERIFY(!window.isEmpty());
    QTRY_COMPARE(geometryOf(window), QRect(40, 40, 175, 58));

    XdndDrag drag(QStringLiteral(DRAGSOURCE),
                  QStandardPaths::findExecutable(QStringLiteral("xdotool")));
    for (const Drop &drop : drops) {
        dropOnIcon(drag, {40, 40}, drop.left, drop.offer,
                   drop.file ? dest + u'/' + QLatin1String(drop.file) : QString());
        if (QTest::currentTestFailed())
            return;
    }
    exitByItsButton(drag, {40, 40}, window);
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(m_vantrel->state(), QProcess::NotRunning,
                              testlimit::untilTheTestEnds());
}

void tst_Vantrel_xvfb::opensFramelessOnTopAtSavedPlace()
{
    QVERIFY(writeSettings(savedSettings));
    const QString window = start();
    QVERIFY(!window.isEmpty());

    // 1500 and 3000 twips: 100 and 200 pixels; the compact strip, 2625 by 875.
    QTRY_COMPARE(geometryOf(window), QRect(100, 200, 175, 58));
    const QString state = tool(QStringLiteral("xprop"),
                               {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_STATE")});
    QVERIFY2(state.contains(QLatin1String("_NET_WM_STATE_ABOVE")), qPrintable(state));
    // Motif hints: flags, functions, decorations; no decorations at all.
    const QString hints = tool(QStringLiteral("xprop"),
                               {QStringLiteral("-id"), window, QStringLiteral("_MOTIF_WM_HINTS")});
    const QRegularExpressionMatch motif =
        QRegularExpression(QStringLiteral("= (0x[0-9a-f]+), (0x[0-9a-f]+), (0x[0-9a-f]+)"))
            .match(hints);
    QVERIFY2(motif.hasMatch(), qPrintable(hints));
    QVERIFY(motif.captured(1).toUInt(nullptr, 16) & 0x2); // the decorations field counts
    QCOMPARE(motif.captured(3), QStringLiteral("0x0"));
}

void tst_Vantrel_xvfb::expandedShowsYellowButtons()
{
    QVERIFY(writeSettings(savedSettings));
    const QString window = start();
    QVERIFY(!window.isEmpty());
    QTRY_COMPARE(geometryOf(window), QRect(100, 200, 175, 58));

    // A click on the arrow (1125, 585, 240 x 240 twips) expands the strip to
    // 2020 twips.
    QVERIFY(run(QStringLiteral("xdotool"),
                {QStringLiteral("mousemove"), QStringLiteral("183"), QStringLiteral("247"),
                 QStringLiteral("click"), QStringLiteral("1")}));
    QTRY_COMPARE(geometryOf(window).height(), 134);

    // The buttons paint after the window grows: the screen is looked at
    // until they show. What is still missing, empty once all four do.
    QImage shot;
    const QString saved = m_dir->filePath(QStringLiteral("expanded.png"));
    const auto notYetYellow = [&] {
        shot = QGuiApplication::primaryScreen()->grabWindow(0, 100, 200, 175, 134).toImage();
        if (shot.isNull())
            return QStringLiteral("no picture of the screen");
        shot.save(saved);
        // The four buttons at 875, 1160, 1445 and 1730 twips, 285 high.
        for (int i = 0; i < 4; ++i) {
            const int top = (875 + 285 * i) / 15;
            const double share = yellowShare(shot, QRect(2, top + 3, 171, 19 - 6));
            if (share < 0.5)
                return QStringLiteral("cmd(%1): %2 of its face yellow; see %3")
                    .arg(i)
                    .arg(share)
                    .arg(saved);
        }
        return QString();
    };
    QString missing;
    QTRY_VERIFY2_WITH_TIMEOUT((missing = notYetYellow()).isEmpty(), qPrintable(missing),
                              testlimit::untilTheTestEnds());
    // The drop strip above them keeps the window's colour.
    QCOMPARE(shot.pixelColor(44, 20), QColor(50, 110, 160));
    QVERIFY(yellowShare(shot, QRect(0, 0, 175, 50)) < 0.05);
}

void tst_Vantrel_xvfb::endRequestWritesSettings_data()
{
    QTest::addColumn<bool>("dragFirst");
    QTest::newRow("where it was placed") << false;
    QTest::newRow("after a drag by the FileName caption") << true;
}

void tst_Vantrel_xvfb::endRequestWritesSettings()
{
    QFETCH(bool, dragFirst);

    QVERIFY(writeSettings(savedSettings));
    const QString window = start();
    QVERIFY(!window.isEmpty());
    QTRY_COMPARE(geometryOf(window), QRect(100, 200, 175, 58));
    QByteArray expected = savedSettings;
    if (dragFirst) {
        // Pressed on the caption (45, 585, 645 x 195 twips), 10 pixels right
        // and 4 down: 150 and 60 twips.
        for (const QStringList &step :
             {QStringList{QStringLiteral("mousemove"), QStringLiteral("124"), QStringLiteral("245"),
                          QStringLiteral("mousedown"), QStringLiteral("1")},
              QStringList{QStringLiteral("mousemove"), QStringLiteral("134"),
                          QStringLiteral("249")},
              QStringList{QStringLiteral("mouseup"), QStringLiteral("1")}})
            QVERIFY(run(QStringLiteral("xdotool"), step));
        QTRY_COMPARE(geometryOf(window).topLeft(), QPoint(110, 204));
        expected.replace("Left=1500", "Left=1650").replace("Top=3000", "Top=3060");
    }
    QVERIFY(!QFileInfo::exists(logPath()));

    m_vantrel->terminate(); // SIGTERM
    QVERIFY(m_vantrel->waitForFinished(testlimit::untilTheTestEnds()));
    QCOMPARE(m_vantrel->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_vantrel->exitCode(), 0);
    QCOMPARE(readAll(iniPath()), expected);
    // The log is saved only by the Exit command.
    QVERIFY(!QFileInfo::exists(logPath()));
}

void tst_Vantrel_xvfb::namesTheDesktopSees_data()
{
    QTest::addColumn<bool>("about"); // the About window, opened by its command
    QTest::addColumn<QString>("caption");

    QTest::newRow("the strip") << false << "Vorla-Downloader";
    QTest::newRow("the About window") << true << "About - Vorla-downloader";
}

// Window managers show the windows' captions exactly as they are; docks and
// task bars tie the windows to the installed desktop entry, whose
// StartupWMClass is the class of the windows' WM_CLASS.
void tst_Vantrel_xvfb::namesTheDesktopSees()
{
    QFETCH(bool, about);
    QFETCH(QString, caption);

    const QByteArray entry =
        readAll(m_prefix + QStringLiteral("/" DATA_DIR "/applications/" APP_ID ".desktop"));
    const QRegularExpressionMatch wmClass =
        QRegularExpression(QStringLiteral("^StartupWMClass=(.*)$"),
                           QRegularExpression::MultilineOption)
            .match(QString::fromUtf8(entry));
    QVERIFY2(wmClass.hasMatch(), entry.constData());

    QString window = start();
    QVERIFY(!window.isEmpty());
    QTRY_COMPARE(geometryOf(window), QRect(0, 0, 175, 58));
    if (about) {
        // The arrow (1125, 585 twips) expands the strip; then the HowTo
        // button, cmd(0) at 875 twips.
        XdndDrag pointer(QStringLiteral(DRAGSOURCE),
                         QStandardPaths::findExecutable(QStringLiteral("xdotool")));
        QVERIFY(pointer.clickAt({75 + 8, 39 + 8}));
        QTRY_COMPARE(geometryOf(window).height(), 134);
        QVERIFY(pointer.clickAt({87, 58 + 9}));
        const QString pid = QString::number(m_vantrel->processId());
        const auto aboutWindow = [&] {
            return tool(QStringLiteral("xdotool"),
                        {QStringLiteral("search"), QStringLiteral("--all"),
                         QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), pid,
                         QStringLiteral("--name"), QStringLiteral("^About - ")})
                .split(u'\n')
                .first();
        };
        QTRY_VERIFY(!aboutWindow().isEmpty());
        window = aboutWindow();
    }
    const auto property = [&](const char *name) {
        return tool(QStringLiteral("xprop"), {QStringLiteral("-id"), window,
                                              QStringLiteral("-notype"), QLatin1String(name)});
    };
    QCOMPARE(property("_NET_WM_NAME"), QStringLiteral("_NET_WM_NAME = \"%1\"").arg(caption));
    // Instance and class.
    const QRegularExpressionMatch classes =
        QRegularExpression(QStringLiteral("^WM_CLASS = \"([^\"]*)\", \"([^\"]*)\"$"))
            .match(property("WM_CLASS"));
    QVERIFY2(classes.hasMatch(), qPrintable(property("WM_CLASS")));
    QCOMPARE(classes.captured(2), wmClass.captured(1));
}

// Without its download module the program still collects: each download
// fails as ">>>> Failure!", and one line on the standard error, once, says
// that downloads cannot work, naming every place the module was looked for.
void tst_Vantrel_xvfb::withoutDownloadModule()
{
    if (!m_ownTree)
        QSKIP("takes the download module out of the tree: only on the test's own installation");
    QVERIFY(removeLibraries(QStringLiteral(LIB_DIR), QStringLiteral(CURLFETCH_NAME)));
    testhttp::bypassProxies();
    testhttp::TestHttpServer http;
    QVERIFY(http.startListening());
    http.setAnswer("/images/logo.gif", "GIF89a the served picture");
    http.setAnswer("/files/code.zip", "PK\x03\x04 the served archive");
    const QString gifUrl = QStringLiteral("http://127.0.0.1:%1/images/logo.gif").arg(http.port());
    const QString zipUrl = QStringLiteral("http://127.0.0.1:%1/files/code.zip").arg(http.port());
    const QString dest = m_dir->filePath(QStringLiteral("drop zone"));
    QVERIFY(QDir().mkpath(dest));
    const QString text = QStringLiteral("--text");
    const QString uriList = QStringLiteral("--uri-list");
    dropAllThenExit(dest, {
                              {{text, QStringLiteral("My Project")}, 90},
                              {{uriList, gifUrl, text, gifUrl}, 1410},
                              {{uriList, zipUrl, text, zipUrl}, 2070},
                          });
    if (QTest::currentTestFailed())
        return;

    const QByteArray log = readAll(logPath());
    QVERIFY2(log.contains("\r\n My_Project.gif\r\n>>>> Failure!") &&
                 log.contains("\r\n My_Project.zip\r\n>>>> Failure!"),
             log.constData());
    QCOMPARE(testfiles::entries(dest), QStringList());
    // Beside the line each failed item gets.
    const QStringList lines =
        QString::fromLocal8Bit(m_vantrel->readAllStandardError())
            .split(u'\n', Qt::SkipEmptyParts)
            .filter(QRegularExpression(QStringLiteral("^Vantrel: no downloads: ")));
    QCOMPARE(lines.size(), 1);
    for (const QString &folder :
         {binFolder(), QDir::cleanPath(m_prefix + QStringLiteral("/" LIB_DIR))}) {
        QVERIFY2(lines.first().contains(folder + QStringLiteral("/vantrel_curlfetch")),
                 qPrintable(lines.first()));
    }
    // Not the folder it was started from, where copies were planted.
    QVERIFY2(!lines.first().contains(m_startFolder), qPrintable(lines.first()));
}

void tst_Vantrel_xvfb::withoutControlLibrary()
{
    if (!m_ownTree)
        QSKIP("takes Fadewell out of the tree: only on the test's own installation");
    QVERIFY(removeLibraries(QStringLiteral(PUBLIC_LIB_DIR),
                            QFileInfo(QStringLiteral(FADEWELL)).fileName() + u'*'));
    QVERIFY(writeSettings(savedSettings));
    const QString window = start();
    QVERIFY(!window.isEmpty());
    QTRY_COMPARE(geometryOf(window), QRect(100, 200, 175, 58));

    m_vantrel->terminate();
    QVERIFY(m_vantrel->waitForFinished(testlimit::untilTheTestEnds()));
    QCOMPARE(m_vantrel->exitCode(), 0);
    QCOMPARE(readAll(iniPath()), savedSettings);
    // One line says what is missing and where it was looked for.
    const QStringList lines = QString::fromLocal8Bit(m_vantrel->readAllStandardError())
                                  .split(u'\n', Qt::SkipEmptyParts)
                                  .filter(QRegularExpression(QStringLiteral("^Vantrel")));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(binFolder() + QStringLiteral("/Fadewell")),
             qPrintable(lines.first()));
}

void tst_Vantrel_xvfb::anotherNameAnotherFile()
{
    QVERIFY(writeSettings(savedSettings));
    const QString window = start(QStringLiteral("Strip"));
    QVERIFY(!window.isEmpty());
    // Strip.ini does not exist yet: the defaults.
    QTRY_COMPARE(geometryOf(window), QRect(0, 0, 175, 58));

    m_vantrel->terminate();
    QVERIFY(m_vantrel->waitForFinished(testlimit::untilTheTestEnds()));
    QCOMPARE(readAll(iniPath(QStringLiteral("Strip"))),
             QByteArray("[POSITION]\r\nLeft=0\r\nTop=0\r\n[PATHS]\r\nDestination=<no value>\r\n"));
    QCOMPARE(readAll(iniPath()), savedSettings);
}

void tst_Vantrel_xvfb::collectThenExit_data()
{
    // How the browser shapes each drag: the drag source's options, with
    // {html} a page fragment, {gif} the picture's address and {zip} the
    // archive's on the test's server, {bytes} the picture's bytes (other
    // bytes than the address serves, so that the stored file tells which was
    // taken), {mozgif} and {mozzip} the addresses as text/x-moz-url.
    QTest::addColumn<QStringList>("name");
    QTest::addColumn<QStringList>("text");
    QTest::addColumn<QStringList>("picture");
    QTest::addColumn<QStringList>("zip");

    const QString text = QStringLiteral("--text");
    const QString uriList = QStringLiteral("--uri-list");
    const QString data = QStringLiteral("--data");
    const QString html = QStringLiteral("text/html={html}");
    QTest::newRow("Chromium")
        << QStringList{text, QStringLiteral(" My Project "), data, html}
        << QStringList{text, QStringLiteral("A small demo.\nIt draws."), data, html}
        << QStringList{uriList, QStringLiteral("{gif}"),          data,
                       html,    QStringLiteral("--octet-stream"), QStringLiteral("{bytes}")}
        << QStringList{uriList, QStringLiteral("{zip}"), text, QStringLiteral("{zip}")};
    QTest::newRow("Firefox") << QStringList{text, QStringLiteral(" My Project "), data, html}
                             << QStringList{text, QStringLiteral("A small demo.\nIt draws."), data,
                                            html}
                             << QStringList{data,    QStringLiteral("text/x-moz-url={mozgif}"),
                                            uriList, QStringLiteral("{gif}"),
                                            text,    QStringLiteral("{gif}"),
                                            data,    QStringLiteral("image/png={bytes}")}
                             << QStringList{data,    QStringLiteral("text/x-moz-url={mozzip}"),
                                            uriList, QStringLiteral("{zip}"),
                                            text,    QStringLiteral("{zip}")};
}

// One submission collected by the real program from drags of another
// process, then the arrow, Show log and Exit clicked: the destination holds
// the three files, dl.log the log byte for byte, the settings file the
// window's place and the destination, and the program ends by itself.
void tst_Vantrel_xvfb::collectThenExit()
{
    QFETCH(QStringList, name);
    QFETCH(QStringList, text);
    QFETCH(QStringList, picture);
    QFETCH(QStringList, zip);

    const QString dragsource = QStringLiteral(DRAGSOURCE);
    QVERIFY2(QFile::exists(dragsource), DRAGSOURCE);
    static const char gifData[] = "GIF89a\x01\x00\x01\x00 the served picture";
    static const char pngData[] = "\x89PNG\r\n\x1a\n the dragged bytes";
    static const char zipData[] = "PK\x03\x04 the served archive";
    const QByteArray gif(gifData, sizeof gifData - 1);
    const QByteArray png(pngData, sizeof pngData - 1);
    const QByteArray archive(zipData, sizeof zipData - 1);
    // The program inherits this environment: its downloads go straight to
    // the test's server.
    testhttp::bypassProxies();
    testhttp::TestHttpServer http;
    QVERIFY(http.startListening());
    http.setAnswer("/images/logo.gif", gif);
    http.setAnswer("/files/code.zip", archive);
    const QString gifUrl = QStringLiteral("http://127.0.0.1:%1/images/logo.gif").arg(http.port());
    const QString zipUrl = QStringLiteral("http://127.0.0.1:%1/files/code.zip").arg(http.port());

    const QString payloads = m_dir->filePath(QStringLiteral("payloads"));
    const QString dest = m_dir->filePath(QStringLiteral("drop zone"));
    QVERIFY(QDir().mkpath(payloads));
    QVERIFY(QDir().mkpath(dest));
    const auto payload = [&](const QString &file, const QByteArray &bytes) {
        const QString path = payloads + u'/' + file;
        return writeBytes(path, bytes) ? path : QString();
    };
    const auto mozUrl = [](const QString &url, const QString &title) {
        const QString both = url + u'\n' + title;
        return QByteArray(reinterpret_cast<const char *>(both.utf16()), both.size() * 2);
    };
    const QHash<QString, QString> fill{
        {QStringLiteral("{html}"),
         payload(QStringLiteral("fragment.html"), "<meta charset='utf-8'><b>From the page</b>")},
        {QStringLiteral("{bytes}"), payload(QStringLiteral("picture.bytes"), png)},
        {QStringLiteral("{mozgif}"),
         payload(QStringLiteral("gif.moz"), mozUrl(gifUrl, QStringLiteral("logo.gif")))},
        {QStringLiteral("{mozzip}"),
         payload(QStringLiteral("zip.moz"), mozUrl(zipUrl, QStringLiteral("code.zip")))},
        {QStringLiteral("{gif}"), gifUrl},
        {QStringLiteral("{zip}"), zipUrl},
    };
    for (QStringList *offer : {&name, &text, &picture, &zip}) {
        for (QString &option : *offer) {
            for (auto it = fill.cbegin(); it != fill.cend(); ++it)
                option.replace(it.key(), it.value());
        }
    }

    // 600 twips: the window's corner at 40, 40 pixels.
    const QByteArray settings =
        "[POSITION]\r\nLeft=600\r\nTop=600\r\n[PATHS]\r\nDestination=" + QFile::encodeName(dest) +
        "\r\n";
    QVERIFY(writeSettings(settings));
    // Its whole tree as it was installed: nothing of the job may change it,
    // even when root runs it.
    const QStringList installed = treeListing(m_prefix);
    const QDate startDay = QDate::currentDate();
    const QString window = start();
    QVERIFY(!window.isEmpty());
    QTRY_COMPARE(geometryOf(window), QRect(40, 40, 175, 58));

    // The drop icons: Image1 to Image4 at 90, 750, 1410 and 2070 twips from
    // the left.
    XdndDrag drag(dragsource, QStandardPaths::findExecutable(QStringLiteral("xdotool")));
    const struct
    {
        const QStringList &offer;
        int left;
        const char *file; // stored in the destination; nullptr for none
    } drops[] = {
        {name, 90, nullptr},
        {text, 750, "My_Project_about.txt"},
        {picture, 1410, "My_Project.gif"},
        {zip, 2070, "My_Project.zip"},
    };
    for (const auto &drop : drops) {
        dropOnIcon(drag, {40, 40}, drop.left, drop.offer,
                   drop.file ? dest + u'/' + QLatin1String(drop.file) : QString());
        if (QTest::currentTestFailed())
            return;
    }

    // The arrow (1125, 585 twips, 16 pixels) expands the strip to 2020
    // twips; Show log (cmd(2) at 1445 twips) to 3800; then Exit (cmd(3) at 1730).
    QVERIFY(drag.clickAt({40 + 75 + 8, 40 + 39 + 8}));
    QTRY_COMPARE(geometryOf(window).height(), 134);
    QVERIFY(drag.clickAt({40 + 87, 40 + 96 + 9}));
    QTRY_COMPARE(geometryOf(window).height(), 253);
    QVERIFY(drag.clickAt({40 + 87, 40 + 115 + 9}));

    // It ends by itself, at once.
    QTRY_COMPARE_WITH_TIMEOUT(m_vantrel->state(), QProcess::NotRunning,
                              testlimit::untilTheTestEnds());
    QCOMPARE(m_vantrel->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_vantrel->exitCode(), 0);

    QCOMPARE(testfiles::entries(dest),
             QStringList({QStringLiteral("My_Project.gif"), QStringLiteral("My_Project.zip"),
                          QStringLiteral("My_Project_about.txt")}));
    QCOMPARE(readAll(dest + QStringLiteral("/My_Project_about.txt")),
             QByteArray("A small demo.\nIt draws.\r\n"));
    QCOMPARE(readAll(dest + QStringLiteral("/My_Project.gif")), gif);
    QCOMPARE(readAll(dest + QStringLiteral("/My_Project.zip")), archive);

    // The header, one entry per drop, and the closing CR LF of the file.
    const auto expectedLog = [&](const QDate &day) {
        return (QLocale::system().toString(day, QStringLiteral("dd-MMM-yyyy")) +
                QStringLiteral("\r\nDest.path=") + dest +
                QStringLiteral("\r\n"
                               "\r\n<My_Project>"
                               "\r\n My_Project_about.txt\r\n> Succes!"
                               "\r\n My_Project.gif\r\n> Succes!"
                               "\r\n My_Project.zip\r\n> Succes!"
                               "\r\n"))
            .toUtf8();
    };
    const QByteArray log = readAll(logPath());
    // A run across midnight shows the start day.
    QVERIFY2(log == expectedLog(startDay) || log == expectedLog(startDay.addDays(-1)),
             log.constData());
    QCOMPARE(readAll(iniPath()), settings);
    QCOMPARE(testfiles::entries(userFolder()),
             QStringList({QStringLiteral("Vantrel.ini"), QStringLiteral("dl.log")}));
    QCOMPARE(treeListing(m_prefix), installed);
}

// Names from another process that would show as something else. A name
// typed with a decomposed accent gives the base name of the composed one. A
// name in Cyrillic with a right-to-left override cleans to nothing, so the
// picture and the archive take the last part of their file name and link,
// without the override: a picture file named U+202E "gnp.exe", which a file
// manager shows as "exe.png", is stored as "gnp.exe", and a link ending in
// "%E2%80%AEpiz.exe" as "piz.exe"; dl.log holds them as they are stored.
void tst_Vantrel_xvfb::namesShowAsWhatTheyAre()
{
    testhttp::bypassProxies();
    testhttp::TestHttpServer http;
    QVERIFY(http.startListening());
    const QByteArray archive = "PK\x03\x04 the served archive";
    const QByteArray picture = "GIF89a the dropped picture";
    http.setAnswer("/files/%E2%80%AEpiz.exe", archive);
    const QString zipUrl =
        QStringLiteral("http://127.0.0.1:%1/files/%E2%80%AEpiz.exe").arg(http.port());
    const QString payloads = m_dir->filePath(QStringLiteral("payloads"));
    const QString dest = m_dir->filePath(QStringLiteral("drop zone"));
    QVERIFY(QDir().mkpath(payloads));
    QVERIFY(QDir().mkpath(dest));
    const QString picturePath = payloads + QStringLiteral("/\u202Egnp.exe");
    QVERIFY(writeBytes(picturePath, picture));
    const QString text = QStringLiteral("--text");
    const QString uriList = QStringLiteral("--uri-list");
    dropAllThenExit(dest,
                    {
                        {{text, QStringLiteral("Cafe\u0301")}, 90},
                        {{text, QStringLiteral("\u041F\u0440\u043E\u0435\u043A\u0442\u202E")}, 90},
                        {{uriList, QUrl::fromLocalFile(picturePath).toString(QUrl::FullyEncoded)},
                         1410,
                         "gnp.exe"},
                        {{uriList, zipUrl, text, zipUrl}, 2070, "piz.exe"},
                    });
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(testfiles::entries(dest),
             QStringList({QStringLiteral("gnp.exe"), QStringLiteral("piz.exe")}));
    QCOMPARE(readAll(dest + QStringLiteral("/gnp.exe")), picture);
    QCOMPARE(readAll(dest + QStringLiteral("/piz.exe")), archive);
    const QByteArray log = readAll(logPath());
    QVERIFY2(log.endsWith("\r\n<Caf>\r\n<>"
                          "\r\n gnp.exe\r\n> Succes!"
                          "\r\n piz.exe\r\n> Succes!\r\n"),
             log.constData());
}

// A portable copy, the program with its libraries in a folder of its own as
// the build tree has them, reads its settings beside itself and leaves
// them and dl.log there at Exit; it makes no user configuration folder.
void tst_Vantrel_xvfb::portableCopyKeepsItsFilesBeside()
{
    if (!m_ownTree)
        QSKIP("copies the build's program: only on the test's own run");
    const QString portable = m_dir->filePath(QStringLiteral("portable"));
    QVERIFY(QDir().mkpath(portable));
    for (const char *built : {VANTREL_FILE, BASE_FILE, TOOLKIT_FILE, FADEWELL, CURLFETCH_FILE}) {
        const QString file = QString::fromLocal8Bit(built);
        QVERIFY2(QFile::copy(file, portable + u'/' + QFileInfo(file).fileName()), built);
    }
    const QString dest = m_dir->filePath(QStringLiteral("drop zone"));
    QVERIFY(QDir().mkpath(dest));
    const QByteArray settings =
        "[POSITION]\r\nLeft=600\r\nTop=600\r\n[PATHS]\r\nDestination=" + QFile::encodeName(dest) +
        "\r\n";
    const QString ini = portable + QStringLiteral("/Vantrel.ini");
    QVERIFY(writeBytes(ini, settings));

    const QString window = start(QStringLiteral("Vantrel"), portable);
    QVERIFY(!window.isEmpty());
    QTRY_COMPARE(geometryOf(window), QRect(40, 40, 175, 58));
    XdndDrag pointer(QStringLiteral(DRAGSOURCE),
                     QStandardPaths::findExecutable(QStringLiteral("xdotool")));
    exitByItsButton(pointer, {40, 40}, window);
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(m_vantrel->state(), QProcess::NotRunning,
                              testlimit::untilTheTestEnds());
    QCOMPARE(m_vantrel->exitCode(), 0);

    QCOMPARE(readAll(ini), settings);
    const QByteArray log = readAll(portable + QStringLiteral("/dl.log"));
    QVERIFY2(log.endsWith("\r\nDest.path=" + QFile::encodeName(dest) + "\r\n\r\n"),
             log.constData());
    QVERIFY(!QFileInfo::exists(userFolder()));
}

void tst_Vantrel_xvfb::otherProgramNeverAnswers_data()
{
    // "middle click" pastes the selection, "Ctrl+V" the clipboard, "drop"
    // drops from another program.
    QTest::addColumn<QString>("how");
    // What the other program lists: the text types ("text"), them and 30
    // picture types ("pictures"), or nothing, not even its list ("silent").
    QTest::addColumn<QString>("offer");

    QTest::newRow("selection owner that sends no text") << "middle click"
                                                        << "text";
    QTest::newRow("clipboard owner that sends no text") << "Ctrl+V"
                                                        << "text";
    QTest::newRow("owner of 30 pictures that sends nothing") << "middle click"
                                                             << "pictures";
    QTest::newRow("owner that answers nothing") << "middle click"
                                                << "silent";
    QTest::newRow("drag source that hangs") << "drop"
                                            << "pictures";
}

// A paste or a drop onto the FileName icon whose other program never hands
// its data over: the strip answers the window system all the while, asks
// only for a name's text, gives up on the other program within seconds as if
// nothing had come, and then takes the next paste.
void tst_Vantrel_xvfb::otherProgramNeverAnswers()
{
    QFETCH(QString, how);
    QFETCH(QString, offer);

    const QString dest = m_dir->filePath(QStringLiteral("drop zone"));
    QVERIFY(QDir().mkpath(dest));
    QVERIFY(writeSettings("[POSITION]\r\nLeft=600\r\nTop=600\r\n[PATHS]\r\nDestination=" +
                          QFile::encodeName(dest) + "\r\n"));
    const QString window = start();
    QVERIFY(!window.isEmpty());
    const QPoint corner(40, 40);
    QTRY_COMPARE(geometryOf(window), QRect(corner, QSize(175, 58)));
    const QPoint fileName = corner + QPoint(6 + 16, 6 + 16);
    // The picture of an icon that waits for its drop, once the strip is
    // drawn: FileName's, where Text (at 750 twips) shows its closed box.
    // Once there is a name, Text shows it too.
    QTRY_VERIFY(iconLook(corner, 90) != iconLook(corner, 750));
    const QImage waiting = iconLook(corner, 90);
    PingWatch pings(QStringLiteral(PINGWATCH), window);
    QVERIFY2(pings.ready(), qPrintable(pings.said()));
    QVERIFY2(pings.settled(), qPrintable(pings.said()));

    XdndDrag pointer(QStringLiteral(DRAGSOURCE),
                     QStandardPaths::findExecutable(QStringLiteral("xdotool")));
    QProcess owner;
    QByteArray ownerSaid;
    QObject::connect(&owner, &QProcess::readyReadStandardOutput,
                     [&] { ownerSaid += owner.readAllStandardOutput(); });
    if (how == QLatin1String("drop")) {
        // A name with pictures beside it, from a program that stops answering
        // once it has dropped.
        const QString picture = m_dir->filePath(QStringLiteral("picture.png"));
        QVERIFY(writeBytes(picture, "\x89PNG\r\n\x1a\n a picture"));
        QStringList options{QStringLiteral("--text"), QStringLiteral("Hung Name"),
                            QStringLiteral("--serve"), QStringLiteral("never")};
        for (int i = 0; i < 30; ++i)
            options << QStringLiteral("--data")
                    << QStringLiteral("image/x-kind-%1=%2").arg(i).arg(picture);
        QString action;
        pointer.dragTo(fileName, options, &action);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(action, QStringLiteral("CopyAction"));
    } else {
        const bool clipboard = how == QLatin1String("Ctrl+V");
        owner.start(QStringLiteral(HUNGOWNER),
                    {clipboard ? QStringLiteral("clipboard") : QStringLiteral("primary"), offer});
        QTRY_VERIFY_WITH_TIMEOUT(ownerSaid.contains("ready\n"), testlimit::untilTheTestEnds());
        if (clipboard) {
            // A click gives the icon the keyboard focus, the keys go where
            // the pointer is.
            QVERIFY(pointer.clickAt(fileName));
            QVERIFY(pointer.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+v")}));
        } else {
            QVERIFY(pointer.moveTo(fileName));
            QVERIFY(pointer.xdotool({QStringLiteral("click"), QStringLiteral("2")}));
        }
        QTRY_VERIFY_WITH_TIMEOUT(ownerSaid.contains("asked TARGETS\n"),
                                 testlimit::untilTheTestEnds());
    }

    // Meanwhile another program selects a name; the user clicks again and
    // again until the strip takes it.
    QProcess selection;
    selection.start(QStandardPaths::findExecutable(QStringLiteral("xclip")),
                    {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                     QStringLiteral("primary"), QStringLiteral("-t"), QStringLiteral("UTF8_STRING"),
                     QStringLiteral("-i")});
    QVERIFY(selection.waitForStarted());
    selection.write("My Project");
    selection.closeWriteChannel();
    const auto killSelection = qScopeGuard([&] {
        selection.kill();
        selection.waitForFinished();
    });
    bool taken = false;
    for (int attempt = 0; attempt < 60 && !taken; ++attempt) {
        QVERIFY(pointer.moveTo(fileName));
        QVERIFY(pointer.xdotool({QStringLiteral("click"), QStringLiteral("2")}));
        taken = QTest::qWaitFor([&] { return iconLook(corner, 750) == waiting; }, 1000);
    }
    QVERIFY2(taken, "the strip never took the name pasted after the one that never came");

    const int longest = pings.longestWait();
    qInfo("the longest the strip kept the window system waiting: %d ms", longest);
    QVERIFY2(longest >= 0 && longest <= kPasteAnswersWithin, qPrintable(pings.said()));
    if (how != QLatin1String("drop")) {
        // Its list, then the text it prefers, which never came: no picture.
        const QStringList asked = linesAfter(ownerSaid, QStringLiteral("asked "));
        QVERIFY2(!asked.isEmpty() && asked.first() == QLatin1String("TARGETS") &&
                     asked.size() <= (offer == QLatin1String("silent") ? 1 : 2) &&
                     asked.filter(QStringLiteral("image/")).isEmpty(),
                 qPrintable(asked.join(u' ')));
    }

    exitByItsButton(pointer, corner, window);
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(m_vantrel->state(), QProcess::NotRunning,
                              testlimit::untilTheTestEnds());
    // Only the name that came, perhaps taken twice by the clicks.
    const QByteArray log = readAll(logPath());
    const QByteArray header = "\r\nDest.path=" + QFile::encodeName(dest) + "\r\n";
    QVERIFY2(log.contains(header), log.constData());
    const QByteArray entries = log.mid(log.indexOf(header) + header.size());
    QVERIFY2(QRegularExpression(QStringLiteral("^(\r\n<My_Project>)+\r\n$"))
                 .match(QString::fromUtf8(entries))
                 .hasMatch(),
             log.constData());
}

void tst_Vantrel_xvfb::endWhileTransferHangs_data()
{
    // Where the archive's transfer hangs: "server" accepts and sends a little,
    // then nothing; "name server" never answers the lookup of the host.
    QTest::addColumn<QString>("hang");
    // How the program is asked to end: "SIGTERM" as a session manager does,
    // or by the user, who cancels the transfer first (its window is modal)
    // and then clicks "Exit" or closes the strip.
    QTest::addColumn<QString>("end");

    QTest::newRow("server, SIGTERM") << "server"
                                     << "SIGTERM";
    QTest::newRow("name server, SIGTERM") << "name server"
                                          << "SIGTERM";
    QTest::newRow("name server, cancelled, Exit") << "name server"
                                                  << "Exit";
    QTest::newRow("name server, cancelled, closed") << "name server"
                                                    << "close";
}

// The program asked to end while an archive's transfer hangs: it writes its
// settings (and at Exit its log, with the item's failure) at once, answers
// the window system all the while, and ends within a few seconds, without
// the transfer and leaving nothing in the destination.
void tst_Vantrel_xvfb::endWhileTransferHangs()
{
    QFETCH(QString, hang);
    QFETCH(QString, end);

    testhttp::bypassProxies();
    testhttp::TestHttpServer http;
    QStringList wrapper;
    QString zipUrl;
    if (hang == QLatin1String("server")) {
        QVERIFY(http.startListening());
        zipUrl = QStringLiteral("http://127.0.0.1:%1/stall").arg(http.port());
    } else {
        // In a network namespace of its own, whose name server never answers.
        wrapper = QStringList{QStringLiteral("unshare"),         QStringLiteral("--user"),
                              QStringLiteral("--map-root-user"), QStringLiteral("--net"),
                              QStringLiteral("--mount"),         QStringLiteral(DEAFRESOLVER)};
        if (QProcess::execute(QStringLiteral("unshare"),
                              {QStringLiteral("--user"), QStringLiteral("--map-root-user"),
                               QStringLiteral("--net"), QStringLiteral("--mount"),
                               QStringLiteral("true")}) != 0)
            QSKIP("Cannot make a network namespace here (needs user namespaces): the lookup "
                  "would ask the machine's own name server.");
        zipUrl = QStringLiteral("http://files.example/code.zip");
    }
    const QString dest = m_dir->filePath(QStringLiteral("drop zone"));
    QVERIFY(QDir().mkpath(dest));
    const QByteArray settings =
        "[POSITION]\r\nLeft=600\r\nTop=600\r\n[PATHS]\r\nDestination=" + QFile::encodeName(dest) +
        "\r\n";
    QVERIFY(writeSettings(settings));
    const QString window = start(QStringLiteral("Vantrel"), {}, wrapper);
    QVERIFY(!window.isEmpty());
    const QPoint corner(40, 40);
    QTRY_COMPARE(geometryOf(window), QRect(corner, QSize(175, 58)));
    // Read at the start; the end must write it again.
    QVERIFY(QFile::remove(iniPath()));

    XdndDrag drag(QStringLiteral(DRAGSOURCE),
                  QStandardPaths::findExecutable(QStringLiteral("xdotool")));
    dropOnIcon(drag, corner, 90, {QStringLiteral("--text"), QStringLiteral("My Project")});
    if (QTest::currentTestFailed())
        return;
    dropOnIcon(drag, corner, 2070,
               {QStringLiteral("--uri-list"), zipUrl, QStringLiteral("--text"), zipUrl});
    if (QTest::currentTestFailed())
        return;
    // The transfer runs long enough to show its window.
    const auto progressWindow = [] {
        return tool(QStringLiteral("xdotool"),
                    {QStringLiteral("search"), QStringLiteral("--all"),
                     QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                     QStringLiteral("^My_Project\\.zip$")})
            .split(u'\n')
            .first();
    };
    QTRY_VERIFY_WITH_TIMEOUT(!progressWindow().isEmpty(), testlimit::untilTheTestEnds());

    PingWatch pings(QStringLiteral(PINGWATCH), window);
    QVERIFY2(pings.ready(), qPrintable(pings.said()));
    QElapsedTimer ending;
    if (end == QLatin1String("SIGTERM")) {
        ending.start();
        m_vantrel->terminate();
    } else {
        // Cancel, as the progress window's close button does; the lookup
        // still holds the transfer, which the strip waits for.
        PingWatch closer(QStringLiteral(PINGWATCH), progressWindow());
        QVERIFY2(closer.ready(), qPrintable(closer.said()));
        closer.askToClose();
        QTRY_VERIFY_WITH_TIMEOUT(progressWindow().isEmpty(), testlimit::untilTheTestEnds());
        if (end == QLatin1String("Exit")) {
            // The arrow, then Exit.
            QVERIFY(drag.clickAt(corner + QPoint(75 + 8, 39 + 8)));
            QTRY_COMPARE(geometryOf(window).height(), 134);
            QVERIFY(drag.moveTo(corner + QPoint(87, 115 + 9)));
            ending.start();
            QVERIFY(drag.xdotool({QStringLiteral("click"), QStringLiteral("1")}));
        } else {
            ending.start();
            pings.askToClose();
        }
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_vantrel->state(), QProcess::NotRunning, kEndsDespiteTransfer);
    qInfo("ended %lld ms after it was asked to", qint64(ending.elapsed()));
    QCOMPARE(m_vantrel->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_vantrel->exitCode(), 0);
    const int longest = pings.longestWait();
    qInfo("the longest the strip kept the window system waiting: %d ms", longest);
    QVERIFY2(longest >= 0 && longest <= kEndAnswersWithin, qPrintable(pings.said()));

    QCOMPARE(readAll(iniPath()), settings);
    if (end == QLatin1String("Exit")) {
        const QByteArray log = readAll(logPath());
        QVERIFY2(log.endsWith("\r\n<My_Project>\r\n My_Project.zip\r\n>>>> Failure!\r\n"),
                 log.constData());
    } else {
        QVERIFY(!QFileInfo::exists(logPath()));
    }
    QCOMPARE(testfiles::entries(dest), QStringList());
}

void tst_Vantrel_xvfb::transferWritesOnlyIntoDestination_data()
{
    QTest::addColumn<bool>("throughProgram");
    QTest::newRow("downloaded by a copy of the program") << true;
    // The control: the same module, called without the program, does write.
    QTest::newRow("called by the test itself") << false;
}

// A download module that, once loaded and again when it fetches, tries to
// create a file in the user's home folder and to replace a file beside the
// destination folder. A copy of the program loads it as its own (beside
// itself, where it looks first) and runs the transfer confined to the
// destination: every try fails, the item fails with the module's words, and
// nothing outside the destination changes. Called by the test, unconfined,
// the module writes both, so the check can see a write.
void tst_Vantrel_xvfb::transferWritesOnlyIntoDestination()
{
    QFETCH(bool, throughProgram);
    if (!m_ownTree)
        QSKIP("copies the build's program: only on the test's own run");
    const bool landlock =
        ::syscall(__NR_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION) > 0;
    if (throughProgram && !landlock)
        QSKIP("the kernel offers no Landlock: the program's transfers are not confined here");

    const QString area = m_dir->filePath(QStringLiteral("area"));
    const QString dest = area + QStringLiteral("/drop zone");
    const QString beside = area + QStringLiteral("/kept.txt");
    const QString home = m_dir->filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(dest));
    QVERIFY(QDir().mkpath(home));
    QVERIFY(writeBytes(beside, "kept"));
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("VANTREL_STANDIN_BESIDE"), beside);

    QString words;
    if (throughProgram) {
        const QString portable = m_dir->filePath(QStringLiteral("portable"));
        QVERIFY(QDir().mkpath(portable));
        for (const char *built : {VANTREL_FILE, BASE_FILE, TOOLKIT_FILE, FADEWELL}) {
            const QString file = QString::fromLocal8Bit(built);
            QVERIFY2(QFile::copy(file, portable + u'/' + QFileInfo(file).fileName()), built);
        }
        QVERIFY(QFile::copy(QStringLiteral(STANDIN_MODULE),
                            portable + QStringLiteral("/" CURLFETCH_NAME)));
        QVERIFY(writeBytes(portable + QStringLiteral("/Vantrel.ini"),
                           "[POSITION]\r\nLeft=600\r\nTop=600\r\n[PATHS]\r\nDestination=" +
                               QFile::encodeName(dest) + "\r\n"));
        const QString window = start(QStringLiteral("Vantrel"), portable, {}, environment);
        QVERIFY(!window.isEmpty());
        QTRY_COMPARE(geometryOf(window), QRect(40, 40, 175, 58));
        XdndDrag drag(QStringLiteral(DRAGSOURCE),
                      QStandardPaths::findExecutable(QStringLiteral("xdotool")));
        const QString link = QStringLiteral("http://127.0.0.1:9/files/code.zip");
        dropOnIcon(drag, {40, 40}, 90, {QStringLiteral("--text"), QStringLiteral("My Project")});
        if (QTest::currentTestFailed())
            return;
        dropOnIcon(drag, {40, 40}, 2070,
                   {QStringLiteral("--uri-list"), link, QStringLiteral("--text"), link});
        if (QTest::currentTestFailed())
            return;
        // The failed item's line on the standard error gives the module's words.
        QString errors;
        const QString prefix = QStringLiteral("Vantrel: My_Project.zip: ");
        QTRY_VERIFY_WITH_TIMEOUT(
            (errors += QString::fromLocal8Bit(m_vantrel->readAllStandardError())).contains(prefix),
            testlimit::untilTheTestEnds());
        const qsizetype at = errors.indexOf(prefix) + prefix.size();
        words = errors.mid(at, errors.indexOf(u'\n', at) - at);
        exitByItsButton(drag, {40, 40}, window);
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(m_vantrel->state(), QProcess::NotRunning,
                                  testlimit::untilTheTestEnds());
        QCOMPARE(m_vantrel->exitCode(), 0);
        QVERIFY2(readAll(portable + QStringLiteral("/dl.log"))
                     .endsWith("\r\n My_Project.zip\r\n>>>> Failure!\r\n"),
                 readAll(portable + QStringLiteral("/dl.log")).constData());
    } else {
        const ScopedEnvironment scoped(environment);
        // A copy of its own, so that loading it runs its start-up code.
        const QString copy = m_dir->filePath(QStringLiteral("standin-control.so"));
        QVERIFY(QFile::copy(QStringLiteral(STANDIN_MODULE), copy));
        QLibrary module(copy);
        QVERIFY2(module.load(), qPrintable(module.errorString()));
        const auto fetch = reinterpret_cast<CurlFetchFunction>(module.resolve(kCurlFetchSymbol));
        QVERIFY(fetch);
        const CurlFetchRequest request{"http://127.0.0.1:9/files/code.zip", 0, nullptr, 60};
        long status = 0;
        CurlFetchReport report{};
        QVERIFY(!fetch(&request, nullptr, nullptr, nullptr, &status, &report));
        words = QString::fromLocal8Bit(report.text);
    }

    const QString outcome =
        throughProgram ? QString::fromLocal8Bit(std::strerror(EACCES)) : QStringLiteral("written");
    QCOMPARE(
        words,
        QStringLiteral("at load: home %1, beside %1; at fetch: home %1, beside %1").arg(outcome));
    for (const char *name : {"written-at-load", "written-at-fetch"})
        QCOMPARE(QFileInfo::exists(home + u'/' + QLatin1String(name)), !throughProgram);
    QCOMPARE(readAll(beside),
             throughProgram ? QByteArray("kept") : QByteArray("written by the download module\n"));
    QCOMPARE(testfiles::entries(area),
             QStringList({QStringLiteral("drop zone"), QStringLiteral("kept.txt")}));
    QCOMPARE(testfiles::entries(dest), QStringList());
}

QTEST_MAIN(tst_Vantrel_xvfb)
#include "tst_Vantrel_xvfb.moc"
