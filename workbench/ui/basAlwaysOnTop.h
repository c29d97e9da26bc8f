#pragma once

class QWidget;

// Keeps window above every window that is not itself kept on top, also while
// other windows are active. On X11 the window then carries the
// _NET_WM_STATE_ABOVE state. A window already shown is shown again with the
// new flag, as changing window flags hides it.
void MakeTopmost(QWidget &window);
