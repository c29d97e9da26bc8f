#include "modSaveTextFile.h"

#include <QFileInfo>
#include <QSaveFile>

bool SaveBytesFile(const QByteArray &bytes, const QString &path)
{
    try {
        if (path.isEmpty() || QFileInfo(path).isDir())
            return false;
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        if (file.write(bytes) != bytes.size()) {
            file.cancelWriting();
            return false;
        }
        return file.commit();
    } catch (...) {
        return false;
    }
}

bool SaveTextFile(const QString &text, const QString &path)
{
    try {
        // Line breaks inside the text are written as they stand; only the one
        // closing CR LF is added. Binary mode keeps any platform from turning
        // LF into CR LF.
        QByteArray bytes = text.toUtf8();
        bytes.append("\r\n", 2);
        return SaveBytesFile(bytes, path);
    } catch (...) {
        return false;
    }
}
