#pragma once

// Reading a whole regular file, without blocking on anything else that can
// stand under a name.

#include "base_export.h"
#include "result.h"

#include <QByteArray>
#include <QString>

namespace vbase {

// The whole content of the regular file at path, a link followed to it;
// fails as Missing for nothing under the name or a link that leads to
// nothing, as Refused for anything that is no regular file or could not be
// read. It never blocks and never reads without end: a FIFO, a device, a socket or a
// folder under the name (or at the end of a link) is Refused without being
// read, as is a file of the kernel's pseudo-file systems (proc, sysfs,
// debugfs, tracefs); the file is opened without waiting for a writer.
BASE_EXPORT Result<QByteArray> ReadRegularFile(const QString &path);

} // namespace vbase
