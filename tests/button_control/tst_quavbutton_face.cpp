// The painted face of a hosted button, read from its panels' retained
// drawing, and the layout of its parts, at 15 and at 12 twips per pixel.

#include "QuavPresets.h"
#include "quavhost.h"

#include <QApplication>
#include <QTest>
#include <cmath>

namespace {
QRgb rgbOf(tk::OleColor c)
{
    return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

struct Gradient
{
    int top[3];
    int bottom[3];
};

Gradient presetGradient(qint32 appearance)
{
    const fadewell::Preset *p = fadewell::FindPreset(appearance);
    return {{p->redTop, p->greenTop, p->blueTop}, {p->redBottom, p->greenBottom, p->blueBottom}};
}

// The colour of twip row y of a gradient over h twip rows.
QRgb rowColour(const Gradient &g, int y, int h)
{
    int c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = static_cast<int>(
            std::nearbyint(g.top[i] - y * double(g.top[i] - g.bottom[i]) / (h - 1)));
    return qRgb(c[0], c[1], c[2]);
}

// Checks a panel's retained drawing: each inner device row shows the last twip
// row that falls on it; the frame is light at top and left and dark at bottom
// and right (exchanged when pressed), the dark lines owning the top-right and
// bottom-left corners.
void verifyFace(const QImage &image, int twipHeight, int tpp, const Gradient &g, QRgb light,
                QRgb dark)
{
    QVERIFY(!image.isNull());
    const int w = image.width();
    const int h = image.height();
    QCOMPARE(h, twipHeight / tpp);
    for (int row = 1; row < h - 1; ++row) {
        const int lastTwip = std::min((row + 1) * tpp - 1, twipHeight - 1);
        const QRgb want = rowColour(g, lastTwip, twipHeight);
        for (const int col : {1, w / 2, w - 2})
            QCOMPARE(QColor(image.pixel(col, row)), QColor(want));
    }
    for (int col = 0; col < w - 1; ++col)
        QCOMPARE(QColor(image.pixel(col, 0)), QColor(light));
    for (int row = 0; row < h - 1; ++row)
        QCOMPARE(QColor(image.pixel(0, row)), QColor(light));
    for (int col = 0; col < w; ++col)
        QCOMPARE(QColor(image.pixel(col, h - 1)), QColor(dark));
    for (int row = 0; row < h; ++row)
        QCOMPARE(QColor(image.pixel(w - 1, row)), QColor(dark));
}
} // namespace

class TestQuavButtonFace : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { tk::SetTwipsPerPixelOverride(0, 0); }
    void presetFaces_data();
    void presetFaces();
    void customDefaults_data();
    void customDefaults();
    void customBeforeColoursKeepsPicture();
    void outsideRangeRepaintsLastPreset();
    void heightZero();
    void pressedLook_data();
    void pressedLook();
    void designLayout_data();
    void designLayout();
    void newCaptionIsRecentred();
    void narrowerThanTall();
    void widthZeroPlacesNothing();
    void refreshKeepsDrawing();
};

void TestQuavButtonFace::presetFaces_data()
{
    QTest::addColumn<int>("tpp");
    QTest::addColumn<int>("appearance");
    QTest::addColumn<int>("light");
    QTest::addColumn<int>("dark");
    for (const int tpp : {15, 12}) {
        const QByteArray at = " at " + QByteArray::number(tpp);
        QTest::newRow("Yellow" + at) << tpp << int(QuavButton_c::Yellow) << 0x80FFFF << 0x208080;
        QTest::newRow("Flat" + at) << tpp << int(QuavButton_c::Flat) << 0xE0E0E0 << 0x606060;
        QTest::newRow("NeonBlue" + at)
            << tpp << int(QuavButton_c::NeonBlue) << 0xF3CD69 << 0x6B5007;
    }
}

// Both panels of a 2610 x 390 button show the preset's gradient and frame.
void TestQuavButtonFace::presetFaces()
{
    QFETCH(int, tpp);
    QFETCH(int, appearance);
    QFETCH(int, light);
    QFETCH(int, dark);
    tk::SetTwipsPerPixelOverride(tpp, tpp);
    QuavHost host;
    host.button->SetAppearance(appearance);
    const Gradient g = presetGradient(appearance);
    verifyFace(host.parts().pic1()->image(), 390, tpp, g, rgbOf(light), rgbOf(dark));
    verifyFace(host.parts().pic2()->image(), 390, tpp, g, rgbOf(light), rgbOf(dark));
    QCOMPARE(host.parts().pic1()->image().width(), 2220 / tpp);
    QCOMPARE(host.parts().pic2()->image().width(), 390 / tpp);
}

void TestQuavButtonFace::customDefaults_data()
{
    QTest::addColumn<int>("tpp");
    QTest::newRow("15") << 15;
    QTest::newRow("12") << 12;
}

// Custom with the colours of a new button: E5E5E5 down to 808080, edges
// F5F5F5 and 505050, and the caption turns black.
void TestQuavButtonFace::customDefaults()
{
    QFETCH(int, tpp);
    tk::SetTwipsPerPixelOverride(tpp, tpp);
    QuavHost host;
    host.button->SetAppearance(QuavButton_c::Custom);
    const Gradient g{{0xE5, 0xE5, 0xE5}, {0x80, 0x80, 0x80}};
    verifyFace(host.parts().pic1()->image(), 390, tpp, g, rgbOf(0xF5F5F5), rgbOf(0x505050));
    verifyFace(host.parts().pic2()->image(), 390, tpp, g, rgbOf(0xF5F5F5), rgbOf(0x505050));
    QCOMPARE(host.button->ForeColor(), 0);
}

// A button whose colour properties were never set paints nothing for Custom:
// its panels keep the picture they had.
void TestQuavButtonFace::customBeforeColoursKeepsPicture()
{
    tk::SetTwipsPerPixelOverride(15, 15);
    QuavHost host(QuavHost::Start::Bare);
    const QImage flat = host.parts().pic1()->image();
    verifyFace(flat, 390, 15, presetGradient(QuavButton_c::Flat), rgbOf(0xE0E0E0), rgbOf(0x606060));
    host.button->SetAppearance(QuavButton_c::Custom);
    QCOMPARE(host.parts().pic1()->image(), flat);
    QCOMPARE(host.parts().state().redTop, QString());
    // The first colour set repaints with what is there by then.
    host.button->SetBackColorTop(0xE5E5E5);
    host.button->SetBackColorBottom(0x808080);
    QVERIFY(host.parts().pic1()->image() != flat);
}

// Appearance 16 after Winter paints Winter again and keeps its caption colour.
void TestQuavButtonFace::outsideRangeRepaintsLastPreset()
{
    tk::SetTwipsPerPixelOverride(15, 15);
    QuavHost host;
    host.button->SetAppearance(QuavButton_c::Winter);
    host.button->SetForeColor(0x0000FF);
    host.button->SetAppearance(16);
    QCOMPARE(host.button->Appearance(), 16);
    QCOMPARE(host.parts().state().presetForeColor, 8405056);
    QCOMPARE(host.button->ForeColor(), 8405056);
    verifyFace(host.parts().pic1()->image(), 390, 15, presetGradient(QuavButton_c::Winter),
               rgbOf(0xF08080), rgbOf(0x802040));
}

// A control of height 0 has panels without rows; nothing is drawn.
void TestQuavButtonFace::heightZero()
{
    tk::SetTwipsPerPixelOverride(15, 15);
    QuavHost host;
    host.site.Move(0, 0, 2610, 0);
    QCOMPARE(host.parts().pic1()->Height(), 0.0);
    QCOMPARE(host.parts().pic2()->Height(), 0.0);
    QVERIFY(host.parts().pic1()->image().isNull());
    QVERIFY(host.parts().pic2()->image().isNull());
    QCOMPARE(host.parts().pic1()->Width(), 2610.0);
    QCOMPARE(host.parts().state().paintRow, 0.0);
}

void TestQuavButtonFace::pressedLook_data()
{
    QTest::addColumn<int>("tpp");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::newRow("left at 15") << 15 << Qt::LeftButton;
    QTest::newRow("right at 15") << 15 << Qt::RightButton;
    QTest::newRow("middle at 15") << 15 << Qt::MiddleButton;
    QTest::newRow("left at 12") << 12 << Qt::LeftButton;
}

// A press on the caption panel swaps its edge colours, leaves its gradient and
// the icon panel alone and shifts the caption 20 right and 11 down; the
// release restores the raised face.
void TestQuavButtonFace::pressedLook()
{
    QFETCH(int, tpp);
    QFETCH(Qt::MouseButton, button);
    tk::SetTwipsPerPixelOverride(tpp, tpp);
    QuavHost host;
    const QImage raised = host.parts().pic1()->image();
    const QImage icon = host.parts().pic2()->image();
    const double captionLeft = host.parts().label1()->Left();
    const double captionTop = host.parts().label1()->Top();
    const double imageLeft = host.parts().image1()->Left();
    const QPoint iconPos = host.parts().image2()->pos();

    press(host.pic1(), QPoint(5, 5), button);
    const Gradient g = presetGradient(QuavButton_c::Yellow);
    verifyFace(host.parts().pic1()->image(), 390, tpp, g, rgbOf(0x208080), rgbOf(0x80FFFF));
    QCOMPARE(host.parts().pic2()->image(), icon);
    QCOMPARE(host.parts().label1()->Left(), captionLeft + 20);
    QCOMPARE(host.parts().label1()->Top(), captionTop + 11);
    QCOMPARE(host.parts().image1()->Left(), imageLeft + 11);
    QCOMPARE(host.parts().image2()->pos(), iconPos);

    release(host.pic1(), QPoint(5, 5), button);
    QCOMPARE(host.parts().pic1()->image(), raised);
    QCOMPARE(host.parts().label1()->Left(), 100.0);
    QCOMPARE(host.parts().label1()->Top(), captionTop);
    QCOMPARE(host.parts().image1()->Left(), imageLeft);
}

void TestQuavButtonFace::designLayout_data()
{
    QTest::addColumn<int>("tpp");
    QTest::newRow("15") << 15;
    QTest::newRow("12") << 12;
}

// A new button is 2610 x 390: a 390 x 390 icon panel at 0,0 and a 2220 x 390
// caption panel at left 390, the caption at 100 and centred vertically, and
// the icon centred in its panel.
void TestQuavButtonFace::designLayout()
{
    QFETCH(int, tpp);
    tk::SetTwipsPerPixelOverride(tpp, tpp);
    QuavHost host;
    QuavButton_c &b = *host.button;
    QCOMPARE(b.Width(), 2610);
    QCOMPARE(b.Height(), 390);
    QCOMPARE(host.site.Width(), 2610);
    const auto *pic2 = fadewell::Parts(b).pic2();
    QCOMPARE(QRectF(pic2->Left(), pic2->Top(), pic2->Width(), pic2->Height()),
             QRectF(0, 0, 390, 390));
    const auto *pic1 = fadewell::Parts(b).pic1();
    QCOMPARE(QRectF(pic1->Left(), pic1->Top(), pic1->Width(), pic1->Height()),
             QRectF(390, 0, 2220, 390));
    QCOMPARE(pic1->geometry(), QRect(390 / tpp, 0, 2220 / tpp, 390 / tpp));
    const auto *label = fadewell::Parts(b).label1();
    QVERIFY(label->Height() > 0);
    QCOMPARE(label->Left(), 100.0);
    QCOMPARE(label->Top(), 195 - label->Height() / 2);

    QImage icon(20, 16, QImage::Format_RGB32);
    icon.fill(Qt::red);
    b.SetButtonIcon(tk::Picture::fromImage(icon));
    const auto *image = fadewell::Parts(b).image2();
    QCOMPARE(image->Width(), 20.0 * tpp);
    QCOMPARE(image->Left(), 195 - 10.0 * tpp);
    QCOMPARE(image->Top(), 195 - 8.0 * tpp);
    QVERIFY(image->isVisibleTo(fadewell::Parts(b).pic2()));
}

// A caption whose height changes is centred again and keeps its left edge.
void TestQuavButtonFace::newCaptionIsRecentred()
{
    tk::SetTwipsPerPixelOverride(15, 15);
    QuavHost host;
    tk::FontDesc big;
    big.name = QStringLiteral("Sans");
    big.size = 16;
    host.button->SetFont(big);
    host.button->SetCaption(QStringLiteral("Much taller"));
    const auto *label = host.parts().label1();
    QCOMPARE(label->Left(), 100.0);
    QCOMPARE(label->Top(), 195 - label->Height() / 2);
    QCOMPARE(label->text(), QStringLiteral("Much taller"));
}

// Narrower than tall: the caption panel gets width 0, not a negative one.
void TestQuavButtonFace::narrowerThanTall()
{
    tk::SetTwipsPerPixelOverride(15, 15);
    QuavHost host;
    host.site.Move(0, 0, 300, 390);
    QCOMPARE(host.parts().pic1()->Width(), 0.0);
    QCOMPARE(host.parts().pic1()->Left(), 390.0);
    QCOMPARE(host.parts().pic1()->width(), 0);
    QCOMPARE(host.parts().pic2()->Width(), 390.0);
}

// Width 0 ends the layout at once: the panels keep their sizes and pictures.
void TestQuavButtonFace::widthZeroPlacesNothing()
{
    tk::SetTwipsPerPixelOverride(15, 15);
    QuavHost host;
    const QImage before = host.parts().pic1()->image();
    host.site.Move(0, 0, 0, 600);
    QCOMPARE(host.parts().pic1()->Width(), 2220.0);
    QCOMPARE(host.parts().pic1()->Height(), 390.0);
    QCOMPARE(host.parts().pic2()->Width(), 390.0);
    QCOMPARE(host.parts().pic1()->image(), before);
}

// Refresh moves nothing and paints no new gradient, even over a pressed face.
void TestQuavButtonFace::refreshKeepsDrawing()
{
    tk::SetTwipsPerPixelOverride(15, 15);
    QuavHost host;
    press(host.pic1(), QPoint(5, 5));
    const QImage pressed = host.parts().pic1()->image();
    const double left = host.parts().label1()->Left();
    host.button->Refresh();
    QCOMPARE(host.parts().pic1()->image(), pressed);
    QCOMPARE(host.parts().label1()->Left(), left);
}

QTEST_MAIN(TestQuavButtonFace)
#include "tst_quavbutton_face.moc"
