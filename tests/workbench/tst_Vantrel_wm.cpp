// The real Vantrel program, installed as a user installs it (cmake --install
// into the test's folder), on an X server of its own with a window manager
// (openbox) that frames its windows, as on a user's desktop: where the About
// window and its title bar appear beside the strip, that its frame leaves
// its button room, that Space and Return on the button switch its texts and
// that Esc closes it with the focus on its button.

#include "testfiles.h"
#include "testlimit.h"
#include "testprocess.h"
#include "windowmanager.h"
#include "xtools.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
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
    void buttonFocusShown_data();
    void buttonFocusShown();

private:
    // Starts the installed program, at the screen scale given (Qt's
    // QT_SCALE_FACTOR; empty for none). The strip's X id; empty when it did
    // not appear.
    QString start(const QString &scale = QString());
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
    std::unique_ptr<WindowManager> m_wm;
    QRect m_workArea;
    std::unique_ptr<QProcess> m_vantrel;
};

namespace {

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
// 3735 x 2745 twips with its frame, 200 twips (13 pixels) right of the strip,
// but higher where the frame leaves less than 2775 twips inside: the label,
// the button and below it as much room as the label has on its left.
constexpr QSize stripSize(175, 58);
constexpr int expandedHeight = 134;
constexpr QSize aboutOuterSize(249, 183);
constexpr QSize aboutClientNeeded(242, 185);
constexpr int gapToStrip = 13;

// The window's picture as xwd takes it; empty when it failed.
QByteArray pictureOf(const QString &window)
{
    QProcess xwd;
    xwd.start(QStandardPaths::findExecutable(QStringLiteral("xwd")),
              {QStringLiteral("-id"), window, QStringLiteral("-silent")});
    if (!xwd.waitForFinished(10000) || xwd.exitCode() != 0)
        return {};
    return xwd.readAllStandardOutput();
}

} // namespace

void tst_Vantrel_wm::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server: run under Xvfb with QT_QPA_PLATFORM=xcb");
    for (const char *name : {"openbox", "xdotool", "xwininfo", "xprop", "xwd"}) {
        if (QStandardPaths::findExecutable(QLatin1String(name)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed (scripts/setup.sh installs it)")
                                 .arg(QLatin1String(name))));
    }
    QVERIFY2(!WindowManager::runs(), "the X server has a window manager already");

    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    const QString prefix = m_home->filePath(QStringLiteral("prefix"));
    m_program = prefix + QStringLiteral("/" BIN_DIR "/Vantrel");
    QVERIFY(installBuild(QStringLiteral(CMAKE_COMMAND), QStringLiteral(BUILD_DIR), prefix));
    QVERIFY2(QFileInfo(m_program).isExecutable(), qPrintable(m_program));

    m_wm = std::make_unique<WindowManager>(m_home->path());
    QVERIFY(m_wm->start());

    // The area windows may take, as the window manager tells it.
    QString workArea;
    QTRY_VERIFY_WITH_TIMEOUT(
        (workArea = tool(QStringLiteral("xprop"),
                         {QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")}))
            .contains(u'='),
        testlimit::untilTheTestEnds());
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)")).match(workArea);
    QVERIFY2(match.hasMatch(), qPrintable(workArea));
    m_workArea = QRect(match.captured(1).toInt(), match.captured(2).toInt(),
                       match.captured(3).toInt(), match.captured(4).toInt());
}

void tst_Vantrel_wm::cleanupTestCase()
{
    m_wm.reset();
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

QString tst_Vantrel_wm::start(const QString &scale)
{
    m_vantrel = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Its component registry is the test's own.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home->filePath(QStringLiteral("config")));
    if (!scale.isEmpty())
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
    m_vantrel->setProcessEnvironment(env);
    m_vantrel->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_vantrel->start(m_program, {});
    if (!m_vantrel->waitForStarted(testlimit::untilTheTestEnds()))
        return QString();
    QString strip;
    const bool shown = QTest::qWaitFor(
        [&] { return !(strip = windowNamed(QStringLiteral("^Vorla-Downloader"))).isEmpty(); },
        testlimit::untilTheTestEnds());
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
    // must stand: its left edge, and its top edge or, where "low" is true,
    // its bottom edge on the work area's bottom.
    QTest::addColumn<QPoint>("strip");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<bool>("low");

    const QRect work = m_workArea;
    const int beside = stripSize.width() + gapToStrip;
    // A first start puts the strip in the corner: the title bar at the very top.
    QTest::newRow("strip in the corner")
        << work.topLeft() << work.left() + beside << work.top() << false;
    const QPoint middle = work.topLeft() + QPoint(400, 300);
    QTest::newRow("strip in the middle") << middle << middle.x() + beside << middle.y() << false;
    // Kept inside the screen, the close box in reach.
    const QPoint right(work.right() + 1 - stripSize.width(), work.top() + 200);
    QTest::newRow("strip at the right edge")
        << right << work.right() + 1 - aboutOuterSize.width() << right.y() << false;
    const QPoint low(work.left() + 300, work.bottom() + 1 - expandedHeight - 20);
    QTest::newRow("strip low on the screen") << low << low.x() + beside << 0 << true;
}

// The command "HowTo + About" clicked for real: the window manager frames the
// About window, whose frame stands at the strip's top, 200 twips to its right,
// 3735 twips wide with the frame and high enough inside for its controls,
// inside the screen. Space on its button shows the About text, Return the
// HowTo text again; Esc closes it while its button has the focus, and the
// strip opens it again.
void tst_Vantrel_wm::aboutWindowOnTheDesktop()
{
    QFETCH(QPoint, strip);
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(bool, low);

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
            !(about = windowNamed(QStringLiteral("^About - Vorla-downloader"))).isEmpty(),
            testlimit::untilTheTestEnds());
        QTRY_VERIFY_WITH_TIMEOUT(frameGeometryOf(about).isValid(), testlimit::untilTheTestEnds());
        const QRect client = geometryOf(about);
        const int decorations = frameGeometryOf(about).height() - client.height();
        QVERIFY2(decorations > 0, "the window manager frames the About window");
        const QSize outer(
            aboutOuterSize.width(),
            std::max(aboutOuterSize.height(), aboutClientNeeded.height() + decorations));
        const QRect frame(QPoint(left, low ? m_workArea.bottom() + 1 - outer.height() : top),
                          outer);
        QTRY_COMPARE_WITH_TIMEOUT(frameGeometryOf(about), frame, testlimit::untilTheTestEnds());
        QVERIFY2(geometryOf(about).width() >= aboutClientNeeded.width() &&
                     geometryOf(about).height() >= aboutClientNeeded.height(),
                 "the label and the button fit inside the frame");

        // The window manager gives it the focus, and its button takes it.
        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), about, testlimit::untilTheTestEnds());
        QByteArray howTo;
        QTRY_VERIFY_WITH_TIMEOUT(!(howTo = pictureOf(about)).isEmpty(),
                                 testlimit::untilTheTestEnds());
        QVERIFY(run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("space")}));
        QTRY_VERIFY_WITH_TIMEOUT(pictureOf(about) != howTo, testlimit::untilTheTestEnds());
        QVERIFY(run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")}));
        QTRY_COMPARE_WITH_TIMEOUT(pictureOf(about), howTo, testlimit::untilTheTestEnds());
        QVERIFY(run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")}));
        QTRY_VERIFY_WITH_TIMEOUT(windowNamed(QStringLiteral("^About - Vorla-downloader")).isEmpty(),
                                 testlimit::untilTheTestEnds());
        QCOMPARE(m_vantrel->state(), QProcess::Running);
    }
}

void tst_Vantrel_wm::buttonFocusShown_data()
{
    QTest::addColumn<int>("scale");
    QTest::newRow("scale 1") << 1;
    QTest::newRow("scale 2") << 2;
}

// Tab onto a command button of the real strip: a dashed frame 2 pixels
// inside the button's edge shows the focus, in device pixels at the
// screen's scale; it goes when Tab moves on.
void tst_Vantrel_wm::buttonFocusShown()
{
    QFETCH(int, scale);
    QVERIFY(QDir().mkpath(QFileInfo(iniPath()).path()));
    const QPoint strip = m_workArea.topLeft() + QPoint(200, 100);
    QVERIFY(testfiles::writeBytes(iniPath(),
                                  "[POSITION]\r\nLeft=" + QByteArray::number(strip.x() * 15) +
                                      "\r\nTop=" + QByteArray::number(strip.y() * 15) +
                                      "\r\n[PATHS]\r\nDestination=/srv/drops\r\n"));
    const QString window = start(QString::number(scale));
    QVERIFY(!window.isEmpty());
    // Where the window manager put it, in device pixels.
    QRect placed;
    QTRY_COMPARE_WITH_TIMEOUT((placed = geometryOf(window)).size(), stripSize * scale,
                              testlimit::untilTheTestEnds());
    // The window manager gives the new strip the focus, and the first drop
    // icon takes it.
    QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), window, testlimit::untilTheTestEnds());
    QVERIFY(clickAt(placed.topLeft() + QPoint(75 + 8, 39 + 8) * scale));
    QTRY_COMPARE_WITH_TIMEOUT(geometryOf(window).height(), expandedHeight * scale,
                              testlimit::untilTheTestEnds());

    // The first button: 875 twips down, the strip's width, 285 twips high.
    const QRect button(placed.topLeft() + QPoint(0, 58 * scale), QSize(175, 19) * scale);
    const auto shot = [&button] {
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, button.x(), button.y(), button.width(), button.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    // The button is drawn once its face has more than a few colours, where
    // the window's background has one.
    const auto drawn = [](const QImage &image) {
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                colours.insert(image.pixel(x, y));
        }
        return colours.size() > 10;
    };
    // The drop icons and the arrow, then the first button. The pointer
    // rests on the arrow, away from the button.
    for (int tab = 0; tab < 4; ++tab)
        QVERIFY(run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Tab")}));
    QImage before;
    QTRY_VERIFY_WITH_TIMEOUT(drawn(before = shot()), testlimit::untilTheTestEnds());
    QVERIFY(run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Tab")}));
    QImage focused;
    QTRY_VERIFY_WITH_TIMEOUT((focused = shot()) != before, testlimit::untilTheTestEnds());

    // Every pixel that changed lies on the frame's line, 2 logical pixels in
    // from the edge and one logical pixel wide.
    const QRect line = QRect(QPoint(0, 0), QSize(175, 19)).adjusted(2, 2, -2, -2);
    int changed = 0;
    for (int y = 0; y < focused.height(); ++y) {
        for (int x = 0; x < focused.width(); ++x) {
            if (focused.pixel(x, y) == before.pixel(x, y))
                continue;
            const QPoint at(x / scale, y / scale);
            const bool across = at.x() >= line.left() && at.x() <= line.right();
            const bool down = at.y() >= line.top() && at.y() <= line.bottom();
            QVERIFY2((down && (at.x() == line.left() || at.x() == line.right())) ||
                         (across && (at.y() == line.top() || at.y() == line.bottom())),
                     qPrintable(QStringLiteral("changed at %1, %2").arg(x).arg(y)));
            ++changed;
        }
    }
    const int perimeter = 2 * (line.width() + line.height()) * scale * scale;
    QVERIFY2(changed > perimeter / 4,
             qPrintable(QStringLiteral("%1 of %2").arg(changed).arg(perimeter)));
    QVERIFY(run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Tab")}));
    QTRY_COMPARE_WITH_TIMEOUT(shot(), before, testlimit::untilTheTestEnds());
}

QTEST_MAIN(tst_Vantrel_wm)
#include "tst_Vantrel_wm.moc"
