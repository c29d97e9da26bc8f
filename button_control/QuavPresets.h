#pragma once

// The colour presets of the gradient button, one row per AppearanceConst
// value. The table below is the only place their names and values are
// written: QuavButton_c's enumeration, the type library and the preset table
// of the painting are all expanded from it.

#include <QtGlobal>
#include <array>

// FADEWELL_PRESETS(PRESET, CUSTOM) expands PRESET(name, value, top R, G, B,
// bottom R, G, B, caption colour, light edge, dark edge) for each fixed
// preset (components 0-255, colours &H00BBGGRR), then CUSTOM(name, value)
// for the preset that takes its colours from the four colour properties.
// clang-format off
#define FADEWELL_PRESETS(PRESET, CUSTOM)                                                  \
    /*     name       value  top R, G, B     bottom R, G, B  caption   light     dark  */ \
    PRESET(Flat,      0,     128, 128, 128,  128, 128, 128,  16777215, 14737632, 6316128) \
    PRESET(Autumn,    1,     160, 160, 128,   96,  96,  64,  12644592, 11587792, 6324352) \
    PRESET(Spring,    2,     128, 160,  96,   32,  64,   0,   8450240,  9490608, 4218976) \
    PRESET(Summer,    3,     208,  96,  64,   64,   0,   0,   4235504,  7377104, 1056832) \
    PRESET(Winter,    4,     240, 240, 240,   96,  96, 128,   8405056, 15761536, 8396864) \
    PRESET(Purple,    5,     160, 144, 160,   64,   0,  64,  12632256,  9470096, 4202560) \
    PRESET(Pink,      6,     208, 160, 160,  128, 112, 112,   2105472, 12632304, 8421536) \
    PRESET(Blue,      7,     112, 128, 160,   32,  32,  64,  16777215, 13652048, 8396832) \
    PRESET(Yellow,    8,     240, 240, 128,  160, 160,  32,   2121728,  8454143, 2130048) \
    PRESET(Brown,     9,     240, 160,  96,  128,  48,  32,   2158752,  2130160, 1065088) \
    PRESET(GrayOrang, 10,    255, 255, 255,  204, 204, 204,     33023,  2130160, 1065088) \
    PRESET(NeonBlue,  11,     34, 204, 255,   68,  68,  68,  16777215, 15977833, 7032839) \
    PRESET(NeonGreen, 12,     34, 204, 204,   68,  68,  68,  16777215, 12565261, 5396485) \
    PRESET(HardGray,  13,    119, 119, 119,   17,  17,  17,  16777215, 12632256, 4210752) \
    PRESET(SoftGray,  14,    238, 238, 238,  170, 170, 170,         0, 12632256, 4210752) \
    CUSTOM(Custom,    15)
// clang-format on

namespace fadewell {

// How many presets there are, Custom included.
#define FADEWELL_COUNT_PRESET(name, ...) +1
inline constexpr std::size_t kPresetCount =
    0 FADEWELL_PRESETS(FADEWELL_COUNT_PRESET, FADEWELL_COUNT_PRESET);
#undef FADEWELL_COUNT_PRESET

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

// In value order, as the table above.
extern const std::array<Preset, kPresetCount> kPresets;

// The preset of an Appearance value; nullptr outside 0-15.
const Preset *FindPreset(qint32 appearance);

} // namespace fadewell
