#pragma once

// Fadewell's fixed identity: the values hosts bind to. Generated once; they
// never change between builds.

#include "QuavButtonVersion.h"

#include <QString>
#include <QUuid>
#include <cstdint>

namespace fadewell {

inline constexpr char kProgId[] = "QuavButton105c.QuavButton_c";
inline constexpr char kLibraryName[] = "QuavButton105c";
inline constexpr char kLibraryDescription[] = "QuavButton 1.0.5";
inline constexpr char kClassName[] = "QuavButton_c";
inline constexpr std::uint32_t kLibraryLcid = 0x409;
inline constexpr int kToolboxBitmapId = 30000;

// {00E274FF-4618-4130-BBC1-8D65CC9F07C5}
inline const QUuid kLibraryId =
    QUuid(0x00E274FF, 0x4618, 0x4130, 0xBB, 0xC1, 0x8D, 0x65, 0xCC, 0x9F, 0x07, 0xC5);
// {4A07CD41-ECA4-49BB-812A-738B899F8191}
inline const QUuid kClassId =
    QUuid(0x4A07CD41, 0xECA4, 0x49BB, 0x81, 0x2A, 0x73, 0x8B, 0x89, 0x9F, 0x81, 0x91);
// {83F25E8E-7F0D-4E4F-BCB2-B5775026ECB8} _QuavButton_c
inline const QUuid kDefaultInterfaceId =
    QUuid(0x83F25E8E, 0x7F0D, 0x4E4F, 0xBC, 0xB2, 0xB5, 0x77, 0x50, 0x26, 0xEC, 0xB8);
// {311058A6-D3C9-4B20-B604-E5B1D6AD2CC7} __QuavButton_c
inline const QUuid kEventInterfaceId =
    QUuid(0x311058A6, 0xD3C9, 0x4B20, 0xB6, 0x04, 0xE5, 0xB1, 0xD6, 0xAD, 0x2C, 0xC7);
// {1F4A3E29-652C-46D5-8B25-737900D2021C} AppearanceConst
inline const QUuid kAppearanceEnumId =
    QUuid(0x1F4A3E29, 0x652C, 0x46D5, 0x8B, 0x25, 0x73, 0x79, 0x00, 0xD2, 0x02, 0x1C);

// Dispatch identifiers of _QuavButton_c.
namespace dispid {
// One number serves both the get and the let of a property. The properties count down from Caption
// at 0x68030009 to BorderColorBottom at 0x68030000, in the order of the rows of kProperties.
inline constexpr std::int32_t Refresh = 0x60030028;
inline constexpr std::int32_t Caption = 0x68030009;
inline constexpr std::int32_t ForeColor = 0x68030008;
inline constexpr std::int32_t Font = 0x68030007;
inline constexpr std::int32_t Appearance = 0x68030006;
inline constexpr std::int32_t ButtonIcon = 0x68030005;
inline constexpr std::int32_t Enabled = 0x68030004;
inline constexpr std::int32_t BackColorTop = 0x68030003;
inline constexpr std::int32_t BackColorBottom = 0x68030002;
inline constexpr std::int32_t BorderColorTop = 0x68030001;
inline constexpr std::int32_t BorderColorBottom = 0x68030000;
} // namespace dispid

// Dispatch identifiers of the events of __QuavButton_c.
namespace eventid {
// A new event needs a number here, a row in kEvents and a case in QuavButton_c::emitEvent, which
// drops numbers it does not know.
inline constexpr std::int32_t Click = 1;
inline constexpr std::int32_t Resize = 2;
inline constexpr std::int32_t MouseIn = 3;
inline constexpr std::int32_t MouseOut = 4;
inline constexpr std::int32_t KeyDown = 5;
inline constexpr std::int32_t KeyPress = 6;
inline constexpr std::int32_t KeyUp = 7;
inline constexpr std::int32_t MouseDown = 8;
inline constexpr std::int32_t MouseMove = 9;
inline constexpr std::int32_t MouseUp = 10;
} // namespace eventid

} // namespace fadewell
