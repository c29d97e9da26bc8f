#pragma once

// The value types that cross between a host and its controls: colours,
// fonts and pictures, as property values, dispatch arguments and bag entries.

#include "toolkit_export.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QMetaType>
#include <QString>

namespace tk {

// A colour as &H00BBGGRR, red in the low byte. A value with the high bit set
// names a system colour by its index in the low byte (&H80000005 is the
// window background).
using OleColor = qint32;

// Maps an OleColor to a QColor; system colours come from the application
// palette, unknown indexes give black.
TOOLKIT_EXPORT QColor ToQColor(OleColor colour);
// The opaque pixel of ToQColor(colour); a plain colour needs no QColor.
TOOLKIT_EXPORT QRgb ToQRgb(OleColor colour);
// The OleColor of an opaque QColor (never a system colour).
TOOLKIT_EXPORT OleColor FromQColor(const QColor &colour);

// A font as a control stores it: the seven attributes a saved design keeps.
struct TOOLKIT_EXPORT FontDesc
{
    QString name = QStringLiteral("MS Sans Serif");
    double size = 8.25; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikethrough = false;
    qint16 charset = 0;

    // A QFont with these attributes; the character set has no Qt equivalent
    // and only travels with the description.
    QFont toQFont() const;
    static FontDesc fromQFont(const QFont &font, qint16 charset = 0);

    friend bool operator==(const FontDesc &, const FontDesc &) = default;
};

// A picture as its encoded image bytes (PNG, BMP, ...). Empty bytes is "no picture".
struct TOOLKIT_EXPORT Picture
{
    QByteArray bytes;

    bool isNull() const { return bytes.isEmpty(); }
    // The decoded image; a null QImage when there are no bytes or they do not decode.
    QImage image() const;
    // PNG bytes of an image; a null image gives no picture.
    static Picture fromImage(const QImage &image);

    friend bool operator==(const Picture &, const Picture &) = default;
};

} // namespace tk

Q_DECLARE_METATYPE(tk::FontDesc)
Q_DECLARE_METATYPE(tk::Picture)
