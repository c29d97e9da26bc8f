#include "ExpandArrow.h"

#include "FocusFrame.h"

#include <QKeyEvent>
#include <QMouseEvent>

ExpandArrow::ExpandArrow(QWidget *parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("Image5"));
    setFocusPolicy(Qt::TabFocus);
}

void ExpandArrow::showExpanded(bool expanded, const QPixmap &picture)
{
    setPixmap(picture);
    setAccessibleName(expanded ? QStringLiteral("Collapse") : QStringLiteral("Expand"));
}

void ExpandArrow::press()
{
    emit pressed();
}

// The arrow is no drag handle: its presses stay its own.
void ExpandArrow::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void ExpandArrow::mouseDoubleClickEvent(QMouseEvent *event)
{
    m_doubleClicked = true;
    event->accept();
}

void ExpandArrow::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    const bool clicked = !m_doubleClicked && rect().contains(event->position().toPoint());
    m_doubleClicked = false;
    if (clicked)
        press();
}

void ExpandArrow::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With Ctrl or Alt the key is some shortcut's.
        if (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))
            break;
        event->accept();
        // A key held down presses once.
        if (!event->isAutoRepeat())
            press();
        return;
    default:
        break;
    }
    QLabel::keyPressEvent(event);
}

void ExpandArrow::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    // As the drop icons show theirs, in the captions' colour.
    QPainter painter(this);
    DrawFocusFrame(painter, rect(), 0, palette().color(QPalette::WindowText));
}
