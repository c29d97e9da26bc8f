/*
 * Expands the preset list of the header into one constant table and looks a row up by its value.
 */
#include "QuavPresets.h"

namespace fadewell {

// clang-format off
#define FADEWELL_PRESET_ROW(name, value, redTop, greenTop, blueTop, redBottom, greenBottom,   \
                            blueBottom, caption, light, dark)                                 \
    {value, #name, false, redTop, greenTop, blueTop, redBottom, greenBottom, blueBottom,      \
     caption, light, dark},
#define FADEWELL_CUSTOM_ROW(name, value) {value, #name, true, 0, 0, 0, 0, 0, 0, 0, 0, 0},
const std::array<Preset, kPresetCount> kPresets{{
    FADEWELL_PRESETS(FADEWELL_PRESET_ROW, FADEWELL_CUSTOM_ROW)
}};
#undef FADEWELL_PRESET_ROW
#undef FADEWELL_CUSTOM_ROW
// clang-format on

const Preset *FindPreset(qint32 appearance)
{
    for (const auto &preset : kPresets) {
        // Compares the stored value instead of indexing with it, so -1 or 16 matches no row and
        // ends in nullptr, not outside the array.
        if (preset.value == appearance)
            return &preset;
    }
    return nullptr;
}

} // namespace fadewell
