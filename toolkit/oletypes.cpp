/*
 * Converts colours, fonts and pictures between their OLE-style values and Qt's classes. A colour
 * is either plain red, green and blue or, with the top bit set, an index looked up in the
 * application palette through a fixed table. Pictures are held as encoded bytes and decoded on
 * request.
 */
#include "oletypes.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPalette>
#include <array>

namespace tk {

namespace {
// The colour group is part of the entry because some indexes differ only by it: 2 and 3 are both
// Highlight, active and inactive.
struct SystemColour
{
    int index;
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// Index of a system colour -> the palette entry that plays its part.
constexpr std::array kSystemColours{
    SystemColour{0, QPalette::Active, QPalette::Base},          // scroll bar
    SystemColour{1, QPalette::Active, QPalette::Window},        // desktop
    SystemColour{2, QPalette::Active, QPalette::Highlight},     // active caption
    SystemColour{3, QPalette::Inactive, QPalette::Highlight},   // inactive caption
    SystemColour{4, QPalette::Active, QPalette::Window},        // menu bar
    SystemColour{5, QPalette::Active, QPalette::Base},          // window background
    SystemColour{6, QPalette::Active, QPalette::Dark},          // window frame
    SystemColour{7, QPalette::Active, QPalette::WindowText},    // menu text
    SystemColour{8, QPalette::Active, QPalette::Text},          // window text
    SystemColour{9, QPalette::Active, QPalette::HighlightedText}, // caption text
    SystemColour{12, QPalette::Active, QPalette::Window},       // application workspace
    SystemColour{13, QPalette::Active, QPalette::Highlight},    // highlight
    SystemColour{14, QPalette::Active, QPalette::HighlightedText}, // highlight text
    SystemColour{15, QPalette::Active, QPalette::Button},       // button face
    SystemColour{16, QPalette::Active, QPalette::Dark},         // button shadow
    SystemColour{17, QPalette::Disabled, QPalette::Text},       // grey text
    SystemColour{18, QPalette::Active, QPalette::ButtonText},   // button text
    SystemColour{20, QPalette::Active, QPalette::Light},        // 3-D highlight
    SystemColour{21, QPalette::Active, QPalette::Shadow},       // 3-D dark shadow
    SystemColour{22, QPalette::Active, QPalette::Midlight},     // 3-D light
    SystemColour{23, QPalette::Active, QPalette::ToolTipText},  // tooltip text
    SystemColour{24, QPalette::Active, QPalette::ToolTipBase},  // tooltip background
};
} // namespace

QColor ToQColor(OleColor colour)
{
    const auto value = static_cast<quint32>(colour);
    // The top bit marks a system colour and the low byte is its index: &H8000000F gives 15, the
    // button face. An index without an entry, such as 10, gives black.
    if (value & 0x80000000u) {
        const int index = static_cast<int>(value & 0xFFu);
        // The palette is fetched on each call, so a changed palette takes effect at once. Without
        // an application object a default palette stands in.
        const QPalette palette = qGuiApp ? QGuiApplication::palette() : QPalette();
        for (const auto &entry : kSystemColours) {
            if (entry.index == index)
                return palette.color(entry.group, entry.role);
        }
        return QColor(Qt::black);
    }
    // Red is in the lowest byte, so &H0000FF is pure red.
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

QRgb ToQRgb(OleColor colour)
{
    const auto value = static_cast<quint32>(colour);
    // Only system colours need the palette; plain ones are packed directly, with full opacity.
    if (value & 0x80000000u)
        return ToQColor(colour).rgb();
    return qRgb(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                static_cast<int>((value >> 16) & 0xFF));
}

OleColor FromQColor(const QColor &colour)
{
    // Alpha is dropped. Red 255, green 128 and blue 0 give 255 + 128 * 256 = 33023. The result is
    // a plain colour, even if the QColor came from a system index.
    return static_cast<OleColor>(static_cast<quint32>(colour.red()) |
                                 (static_cast<quint32>(colour.green()) << 8) |
                                 (static_cast<quint32>(colour.blue()) << 16));
}

QFont FontDesc::toQFont() const
{
    QFont font(name);
    // Qt refuses point sizes of zero or less, so 8.25 replaces them.
    font.setPointSizeF(size > 0 ? size : 8.25);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setStrikeOut(strikethrough);
    return font;
}

FontDesc FontDesc::fromQFont(const QFont &font, qint16 charset)
{
    FontDesc d;
    d.name = font.family();
    // A font sized in pixels reports -1 here, which toQFont later turns into 8.25.
    d.size = font.pointSizeF();
    d.bold = font.bold();
    d.italic = font.italic();
    d.underline = font.underline();
    d.strikethrough = font.strikeOut();
    // QFont has no charset, so the caller supplies it; toQFont does not pass it on.
    d.charset = charset;
    return d;
}

QImage Picture::image() const
{
    if (bytes.isEmpty())
        return {};
    // Decodes anew on each call. Qt detects the format from the bytes and returns a null image if
    // it cannot.
    return QImage::fromData(bytes);
}

Picture Picture::fromImage(const QImage &image)
{
    Picture p;
    // A null image gives a Picture without bytes, which image() turns back into a null image.
    if (image.isNull())
        return p;
    QBuffer buffer(&p.bytes);
    buffer.open(QIODevice::WriteOnly);
    // PNG is lossless, and the buffer writes straight into the bytes of the result.
    image.save(&buffer, "PNG");
    return p;
}

} // namespace tk
