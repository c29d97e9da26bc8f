// The face a hosted button paints, compared pixel for pixel and member for
// member with the straightforward painting it replaced: one line per twip row,
// every running value converted between text and number on every row, and
// every line drawn through the panel's pixel rules. That painting is kept here
// as the reference, so a faster face can never drift from it.

#include "QuavPresets.h"
#include "quavhost.h"
#include "vbconvert.h"

#include <QTest>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace reference {

// ---- the state arithmetic, one conversion per use ----

std::optional<double> subtract(const QString &a, const QString &b)
{
    const auto x = tk::TextToDouble(a);
    const auto y = tk::TextToDouble(b);
    // Text that is no number on either side gives no difference, so the callers leave their member
    // as it was.
    if (!x || !y)
        return std::nullopt;
    const double r = *x - *y;
    return std::isfinite(r) ? std::optional<double>(r) : std::nullopt;
}

// Writes the change per twip row, (top - bottom) / divisor, as text. From 128 to 64 over 389 it is
// about 0.1645; a face that brightens downwards gets a negative step. Unusable text, a zero
// divisor or an overflow leaves the member untouched, so the step of an earlier paint stays in
// force.
void setStep(QString &member, const QString &top, const QString &bottom, double divisor)
{
    const auto diff = subtract(top, bottom);
    if (!diff || divisor == 0.0)
        return;
    const double step = *diff / divisor;
    if (std::isfinite(step))
        member = tk::DoubleToText(step);
}

// Takes one step off the running value, going through text both ways, so the rounding of each
// conversion carries on to the next row. A negative step raises the value. If either text is no
// number, the value stays as it is.
void decrement(QString &now, const QString &step)
{
    if (const auto r = subtract(now, step))
        now = tk::DoubleToText(*r);
}

std::optional<qint32> component(const QString &text)
{
    const auto v = tk::TextToInt16(text);
    // A component outside 0 to 255 is rejected, not clamped; one such component leaves the whole
    // row undrawn.
    if (!v || *v < 0 || *v > 255)
        return std::nullopt;
    return *v;
}

std::optional<tk::OleColor> runningColour(const fadewell::QuavButtonState &s)
{
    const auto r = component(s.redNow);
    const auto g = component(s.greenNow);
    const auto b = component(s.blueNow);
    if (!r || !g || !b)
        return std::nullopt;
    // Red is the low byte: 128, 112, 160 give 128 + 28672 + 10485760 = 0xA07080. With each part at
    // most 255 the sum stays within 24 bits, so qint32 cannot overflow.
    return *r + 256 * *g + 65536 * *b;
}

// Loads the gradient ends and edge colours that paintPanel and paintFrame read. An Appearance
// without a preset returns early and keeps those of the last selection, so the face is repainted
// in its former colours.
void selectPreset(fadewell::QuavButtonState &s)
{
    const fadewell::Preset *preset = fadewell::FindPreset(s.Appearance);
    if (!preset)
        return;
    // The property texts are copied as they stand, without a check. One that is no number shows
    // only later, as a step that is not updated, a row that is skipped or an edge that is not
    // drawn.
    if (preset->fromProperties) {
        s.redTop = s.customRedTop;
        s.greenTop = s.customGreenTop;
        s.blueTop = s.customBlueTop;
        s.redBottom = s.customRedBottom;
        s.greenBottom = s.customGreenBottom;
        s.blueBottom = s.customBlueBottom;
        s.presetForeColor = 0;
        s.lightEdgeColor = s.borderTopText;
        s.darkEdgeColor = s.borderBottomText;
        return;
    }
    s.redTop = QString::number(preset->redTop);
    s.greenTop = QString::number(preset->greenTop);
    s.blueTop = QString::number(preset->blueTop);
    s.redBottom = QString::number(preset->redBottom);
    s.greenBottom = QString::number(preset->greenBottom);
    s.blueBottom = QString::number(preset->blueBottom);
    s.presetForeColor = preset->foreColor;
    s.lightEdgeColor = QString::number(preset->lightEdge);
    s.darkEdgeColor = QString::number(preset->darkEdge);
}

// ---- a panel's retained drawing and its pixel rules ----

struct Canvas
{
    // A QImage of its own: writing to it detaches it from the button's drawing, so the reference
    // never paints on what it is compared with.
    QImage image;
    // One density for both axes, taken from the vertical one. The tests therefore override x and y
    // with the same value.
    double tpp;

    int pixel(double twips) const
    {
        // floor rather than truncation keeps negative positions off the drawing: at 15, -1 twip is
        // pixel -1, not 0, while 29 is pixel 1. The clamp comes before the cast because converting
        // a double beyond int's range is undefined.
        return static_cast<int>(std::clamp(std::floor(twips / tpp), -1.0e6, 1.0e6));
    }

    void setPixel(int x, int y, QRgb rgb)
    {
        // Clipping happens here, pixel by pixel, so line and box may run past the drawing;
        // QImage::setPixel itself needs a position inside the image.
        if (x >= 0 && y >= 0 && x < image.width() && y < image.height())
            image.setPixel(x, y, rgb);
    }

    // Bresenham's line without its end pixel: from 0 to 2610 twips at 15 it sets pixels 0 to 173
    // and leaves 174. The frame's corners depend on this.
    void line(double x1, double y1, double x2, double y2, tk::OleColor colour)
    {
        if (image.isNull())
            return;
        const QRgb rgb = tk::ToQColor(colour).rgb();
        int x = pixel(x1);
        int y = pixel(y1);
        const int xe = pixel(x2);
        const int ye = pixel(y2);
        // With the end pixel left out, a line that starts and ends on the same pixel would draw
        // nothing; it sets that one pixel instead.
        if (x == xe && y == ye) {
            setPixel(x, y, rgb);
            return;
        }
        const int dx = std::abs(xe - x);
        const int dy = -std::abs(ye - y);
        const int sx = x < xe ? 1 : -1;
        const int sy = y < ye ? 1 : -1;
        int err = dx + dy;
        while (x != xe || y != ye) {
            setPixel(x, y, rgb);
            // Both tests below use this one value, taken before err changes, so a single pass can
            // move in x and y together. On a horizontal line dy is 0 and only x ever moves; on a
            // vertical one only y does.
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y += sy;
            }
        }
    }

    // Unlike line, this includes the far corner: its right and bottom edges lie on the pixels of
    // x2 and y2. Corners may come in either order, as with h 0, where h - 1 is -1.
    void box(double x1, double y1, double x2, double y2, tk::OleColor colour)
    {
        if (image.isNull())
            return;
        const QRgb rgb = tk::ToQColor(colour).rgb();
        const int left = std::min(pixel(x1), pixel(x2));
        const int right = std::max(pixel(x1), pixel(x2));
        const int top = std::min(pixel(y1), pixel(y2));
        const int bottom = std::max(pixel(y1), pixel(y2));
        // The loops are cut to the drawing, but the edges keep their true positions: an edge that
        // lies outside is dropped by setPixel, not moved to the border.
        for (int x = std::max(left, 0); x <= std::min(right, image.width() - 1); ++x) {
            setPixel(x, top, rgb);
            setPixel(x, bottom, rgb);
        }
        for (int y = std::max(top, 0); y <= std::min(bottom, image.height() - 1); ++y) {
            setPixel(left, y, rgb);
            setPixel(right, y, rgb);
        }
    }
};

// The outline goes first and the two lines over it, which gives them the shared corners. At 15
// twips per pixel and h 390, 389 and 380 both fall on row 25, so the line covers the outline's
// bottom edge; at 12 they fall on rows 32 and 31. An edge text that is no number leaves out just
// its own part.
void paintFrame(const fadewell::QuavButtonState &s, Canvas &c, double w, double h, bool pressed)
{
    const auto light = tk::TextToInt32(s.lightEdgeColor);
    const auto dark = tk::TextToInt32(s.darkEdgeColor);
    const auto outline = pressed ? dark : light;
    const auto lines = pressed ? light : dark;
    if (outline)
        c.box(0, 0, w - 1, h - 1, *outline);
    if (lines) {
        // This line runs on to w, so it also takes the bottom-right pixel, which the vertical line
        // below leaves out as its end.
        c.line(0, h - 10, w, h - 10, *lines);
        c.line(w - 10, 0, w - 10, h - 10, *lines);
    }
}

// Paints one panel and leaves its counters in the state. With h 390 the rows are 0 to 389 and
// paintRow ends at 390; with h 0 no row is drawn and paintRow ends at 0.
void paintPanel(fadewell::QuavButtonState &s, Canvas &c, double w, double h)
{
    // The running values start again from the top colour for each panel, because the previous
    // panel has counted them down to the bottom.
    s.redNow = s.redTop;
    s.greenNow = s.greenTop;
    s.blueNow = s.blueTop;
    // With h 1 the divisor is 0 and the old steps remain. The single row is still followed by a
    // decrement, so the old step shows in the running values afterwards.
    setStep(s.redStep, s.redTop, s.redBottom, h - 1);
    setStep(s.greenStep, s.greenTop, s.greenBottom, h - 1);
    setStep(s.blueStep, s.blueTop, s.blueBottom, h - 1);
    const double last = h - 1;
    for (s.paintRow = 0; s.paintRow <= last; s.paintRow += 1) {
        // Several twip rows share a pixel row and the last one drawn wins: at 15, pixel row 0 ends
        // up with the colour of twip row 14. A row without a valid colour is skipped, yet the
        // values below still move on.
        if (const auto colour = runningColour(s))
            c.line(0, s.paintRow, w, s.paintRow, *colour);
        decrement(s.redNow, s.redStep);
        decrement(s.greenNow, s.greenStep);
        decrement(s.blueNow, s.blueStep);
    }
    paintFrame(s, c, w, h, false);
}

// A button's state and panels as they stand, painted on by the reference.
struct Face
{
    fadewell::QuavButtonState state;
    Canvas pic1;
    Canvas pic2;
    double w1, h1, w2, h2;

    // A snapshot of state, drawings and sizes. Take it before the action under test, so that old
    // steps and pixels the paint does not touch are carried along, but after any resize, since
    // sizes and drawings are not refreshed.
    explicit Face(const QuavButton_c &b)
        : state(fadewell::Parts(b).state()), pic1{fadewell::Parts(b).pic1()->image(),
                                                  tk::TwipsPerPixelY(fadewell::Parts(b).pic1())},
          pic2{fadewell::Parts(b).pic2()->image(), tk::TwipsPerPixelY(fadewell::Parts(b).pic2())},
          w1(fadewell::Parts(b).pic1()->ScaleWidth()), h1(fadewell::Parts(b).pic1()->ScaleHeight()),
          w2(fadewell::Parts(b).pic2()->ScaleWidth()), h2(fadewell::Parts(b).pic2()->ScaleHeight())
    {
    }

    // The preset must be selected before either panel is painted. pic2 comes last, so the step,
    // running and row members end as its paint leaves them.
    void paintFace()
    {
        selectPreset(state);
        paintPanel(state, pic1, w1, h1);
        paintPanel(state, pic2, w2, h2);
    }
    // Redraws just the frame of pic1 over the gradient already there; the state and pic2 stay as
    // they are.
    void showPressed() { paintFrame(state, pic1, w1, h1, true); }
};

} // namespace reference

namespace {

// The first pixel where two drawings differ, for a readable failure.
QString firstDifference(const QImage &a, const QImage &b)
{
    // Comparing sizes first also keeps the pixel reads of b within its bounds.
    if (a.size() != b.size())
        return QStringLiteral("size %1x%2 against %3x%4")
            .arg(a.width())
            .arg(a.height())
            .arg(b.width())
            .arg(b.height());
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral("pixel %1,%2: %3 against %4")
                    .arg(x)
                    .arg(y)
                    .arg(a.pixel(x, y), 8, 16)
                    .arg(b.pixel(x, y), 8, 16);
    return {};
}

// Everything the painting writes, and both panels' drawings.
void compareFace(const QuavButton_c &b, const reference::Face &want)
{
    const fadewell::QuavButtonState &s = fadewell::Parts(b).state();
    const fadewell::QuavButtonState &r = want.state;
    // A failing QCOMPARE returns from this function only, so each caller has to ask
    // currentTestFailed before it goes on.
    QCOMPARE(s.paintRow, r.paintRow);
    QCOMPARE(s.redTop, r.redTop);
    QCOMPARE(s.redBottom, r.redBottom);
    QCOMPARE(s.greenTop, r.greenTop);
    QCOMPARE(s.greenBottom, r.greenBottom);
    QCOMPARE(s.blueTop, r.blueTop);
    QCOMPARE(s.blueBottom, r.blueBottom);
    QCOMPARE(s.redStep, r.redStep);
    QCOMPARE(s.greenStep, r.greenStep);
    QCOMPARE(s.blueStep, r.blueStep);
    QCOMPARE(s.redNow, r.redNow);
    QCOMPARE(s.greenNow, r.greenNow);
    QCOMPARE(s.blueNow, r.blueNow);
    QCOMPARE(s.lightEdgeColor, r.lightEdgeColor);
    QCOMPARE(s.darkEdgeColor, r.darkEdgeColor);
    QCOMPARE(s.presetForeColor, r.presetForeColor);
    QCOMPARE(firstDifference(fadewell::Parts(b).pic1()->image(), want.pic1.image), QString());
    QCOMPARE(firstDifference(fadewell::Parts(b).pic2()->image(), want.pic2.image), QString());
    QCOMPARE(fadewell::Parts(b).pic1()->image().isNull(), want.pic1.image.isNull());
}

// Appearance set, press and release on the caption panel, each compared.
void appearanceRound(QuavHost &host, qint32 appearance)
{
    QuavButton_c &b = *host.button;
    reference::Face want(b);
    b.SetAppearance(appearance);
    // The setter runs on the button alone; the reference gets the new value by hand and derives
    // everything else itself.
    want.state.Appearance = appearance;
    want.paintFace();
    compareFace(b, want);
    if (QTest::currentTestFailed())
        return;

    press(host.pic1(), QPoint(2, 2));
    // No member changes here, so the comparison also requires that the press leaves the button's
    // members as the last paint left them.
    want.showPressed();
    compareFace(b, want);
    if (QTest::currentTestFailed())
        return;

    release(host.pic1(), QPoint(2, 2));
    want.paintFace();
    compareFace(b, want);
}

// Every preset, one outside the range on either side, twice over, so a
// painting that keeps results between calls is checked on reuse as well.
QList<qint32> appearanceSequence()
{
    QList<qint32> sequence;
    for (int pass = 0; pass < 2; ++pass) {
        for (qint32 a = 0; a <= 15; ++a)
            sequence << a;
        // 16 follows 15 and -1 follows Winter, so the colours to be kept differ between the two.
        // Flat twice sets a value that is already in place.
        sequence << 16 << QuavButton_c::Winter << -1 << QuavButton_c::Flat << QuavButton_c::Flat;
    }
    return sequence;
}

} // namespace

// The test functions drive a real button through its host and let the reference repeat each paint
// from a snapshot. They stop at the first mismatch, because later paints build on the members left
// by earlier ones.
class TestPaintFaceReference : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs this after each data row, failed ones included, so a density set for one row
    // does not carry over to the next.
    void cleanup() { tk::SetTwipsPerPixelOverride(0, 0); }
    void presets_data();
    void presets();
    void customColours_data();
    void customColours();
    void resizedFaces();
};

void TestPaintFaceReference::presets_data()
{
    QTest::addColumn<double>("tpp");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("bare");
    QTest::newRow("2610 x 390 at 15") << 15.0 << 2610 << 390 << false;
    QTest::newRow("2610 x 1500 at 15") << 15.0 << 2610 << 1500 << false;
    QTest::newRow("2610 x 390 at 12") << 12.0 << 2610 << 390 << false;
    QTest::newRow("2610 x 1500 at 12") << 12.0 << 2610 << 1500 << false;
    QTest::newRow("off the pixel grid, 2617 x 397 at 15") << 15.0 << 2617 << 397 << false;
    QTest::newRow("odd density, 2610 x 390 at 13.5") << 13.5 << 2610 << 390 << false;
    QTest::newRow("narrower than tall, 300 x 400") << 15.0 << 300 << 400 << false;
    // At 15, twip rows 15 to 28 floor to pixel row 1; a drawing with row 0 alone drops them,
    // though they still count the running values down.
    QTest::newRow("one pixel row, 2610 x 29") << 15.0 << 2610 << 29 << false;
    QTest::newRow("one twip row, 2610 x 1") << 15.0 << 2610 << 1 << false;
    QTest::newRow("two twip rows, 2610 x 2") << 15.0 << 2610 << 2 << false;
    QTest::newRow("below a pixel, 2610 x 14") << 15.0 << 2610 << 14 << false;
    QTest::newRow("height 0") << 15.0 << 2610 << 0 << false;
    QTest::newRow("never initialised, 2610 x 390") << 15.0 << 2610 << 390 << true;
    QTest::newRow("never initialised, 2610 x 1") << 15.0 << 2610 << 1 << true;
}

// Each preset on raised, pressed and released faces of many sizes.
void TestPaintFaceReference::presets()
{
    QFETCH(double, tpp);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, bare);
    // The density is set before the button is created and sized, so that its panels are laid out
    // with it.
    tk::SetTwipsPerPixelOverride(tpp, tpp);
    QuavHost host(bare ? QuavHost::Start::Bare : QuavHost::Start::New);
    host.site.Move(0, 0, width, height);
    for (const qint32 a : appearanceSequence()) {
        appearanceRound(host, a);
        if (QTest::currentTestFailed()) {
            qWarning() << "after Appearance" << a;
            return;
        }
    }
}

void TestPaintFaceReference::customColours_data()
{
    QTest::addColumn<bool>("bare");
    QTest::addColumn<int>("height");
    QTest::addColumn<tk::OleColor>("top");
    QTest::addColumn<tk::OleColor>("bottom");
    QTest::addColumn<tk::OleColor>("light");
    QTest::addColumn<tk::OleColor>("dark");
    QTest::newRow("defaults") << false << 390 << 0xE5E5E5 << 0x808080 << 0xF5F5F5 << 0x505050;
    QTest::newRow("uniform") << false << 390 << 0x336699 << 0x336699 << 0xFFFFFF << 0;
    QTest::newRow("darker at the top, tall")
        << false << 1500 << 0x000000 << 0xFFFFFF << 0x123456 << 0x654321;
    QTest::newRow("uneven steps") << false << 1500 << 0xFE01A7 << 0x03F00D << 0x0 << 0xFFFFFF;
    // QTest wants the streamed type to be exactly the column's, and a literal such as 0x80000005u
    // is unsigned, hence the casts.
    QTest::newRow("system colours")
        << false << 390 << static_cast<tk::OleColor>(0x80000005u)
        << static_cast<tk::OleColor>(0x8000000Fu) << static_cast<tk::OleColor>(0x80000014u)
        << static_cast<tk::OleColor>(0x80000010u);
    QTest::newRow("Custom before any colour")
        << true << 390 << 0xE5E5E5 << 0x808080 << 0xF5F5F5 << 0x505050;
    QTest::newRow("Custom before any colour, one twip")
        << true << 1 << 0xE5E5E5 << 0x808080 << 0xF5F5F5 << 0x505050;
}

// Custom, then each colour property set one after another: every set paints
// with what the members hold by then.
void TestPaintFaceReference::customColours()
{
    QFETCH(bool, bare);
    QFETCH(int, height);
    QFETCH(tk::OleColor, top);
    QFETCH(tk::OleColor, bottom);
    QFETCH(tk::OleColor, light);
    QFETCH(tk::OleColor, dark);
    tk::SetTwipsPerPixelOverride(15, 15);
    QuavHost host(bare ? QuavHost::Start::Bare : QuavHost::Start::New);
    host.site.Move(0, 0, 2610, height);
    QuavButton_c &b = *host.button;

    // Custom has to come first: only then do the colour properties feed the face, through the
    // custom and border texts.
    const std::array<std::function<void()>, 5> sets{
        [&] { b.SetAppearance(QuavButton_c::Custom); }, [&] { b.SetBackColorTop(top); },
        [&] { b.SetBackColorBottom(bottom); },          [&] { b.SetBorderColorTop(light); },
        [&] { b.SetBorderColorBottom(dark); },
    };
    // The first round brings the colours in one by one over the earlier ones; the second sets
    // values that are already there.
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < sets.size(); ++i) {
            reference::Face want(b);
            sets[i]();
            // The set's own members (the custom texts) as the button wrote them;
            // the painting must follow from them.
            const fadewell::QuavButtonState after = fadewell::Parts(b).state();
            // Only the inputs are taken over. Copying the whole state would also bring the tops,
            // steps and running values, and the button would be compared with itself.
            want.state.Appearance = after.Appearance;
            want.state.customRedTop = after.customRedTop;
            want.state.customGreenTop = after.customGreenTop;
            want.state.customBlueTop = after.customBlueTop;
            want.state.customRedBottom = after.customRedBottom;
            want.state.customGreenBottom = after.customGreenBottom;
            want.state.customBlueBottom = after.customBlueBottom;
            want.state.borderTopText = after.borderTopText;
            want.state.borderBottomText = after.borderBottomText;
            want.paintFace();
            compareFace(b, want);
            if (QTest::currentTestFailed()) {
                qWarning() << "round" << round << "set" << i;
                return;
            }
        }
        press(host.pic1(), QPoint(2, 2));
        // Taken while the button is down, so this drawing holds the exchanged edges, and the full
        // paint after the release has to cover them.
        reference::Face pressed(b);
        release(host.pic1(), QPoint(2, 2));
        pressed.paintFace();
        compareFace(b, pressed);
        if (QTest::currentTestFailed())
            return;
    }
}

// One button resized between paints, at two densities (each change of density
// comes with a change of size, which is what lays the panels out again): what
// was painted for one size or density must not show on another. A face one
// twip high cannot compute its steps and keeps those of the last paint, so it
// is visited twice after different presets.
void TestPaintFaceReference::resizedFaces()
{
    struct Step
    {
        double tpp;
        int width;
        int height;
    };
    // Some sizes differ in twips but hardly in pixels: 1500 and 1501 at 15 both floor to 100, yet
    // the second has one more twip row and so another step.
    const Step steps[] = {{15, 2610, 390},  {15, 2610, 1500}, {15, 2610, 390}, {15, 2610, 1},
                          {15, 2610, 390},  {15, 2610, 1},    {15, 1000, 390}, {12, 1005, 390},
                          {12, 2610, 1500}, {15, 2610, 1501}, {15, 2610, 391}};
    QuavHost host;
    qint32 last = QuavButton_c::Flat;
    for (const Step &step : steps) {
        tk::SetTwipsPerPixelOverride(step.tpp, step.tpp);
        // Saved before Move, whose repaint overwrites the members; a face one twip high needs the
        // steps from before it.
        const fadewell::QuavButtonState before = host.parts().state();
        host.site.Move(0, 0, step.width, step.height);
        // The resize's own repaint: what it leaves in the members is what the
        // next paint starts from, and where its rows cover the panels, painting
        // them again changes nothing.
        reference::Face resized(*host.button);
        // Sizes and drawings come from after the resize, the members from before it: the starting
        // point of the resize's own paint.
        resized.state = before;
        resized.paintFace();
        compareFace(*host.button, resized);
        if (QTest::currentTestFailed()) {
            qWarning() << "resized to" << step.width << "x" << step.height << "tpp" << step.tpp;
            return;
        }
        for (const qint32 a : {qint32{QuavButton_c::Yellow}, qint32{QuavButton_c::Winter}, last}) {
            appearanceRound(host, a);
            if (QTest::currentTestFailed()) {
                qWarning() << "at" << step.width << "x" << step.height << "tpp" << step.tpp;
                return;
            }
        }
        // The preset left on the button moves on by one with each size, so the two visits to one
        // twip come two presets apart and inherit different steps.
        last = (last + 1) % 16;
    }
}

QTEST_MAIN(TestPaintFaceReference)
#include "tst_paintface_reference.moc"
