/*
 * Loads a whole file into memory, but only once it has proved to be a regular one. On Unix,
 * openRegularSource vets the name, opens it, then vets the open descriptor; ReadRegularFile turns
 * its refusal into Missing or Refused, or reads that same descriptor until read reports the end.
 * Other systems go through QFileInfo and QFile instead.
 */
#include "regularfile.h"

#include "unixfile_p.h"

#include <QFile>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>
#if defined(Q_OS_LINUX)
#include <linux/magic.h>
#include <sys/vfs.h>
#endif
#else
#include <QFileInfo>
#endif

#include <algorithm>

#if defined(Q_OS_UNIX)
namespace vbase::detail {

namespace {

// File systems whose files are made up by the kernel as they are read: they
// may never end (/proc/self/pagemap) or change the system by being read
// (/proc/kmsg).
bool onPseudoFileSystem(long type)
{
#if defined(Q_OS_LINUX)
    static constexpr long kPseudo[] = {PROC_SUPER_MAGIC, SYSFS_MAGIC, DEBUGFS_MAGIC, TRACEFS_MAGIC};
    return std::find(std::begin(kPseudo), std::end(kPseudo), type) != std::end(kPseudo);
#else
    Q_UNUSED(type);
    return false;
#endif
}

} // namespace

// On None, in holds the open descriptor and info describes that very file. error carries errno for
// CannotOpen and CannotExamine and is 0 for the refusals by kind.
SourceRefusal openRegularSource(const QByteArray &name, Descriptor &in, struct stat &info,
                                int &error)
{
    error = 0;
#if defined(Q_OS_LINUX)
    struct statfs where
    {
    };
    // A failing statfs is passed over here, as the stat below then reports the reason.
    if (::statfs(name.constData(), &where) == 0 && onPseudoFileSystem(long(where.f_type)))
        return SourceRefusal::NotOnDisk;
#endif
    if (::stat(name.constData(), &info) != 0) {
        error = errno;
        return SourceRefusal::CannotOpen;
    }
    // Tested before opening, since merely opening a device can have effects.
    if (!S_ISREG(info.st_mode))
        return SourceRefusal::NotRegular;
    // The name may have changed since stat: O_NONBLOCK keeps a FIFO from waiting for a writer,
    // O_NOCTTY a terminal from becoming the controlling one.
    in.fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (in.fd < 0) {
        error = errno;
        return SourceRefusal::CannotOpen;
    }
    // The checks are repeated on the descriptor, which can no longer come to mean another file.
    if (::fstat(in.fd, &info) != 0) {
        error = errno;
        return SourceRefusal::CannotExamine;
    }
    if (!S_ISREG(info.st_mode))
        return SourceRefusal::NotRegular;
#if defined(Q_OS_LINUX)
    if (::fstatfs(in.fd, &where) != 0 || onPseudoFileSystem(long(where.f_type)))
        return SourceRefusal::NotOnDisk;
#endif
    return SourceRefusal::None;
}

} // namespace vbase::detail
#endif

namespace vbase {

namespace {

Result<QByteArray> missingFile()
{
    return Result<QByteArray>::failure(ErrorKind::Missing, QStringLiteral("no such file"));
}

Result<QByteArray> refusedFile()
{
    return Result<QByteArray>::failure(ErrorKind::Refused,
                                       QStringLiteral("not a regular file that can be read"));
}

} // namespace

Result<QByteArray> ReadRegularFile(const QString &path)
{
#if defined(Q_OS_UNIX)
    using namespace detail;
    Descriptor in;
    struct stat info
    {
    };
    int error = 0;
    const SourceRefusal refusal = openRegularSource(QFile::encodeName(path), in, info, error);
    // ENOENT also covers a dangling link and a file removed between stat and open.
    if (refusal != SourceRefusal::None)
        return refusal == SourceRefusal::CannotOpen && error == ENOENT ? missingFile()
                                                                       : refusedFile();
    QByteArray bytes;
    // The size is only a hint: a file may grow while it is read.
    bytes.reserve(qsizetype(info.st_size) + 1);
    for (;;) {
        // room must not be 0, or read would return 0 and pass for the end. With 100 bytes and a
        // capacity of 101, the second read has room for 1 and finds the end without growing.
        if (bytes.size() == bytes.capacity())
            bytes.reserve(bytes.capacity() * 2 + 65536);
        const qsizetype room = bytes.capacity() - bytes.size();
        const qsizetype at = bytes.size();
        bytes.resize(bytes.capacity());
        const ssize_t n = ::read(in.fd, bytes.data() + at, size_t(room));
        bytes.resize(at + std::max<ssize_t>(n, 0));
        if (n == 0)
            break;
        // An interrupted read added nothing and is tried again.
        if (n < 0 && errno != EINTR)
            return refusedFile();
    }
    return bytes;
#else
    const QFileInfo info(path);
    if (!info.exists())
        return missingFile();
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return refusedFile();
    QByteArray bytes = file.readAll();
    // readAll cannot signal failure itself, so a partial result is caught here.
    if (file.error() != QFileDevice::NoError)
        return refusedFile();
    return bytes;
#endif
}

} // namespace vbase
