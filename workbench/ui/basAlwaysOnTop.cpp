/*
 * Turns on a window's stay-on-top flag, leaving a hidden window hidden.
 */
#include "basAlwaysOnTop.h"

#include <QWidget>

void MakeTopmost(QWidget &window)
{
    if (window.windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        return;
    // Must be read first: setWindowFlag hides the window.
    const bool shown = window.isVisible();
    window.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (shown)
        window.show();
}
