#pragma once

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QRect>

// The frame that shows which control has the keyboard focus: a dashed line
// one pixel wide, inset pixels inside rect, in colour.
inline void DrawFocusFrame(QPainter &painter, const QRect &rect, int inset, const QColor &colour)
{
    painter.setPen(QPen(colour, 1, Qt::DashLine));
    const qreal in = inset + 0.5;
    painter.drawRect(QRectF(rect).adjusted(in, in, -in, -in));
}
