#pragma once

// The button's state record and the arithmetic of its face: preset selection,
// the gradient rows and edge frame of a panel, the custom colour split and the
// layout figures. Nothing here needs a window; the control hands the strokes
// to its panels.

#include "oletypes.h"

#include <QHashFunctions>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace fadewell {

// Every working member of one button, in this order. Members of type QString
// other than lastHoverEvent and Caption hold numbers as text (decimal, or "&H"
// hex); they are converted at each use and written back as a double's decimal
// text, so an empty one makes every step that reads it fail.
struct QuavButtonState
{
    double paintRow = 0; // row counter of the gradient loop
    QString redTop;
    QString redBottom;
    QString greenTop;
    QString greenBottom;
    QString blueTop;
    QString blueBottom;
    QString redStep;
    QString greenStep;
    QString blueStep;
    QString redNow;
    QString greenNow;
    QString blueNow;
    QString customRedTop; // "&H" + two hex digits
    QString customGreenTop;
    QString customBlueTop;
    QString customRedBottom;
    QString customGreenBottom;
    QString customBlueBottom;
    QString lightEdgeColor; // decimal colour
    QString darkEdgeColor;
    QString topHex; // BBGGRR, six hex digits
    QString topHexBlueGreen;
    QString bottomHex;
    QString bottomHexBlueGreen;
    QString borderTopText; // decimal colour
    QString borderBottomText;
    qint32 Appearance = 0;
    QString lastHoverEvent;
    QString Caption;
    tk::FontDesc Font;
    tk::OleColor ForeColor = 0;
    tk::OleColor presetForeColor = 0;
    tk::OleColor BackColorTop = 0;
    tk::OleColor BackColorBottom = 0;
    tk::OleColor BorderColorTop = 0;
    tk::OleColor BorderColorBottom = 0;
    qint16 Enabled = 0; // True = -1, False = 0
};

// One drawing command on a panel, in the panel's twips.
struct FaceStroke
{
    enum class Kind
    {
        Line,
        Box
    };
    Kind kind;
    double x1, y1, x2, y2;
    tk::OleColor colour;
    friend bool operator==(const FaceStroke &, const FaceStroke &) = default;
};
using StrokeSink = std::function<void(const FaceStroke &)>;

// Writes the gradient components, presetForeColor and the edge colours of the
// preset that Appearance selects; Custom copies the custom members. Any other
// Appearance writes nothing, so the last preset's colours stay.
void SelectPreset(QuavButtonState &state);

// The gradient of a panel h twips high, one row per twip from the top colour
// to the bottom colour: sets the running values and steps, runs the row loop
// with every running value converted between text and number on each row,
// and leaves the members as the loop does. Gives the colour of each twip row 0, 1, 2, ..., nullopt
// where no line is drawn.
std::vector<std::optional<tk::OleColor>> RunGradient(QuavButtonState &state, double h);

// Whether RunGradient(state, h) computes all three steps from the components,
// so that what the step members held before cannot change its result. Not so
// when a component is not a number or the panel is one twip high.
bool StepsFollowFromComponents(const QuavButtonState &state, double h);

// Everything RunGradient reads: the six components and the height, and with
// withSteps also the three step members (a step that fails keeps the value it
// had). The same input always gives the same rows and the same members
// afterwards; an input without steps stands only for runs whose steps follow
// from the components.
struct GradientInput
{
    QString redTop, redBottom, greenTop, greenBottom, blueTop, blueBottom;
    double height = 0;
    bool withSteps = false;
    QString redStep, greenStep, blueStep; // empty unless withSteps

    static GradientInput Of(const QuavButtonState &state, double h, bool withSteps);
    friend bool operator==(const GradientInput &, const GradientInput &) = default;
};
size_t qHash(const GradientInput &input, size_t seed = 0);

// Everything RunGradient writes, to replay a run without running it.
struct GradientOutput
{
    QString redStep, greenStep, blueStep, redNow, greenNow, blueNow;
    double paintRow = 0;

    static GradientOutput Of(const QuavButtonState &state);
    void ApplyTo(QuavButtonState &state) const;
};

// The frame of a panel: raised draws the rectangle in the light edge colour and
// the bottom and right lines in the dark one; pressed exchanges the colours.
// An edge colour whose text is not a number is not drawn.
void PaintFrame(const QuavButtonState &state, double w, double h, bool pressed,
                const StrokeSink &draw);

// The colour of the current running values, or nullopt when one of them is
// not a number or leaves 0-255 after rounding (halves to even).
std::optional<tk::OleColor> RunningColour(const QuavButtonState &state);

// Rightmost mask-length characters of text, or text padded on the left with
// the first characters of mask.
QString PadLeft(const QString &text, const QString &mask);

// A custom back colour split into its members.
struct ColourSplit
{
    QString hex;          // six hex digits, BBGGRR
    QString hexBlueGreen; // the first four of them
    QString blue;         // "&H" + two digits each
    QString green;
    QString red;
};
// Only the low three bytes survive (a system colour keeps its index byte).
ColourSplit SplitBackColor(tk::OleColor colour);

// Where the layout puts the face's parts, in twips.
struct FaceLayout
{
    double iconPanelWidth;
    double iconPanelHeight;
    double captionPanelLeft;
    double captionPanelWidth; // never negative
    double captionPanelHeight;
    double captionLeft;
    double captionTop;
    double iconLeft;
    double iconTop;
};
// The layout of a control of controlWidth x controlHeight with a caption
// captionHeight high and an icon of iconWidth x iconHeight; nullopt for a
// control width of 0 (nothing is placed). A control narrower than it is tall
// gets a caption panel of width 0.
std::optional<FaceLayout> ComputeLayout(double controlWidth, double controlHeight,
                                        double captionHeight, double iconWidth, double iconHeight);

} // namespace fadewell
