#include "atomicfile.h"
#include "atomicfile_p.h"

#include <QFileInfo>

#include <algorithm>

namespace vbase {

namespace detail {

QString FollowLinks(const QString &path)
{
    QFileInfo file(path);
    int depth = 128;
    while (file.isSymLink() && --depth > 0)
        file.setFile(file.symLinkTarget());
    return depth > 0 ? file.filePath() : path;
}

} // namespace detail

namespace {

// Small enough that a cancel or a progress report waits little on a slow
// disk, large enough to cost nothing on a fast one.
constexpr qsizetype kWriteStep = 4 << 20;

} // namespace

Result<> SaveFileAtomically(const QString &path, const QByteArray &bytes, LinkAtTarget links,
                            const WriteProgress &progress)
{
    try {
        AtomicFile file(path, links);
        if (!file.open())
            return Result<>::failure(file.errorString());
        const qsizetype step = progress ? kWriteStep : std::max<qsizetype>(bytes.size(), 1);
        for (qsizetype at = 0; at < bytes.size(); at += step) {
            // A failed write is remembered and makes commit() fail.
            if (!file.write(bytes.constData() + at, std::min(step, bytes.size() - at)))
                break;
            if (progress && !progress(file.size()))
                return Result<>::failure(ErrorKind::Cancelled, QStringLiteral("cancelled"));
        }
        if (!file.commit())
            return Result<>::failure(file.errorString());
        return {};
    } catch (...) {
        return Result<>::failure(QStringLiteral("an unexpected failure"));
    }
}

Result<> SaveFileAtomically(const QString &path, const QByteArray &bytes, const QString &what,
                            LinkAtTarget links)
{
    const Result<> saved = SaveFileAtomically(path, bytes, links);
    if (!saved)
        return Result<>::failure(
            QStringLiteral("Cannot write the %1 %2: %3").arg(what, path, saved.error().text));
    return saved;
}

} // namespace vbase
