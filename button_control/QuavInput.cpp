/*
 * Decides what an event name raises and where a mouse position falls. FireEventRule finds the name
 * in kEventRules, then either compares the hover state or has convert bring the arguments to the
 * event's types. The only state is the caller's lastHoverEvent, which the rules marked hover read
 * and write. The position functions are plain arithmetic and independent of the table.
 */
#include "QuavInput.h"

#include "QuavButtonIds.h"
#include "vbconvert.h"

#include <array>

namespace fadewell {

namespace {
// The argument shapes of the events. convert turns each into a count, and a shape it does not name
// there is taken as two integers.
enum class Args
{
    None,
    KeyCodeShift,
    KeyAscii,
    Mouse
};

struct EventRule
{
    const char *name;
    qint32 eventId;
    Args args;
    bool hover; // raised only on a change of hover state
};

// Searched in this order; the first match acts.
constexpr std::array kEventRules{
    EventRule{"Click", eventid::Click, Args::None, false},
    EventRule{"KeyDown", eventid::KeyDown, Args::KeyCodeShift, false},
    EventRule{"KeyPress", eventid::KeyPress, Args::KeyAscii, false},
    EventRule{"KeyUp", eventid::KeyUp, Args::KeyCodeShift, false},
    EventRule{"MouseDown", eventid::MouseDown, Args::Mouse, false},
    EventRule{"MouseUp", eventid::MouseUp, Args::Mouse, false},
    EventRule{"MouseMove", eventid::MouseMove, Args::Mouse, false},
    EventRule{"MouseOut", eventid::MouseOut, Args::None, true},
    EventRule{"MouseIn", eventid::MouseIn, Args::None, true},
    EventRule{"Resize", eventid::Resize, Args::None, false},
};

std::optional<qint16> toInt16(const QVariant &v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? tk::ToInt16(d) : std::nullopt;
}

std::optional<float> toSingle(const QVariant &v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? std::optional<float>(static_cast<float>(d)) : std::nullopt;
}

// The arguments converted to the event's types, or nullopt.
std::optional<QVariantList> convert(Args shape, const QVariantList &in)
{
    const int needed = shape == Args::None       ? 0
                       : shape == Args::KeyAscii ? 1
                       : shape == Args::Mouse    ? 4
                                                 : 2;
    // Surplus arguments are ignored; only missing ones fail.
    if (in.size() < needed)
        return std::nullopt;
    QVariantList out;
    for (int i = 0; i < needed; ++i) {
        // The position decides the type: the first two are integers, the third and fourth the
        // float coordinates. One argument that fails discards the whole list.
        if (i < 2) {
            const auto v = toInt16(in[i]);
            if (!v)
                return std::nullopt;
            out.append(QVariant::fromValue(*v));
        } else {
            const auto v = toSingle(in[i]);
            if (!v)
                return std::nullopt;
            out.append(QVariant::fromValue(*v));
        }
    }
    return out;
}

int roundedInt(double v)
{
    // A value that does not convert counts as 0.
    return tk::ToInt32(v).value_or(0);
}

int intDivide(double a, double b)
{
    // Both sides are rounded before dividing, so 37.5 by 15 is 38 / 15 = 2. A divisor that rounds
    // to 0 is replaced by 1, which avoids an integer division by zero and leaves the dividend as
    // it is.
    const int divisor = roundedInt(b);
    return roundedInt(a) / (divisor == 0 ? 1 : divisor);
}
} // namespace

std::optional<RaisedEvent> FireEventRule(const QString &name, const QVariantList &args,
                                         QString &lastHoverEvent)
{
    for (const auto &rule : kEventRules) {
        if (name != QLatin1String(rule.name))
            continue;
        if (rule.hover) {
            // Compare before storing, or no change would ever be seen. MouseIn, MouseIn, MouseOut
            // raises the first and the third.
            const bool changed = lastHoverEvent != name;
            lastHoverEvent = name;
            if (!changed)
                return std::nullopt;
            return RaisedEvent{rule.eventId, {}};
        }
        const auto converted = convert(rule.args, args);
        if (!converted)
            return std::nullopt;
        return RaisedEvent{rule.eventId, *converted};
    }
    return std::nullopt;
}

QPoint CaptionPositionToControlPixels(double x, double y, double elementLeft, double elementTop,
                                      double twipsPerPixelX, double twipsPerPixelY, int panelLeftPx,
                                      int panelTopPx)
{
    // The twips are added before dividing so that only one remainder is dropped: 10 + 10 at 15 per
    // pixel gives 1, where separate divisions would give 0.
    const int px = intDivide(x + elementLeft, twipsPerPixelX);
    const int py = intDivide(y + elementTop, twipsPerPixelY);
    return {px + panelLeftPx, py + panelTopPx};
}

bool InsideControl(double x, double y, double widthPx, double heightPx)
{
    // A NaN coordinate fails these comparisons and so counts as outside.
    return x >= 0 && x <= widthPx && y >= 0 && y <= heightPx;
}

} // namespace fadewell
