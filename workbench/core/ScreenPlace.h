#pragma once

#include <QList>
#include <QRect>

// Where a top-level window goes so that the user can reach it. Pixels of the
// virtual desktop throughout.

// rect moved by the least distance that puts it wholly inside area; where
// rect is wider or higher than area, its left or top edge goes to area's.
// rect as it is when area is empty.
QRect KeptInside(const QRect &rect, const QRect &area);

// rect as it is when it meets any of screens, even by one pixel; otherwise
// rect kept inside the screen nearest to it (the first of equally near
// ones). rect as it is when there is no screen.
QRect ReachablePlace(const QRect &rect, const QList<QRect> &screens);
