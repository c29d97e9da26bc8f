// The gallery program run as a process on the offscreen platform: its
// screenshot is a PNG of the window, with every button in its grid cell.

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The gallery's window at 15 twips per pixel (the offscreen platform's 96
// dpi): four columns of 2610 x 390 twip buttons with 120 twip gaps and
// margins, five rows.
constexpr int kTwipsPerPixel = 15;
constexpr QSize kWindowSize(11040 / kTwipsPerPixel, 2670 / kTwipsPerPixel);
constexpr QSize kButtonSize(2610 / kTwipsPerPixel, 390 / kTwipsPerPixel);
constexpr int kMargin = 120 / kTwipsPerPixel;
constexpr int kColumnPitch = (2610 + 120) / kTwipsPerPixel;
constexpr int kRowPitch = (390 + 120) / kTwipsPerPixel;
const QColor kBackground(0xEC, 0xE9, 0xD8);

struct Run
{
    int exitCode = -1;
    QByteArray errors;
};

// Runs the gallery with a home folder of its own, so no registry of the
// user's decides where the control comes from.
Run runGallery(const QStringList &arguments, const QString &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.remove(QStringLiteral("XDG_CONFIG_HOME"));

    QProcess gallery;
    gallery.setProcessEnvironment(environment);
    gallery.start(QStringLiteral(GALLERY_PATH), arguments);
    Run run;
    if (!gallery.waitForFinished(30000)) {
        gallery.kill();
        gallery.waitForFinished();
        return run;
    }
    run.exitCode = gallery.exitStatus() == QProcess::NormalExit ? gallery.exitCode() : -1;
    run.errors = gallery.readAllStandardError();
    return run;
}

} // namespace

class GalleryTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void screenshotIsPngOfTheWindow();
    void buttonInItsCell_data();
    void buttonInItsCell();
    void unwritableScreenshotFails();

private:
    QTemporaryDir m_temp;
    QImage m_shot;
};

void GalleryTest::initTestCase()
{
    QVERIFY(m_temp.isValid());
    QVERIFY(QDir(m_temp.path()).mkpath(QStringLiteral("home")));
    const QString file = m_temp.filePath(QStringLiteral("gallery.png"));
    const Run run =
        runGallery({QStringLiteral("--screenshot"), file}, m_temp.filePath(QStringLiteral("home")));
    QVERIFY2(run.exitCode == 0, run.errors.constData());
    QFile png(file);
    QVERIFY(png.open(QIODevice::ReadOnly));
    QVERIFY(png.read(8) == QByteArray("\x89PNG\r\n\x1a\n", 8));
    png.close();
    QVERIFY(m_shot.load(file, "PNG"));
}

void GalleryTest::screenshotIsPngOfTheWindow()
{
    QCOMPARE(m_shot.size(), kWindowSize);
}

void GalleryTest::buttonInItsCell_data()
{
    QTest::addColumn<int>("cell");
    const char *const captions[] = {
        "Flat",     "Autumn", "Spring",  "Summer",    "Winter",   "Purple",    "Pink",
        "Blue",     "Yellow", "Brown",   "GrayOrang", "NeonBlue", "NeonGreen", "HardGray",
        "SoftGray", "Custom", "Pressed", "Disabled",  "Icon",
    };
    int cell = 0;
    for (const char *caption : captions) {
        QTest::newRow(caption) << cell;
        ++cell;
    }
}

// Something is painted inside the cell, and the gap to its left is bare.
void GalleryTest::buttonInItsCell()
{
    QFETCH(int, cell);
    const QRect rect(QPoint(kMargin + (cell % 4) * kColumnPitch, kMargin + (cell / 4) * kRowPitch),
                     kButtonSize);

    int painted = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            painted += m_shot.pixelColor(x, y) != kBackground;
    QVERIFY2(painted > rect.width() * rect.height() / 2,
             qPrintable(QStringLiteral("%1 of %2 pixels painted")
                            .arg(painted)
                            .arg(rect.width() * rect.height())));

    const int gapX = rect.left() - kMargin / 2;
    QCOMPARE(m_shot.pixelColor(gapX, rect.center().y()), kBackground);
}

void GalleryTest::unwritableScreenshotFails()
{
    const QString file = m_temp.filePath(QStringLiteral("no/such/folder/gallery.png"));
    const Run run =
        runGallery({QStringLiteral("--screenshot"), file}, m_temp.filePath(QStringLiteral("home")));
    QVERIFY(run.exitCode != 0);
    QVERIFY(!QFile::exists(file));
}

QTEST_GUILESS_MAIN(GalleryTest)
#include "tst_gallery.moc"
