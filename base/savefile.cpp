#include "savefile.h"

namespace tk {

Status SaveFileAtomically(const QString &path, const QByteArray &bytes, const QString &what,
                          LinkAtTarget links)
{
    AtomicFile file(path, links);
    // A failed write is remembered and makes commit() fail.
    if (!file.open() || !file.write(bytes) || !file.commit())
        return Status::failure(
            QStringLiteral("Cannot write the %1 %2: %3").arg(what, path, file.errorString()));
    return Status::success();
}

} // namespace tk
