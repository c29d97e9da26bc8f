#include "modSaveTextFile.h"

#include "savefile.h"

bool SaveBytesFile(const QByteArray &bytes, const QString &path, tk::LinkAtTarget links)
{
    try {
        return tk::SaveFileAtomically(path, bytes, QStringLiteral("file"), links).ok;
    } catch (...) {
        return false;
    }
}

bool SaveTextFile(const QString &text, const QString &path, tk::LinkAtTarget links)
{
    try {
        // Line breaks inside the text are written as they stand; only the one
        // closing CR LF is added. Written as bytes, so no platform turns LF
        // into CR LF.
        QByteArray bytes = text.toUtf8();
        bytes.append("\r\n", 2);
        return SaveBytesFile(bytes, path, links);
    } catch (...) {
        return false;
    }
}
