#pragma once

// The toolkit's only calls into the operating system.

#include "toolkit_export.h"

#include <QString>

namespace tk {

// The canonical path of the executable or shared library whose image holds
// address (any function or static object of it). Empty when it cannot be found.
TOOLKIT_EXPORT QString ModuleFileOf(const void *address);

} // namespace tk

// ---- Requests to end the program ------------------------------------------

#include <QObject>
#include <functional>

namespace tk {

// From now on a request to end the process (SIGTERM, SIGINT or SIGHUP on
// Unix) no longer ends it at once: onRequest runs on context's thread, from
// its event loop (requests close together may run it once). Watching stops when context goes. One
// watcher at a time; a new call replaces the earlier one. False when the
// requests cannot be watched here (the system's default then holds).
TOOLKIT_EXPORT bool WatchEndRequests(QObject *context, std::function<void()> onRequest);

} // namespace tk
