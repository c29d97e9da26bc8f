#include "WindowMotion.h"

#include "ScreenPlace.h"
#include "usercontrol.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// Positions beyond this are no screen's; kept in range so sums cannot overflow.
constexpr double maxTwips = 1 << 28;

// Rounds to the nearest whole number, halves to the even neighbour (the
// default rounding mode), within the range of screen positions.
int roundHalfEven(double value)
{
    if (!std::isfinite(value))
        return 0;
    return int(std::clamp(std::nearbyint(value), -maxTwips, maxTwips));
}

int clampTwips(qint64 twips)
{
    return int(std::clamp<qint64>(twips, qint64(-maxTwips), qint64(maxTwips)));
}

} // namespace

// A borderless strip off every screen could never be dragged back: it goes to
// the nearest screen, wholly inside. A place that meets a screen, even partly,
// is the user's and stays.
void WindowMotion::placeAt(double left, double top, int width, int height)
{
    m_left = roundHalfEven(left);
    m_top = roundHalfEven(top);
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens << screen->availableGeometry();
    const QRect saved(pixels(m_left), pixels(m_top), pixels(width), pixels(height));
    const QRect placed = ReachablePlace(saved, screens);
    if (placed != saved) {
        // Rounded up, so that the twips cut back to the same pixel.
        const double tpp = tk::TwipsPerPixelX(&m_window);
        m_left = clampTwips(qint64(std::ceil(placed.left() * tpp)));
        m_top = clampTwips(qint64(std::ceil(placed.top() * tpp)));
    }
    apply();
}

void WindowMotion::press(QPointF twips)
{
    m_dragging = true;
    m_pressX = roundHalfEven(twips.x());
    m_pressY = roundHalfEven(twips.y());
}

bool WindowMotion::atPress(QPointF twips) const
{
    return roundHalfEven(twips.x()) == m_pressX && roundHalfEven(twips.y()) == m_pressY;
}

void WindowMotion::dragTo(QPointF twips)
{
    if (!m_dragging)
        return;
    moveBy(roundHalfEven(twips.x()) - m_pressX, roundHalfEven(twips.y()) - m_pressY);
}

void WindowMotion::dragBy(QPointF twips)
{
    if (!m_dragging)
        return;
    moveBy(roundHalfEven(twips.x() - m_pressX), roundHalfEven(twips.y() - m_pressY));
}

void WindowMotion::windowMoved()
{
    if (!m_window.isWindow() || m_dragging)
        return;
    const QPoint at = m_window.pos();
    if (at != QPoint(pixels(m_left), pixels(m_top))) {
        const double tpp = tk::TwipsPerPixelX(&m_window);
        m_left = clampTwips(qRound64(at.x() * tpp));
        m_top = clampTwips(qRound64(at.y() * tpp));
    }
}

int WindowMotion::pixels(int twips) const
{
    return tk::PixelX(twips, &m_window);
}

QPointF WindowMotion::toTwips(QPointF pixelPoint) const
{
    return pixelPoint * tk::TwipsPerPixelX(&m_window);
}

void WindowMotion::moveBy(int dx, int dy)
{
    m_left = clampTwips(qint64(m_left) + dx);
    m_top = clampTwips(qint64(m_top) + dy);
    apply();
}

void WindowMotion::apply()
{
    m_window.move(pixels(m_left), pixels(m_top));
}
