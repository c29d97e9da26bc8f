#pragma once

#include <QByteArray>
#include <QString>

// Writes text (UTF-8, no byte-order mark) followed by one CR LF to path,
// replacing the file atomically: the target changes only when everything was
// written. Returns false on any failure and leaves an earlier file untouched.
bool SaveTextFile(const QString &text, const QString &path);

// Writes bytes to path with the same atomic replacement and failure rules.
bool SaveBytesFile(const QByteArray &bytes, const QString &path);
