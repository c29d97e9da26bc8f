// The real Vantrel program, installed as a user installs it (cmake --install
// into the test's folder), on an X server of its own with a window manager
// (openbox) that frames its windows, as on a user's desktop: where the About
// window and its title bar appear beside the strip, and that Esc closes it
// with the focus on its button.

#include "testfiles.h"
#include "testlimit.h"
#include "xtools.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using xtools::frameGeometryOf;
using xtools::geometryOf;
using xtools::run;
using xtools::tool;

class tst_Vantrel_wm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void aboutWindowOnTheDesktop_data();
    void aboutWindowOnTheDesktop();

private:
    // Starts the installed program. The strip's X id; empty when it did not
    // appear.
    QString start();
    // The installed program's settings file, in its user configuration
    // folder (the test's own).
    QString iniPath() const
    {
        return m_home->filePath(QStringLiteral("config/Vantrel/Vantrel.ini"));
    }
    // The program's visible window named by the pattern; empty for none.
    QString windowNamed(const QString &pattern) const;
    // A left click at p, in screen pixels.
    static bool clickAt(QPoint p);

    std::unique_ptr<QTemporaryDir> m_home; // the installed tree, the window manager's home
    QString m_program;
    std::unique_ptr<QProcess> m_wm;
    QRect m_workArea;
    std::unique_ptr<QProcess> m_vantrel;
};

namespace {

// The window manager's check window on the root: set once it manages the screen.
bool windowManagerRuns()
{
    return tool(QStringLiteral("xprop"),
                {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
        .contains(QLatin1String("window id"));
}

// The window that has the keyboard focus, as a decimal X id; empty for none.
QString activeWindow()
{
    const QString active = tool(QStringLiteral("xprop"),
                                {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")});
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("# (0x[0-9a-f]+)")).match(active);
    bool ok = false;
    const qulonglong id = match.captured(1).toULongLong(&ok, 16);
    return ok && id != 0 ? QString::number(id) : QString();
}

// The strip: 2625 x 875 twips, 2020 high when expanded; the About window
// 3735 x 2745 twips with its frame, 200 twips (13 pixels) right of the strip.
constexpr QSize stripSize(175, 58);
constexpr int expandedHeight = 134;
constexpr QSize aboutOuterSize(249, 183);
constexpr int gapToStrip = 13;

} // namespace

void tst_Vantrel_wm::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server: run under Xvfb with QT_QPA_PLATFORM=xcb");
    for (const char *name : {"openbox", "xdotool", "xwininfo", "xprop"}) {
        if (QStandardPaths::findExecutable(QLatin1String(name)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed (scripts/setup.sh installs it)")
                                 .arg(QLatin1String(name))));
    }
    QVERIFY2(!windowManagerRuns(), "the X server has a window manager already");

    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    const QString prefix = m_home->filePath(QStringLiteral("prefix"));
    m_program = prefix + QStringLiteral("/" BIN_DIR "/Vantrel");
    QVERIFY(
        run(QStringLiteral(CMAKE_COMMAND), {QStringLiteral("--install"), QStringLiteral(BUILD_DIR),
                                            QStringLiteral("--prefix"), prefix}));
    QVERIFY2(QFileInfo(m_program).isExecutable(), qPrintable(m_program));

    // Its own configuration folder: the default configuration, nothing of the user's.
    m_wm = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_home->path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home->filePath(QStringLiteral("wmconfig")));
    m_wm->setProcessEnvironment(env);
    m_wm->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_wm->start(QStandardPaths::findExecutable(QStringLiteral("openbox")),
                {QStringLiteral("--sm-disable")});
    QVERIFY(m_wm->waitForStarted(testlimit::untilTheTestEnds()));
    QTRY_VERIFY_WITH_TIMEOUT(windowManagerRuns(), testlimit::untilTheTestEnds());

    // The area windows may take, as the window manager tells it.
    QString workArea;
    QTRY_VERIFY_WITH_TIMEOUT(
        (workArea = tool(QStringLiteral("xprop"),
                         {QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")}))
            .contains(u'='),
        20000);
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)")).match(workArea);
    QVERIFY2(match.hasMatch(), qPrintable(workArea));
    m_workArea = QRect(match.captured(1).toInt(), match.captured(2).toInt(),
                       match.captured(3).toInt(), match.captured(4).toInt());
}

void tst_Vantrel_wm::cleanupTestCase()
{
    if (m_wm && m_wm->state() != QProcess::NotRunning) {
        m_wm->terminate();
        if (!m_wm->waitForFinished(10000))
            m_wm->kill();
        m_wm->waitForFinished(5000);
    }
}

void tst_Vantrel_wm::init()
{
    QFile::remove(iniPath());
}

void tst_Vantrel_wm::cleanup()
{
    if (m_vantrel && m_vantrel->state() != QProcess::NotRunning) {
        m_vantrel->kill();
        m_vantrel->waitForFinished(5000);
    }
    m_vantrel.reset();
}

QString tst_Vantrel_wm::start()
{
    m_vantrel = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Its component registry is the test's own.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home->filePath(QStringLiteral("config")));
    m_vantrel->setProcessEnvironment(env);
    m_vantrel->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_vantrel->start(m_program, {});
    if (!m_vantrel->waitForStarted(testlimit::untilTheTestEnds()))
        return QString();
    QString strip;
    const bool shown = QTest::qWaitFor(
        [&] { return !(strip = windowNamed(QStringLiteral("^Vorla-Downloader"))).isEmpty(); },
        20000);
    return shown ? strip : QString();
}

QString tst_Vantrel_wm::windowNamed(const QString &pattern) const
{
    if (!m_vantrel)
        return QString();
    return tool(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                 QStringLiteral("--pid"), QString::number(m_vantrel->processId()),
                 QStringLiteral("--name"), pattern})
        .split(u'\n', Qt::SkipEmptyParts)
        .value(0);
}

bool tst_Vantrel_wm::clickAt(QPoint p)
{
    return run(QStringLiteral("xdotool"),
               {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()),
                QStringLiteral("click"), QStringLiteral("1")})
        .has_value();
}

void tst_Vantrel_wm::aboutWindowOnTheDesktop_data()
{
    // Where the strip stands (pixels), and where the About window's frame
    // must be.
    QTest::addColumn<QPoint>("strip");
    QTest::addColumn<QRect>("frame");

    const QRect work = m_workArea;
    const auto beside = [](QPoint strip) {
        return QRect(strip + QPoint(stripSize.width() + gapToStrip, 0), aboutOuterSize);
    };
    // A first start puts the strip in the corner: the title bar at the very top.
    QTest::newRow("strip in the corner") << work.topLeft() << beside(work.topLeft());
    QTest::newRow("strip in the middle")
        << work.topLeft() + QPoint(400, 300) << beside(work.topLeft() + QPoint(400, 300));
    // Kept inside the screen, the close box in reach.
    const QPoint right(work.right() + 1 - stripSize.width(), work.top() + 200);
    QTest::newRow("strip at the right edge")
        << right
        << QRect(QPoint(work.right() + 1 - aboutOuterSize.width(), right.y()), aboutOuterSize);
    const QPoint low(work.left() + 300, work.bottom() + 1 - expandedHeight - 20);
    QTest::newRow("strip low on the screen")
        << low
        << QRect(QPoint(low.x() + stripSize.width() + gapToStrip,
                        work.bottom() + 1 - aboutOuterSize.height()),
                 aboutOuterSize);
}

// The command "HowTo + About" clicked for real: the window manager frames the
// About window, whose frame stands at the strip's top, 200 twips to its right,
// 3735 x 2745 twips with the frame, inside the screen. Esc closes it while
// its button has the focus, and the strip opens it again.
void tst_Vantrel_wm::aboutWindowOnTheDesktop()
{
    QFETCH(QPoint, strip);
    QFETCH(QRect, frame);

    QVERIFY(QDir().mkpath(QFileInfo(iniPath()).path()));
    QVERIFY(testfiles::writeBytes(iniPath(),
                                  "[POSITION]\r\nLeft=" + QByteArray::number(strip.x() * 15) +
                                      "\r\nTop=" + QByteArray::number(strip.y() * 15) +
                                      "\r\n[PATHS]\r\nDestination=/srv/drops\r\n"));
    const QString window = start();
    QVERIFY(!window.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(geometryOf(window), QRect(strip, stripSize),
                              testlimit::untilTheTestEnds());

    // The arrow (1125, 585 twips, 16 pixels) expands the strip; then the
    // first button (875 twips down, 285 high).
    QVERIFY(clickAt(strip + QPoint(75 + 8, 39 + 8)));
    QTRY_COMPARE_WITH_TIMEOUT(geometryOf(window).height(), expandedHeight,
                              testlimit::untilTheTestEnds());
    for (int opening = 1; opening <= 2; ++opening) {
        QVERIFY(clickAt(strip + QPoint(87, 58 + 9)));
        QString about;
        QTRY_VERIFY_WITH_TIMEOUT(
            !(about = windowNamed(QStringLiteral("^About - Vorla-downloader"))).isEmpty(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(frameGeometryOf(about), frame, testlimit::untilTheTestEnds());

        // The window manager gives it the focus, and its button takes it.
        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), about, testlimit::untilTheTestEnds());
        QVERIFY(run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")}));
        QTRY_VERIFY_WITH_TIMEOUT(windowNamed(QStringLiteral("^About - Vorla-downloader")).isEmpty(),
                                 10000);
        QCOMPARE(m_vantrel->state(), QProcess::Running);
    }
}

QTEST_MAIN(tst_Vantrel_wm)
#include "tst_Vantrel_wm.moc"
