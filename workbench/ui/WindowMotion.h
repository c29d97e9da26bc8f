#pragma once

#include <QPointF>

class QWidget;

// Where a borderless window stands, in twips, and how a drag moves it. Any
// mouse button drags; the pressed point is kept in twips relative to the
// pressed control, which moves with the window, so each move brings the
// pressed point back under the mouse. Positions are whole twips, rounded
// halves to even, and kept within a range where sums cannot overflow.
class WindowMotion
{
public:
    explicit WindowMotion(QWidget &window) : m_window(window) {}

    int left() const { return m_left; }
    int top() const { return m_top; }
    bool dragging() const { return m_dragging; }

    // Takes a stored place (any number; rounded to whole twips), moves it onto
    // the nearest screen when it meets none (width and height in twips), and
    // moves the window there.
    void placeAt(double left, double top, int width, int height);

    // A press at twips, relative to the pressed control: a drag begins.
    void press(QPointF twips);
    // Whether twips, rounded, is the pressed point.
    bool atPress(QPointF twips) const;
    // The mouse at twips relative to the pressed control, which moves with
    // the window.
    void dragTo(QPointF twips);
    // The mouse at twips relative to the window, where the press was too:
    // the window follows by the distance, rounded.
    void dragBy(QPointF twips);
    void release() { m_dragging = false; }
    // The window was moved by someone else (the window manager, the
    // keyboard): its place is now where it stands. Not while dragging, when
    // the window system may still report places of earlier moves.
    void windowMoved();

    // Twips to pixels as every control is placed (tk::PixelX), and pixels to
    // twips, at the window's resolution.
    int pixels(int twips) const;
    QPointF toTwips(QPointF pixels) const;

private:
    void moveBy(int dx, int dy);
    void apply();

    QWidget &m_window;
    int m_left = 0;
    int m_top = 0;
    bool m_dragging = false;
    int m_pressX = 0;
    int m_pressY = 0;
};
