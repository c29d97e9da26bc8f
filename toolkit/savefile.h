#pragma once

// Atomic replacement of a toolkit file (registry, window description).

#include "result.h"

#include <QByteArray>
#include <QString>

namespace tk {

// Writes bytes to path through a temporary file beside it and replaces path
// only when everything was written. A failure names what (e.g. "component
// registry") and the path, and leaves an earlier file as it was.
Status SaveFileAtomically(const QString &path, const QByteArray &bytes, const QString &what);

} // namespace tk
