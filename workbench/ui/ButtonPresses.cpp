#include "ButtonPresses.h"

#include "QuavButtonIds.h"
#include "usercontrol.h"
#include "windowdescription.h"

#include <QKeyEvent>

namespace {

// Key codes as the button reports them, and the modifiers that still press.
constexpr qint16 kReturn = 13;
constexpr qint16 kSpace = 32;
constexpr qint16 kShiftOnly = 1;

} // namespace

// A filter installed later runs before the control's own, which raises KeyDown.
void ButtonPresses::watch(tk::UserControl *control)
{
    if (!control)
        return;
    QWidget *keys = control->focusProxy() ? control->focusProxy() : control;
    keys->installEventFilter(this);
}

bool ButtonPresses::isPress(const tk::HostedEvent &event) const
{
    switch (event.dispId) {
    case fadewell::eventid::Click:
        return true;
    case fadewell::eventid::KeyDown: {
        const int keyCode = event.args.value(0).toInt();
        const int shift = event.args.value(1).toInt();
        return (keyCode == kReturn || keyCode == kSpace) && (shift & ~kShiftOnly) == 0 &&
               !m_repeating;
    }
    default:
        return false;
    }
}

bool ButtonPresses::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress)
        m_repeating = static_cast<QKeyEvent *>(event)->isAutoRepeat();
    return QObject::eventFilter(watched, event);
}
