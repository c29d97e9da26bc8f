#include "modSaveTextFile.h"

bool SaveBytesFile(const QByteArray &bytes, const QString &path, tk::LinkAtTarget links,
                   FailureReason *failure)
{
    try {
        tk::AtomicFile file(path, links);
        // A failed write is remembered and makes commit() fail.
        if (!file.open() || !file.write(bytes) || !file.commit())
            return failBecause(failure, FailureKind::Target, file.errorString());
        return true;
    } catch (...) {
        return failBecause(failure, FailureKind::Target, QStringLiteral("an unexpected failure"));
    }
}

bool SaveTextFile(const QString &text, const QString &path, tk::LinkAtTarget links,
                  FailureReason *failure)
{
    try {
        // Line breaks inside the text are written as they stand; only the one
        // closing CR LF is added. Written as bytes, so no platform turns LF
        // into CR LF.
        QByteArray bytes = text.toUtf8();
        bytes.append("\r\n", 2);
        return SaveBytesFile(bytes, path, links, failure);
    } catch (...) {
        return failBecause(failure, FailureKind::Target, QStringLiteral("an unexpected failure"));
    }
}
