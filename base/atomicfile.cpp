#include "atomicfile.h"

#include "atomicfile_p.h"
#include "unixfile_p.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iterator>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#if defined(Q_OS_MACOS)
#include <sys/sysctl.h>
#endif
#if defined(Q_OS_LINUX)
#include <linux/magic.h>
#include <sys/vfs.h>
#endif
#endif

// The implementation of AtomicFile on Unix; atomicfile_portable.cpp holds the
// one of other systems.
#if defined(Q_OS_UNIX)

namespace vbase {

namespace {

using detail::Descriptor;
using detail::openRegularSource;
using detail::SourceRefusal;
using detail::systemError;

constexpr qint64 kCopyBuffer = 1024 * 1024;

bool writeAll(int fd, const char *data, qint64 length, int &error)
{
    while (length > 0) {
        const ssize_t n = ::write(fd, data, size_t(length));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        data += n;
        length -= n;
    }
    return true;
}

// What a named temporary file is called: hidden, saying what it is, on which
// machine and in which process namespace it is written and by which process,
// and short whatever the target's name is, so that every name the file system
// takes can be stored.
constexpr char kPartialMark[] = ".vantrel-partial-";
constexpr int kNameKept = 64;
constexpr int kRandomLetters = 6;
constexpr int kMachineLetters = 12;
// A temporary that this machine cannot vouch for is left alone until it has
// not been written for this long: only then is it clearly abandoned.
constexpr time_t kAbandonedAfterSeconds = 24 * 60 * 60;

std::atomic<bool> namedTemporariesOnly{false};

// The whole content of a small file of the system's, such as the boot id;
// empty when it cannot be read.
QByteArray smallSystemFile(const char *name)
{
    Descriptor in;
    in.fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    char buffer[256];
    const ssize_t n = in.fd < 0 ? -1 : ::read(in.fd, buffer, sizeof buffer);
    return n > 0 ? QByteArray(buffer, qsizetype(n)).trimmed() : QByteArray();
}

// Twelve letters that stand for this boot of this machine and the process
// namespace this process runs in: the scope within which a process id in a
// temporary's name can be checked with kill(). A machine that cannot tell
// gets letters of its own made at random, so that it vouches for no
// temporary but its own process's.
QByteArray machineTag()
{
    static const QByteArray tag = [] {
        QByteArray identity;
#if defined(Q_OS_LINUX)
        const QByteArray boot = smallSystemFile("/proc/sys/kernel/random/boot_id");
        char pidSpace[64] = {};
        const ssize_t length = ::readlink("/proc/self/ns/pid", pidSpace, sizeof pidSpace - 1);
        // Without namespaces compiled in there is only the one.
        if (!boot.isEmpty() && (length > 0 || errno == ENOENT))
            identity = boot + '\n' + QByteArray(pidSpace, std::max<qsizetype>(length, 0));
#elif defined(Q_OS_MACOS)
        char session[64] = {};
        size_t length = sizeof session - 1;
        if (::sysctlbyname("kern.bootsessionuuid", session, &length, nullptr, 0) == 0)
            identity = QByteArray(session).trimmed();
#endif
        if (identity.isEmpty()) {
            quint64 random[2];
            QRandomGenerator::system()->fillRange(random);
            identity = QByteArray(reinterpret_cast<const char *>(random), sizeof random);
        }
        return QCryptographicHash::hash(identity, QCryptographicHash::Sha256)
            .toHex()
            .left(kMachineLetters);
    }();
    return tag;
}

QByteArray namedTemporary(const QByteArray &target)
{
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = target.left(slash + 1);
    QByteArray name = target.mid(slash + 1);
    if (name.size() > kNameKept) {
        name.truncate(kNameKept);
        // Never half a character of a UTF-8 name.
        while (!name.isEmpty() && (uchar(name.back()) & 0xC0) == 0x80)
            name.chop(1);
        if (!name.isEmpty() && uchar(name.back()) >= 0xC0)
            name.chop(1);
    }
    QByteArray result = folder + '.' + name + kPartialMark + machineTag() + '-' +
                        QByteArray::number(::getpid()) + '-';
    for (int i = 0; i < kRandomLetters; ++i)
        result += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
    return result;
}

// Who wrote a named temporary file, as its name tells.
struct TemporaryWriter
{
    // Empty for a name of the form without one (written by an earlier
    // version), which no machine can vouch for.
    QByteArray machine;
    pid_t pid = 0; // 0: the name is no temporary's
};

TemporaryWriter temporaryWriter(const QByteArray &name)
{
    const qsizetype mark = name.lastIndexOf(kPartialMark);
    if (!name.startsWith('.') || mark < 1)
        return {};
    const QList<QByteArray> fields = name.mid(mark + qsizetype(sizeof kPartialMark - 1)).split('-');
    if (fields.size() < 2 || fields.size() > 3 || fields.back().size() != kRandomLetters)
        return {};
    TemporaryWriter writer;
    if (fields.size() == 3) {
        writer.machine = fields.front();
        if (writer.machine.size() != kMachineLetters)
            return {};
    }
    const QByteArray &pid = fields.at(fields.size() - 2);
    for (const char c : pid)
        if (c < '0' || c > '9')
            return {};
    bool ok = false;
    const long long number = pid.toLongLong(&ok);
    writer.pid = ok && number > 0 && number == pid_t(number) ? pid_t(number) : 0;
    return writer;
}

#if defined(Q_OS_LINUX) && defined(O_TMPFILE)
// The name an unnamed file gets linked through. Without /proc (some
// sandboxes) an unnamed file could never get a name, so none is made.
const char *unnamedLinkSource(int fd, char (&buffer)[40])
{
    std::snprintf(buffer, sizeof buffer, "/proc/self/fd/%d", fd);
    return buffer;
}

bool canNameUnnamedFiles()
{
    static const bool can = ::access("/proc/self/fd", X_OK) == 0;
    return can;
}
#endif

} // namespace

void SetNamedTemporariesForTests(bool named)
{
    namedTemporariesOnly = named;
}

int RemoveStaleTemporaries(const QString &folder)
{
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return 0;
    const time_t now = ::time(nullptr);
    int removed = 0;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        const TemporaryWriter writer = temporaryWriter(name);
        if (writer.pid == 0)
            continue;
        struct stat info
        {
        };
        if (::fstatat(::dirfd(dir), name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode))
            continue;
        bool stale = false;
        if (writer.machine == machineTag()) {
            // EPERM: the process exists, it is only someone else's.
            stale = writer.pid != ::getpid() && ::kill(writer.pid, 0) != 0 && errno == ESRCH;
        } else {
            // Another machine's or another namespace's (a shared folder), whose
            // process ids say nothing here: only its age tells.
            stale = info.st_mtime <= now && now - info.st_mtime >= kAbandonedAfterSeconds;
        }
        if (stale && ::unlinkat(::dirfd(dir), name.constData(), 0) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

struct AtomicFile::Private
{
    QString path;
    LinkAtTarget links;
    QByteArray target;
    // Empty while the file is unnamed.
    QByteArray temporary;
    int fd = -1;
    bool unnamed = false;
    bool replacing = false;
    bool failed = false;
    bool committed = false;
    qint64 written = 0;
    QString error;
    bool sourceFailed = false;

    bool fail(const char *what, int code)
    {
        failed = true;
        error = systemError(what, code);
        return false;
    }
    qint64 failCopy(const char *what, int code)
    {
        fail(what, code);
        return -1;
    }
    qint64 failSource(const char *what, int code)
    {
        sourceFailed = true;
        return failCopy(what, code);
    }
    void discard()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        if (!temporary.isEmpty() && !committed)
            ::unlink(temporary.constData());
        temporary.clear();
    }
    bool openUnnamed(mode_t keepMode);
    bool openNamed(mode_t keepMode);
    bool nameAndReplace();
};

AtomicFile::AtomicFile(const QString &path, LinkAtTarget links) : d(std::make_unique<Private>())
{
    d->path = path;
    d->links = links;
}

AtomicFile::~AtomicFile()
{
    d->discard();
}

// A file with no name until commit() (Linux, where the file system can make
// one): a killed process leaves nothing behind. False when none can be made
// here, and no failure is recorded then.
bool AtomicFile::Private::openUnnamed(mode_t keepMode)
{
#if defined(Q_OS_LINUX) && defined(O_TMPFILE)
    if (namedTemporariesOnly || !canNameUnnamedFiles())
        return false;
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder =
        slash < 0 ? QByteArray(".") : target.left(std::max<qsizetype>(slash, 1));
    const int made = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (made < 0)
        return false;
    fd = made;
    unnamed = true;
    if (keepMode != 0)
        ::fchmod(fd, keepMode);
    return true;
#else
    Q_UNUSED(keepMode);
    return false;
#endif
}

bool AtomicFile::Private::openNamed(mode_t keepMode)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = namedTemporary(target);
        // O_EXCL never follows a link under the temporary name either.
        const int made = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (made < 0) {
            if (errno == EEXIST)
                continue;
            return fail("cannot create the file", errno);
        }
        fd = made;
        temporary = name;
        if (keepMode != 0)
            ::fchmod(fd, keepMode);
        return true;
    }
    return fail("cannot create the file", EEXIST);
}

// Gives an unnamed file a short hidden name beside the target, for as long as
// the rename onto the target takes.
bool AtomicFile::Private::nameAndReplace()
{
#if defined(Q_OS_LINUX) && defined(O_TMPFILE)
    char source[40];
    for (int attempt = 0; attempt < 100 && temporary.isEmpty(); ++attempt) {
        const QByteArray name = namedTemporary(target);
        if (::linkat(AT_FDCWD, unnamedLinkSource(fd, source), AT_FDCWD, name.constData(),
                     AT_SYMLINK_FOLLOW) == 0)
            temporary = name;
        else if (errno != EEXIST)
            return fail("cannot name the file", errno);
    }
    if (temporary.isEmpty())
        return fail("cannot name the file", EEXIST);
#endif
    if (::rename(temporary.constData(), target.constData()) != 0)
        return fail("cannot rename", errno);
    return true;
}

bool AtomicFile::open()
{
    if (d->fd >= 0 || d->committed)
        return false;
    if (d->path.isEmpty())
        return d->fail("no file name", ENOENT);
    d->target = QFile::encodeName(d->links == LinkAtTarget::Follow ? detail::FollowLinks(d->path)
                                                                   : d->path);

    // lstat: a link under the name is the thing that gets replaced, not what
    // it points to.
    struct stat existing
    {
    };
    mode_t keepMode = 0;
    if (::lstat(d->target.constData(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode))
            return d->fail("a folder has this name", EISDIR);
        // A followed link may lead to a regular file or to nothing; a FIFO or
        // a device there (or a chain of links that never ends) is a node the
        // user keeps, which a replacement would destroy.
        if (d->links == LinkAtTarget::Follow && !S_ISREG(existing.st_mode))
            return d->fail("not a regular file", EINVAL);
        d->replacing = true;
        if (S_ISREG(existing.st_mode))
            keepMode = existing.st_mode & 0777;
    }
    // Beside the target, so that the rename stays within one file system.
    return d->openUnnamed(keepMode) || d->openNamed(keepMode);
}

bool AtomicFile::write(const char *data, qint64 length)
{
    if (d->fd < 0 || d->failed)
        return false;
    int error = 0;
    if (!writeAll(d->fd, data, length, error))
        return d->fail("cannot write", error);
    d->written += length;
    return true;
}

qint64 AtomicFile::appendFile(const QString &source,
                              const std::function<bool(qint64 copied)> &progress)
{
    if (d->fd < 0 || d->failed)
        return -1;
    Descriptor in;
    struct stat info
    {
    };
    int error = 0;
    switch (openRegularSource(QFile::encodeName(source), in, info, error)) {
    case SourceRefusal::None:
        break;
    case SourceRefusal::CannotOpen:
        return d->failSource("cannot open the source", error);
    case SourceRefusal::CannotExamine:
        return d->failSource("cannot examine the source", error);
    case SourceRefusal::NotRegular:
        return d->failSource("the source is not a regular file", 0);
    case SourceRefusal::NotOnDisk:
        return d->failSource("the source is no file on a disk", 0);
    }
    // The copy is never readable by more people than the source; its owner
    // may still write it.
    struct stat own
    {
    };
    if (::fstat(d->fd, &own) == 0) {
        const mode_t narrowed = own.st_mode & 0777 & ((info.st_mode & 0777) | S_IWUSR);
        if (narrowed != (own.st_mode & 0777) && ::fchmod(d->fd, narrowed) != 0)
            return d->failCopy("cannot set the permissions", errno);
    }

    qint64 copied = 0;
    const auto goOn = [&] { return !progress || progress(copied); };
#if defined(Q_OS_LINUX)
    // In-kernel copy from the current offsets; a file system or a kind of file
    // that cannot take part ends it, and the loop below goes on from there.
    // Steps of 16 MiB keep a progress report and a cancellation a few
    // milliseconds apart.
    for (;;) {
        const ssize_t n = ::copy_file_range(in.fd, nullptr, d->fd, nullptr, size_t(16) << 20, 0);
        if (n > 0) {
            copied += n;
            if (!goOn())
                return d->failCopy("cancelled", ECANCELED);
            continue;
        }
        if (n == 0)
            break;
        if (errno == EINTR)
            continue;
        if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
            errno == EBADF || errno == EPERM || errno == ETXTBSY)
            break;
        return d->failCopy("cannot copy", errno);
    }
#endif
    // Also after an in-kernel copy: a file that reports size 0 may still hold
    // data that only reading finds.
    std::vector<char> buffer(static_cast<size_t>(kCopyBuffer));
    for (;;) {
        const ssize_t n = ::read(in.fd, buffer.data(), buffer.size());
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return d->failSource("cannot read the source", errno);
        }
        int error = 0;
        if (!writeAll(d->fd, buffer.data(), n, error))
            return d->failCopy("cannot write", error);
        copied += n;
        if (!goOn())
            return d->failCopy("cancelled", ECANCELED);
    }
    d->written += copied;
    return copied;
}

bool AtomicFile::startOver()
{
    if (d->fd < 0 || d->failed)
        return false;
    if (::ftruncate(d->fd, 0) != 0)
        return d->fail("cannot start the file over", errno);
    if (::lseek(d->fd, 0, SEEK_SET) != 0)
        return d->fail("cannot start the file over", errno);
    d->written = 0;
    return true;
}

bool AtomicFile::commit()
{
    if (d->fd < 0 || d->failed) {
        d->discard();
        return false;
    }
#if defined(Q_OS_LINUX)
    const bool flushed = !d->replacing || ::fdatasync(d->fd) == 0;
#else
    const bool flushed = !d->replacing || ::fsync(d->fd) == 0;
#endif
    if (!flushed) {
        d->fail("cannot flush", errno);
        d->discard();
        return false;
    }
    if (d->unnamed) {
#if defined(Q_OS_LINUX) && defined(O_TMPFILE)
        // A new file gets its name in one step; linkat never replaces, so a
        // file that appeared under the name meanwhile is replaced as any
        // earlier file is, flushed first.
        char source[40];
        bool placed =
            !d->replacing && ::linkat(AT_FDCWD, unnamedLinkSource(d->fd, source), AT_FDCWD,
                                      d->target.constData(), AT_SYMLINK_FOLLOW) == 0;
        if (!placed && !d->replacing && errno != EEXIST) {
            d->fail("cannot name the file", errno);
            d->discard();
            return false;
        }
        if (!placed && !d->replacing && ::fdatasync(d->fd) != 0) {
            d->fail("cannot flush", errno);
            d->discard();
            return false;
        }
        if (!placed && !d->nameAndReplace()) {
            d->discard();
            return false;
        }
#endif
        d->committed = true;
        d->temporary.clear();
        const int fd = d->fd;
        d->fd = -1;
        if (::close(fd) != 0)
            return d->fail("cannot close", errno);
        return true;
    }
    const int fd = d->fd;
    d->fd = -1;
    if (::close(fd) != 0) {
        d->fail("cannot close", errno);
        d->discard();
        return false;
    }
    // rename replaces the directory entry: a link under the name is replaced
    // itself, never written through.
    if (::rename(d->temporary.constData(), d->target.constData()) != 0) {
        d->fail("cannot rename", errno);
        d->discard();
        return false;
    }
    d->committed = true;
    d->temporary.clear();
    return true;
}

qint64 AtomicFile::size() const
{
    return d->written;
}

QString AtomicFile::errorString() const
{
    return d->error;
}

bool AtomicFile::sourceFailed() const
{
    return d->sourceFailed;
}

} // namespace vbase

#endif
