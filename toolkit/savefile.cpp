#include "savefile.h"

#include <QSaveFile>

namespace tk {

Status SaveFileAtomically(const QString &path, const QByteArray &bytes, const QString &what)
{
    QSaveFile file(path);
    // A failed write is remembered by QSaveFile and makes commit() fail.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return Status::failure(
            QStringLiteral("Cannot write the %1 %2: %3").arg(what, path, file.errorString()));
    return Status::success();
}

} // namespace tk
