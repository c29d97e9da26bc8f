#include "modSaveTextFile.h"

#include <algorithm>

namespace {

// Small enough that a cancel or a progress report waits little on a slow
// disk, large enough to cost nothing on a fast one.
constexpr qsizetype kWriteStep = 4 << 20;

} // namespace

bool SaveBytesFile(const QByteArray &bytes, const QString &path, tk::LinkAtTarget links,
                   FailureReason *failure, const WriteProgress &progress)
{
    try {
        tk::AtomicFile file(path, links);
        if (!file.open())
            return failBecause(failure, FailureKind::Target, file.errorString());
        const qsizetype step = progress ? kWriteStep : std::max<qsizetype>(bytes.size(), 1);
        for (qsizetype at = 0; at < bytes.size(); at += step) {
            // A failed write is remembered and makes commit() fail.
            if (!file.write(bytes.constData() + at, std::min(step, bytes.size() - at)))
                break;
            if (progress && !progress(file.size()))
                return failBecause(failure, FailureKind::Cancelled, QStringLiteral("cancelled"));
        }
        if (!file.commit())
            return failBecause(failure, FailureKind::Target, file.errorString());
        return true;
    } catch (...) {
        return failBecause(failure, FailureKind::Target, QStringLiteral("an unexpected failure"));
    }
}

QByteArray TextFileBytes(const QString &text)
{
    // Line breaks inside the text are written as they stand; only the one
    // closing CR LF is added. Written as bytes, so no platform turns LF into
    // CR LF.
    QByteArray bytes = text.toUtf8();
    bytes.append("\r\n", 2);
    return bytes;
}

bool SaveTextFile(const QString &text, const QString &path, tk::LinkAtTarget links,
                  FailureReason *failure)
{
    try {
        return SaveBytesFile(TextFileBytes(text), path, links, failure);
    } catch (...) {
        return failBecause(failure, FailureKind::Target, QStringLiteral("an unexpected failure"));
    }
}
