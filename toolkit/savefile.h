#pragma once

// Atomic replacement of a file (registry, window descriptions, the
// workbench's collected items and logs).

#include "platform.h"
#include "result.h"
#include "toolkit_export.h"

#include <QByteArray>
#include <QString>

namespace tk {

// Writes bytes to path through a temporary file beside it and replaces path
// only when everything was written. A failure names what (e.g. "component
// registry") and the path, and leaves an earlier file as it was. A link under
// the name is followed unless links says it is to be replaced itself.
TOOLKIT_EXPORT Status SaveFileAtomically(const QString &path, const QByteArray &bytes,
                                         const QString &what,
                                         LinkAtTarget links = LinkAtTarget::Follow);

} // namespace tk
