#pragma once

// Waiting, for a bounded time, until a descriptor has input.

#include "base_export.h"

namespace vbase {

// Waits until the open descriptor (a socket or a pipe) has something to read
// or has been closed by its other end, for at most milliseconds (0: only
// looks). True when it has; false on a timeout and where descriptors cannot
// be waited for so (Windows).
BASE_EXPORT bool WaitForInput(int descriptor, int milliseconds);

} // namespace vbase
