#pragma once

// Requests to end the process (on Unix its signals), turned into a call on
// an event loop.

#include "base_export.h"

#include <QObject>

#include <functional>

namespace vbase {

// From now on a request to end the process (SIGTERM, SIGINT or SIGHUP on
// Unix) no longer ends it at once: onRequest runs on context's thread, from
// its event loop (requests close together may run it once). When context
// goes, watching stops and a request ends the process again. One watcher at
// a time; a new call replaces the earlier one. False when the requests
// cannot be watched here (the system's default then holds).
BASE_EXPORT bool WatchEndRequests(QObject *context, std::function<void()> onRequest);

} // namespace vbase
