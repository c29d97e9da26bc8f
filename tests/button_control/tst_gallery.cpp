// The gallery program run as a process on the offscreen platform: its
// screenshot is a PNG of the window, with every button in its grid cell.

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <cstdlib>
#include <iterator>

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

// The face colours every cell must show, as &H00BBGGRR: the gradient's top
// and bottom colour, and the light and dark edge. Rows 0-14 are the preset
// table; Custom has the colours the gallery gives it; the examples below
// are Blue pressed, SoftGray disabled and Yellow with an icon.
struct FaceColours
{
    const char *caption;
    quint32 top;
    quint32 bottom;
    quint32 lightEdge;
    quint32 darkEdge;
    bool pressed;
};

// clang-format off
constexpr FaceColours kFaces[] = {
    // caption      top       bottom    light     dark      pressed
    {"Flat",      0x808080, 0x808080, 0xE0E0E0, 0x606060, false},
    {"Autumn",    0x80A0A0, 0x406060, 0xB0D0D0, 0x608080, false},
    {"Spring",    0x60A080, 0x004020, 0x90D0B0, 0x406060, false},
    {"Summer",    0x4060D0, 0x000040, 0x7090D0, 0x102040, false},
    {"Winter",    0xF0F0F0, 0x806060, 0xF08080, 0x802040, false},
    {"Purple",    0xA090A0, 0x400040, 0x908090, 0x402040, false},
    {"Pink",      0xA0A0D0, 0x707080, 0xC0C0F0, 0x8080A0, false},
    {"Blue",      0xA08070, 0x402020, 0xD05050, 0x802020, false},
    {"Yellow",    0x80F0F0, 0x20A0A0, 0x80FFFF, 0x208080, false},
    {"Brown",     0x60A0F0, 0x203080, 0x2080F0, 0x104080, false},
    {"GrayOrang", 0xFFFFFF, 0xCCCCCC, 0x2080F0, 0x104080, false},
    {"NeonBlue",  0xFFCC22, 0x444444, 0xF3CD69, 0x6B5007, false},
    {"NeonGreen", 0xCCCC22, 0x444444, 0xBFBB0D, 0x525805, false},
    {"HardGray",  0x777777, 0x111111, 0xC0C0C0, 0x404040, false},
    {"SoftGray",  0xEEEEEE, 0xAAAAAA, 0xC0C0C0, 0x404040, false},
    {"Custom",    0xF0C8E6, 0x808000, 0xFFF0FF, 0x404000, false},
    {"Pressed",   0xA08070, 0x402020, 0xD05050, 0x802020, true},
    {"Disabled",  0xEEEEEE, 0xAAAAAA, 0xC0C0C0, 0x404040, false},
    {"Icon",      0x80F0F0, 0x20A0A0, 0x80FFFF, 0x208080, false},
};
// clang-format on

QColor fromOle(quint32 colour)
{
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

// The colour a gradient shows at twip row y of a panel h twips high.
QColor gradientAt(quint32 top, quint32 bottom, int y, int h)
{
    const QColor t = fromOle(top);
    const QColor b = fromOle(bottom);
    const auto at = [&](int from, int to) {
        return int(std::lround(from - double(y) * (from - to) / (h - 1)));
    };
    return QColor(at(t.red(), b.red()), at(t.green(), b.green()), at(t.blue(), b.blue()));
}

// Each component within one of the expected (the running values are kept as
// decimal text, so a half can round either way).
bool near(QColor actual, QColor expected)
{
    return std::abs(actual.red() - expected.red()) <= 1 &&
           std::abs(actual.green() - expected.green()) <= 1 &&
           std::abs(actual.blue() - expected.blue()) <= 1;
}

QString describe(QColor c)
{
    return QStringLiteral("%1,%2,%3").arg(c.red()).arg(c.green()).arg(c.blue());
}

void GalleryTest::buttonInItsCell_data()
{
    QTest::addColumn<int>("cell");
    for (int cell = 0; cell < int(std::size(kFaces)); ++cell)
        QTest::newRow(kFaces[cell].caption) << cell;
}

// Each cell shows its face: both panels with the gradient of its preset from
// the first to the last row inside the edge, and the raised edge (light top
// and left, dark bottom and right; the dark lines also take the top-right and
// bottom-left pixels); a pressed caption panel has the two edge colours
// exchanged, while its icon panel stays raised. The gap to the left is bare.
void GalleryTest::buttonInItsCell()
{
    QFETCH(int, cell);
    const FaceColours &face = kFaces[cell];
    const QRect rect(QPoint(kMargin + (cell % 4) * kColumnPitch, kMargin + (cell / 4) * kRowPitch),
                     kButtonSize);
    // The square icon panel, then the caption panel, in pixels of the shot.
    const int side = rect.height();
    const QRect panels[] = {QRect(rect.topLeft(), QSize(side, side)),
                            QRect(rect.left() + side, rect.top(), rect.width() - side, side)};
    const int heightTwips = side * kTwipsPerPixel;

    // The first pixel that is off, if any.
    QString fault;
    const auto check = [&](const QRect &panel, int x, int y, QColor expected, bool exact,
                           const char *where) {
        const QColor actual = m_shot.pixelColor(panel.left() + x, panel.top() + y);
        if (!fault.isEmpty() || (exact ? actual == expected : near(actual, expected)))
            return;
        fault = QStringLiteral("%1 at %2,%3 of a %4x%5 panel: %6, expected %7")
                    .arg(QLatin1String(where))
                    .arg(x)
                    .arg(y)
                    .arg(panel.width())
                    .arg(panel.height())
                    .arg(describe(actual), describe(expected));
    };
    for (const QRect &panel : panels) {
        const bool pressed = face.pressed && panel != panels[0];
        const QColor light = fromOle(pressed ? face.darkEdge : face.lightEdge);
        const QColor dark = fromOle(pressed ? face.lightEdge : face.darkEdge);
        const int right = panel.width() - 1;
        const int bottom = panel.height() - 1;
        for (int x = 0; x < right; ++x) {
            check(panel, x, 0, light, true, "top edge");
            check(panel, x + 1, bottom, dark, true, "bottom edge");
        }
        for (int y = 0; y < bottom; ++y) {
            check(panel, 0, y, light, true, "left edge");
            check(panel, right, y + 1, dark, true, "right edge");
        }
        check(panel, right, 0, dark, true, "top-right corner");
        check(panel, 0, bottom, dark, true, "bottom-left corner");

        // The first and last gradient rows inside the edge. Each device row
        // shows the last twip row that falls on it.
        for (const int row : {1, bottom - 1}) {
            const int twipRow = row * kTwipsPerPixel + kTwipsPerPixel - 1;
            const QColor expected = gradientAt(face.top, face.bottom, twipRow, heightTwips);
            for (int x = 1; x < right; ++x)
                check(panel, x, row, expected, false, "gradient");
        }
    }
    QVERIFY2(fault.isEmpty(), qPrintable(fault));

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
