#pragma once

// Atomic replacement of a whole file: the collected items, the settings and
// the log, the toolkit's registry and window descriptions.

#include "base_export.h"
#include "platform.h"
#include "result.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace tk {

// Called with the bytes written so far after each step of a write; false
// stops the write as Cancelled.
using WriteProgress = std::function<bool(qint64 written)>;

// Writes bytes to path through an AtomicFile and replaces path only when
// everything was written; a failure leaves an earlier file as it was. A link
// under the name is replaced itself unless links says it is to be followed.
// Fails as Cancelled ("cancelled") when progress stops it, else as Failed in
// the system's words ("cannot write: No space left on device"). With
// progress, the bytes go in steps of a few MiB, each reported.
BASE_EXPORT Result<> SaveFileAtomically(const QString &path, const QByteArray &bytes,
                                        LinkAtTarget links = LinkAtTarget::Replace,
                                        const WriteProgress &progress = {});

// The same for one of the toolkit's files: a failure names what (e.g.
// "component registry") and the path.
BASE_EXPORT Result<> SaveFileAtomically(const QString &path, const QByteArray &bytes,
                                        const QString &what,
                                        LinkAtTarget links = LinkAtTarget::Replace);

} // namespace tk
