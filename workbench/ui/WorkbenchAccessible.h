#pragma once

#include "DropIcon.h"

#include <QString>

// Installs, once per process, the accessible interfaces of the workbench's
// own widgets: each drop icon a picture named and described by its window,
// the arrow a push button, the screen readers' notice a notification, the
// main window a window named by its caption.
void InstallWorkbenchAccessibility();

// A drop icon's state in words, for a screen reader. baseName is the current
// collection's name, said with a named FileName icon; why the reason of a
// failed item, said after "failed" when there is one.
QString DropIconStateWords(DropIcon::State state, const QString &baseName, const QString &why);
