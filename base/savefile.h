#pragma once

// Atomic replacement of a whole file (the toolkit's registry and window
// descriptions).

#include "base_export.h"
#include "platform.h"
#include "result.h"

#include <QByteArray>
#include <QString>

namespace tk {

// Writes bytes to path through a temporary file beside it and replaces path
// only when everything was written. A failure names what (e.g. "component
// registry") and the path, and leaves an earlier file as it was. A link under
// the name is replaced itself unless links says it is to be followed.
BASE_EXPORT Status SaveFileAtomically(const QString &path, const QByteArray &bytes,
                                      const QString &what,
                                      LinkAtTarget links = LinkAtTarget::Replace);

} // namespace tk
