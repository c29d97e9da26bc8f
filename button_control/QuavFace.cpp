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
    return std::isfinite(r) ? std::optional<double>(r) : std::nullopt;
}

// member = (top - bottom) / divisor, unless any part fails (a divisor of 0 too).
void setStep(QString &member, const QString &top, const QString &bottom, double divisor)
{
    const auto diff = subtract(top, bottom);
    if (!diff || divisor == 0.0)
        return;
    const double step = *diff / divisor;
    if (std::isfinite(step))
        member = tk::DoubleToText(step);
}

void decrement(QString &now, const QString &step)
{
    if (const auto r = subtract(now, step))
        now = tk::DoubleToText(*r);
}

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
    if (!preset)
        return;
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

std::optional<tk::OleColor> RunningColour(const QuavButtonState &s)
{
    const auto r = component(s.redNow);
    const auto g = component(s.greenNow);
    const auto b = component(s.blueNow);
    if (!r || !g || !b)
        return std::nullopt;
    return *r + 256 * *g + 65536 * *b;
}

void PaintPanel(QuavButtonState &s, double w, double h, const StrokeSink &draw)
{
    s.redNow = s.redTop;
    s.greenNow = s.greenTop;
    s.blueNow = s.blueTop;

    setStep(s.redStep, s.redTop, s.redBottom, h - 1);
    setStep(s.greenStep, s.greenTop, s.greenBottom, h - 1);
    setStep(s.blueStep, s.blueTop, s.blueBottom, h - 1);

    // The end is fixed before the first row.
    const double last = h - 1;
    for (s.paintRow = 0; s.paintRow <= last; s.paintRow += 1) {
        if (const auto colour = RunningColour(s))
            draw({FaceStroke::Kind::Line, 0, s.paintRow, w, s.paintRow, *colour});
        decrement(s.redNow, s.redStep);
        decrement(s.greenNow, s.greenStep);
        decrement(s.blueNow, s.blueStep);
    }

    PaintFrame(s, w, h, false, draw);
}

void PaintFrame(const QuavButtonState &s, double w, double h, bool pressed, const StrokeSink &draw)
{
    const auto light = tk::TextToInt32(s.lightEdgeColor);
    const auto dark = tk::TextToInt32(s.darkEdgeColor);
    const auto outline = pressed ? dark : light;
    const auto lines = pressed ? light : dark;
    if (outline)
        draw({FaceStroke::Kind::Box, 0, 0, w - 1, h - 1, *outline});
    if (lines) {
        draw({FaceStroke::Kind::Line, 0, h - 10, w, h - 10, *lines});
        draw({FaceStroke::Kind::Line, w - 10, 0, w - 10, h - 10, *lines});
    }
}

QString PadLeft(const QString &text, const QString &mask)
{
    if (text.size() >= mask.size())
        return text.right(mask.size());
    return mask.left(mask.size() - text.size()) + text;
}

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
    l.captionTop = l.captionPanelHeight / 2 - captionHeight / 2;
    l.iconLeft = l.iconPanelWidth / 2 - iconWidth / 2;
    l.iconTop = l.iconPanelHeight / 2 - iconHeight / 2;
    return l;
}

} // namespace fadewell
