#pragma once

#include "FailureReason.h"
#include "platform.h"

#include <QByteArray>
#include <QString>

#include <functional>

// Writes text (UTF-8, no byte-order mark) followed by one CR LF to path,
// replacing the file atomically: the target changes only when everything was
// written. Returns false on any failure and leaves an earlier file untouched.
// A symbolic link under the name is replaced itself, never written through,
// unless links is LinkAtTarget::Follow (for the user's own files, such as the
// log file, which may be kept as links). On a failure, *failure (when given)
// says why, in the system's words.
bool SaveTextFile(const QString &text, const QString &path,
                  tk::LinkAtTarget links = tk::LinkAtTarget::Replace,
                  FailureReason *failure = nullptr);

// The bytes SaveTextFile writes for text.
QByteArray TextFileBytes(const QString &text);

// Called with the bytes written so far after each step of a write; false
// stops the write as a cancelled failure.
using WriteProgress = std::function<bool(qint64 written)>;

// Writes bytes to path with the same atomic replacement, link and failure
// rules. With progress, the bytes go in steps of a few MiB, each reported.
bool SaveBytesFile(const QByteArray &bytes, const QString &path,
                   tk::LinkAtTarget links = tk::LinkAtTarget::Replace,
                   FailureReason *failure = nullptr, const WriteProgress &progress = {});
