#pragma once

// Clicking a hosted button as a user does.

#include "usercontrol.h"
#include "windowdescription.h"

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
