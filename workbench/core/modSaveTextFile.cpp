#include "modSaveTextFile.h"

#include "atomicfile.h"

QByteArray TextFileBytes(const QString &text)
{
    // Line breaks inside the text are written as they stand; only the one
    // closing CR LF is added. Written as bytes, so no platform turns LF into
    // CR LF.
    QByteArray bytes = text.toUtf8();
    bytes.append("\r\n", 2);
    return bytes;
}

bool SaveTextFile(const QString &text, const QString &path, vbase::LinkAtTarget links)
{
    try {
        return vbase::SaveFileAtomically(path, TextFileBytes(text), links).ok();
    } catch (...) {
        return false;
    }
}
