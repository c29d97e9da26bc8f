#pragma once

// The toolkit's only calls into the operating system.

#include "toolkit_export.h"

#include <QString>

namespace tk {

// The canonical path of the executable or shared library whose image holds
// address (any function or static object of it). Empty when it cannot be found.
TOOLKIT_EXPORT QString ModuleFileOf(const void *address);

} // namespace tk
