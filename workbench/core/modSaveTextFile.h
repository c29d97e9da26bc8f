#pragma once

#include "atomicfile.h"

#include <QByteArray>
#include <QString>

// Writes text (UTF-8, no byte-order mark) followed by one CR LF to path,
// replacing the file atomically (vbase::SaveFileAtomically): the target changes
// only when everything was written. Returns false on any failure and leaves
// an earlier file untouched. A symbolic link under the name is replaced
// itself, never written through, unless links is LinkAtTarget::Follow (for
// the user's own files, such as the log file, which may be kept as links).
bool SaveTextFile(const QString &text, const QString &path,
                  vbase::LinkAtTarget links = vbase::LinkAtTarget::Replace);

// The bytes SaveTextFile writes for text.
QByteArray TextFileBytes(const QString &text);
