#pragma once

// What the Unix implementations of the base library share: descriptors that
// close themselves, the system's words for an error, and opening a file as a
// source to read. Private to the library.

#include <QByteArray>
#include <QString>

#if defined(Q_OS_UNIX)
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace vbase::detail {

// "what: the system's words for error"; just what for an error of 0.
inline QString systemError(const char *what, int error)
{
    if (error == 0)
        return QLatin1String(what);
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(strerror(error)));
}

// Closes a descriptor on every path.
struct Descriptor
{
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Why a file could not be opened as a source to read.
enum class SourceRefusal
{
    None,
    CannotOpen,    // error holds the system's code
    CannotExamine, // error holds the system's code
    NotRegular,
    NotOnDisk,
};

// Opens name for reading into in, with its status in info, only when it is a
// regular file on a file system of a disk. It is looked at before it is
// opened, since opening some devices and kernel pseudo-files already does
// something, and again on what was opened. Never blocks: a FIFO put under the
// name in between opens at once and is refused.
SourceRefusal openRegularSource(const QByteArray &name, Descriptor &in, struct stat &info,
                                int &error);

} // namespace vbase::detail

#endif
