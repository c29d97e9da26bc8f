#pragma once

// Pressing a hosted button as a user does: a click, or a key while the
// button has the focus.

#include "usercontrol.h"
#include "windowdescription.h"

#include <QMetaType>
#include <QPoint>
#include <QTest>
#include <QWidget>

// A left click in the middle of button, on the panel that lies there (the
// caption panel, which takes the button's clicks), through the button's own
// input handling, so that it raises its Click event.
inline void clickInMiddle(const tk::HostedControl &button)
{
    tk::UserControl *control = button.control();
    const QPoint middle(control->width() / 2, control->height() / 2);
    QWidget *target = control->childAt(middle);
    if (!target)
        target = control;
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(control, middle));
}

// The widget that takes button's keys when it has the focus (its caption panel).
inline QWidget *keyTaker(const tk::HostedControl &button)
{
    tk::UserControl *control = button.control();
    return control->focusProxy() ? control->focusProxy() : control;
}

// Gives button the focus, as Tab does, and types key with modifiers there.
inline void typeOn(const tk::HostedControl &button, Qt::Key key,
                   Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    button.control()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(keyTaker(button), key, modifiers);
}

// The ways a user presses a push button.
enum class Press
{
    Click,
    Space,
    Return,
    KeypadEnter,
};
Q_DECLARE_METATYPE(Press)

inline void press(const tk::HostedControl &button, Press how)
{
    switch (how) {
    case Press::Click:
        clickInMiddle(button);
        break;
    case Press::Space:
        typeOn(button, Qt::Key_Space);
        break;
    case Press::Return:
        typeOn(button, Qt::Key_Return);
        break;
    case Press::KeypadEnter:
        typeOn(button, Qt::Key_Enter, Qt::KeypadModifier);
        break;
    }
}
