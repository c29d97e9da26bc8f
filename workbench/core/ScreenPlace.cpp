#include "ScreenPlace.h"

#include <algorithm>
#include <limits>

namespace {

// The gap between two ranges of whole pixels, each given by its first pixel
// and its end (one past the last); 0 when they overlap.
qint64 gap(qint64 first, qint64 end, qint64 otherFirst, qint64 otherEnd)
{
    return std::max<qint64>({0, otherFirst - end, first - otherEnd});
}

// The square of the distance between the nearest points of a and b; in
// floating point, as the square of gaps across the whole range of
// coordinates does not fit 64 bits.
double distanceSquared(const QRect &a, const QRect &b)
{
    const auto dx =
        double(gap(a.left(), qint64(a.left()) + a.width(), b.left(), qint64(b.left()) + b.width()));
    const auto dy =
        double(gap(a.top(), qint64(a.top()) + a.height(), b.top(), qint64(b.top()) + b.height()));
    return dx * dx + dy * dy;
}

// value moved into [first, last], first winning where the range is empty.
int keptBetween(qint64 value, qint64 first, qint64 last)
{
    return int(std::max(first, std::min(value, last)));
}

} // namespace

QRect KeptInside(const QRect &rect, const QRect &area)
{
    if (area.isEmpty())
        return rect;
    QRect kept = rect;
    kept.moveTo(
        keptBetween(rect.left(), area.left(), qint64(area.left()) + area.width() - rect.width()),
        keptBetween(rect.top(), area.top(), qint64(area.top()) + area.height() - rect.height()));
    return kept;
}

QRect ReachablePlace(const QRect &rect, const QList<QRect> &screens)
{
    const QRect *nearest = nullptr;
    double nearestDistance = std::numeric_limits<double>::infinity();
    for (const QRect &screen : screens) {
        if (screen.isEmpty())
            continue;
        if (screen.intersects(rect))
            return rect;
        const double distance = distanceSquared(rect, screen);
        if (distance < nearestDistance) {
            nearest = &screen;
            nearestDistance = distance;
        }
    }
    return nearest ? KeptInside(rect, *nearest) : rect;
}
