#pragma once

// The button's input rules without a window: which event a FireEvent name
// raises with which argument types, the hover state, the translation of
// caption-panel positions into control pixels and the hit tests.

#include <QPoint>
#include <QString>
#include <QVariantList>
#include <optional>

namespace fadewell {

// An event to raise: its dispatch identifier and its arguments as copies
// (qint16 for Button, Shift, KeyCode and KeyAscii; float for X and Y).
struct RaisedEvent
{
    qint32 eventId;
    QVariantList args;
};

// The event that name raises, compared exactly and with case. "MouseIn" and
// "MouseOut" raise only when lastHoverEvent holds the other name (or nothing),
// and always store the name in lastHoverEvent. Unknown names, missing
// arguments and arguments that do not convert raise nothing.
std::optional<RaisedEvent> FireEventRule(const QString &name, const QVariantList &args,
                                         QString &lastHoverEvent);

// A mouse position on the caption panel or one of its elements, in twips
// relative to that element, as pixels relative to the control. elementLeft and
// elementTop are the element's place within the caption panel (0 for the
// panel itself), in twips; panelLeftPx and panelTopPx the panel's place within
// the control in pixels. Twips and twips per pixel are rounded halves-to-even
// and divided as integers, dropping the remainder toward zero.
QPoint CaptionPositionToControlPixels(double x, double y, double elementLeft, double elementTop,
                                      double twipsPerPixelX, double twipsPerPixelY, int panelLeftPx,
                                      int panelTopPx);

// A control position in pixels counts as over the control when
// 0 <= x <= width and 0 <= y <= height (pixels, edges included).
bool InsideControl(double x, double y, double widthPx, double heightPx);

} // namespace fadewell
