/*
 * Turns the button's state into what gets painted: the preset's colours, the colour of each
 * gradient row, the frame strokes and the places of panels, caption and icon. Colour components,
 * steps and edge colours are kept in the state as texts, so arithmetic goes text to number and
 * back, and a conversion that fails leaves the old value standing. SelectPreset must run before
 * RunGradient and PaintFrame, which read the texts it writes. RunGradient also leaves its steps,
 * running colour and row counter in the state, and GradientInput and GradientOutput capture what
 * such a run depends on and what it leaves behind.
 */
#include "QuavFace.h"

#include "QuavPresets.h"
#include "vbconvert.h"

#include <cmath>

namespace fadewell {

namespace {
// a - b on two number texts; nullopt when either is not a number.
std::optional<double> subtract(const QString &a, const QString &b)
{
    const auto x = tk::TextToDouble(a);
    const auto y = tk::TextToDouble(b);
    if (!x || !y)
        return std::nullopt;
    const double r = *x - *y;
    // Two finite numbers can still overflow to infinity here, which counts as a failure.
    return std::isfinite(r) ? std::optional<double>(r) : std::nullopt;
}

// (top - bottom) / divisor, unless any part fails (a divisor of 0 too).
std::optional<double> stepOf(const QString &top, const QString &bottom, double divisor)
{
    const auto diff = subtract(top, bottom);
    if (!diff || divisor == 0.0)
        return std::nullopt;
    const double step = *diff / divisor;
    return std::isfinite(step) ? std::optional<double>(step) : std::nullopt;
}

// member = stepOf(...); a step that fails leaves the member as it was.
void setStep(QString &member, const QString &top, const QString &bottom, double divisor)
{
    // A height of 1 makes the divisor 0, so the step of an earlier run stays in force.
    if (const auto step = stepOf(top, bottom, divisor))
        member = tk::DoubleToText(*step);
}

void decrement(QString &now, const QString &step)
{
    if (const auto r = subtract(now, step))
        now = tk::DoubleToText(*r);
}

// The decimal texts a preset writes, made once per preset. They are built at
// run time, not literals, so a copy that a host keeps does not point into this
// library.
struct PresetTexts
{
    QString redTop, greenTop, blueTop, redBottom, greenBottom, blueBottom, lightEdge, darkEdge;
};

// The preset must be the element inside kPresets, not a copy, because its address gives the table
// index.
const PresetTexts &presetTexts(const Preset &preset)
{
    static const std::array<PresetTexts, kPresets.size()> table = [] {
        std::array<PresetTexts, kPresets.size()> t;
        for (std::size_t i = 0; i < kPresets.size(); ++i) {
            const Preset &p = kPresets[i];
            t[i] = {QString::number(p.redTop),      QString::number(p.greenTop),
                    QString::number(p.blueTop),     QString::number(p.redBottom),
                    QString::number(p.greenBottom), QString::number(p.blueBottom),
                    QString::number(p.lightEdge),   QString::number(p.darkEdge)};
        }
        return t;
    }();
    return table[static_cast<std::size_t>(&preset - kPresets.data())];
}

// A whole colour component from 0 to 255, or nullopt when the text does not convert or falls
// outside that range.
std::optional<qint32> component(const QString &text)
{
    const auto v = tk::TextToInt16(text);
    if (!v || *v < 0 || *v > 255)
        return std::nullopt;
    return *v;
}
} // namespace

void SelectPreset(QuavButtonState &s)
{
    const Preset *preset = FindPreset(s.Appearance);
    // An unknown number changes nothing, so the last preset's colours stay.
    if (!preset)
        return;
    if (preset->fromProperties) {
        s.redTop = s.customRedTop;
        s.greenTop = s.customGreenTop;
        s.blueTop = s.customBlueTop;
        s.redBottom = s.customRedBottom;
        s.greenBottom = s.customGreenBottom;
        s.blueBottom = s.customBlueBottom;
        // The custom preset has no caption colour of its own and resets it to black.
        s.presetForeColor = 0;
        s.lightEdgeColor = s.borderTopText;
        s.darkEdgeColor = s.borderBottomText;
        return;
    }
    const PresetTexts &texts = presetTexts(*preset);
    s.redTop = texts.redTop;
    s.greenTop = texts.greenTop;
    s.blueTop = texts.blueTop;
    s.redBottom = texts.redBottom;
    s.greenBottom = texts.greenBottom;
    s.blueBottom = texts.blueBottom;
    s.presetForeColor = preset->foreColor;
    s.lightEdgeColor = texts.lightEdge;
    s.darkEdgeColor = texts.darkEdge;
}

std::optional<tk::OleColor> RunningColour(const QuavButtonState &s)
{
    const auto r = component(s.redNow);
    const auto g = component(s.greenNow);
    const auto b = component(s.blueNow);
    if (!r || !g || !b)
        return std::nullopt;
    // Red sits in the lowest byte: 255, 128, 0 gives 255 + 32768 + 0 = 33023, or &H0080FF.
    return *r + 256 * *g + 65536 * *b;
}

// Returns one entry per row, nullopt where a component has left 0-255, so the index stays the row
// number. With red from 200 to 100 and h = 11 the step is 10 and the rows run 200, 190, ... 100;
// the last decrement still happens, leaving redNow at 90 and paintRow at 11.
std::vector<std::optional<tk::OleColor>> RunGradient(QuavButtonState &s, double h)
{
    s.redNow = s.redTop;
    s.greenNow = s.greenTop;
    s.blueNow = s.blueTop;

    setStep(s.redStep, s.redTop, s.redBottom, h - 1);
    setStep(s.greenStep, s.greenTop, s.greenBottom, h - 1);
    setStep(s.blueStep, s.blueTop, s.blueBottom, h - 1);

    std::vector<std::optional<tk::OleColor>> rows;
    // The end is fixed before the first row.
    const double last = h - 1;
    // A height below 1 gives no rows, though the steps above are already updated; 10.5 gives rows
    // 0 to 9.
    for (s.paintRow = 0; s.paintRow <= last; s.paintRow += 1) {
        rows.push_back(RunningColour(s));
        decrement(s.redNow, s.redStep);
        decrement(s.greenNow, s.greenStep);
        decrement(s.blueNow, s.blueStep);
    }
    return rows;
}

// False when at least one step would be carried over from an earlier run, in which case the
// gradient depends on the old steps as well as on the colours and height.
bool StepsFollowFromComponents(const QuavButtonState &s, double h)
{
    return stepOf(s.redTop, s.redBottom, h - 1) && stepOf(s.greenTop, s.greenBottom, h - 1) &&
           stepOf(s.blueTop, s.blueBottom, h - 1);
}

// Leaving out the steps lets runs that differ only in old steps share a key, which holds only
// while StepsFollowFromComponents is true. Take it before RunGradient, which overwrites the steps.
GradientInput GradientInput::Of(const QuavButtonState &s, double h, bool withSteps)
{
    return {.redTop = s.redTop,
            .redBottom = s.redBottom,
            .greenTop = s.greenTop,
            .greenBottom = s.greenBottom,
            .blueTop = s.blueTop,
            .blueBottom = s.blueBottom,
            .height = h,
            .withSteps = withSteps,
            .redStep = withSteps ? s.redStep : QString(),
            .greenStep = withSteps ? s.greenStep : QString(),
            .blueStep = withSteps ? s.blueStep : QString()};
}

size_t qHash(const GradientInput &in, size_t seed)
{
    return qHashMulti(seed, in.redTop, in.redBottom, in.greenTop, in.greenBottom, in.blueTop,
                      in.blueBottom, in.height, in.withSteps, in.redStep, in.greenStep,
                      in.blueStep);
}

GradientOutput GradientOutput::Of(const QuavButtonState &s)
{
    return {s.redStep, s.greenStep, s.blueStep, s.redNow, s.greenNow, s.blueNow, s.paintRow};
}

// Restores the seven members RunGradient writes, so reusing stored rows leaves the state as a real
// run would.
void GradientOutput::ApplyTo(QuavButtonState &s) const
{
    s.redStep = redStep;
    s.greenStep = greenStep;
    s.blueStep = blueStep;
    s.redNow = redNow;
    s.greenNow = greenNow;
    s.blueNow = blueNow;
    s.paintRow = paintRow;
}

void PaintFrame(const QuavButtonState &s, double w, double h, bool pressed, const StrokeSink &draw)
{
    const auto light = tk::TextToInt32(s.lightEdgeColor);
    const auto dark = tk::TextToInt32(s.darkEdgeColor);
    // Pressing swaps the two edge colours, which makes the raised frame look sunken. A colour text
    // that is not a number drops only its own strokes.
    const auto outline = pressed ? dark : light;
    const auto lines = pressed ? light : dark;
    if (outline)
        draw({FaceStroke::Kind::Box, 0, 0, w - 1, h - 1, *outline});
    if (lines) {
        // Both lines lie 10 units inside the far edges and meet at the corner: for 1200 by 400, y
        // = 390 and x = 1190.
        draw({FaceStroke::Kind::Line, 0, h - 10, w, h - 10, *lines});
        draw({FaceStroke::Kind::Line, w - 10, 0, w - 10, h - 10, *lines});
    }
}

// Pads to the mask's length, or keeps only the rightmost characters when the text is longer: "FF"
// with "000000" becomes "0000FF".
QString PadLeft(const QString &text, const QString &mask)
{
    if (text.size() >= mask.size())
        return text.right(mask.size());
    return mask.left(mask.size() - text.size()) + text;
}

// The hex digits run blue, green, red: &HC08040 splits into "&HC0", "&H80" and "&H40". Digits
// beyond the last six are dropped.
ColourSplit SplitBackColor(tk::OleColor colour)
{
    ColourSplit split;
    split.hex = PadLeft(tk::HexText(colour), QStringLiteral("000000"));
    split.hexBlueGreen = split.hex.left(4);
    split.blue = QStringLiteral("&H") + split.hexBlueGreen.left(2);
    split.green = QStringLiteral("&H") + split.hexBlueGreen.right(2);
    split.red = QStringLiteral("&H") + split.hex.right(2);
    return split;
}

// For 3000 by 500 with a caption 200 high and an icon 240 wide, the icon panel is 500 square, the
// caption panel starts at 500 and is 2500 wide, captionTop is 150 and iconLeft is 130. A width of
// exactly 0 gives no layout.
std::optional<FaceLayout> ComputeLayout(double controlWidth, double controlHeight,
                                        double captionHeight, double iconWidth, double iconHeight)
{
    if (controlWidth == 0)
        return std::nullopt;
    FaceLayout l;
    l.iconPanelWidth = controlHeight;
    l.iconPanelHeight = controlHeight;
    l.captionPanelLeft = l.iconPanelWidth;
    // A panel cannot be narrower than nothing.
    l.captionPanelWidth = std::max(0.0, controlWidth - controlHeight);
    l.captionPanelHeight = controlHeight;
    l.captionLeft = 100;
    // A caption taller than its panel gets a negative top and overhangs equally above and below;
    // the icon behaves the same way.
    l.captionTop = l.captionPanelHeight / 2 - captionHeight / 2;
    l.iconLeft = l.iconPanelWidth / 2 - iconWidth / 2;
    l.iconTop = l.iconPanelHeight / 2 - iconHeight / 2;
    return l;
}

} // namespace fadewell
