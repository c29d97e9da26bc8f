#pragma once

// The colour presets of the gradient button, one row per AppearanceConst value.

#include <QtGlobal>
#include <array>

namespace fadewell {

// The presets' values; Appearance holds one of them (or any other number,
// which selects nothing).
enum AppearanceConst : qint32
{
    Flat = 0,
    Autumn = 1,
    Spring = 2,
    Summer = 3,
    Winter = 4,
    Purple = 5,
    Pink = 6,
    Blue = 7,
    Yellow = 8,
    Brown = 9,
    GrayOrang = 10,
    NeonBlue = 11,
    NeonGreen = 12,
    HardGray = 13,
    SoftGray = 14,
    Custom = 15,
};

// One preset: gradient components 0-255 of its first and last row, the caption
// colour it prescribes and its two edge colours (&H00BBGGRR). The Custom row
// has no colours of its own: they come from the four colour properties.
struct Preset
{
    qint32 value;
    const char *name;
    bool fromProperties;
    qint16 redTop, greenTop, blueTop;
    qint16 redBottom, greenBottom, blueBottom;
    qint32 foreColor;
    qint32 lightEdge;
    qint32 darkEdge;
};

extern const std::array<Preset, 16> kPresets;

// The preset of an Appearance value; nullptr outside 0-15.
const Preset *FindPreset(qint32 appearance);

} // namespace fadewell
