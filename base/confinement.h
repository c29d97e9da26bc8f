#pragma once

// Confining a thread's writes to one folder, where the system offers that.

#include "base_export.h"
#include "result.h"

#include <QString>

namespace vbase {

// True when the system can confine a thread's writes (Linux 5.13 and later
// with Landlock enabled); ConfineThreadWritesTo does nothing elsewhere.
BASE_EXPORT bool ThreadWriteConfinementOffered();

// From now on the calling thread, and every thread it starts later, can
// create, write, truncate, rename and remove regular files only inside
// folder (its subfolders included), and can make no folder, link, FIFO,
// socket or device node anywhere; reading and running programs stay as they
// were, as do the other threads of the process. It cannot be undone: call it
// on a thread of its own that ends with its task. A folder that cannot be
// opened leaves the thread able to write nowhere. Succeeds without doing
// anything where the system offers no confinement; fails, with the system's
// words, when it offers one that cannot be set up.
BASE_EXPORT Result<> ConfineThreadWritesTo(const QString &folder);

} // namespace vbase
