#pragma once

#include <QString>

// Installs, once per process, the accessible interfaces of the workbench's
// own widgets: each drop icon a picture named and described by its window,
// the arrow a push button, the screen readers' notice a notification, the
// main window a window named by its caption.
void InstallWorkbenchAccessibility();

// A drop icon's state in words, for a screen reader. picture names the
// picture holder the icon shows ("imgOpenPutIn", ...); accepting is its
// drop-acceptance switch; baseName the current collection's name; why the
// icon's tooltip, the reason shown for a failure.
QString DropIconStateWords(const QString &picture, bool accepting, const QString &baseName,
                           const QString &why);
