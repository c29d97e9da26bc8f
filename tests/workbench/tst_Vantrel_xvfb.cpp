// The real Vantrel program on an X server of its own (Xvfb, no window
// manager): where and how its window appears, its command buttons' faces on
// the screen, and the settings it writes when it is asked to end.

#include "testfiles.h"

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
#include <optional>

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
    void withoutControlLibrary();
    void anotherNameAnotherFile();

private:
    // Copies the program, its toolkit and, when withLibrary, Fadewell into the test's
    // folder, so its settings file lies there, and starts it. The window's
    // X id; 0 when it did not appear.
    QString start(bool withLibrary = true, const QString &name = QStringLiteral("Vantrel"));
    QString iniPath() const { return m_dir->filePath(QStringLiteral("Vantrel.ini")); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_vantrel;
};

namespace {

using testfiles::readAll;
using testfiles::writeBytes;

const QByteArray savedSettings =
    "[POSITION]\r\nLeft=1500\r\nTop=3000\r\n[PATHS]\r\nDestination=/srv/drops\r\n";

// Runs a tool to its end; its standard output, trimmed, when it succeeded.
std::optional<QString> run(const QString &name, const QStringList &args)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(name), args);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

// What a tool printed; empty when it failed.
QString tool(const QString &name, const QStringList &args)
{
    return run(name, args).value_or(QString());
}

// The window's place and size on the screen, from xwininfo.
QRect geometryOf(const QString &window)
{
    const QString info = tool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
    const auto number = [&](const char *label) {
        const QRegularExpression line(QLatin1String(label) + QStringLiteral(":\\s*(-?\\d+)"));
        return line.match(info).captured(1).toInt();
    };
    return {number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
            number("Height")};
}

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

} // namespace

void tst_Vantrel_xvfb::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server: run under Xvfb with QT_QPA_PLATFORM=xcb");
    for (const char *name : {"xdotool", "xwininfo", "xprop"}) {
        if (QStandardPaths::findExecutable(QLatin1String(name)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed (scripts/setup.sh installs it)")
                                 .arg(QLatin1String(name))));
    }
    QVERIFY2(QFile::exists(QStringLiteral(VANTREL)), VANTREL);
}

void tst_Vantrel_xvfb::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_Vantrel_xvfb::cleanup()
{
    if (m_vantrel && m_vantrel->state() != QProcess::NotRunning) {
        m_vantrel->kill();
        m_vantrel->waitForFinished(5000);
    }
    m_vantrel.reset();
    m_dir.reset();
}

QString tst_Vantrel_xvfb::start(bool withLibrary, const QString &name)
{
    const QString program = m_dir->filePath(name);
    if (!QFile::copy(QStringLiteral(VANTREL), program))
        return QString();
    // The toolkit lies beside the program, as it is shipped.
    QStringList libraries{QFileInfo(QStringLiteral(TOOLKIT)).fileName() + u'*'};
    if (withLibrary)
        libraries << QFileInfo(QStringLiteral(FADEWELL)).fileName() + u'*';
    const QDir built = QFileInfo(QStringLiteral(FADEWELL)).dir();
    for (const QString &name : built.entryList(libraries, QDir::Files)) {
        if (!QFile::copy(built.filePath(name), m_dir->filePath(name)))
            return QString();
    }

    m_vantrel = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Its component registry is the test's own.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir->filePath(QStringLiteral("config")));
    m_vantrel->setProcessEnvironment(env);
    m_vantrel->start(program, {});
    if (!m_vantrel->waitForStarted(10000))
        return QString();
    const QString pid = QString::number(m_vantrel->processId());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString found =
            tool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                             QStringLiteral("--pid"), pid, QStringLiteral("--name"),
                                             QStringLiteral("^Vorla-Downloader$")});
        if (!found.isEmpty())
            return found.split(u'\n').first();
        QTest::qWait(100);
    }
    return QString();
}

void tst_Vantrel_xvfb::opensFramelessOnTopAtSavedPlace()
{
    QVERIFY(writeBytes(iniPath(), savedSettings));
    const QString window = start();
    QVERIFY(!window.isEmpty());

    // 1500 and 3000 twips: 100 and 200 pixels; the compact strip, 2625 by 875.
    QTRY_COMPARE(geometryOf(window), QRect(100, 200, 175, 58));
    const QString state =
        tool(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_STATE")});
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
    QVERIFY(writeBytes(iniPath(), savedSettings));
    const QString window = start();
    QVERIFY(!window.isEmpty());
    QTRY_COMPARE(geometryOf(window), QRect(100, 200, 175, 58));

    // A click on the arrow (1125, 585, 240 x 240 twips) expands the strip to
    // 2020 twips.
    QVERIFY(run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("183"),
                                            QStringLiteral("247"), QStringLiteral("click"),
                                            QStringLiteral("1")}));
    QTRY_COMPARE(geometryOf(window).height(), 134);
    QTest::qWait(300); // the buttons paint after the window grows

    const QImage shot =
        QGuiApplication::primaryScreen()->grabWindow(0, 100, 200, 175, 134).toImage();
    QVERIFY(!shot.isNull());
    const QString saved = m_dir->filePath(QStringLiteral("expanded.png"));
    shot.save(saved);
    // The four buttons at 875, 1160, 1445 and 1730 twips, 285 high.
    for (int i = 0; i < 4; ++i) {
        const int top = (875 + 285 * i) / 15;
        const QRect face(2, top + 3, 171, 19 - 6);
        const double share = yellowShare(shot, face);
        QVERIFY2(share >= 0.5, qPrintable(QStringLiteral("cmd(%1): %2 of its face yellow; see %3")
                                              .arg(i)
                                              .arg(share)
                                              .arg(saved)));
    }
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

    QVERIFY(writeBytes(iniPath(), savedSettings));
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
              QStringList{QStringLiteral("mousemove"), QStringLiteral("134"), QStringLiteral("249")},
              QStringList{QStringLiteral("mouseup"), QStringLiteral("1")}}) {
            QVERIFY(run(QStringLiteral("xdotool"), step));
            QTest::qWait(100);
        }
        QTRY_COMPARE(geometryOf(window).topLeft(), QPoint(110, 204));
        expected.replace("Left=1500", "Left=1650").replace("Top=3000", "Top=3060");
    }
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("dl.log"))));

    m_vantrel->terminate(); // SIGTERM
    QVERIFY(m_vantrel->waitForFinished(10000));
    QCOMPARE(m_vantrel->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_vantrel->exitCode(), 0);
    QCOMPARE(readAll(iniPath()), expected);
    // The log is saved only by the Exit command.
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("dl.log"))));
}

void tst_Vantrel_xvfb::withoutControlLibrary()
{
    QVERIFY(writeBytes(iniPath(), savedSettings));
    const QString window = start(false);
    QVERIFY(!window.isEmpty());
    QTRY_COMPARE(geometryOf(window), QRect(100, 200, 175, 58));

    m_vantrel->terminate();
    QVERIFY(m_vantrel->waitForFinished(10000));
    QCOMPARE(m_vantrel->exitCode(), 0);
    QCOMPARE(readAll(iniPath()), savedSettings);
    // One line says what is missing and where it was looked for.
    const QStringList lines =
        QString::fromLocal8Bit(m_vantrel->readAllStandardError())
            .split(u'\n', Qt::SkipEmptyParts)
            .filter(QRegularExpression(QStringLiteral("^Vantrel")));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(m_dir->filePath(QStringLiteral("Fadewell"))),
             qPrintable(lines.first()));
}

void tst_Vantrel_xvfb::anotherNameAnotherFile()
{
    QVERIFY(writeBytes(iniPath(), savedSettings));
    const QString window = start(true, QStringLiteral("Strip"));
    QVERIFY(!window.isEmpty());
    // Strip.ini does not exist yet: the defaults.
    QTRY_COMPARE(geometryOf(window), QRect(0, 0, 175, 58));

    m_vantrel->terminate();
    QVERIFY(m_vantrel->waitForFinished(10000));
    QCOMPARE(readAll(m_dir->filePath(QStringLiteral("Strip.ini"))),
             QByteArray("[POSITION]\r\nLeft=0\r\nTop=0\r\n[PATHS]\r\nDestination=<no value>\r\n"));
    QCOMPARE(readAll(iniPath()), savedSettings);
}

QTEST_MAIN(tst_Vantrel_xvfb)
#include "tst_Vantrel_xvfb.moc"
