/*
 * Holds the constant table of preset colours and looks rows up in it by their Appearance value.
 * Callers get a pointer into the table itself, not a copy, and can therefore also derive the row's
 * index from it.
 */
#include "QuavPresets.h"

namespace fadewell {

// clang-format off
const std::array<Preset, 16> kPresets{{
    // value      name         custom  top R, G, B     bottom R, G, B  caption   light     dark
    {Flat,      "Flat",      false, 128, 128, 128,   128, 128, 128,  16777215, 14737632, 6316128},
    {Autumn,    "Autumn",    false, 160, 160, 128,    96,  96,  64,  12644592, 11587792, 6324352},
    {Spring,    "Spring",    false, 128, 160,  96,    32,  64,   0,   8450240,  9490608, 4218976},
    {Summer,    "Summer",    false, 208,  96,  64,    64,   0,   0,   4235504,  7377104, 1056832},
    {Winter,    "Winter",    false, 240, 240, 240,    96,  96, 128,   8405056, 15761536, 8396864},
    {Purple,    "Purple",    false, 160, 144, 160,    64,   0,  64,  12632256,  9470096, 4202560},
    {Pink,      "Pink",      false, 208, 160, 160,   128, 112, 112,   2105472, 12632304, 8421536},
    {Blue,      "Blue",      false, 112, 128, 160,    32,  32,  64,  16777215, 13652048, 8396832},
    {Yellow,    "Yellow",    false, 240, 240, 128,   160, 160,  32,   2121728,  8454143, 2130048},
    {Brown,     "Brown",     false, 240, 160,  96,   128,  48,  32,   2158752,  2130160, 1065088},
    {GrayOrang, "GrayOrang", false, 255, 255, 255,   204, 204, 204,     33023,  2130160, 1065088},
    {NeonBlue,  "NeonBlue",  false,  34, 204, 255,    68,  68,  68,  16777215, 15977833, 7032839},
    {NeonGreen, "NeonGreen", false,  34, 204, 204,    68,  68,  68,  16777215, 12565261, 5396485},
    {HardGray,  "HardGray",  false, 119, 119, 119,    17,  17,  17,  16777215, 12632256, 4210752},
    {SoftGray,  "SoftGray",  false, 238, 238, 238,   170, 170, 170,         0, 12632256, 4210752},
    {Custom,    "Custom",    true,    0,   0,   0,     0,   0,   0,         0,        0,       0},
}};
// clang-format on

const Preset *FindPreset(qint32 appearance)
{
    // The search compares the value column, not the position in the table. Appearance 3 finds
    // Summer, with top components 208, 96, 64. The loop variable must stay a reference: with a
    // copy, the returned address would dangle.
    for (const auto &preset : kPresets) {
        if (preset.value == appearance)
            return &preset;
    }
    // Values such as -1 or 16 end here, so a caller has to test the pointer before using it.
    return nullptr;
}

} // namespace fadewell
