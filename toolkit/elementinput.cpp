/*
 * Translates the Qt events of one widget into signals with classic button, shift and key codes.
 * The constructor hooks the object into the widget's event stream, and eventFilter then sees each
 * event first, converts it with the mask, key and twips helpers, emits the signals and consumes
 * it. The only state carried between events is whether a left press is waiting for its release,
 * which decides about clicks. Events that are not reported go on to the default filter.
 */
#include "elementinput.h"

#include "usercontrol.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <array>

namespace tk {

namespace {
// Pairs a Qt key with its virtual-key code. Two Qt keys may share a code, as Return and Enter do
// with 13.
struct KeyCodeEntry
{
    int qtKey;
    qint16 keyCode;
};

// Keys whose virtual-key code differs from their Qt code. Letters and digits
// share their codes and are handled apart.
constexpr std::array kKeyCodes{
    KeyCodeEntry{Qt::Key_Backspace, 8}, KeyCodeEntry{Qt::Key_Tab, 9},
    KeyCodeEntry{Qt::Key_Backtab, 9},   KeyCodeEntry{Qt::Key_Clear, 12},
    KeyCodeEntry{Qt::Key_Return, 13},   KeyCodeEntry{Qt::Key_Enter, 13},
    KeyCodeEntry{Qt::Key_Shift, 16},    KeyCodeEntry{Qt::Key_Control, 17},
    KeyCodeEntry{Qt::Key_Alt, 18},      KeyCodeEntry{Qt::Key_Pause, 19},
    KeyCodeEntry{Qt::Key_CapsLock, 20}, KeyCodeEntry{Qt::Key_Escape, 27},
    KeyCodeEntry{Qt::Key_Space, 32},    KeyCodeEntry{Qt::Key_PageUp, 33},
    KeyCodeEntry{Qt::Key_PageDown, 34}, KeyCodeEntry{Qt::Key_End, 35},
    KeyCodeEntry{Qt::Key_Home, 36},     KeyCodeEntry{Qt::Key_Left, 37},
    KeyCodeEntry{Qt::Key_Up, 38},       KeyCodeEntry{Qt::Key_Right, 39},
    KeyCodeEntry{Qt::Key_Down, 40},     KeyCodeEntry{Qt::Key_Print, 44},
    KeyCodeEntry{Qt::Key_Insert, 45},   KeyCodeEntry{Qt::Key_Delete, 46},
    KeyCodeEntry{Qt::Key_Help, 47},     KeyCodeEntry{Qt::Key_Asterisk, 106},
    KeyCodeEntry{Qt::Key_Plus, 107},    KeyCodeEntry{Qt::Key_Minus, 109},
    KeyCodeEntry{Qt::Key_Period, 110},  KeyCodeEntry{Qt::Key_Slash, 111},
    KeyCodeEntry{Qt::Key_NumLock, 144}, KeyCodeEntry{Qt::Key_ScrollLock, 145},
};

// The mouse position in twips relative to the element.
QPointF toTwips(const QWidget *element, const QMouseEvent *event)
{
    const QPointF pos = event->position();
    // With 15 twips per pixel, a position of 10.5 pixels becomes 157.5 twips. The two axes have
    // separate factors.
    return {pos.x() * TwipsPerPixelX(element), pos.y() * TwipsPerPixelY(element)};
}
} // namespace

qint16 MouseButtonMask(Qt::MouseButtons buttons)
{
    // The bits add up: left and middle held together give 1 + 4 = 5.
    qint16 mask = 0;
    if (buttons & Qt::LeftButton)
        mask |= 1;
    if (buttons & Qt::RightButton)
        mask |= 2;
    if (buttons & Qt::MiddleButton)
        mask |= 4;
    return mask;
}

qint16 ShiftMask(Qt::KeyboardModifiers modifiers)
{
    qint16 mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= 1;
    if (modifiers & Qt::ControlModifier)
        mask |= 2;
    if (modifiers & Qt::AltModifier)
        mask |= 4;
    return mask;
}

qint16 KeyCodeOf(int qtKey)
{
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return static_cast<qint16>(qtKey);
    // The function keys are consecutive in both sets, so an offset is enough: F5 is 112 + 4 = 116.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return static_cast<qint16>(112 + (qtKey - Qt::Key_F1));
    for (const auto &entry : kKeyCodes) {
        if (entry.qtKey == qtKey)
            return entry.keyCode;
    }
    return 0;
}

ElementInput::ElementInput(QWidget *element) : QObject(element), m_element(element)
{
    // Without tracking, Qt sends move events only while a button is down. The element must not be
    // null; as the parent it also deletes this object, so m_element does not outlive its use.
    element->setMouseTracking(true);
    element->installEventFilter(this);
}

ElementInput::~ElementInput() = default;

bool ElementInput::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_element)
        return QObject::eventFilter(watched, event);
    // Filters see events before the widget's own check for its enabled state.
    if (!m_element->isEnabled())
        return QObject::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // Qt sends the second press of a double-click as this type instead of a press. Handling both
    // alike makes a double-click give two mouseDown, two mouseUp and two click signals.
    case QEvent::MouseButtonDblClick: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() == Qt::LeftButton)
            m_leftPressed = true;
        const QPointF t = toTwips(m_element, me);
        emit mouseDown(MouseButtonMask(me->button()), ShiftMask(me->modifiers()), t.x(), t.y());
        me->accept();
        // Returning true keeps the event from the widget itself, and accepting it keeps Qt from
        // offering it to the parent.
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *me = static_cast<QMouseEvent *>(event);
        const QPointF t = toTwips(m_element, me);
        // Must be worked out before the flag is cleared below. The position is rounded to whole
        // pixels: in an element 100 pixels wide, x = 99.4 is still inside and 99.5 is not.
        const bool clicked = me->button() == Qt::LeftButton && m_leftPressed &&
                             m_element->rect().contains(me->position().toPoint());
        // A left release ends the press even when it lies outside. Releases of other buttons leave
        // the flag alone.
        if (me->button() == Qt::LeftButton)
            m_leftPressed = false;
        emit mouseUp(MouseButtonMask(me->button()), ShiftMask(me->modifiers()), t.x(), t.y());
        if (clicked)
            emit click();
        me->accept();
        return true;
    }
    case QEvent::MouseMove: {
        auto *me = static_cast<QMouseEvent *>(event);
        const QPointF t = toTwips(m_element, me);
        // Takes buttons() and not button(), because a move event has no button that caused it.
        emit mouseMove(MouseButtonMask(me->buttons()), ShiftMask(me->modifiers()), t.x(), t.y());
        me->accept();
        return true;
    }
    case QEvent::KeyPress: {
        auto *ke = static_cast<QKeyEvent *>(event);
        // Tab belongs to focus navigation and never reaches the element.
        if (ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab)
            break;
        emit keyDown(KeyCodeOf(ke->key()), ShiftMask(ke->modifiers()));
        const QString text = ke->text();
        // Keys without text, such as the arrows, give keyDown alone. Of longer text only the first
        // UTF-16 unit is reported.
        if (!text.isEmpty())
            emit keyPress(static_cast<qint16>(text.at(0).unicode()));
        ke->accept();
        return true;
    }
    case QEvent::KeyRelease: {
        auto *ke = static_cast<QKeyEvent *>(event);
        if (ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab)
            break;
        // Auto-repeat repeats the press only.
        if (!ke->isAutoRepeat())
            emit keyUp(KeyCodeOf(ke->key()), ShiftMask(ke->modifiers()));
        // The release of an auto-repeat is consumed too, though it emits nothing.
        ke->accept();
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tk
