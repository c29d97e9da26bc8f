#include "platform.h"

#include "libraryfolders.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <iterator>
#include <vector>

#if defined(Q_OS_WIN)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <link.h>
#endif
#if defined(Q_OS_MACOS)
#include <mach-o/dyld.h>
#endif
#endif

namespace tk {

namespace {

// path made canonical; an absolute path whose file is gone stays as it is,
// cleaned. Anything that is not absolute is empty.
QString absoluteFile(const QString &path)
{
    if (!IsAbsoluteFilePath(path))
        return {};
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

// The executable's path as the system reports it, not yet checked.
QString reportedExecutable()
{
#if defined(Q_OS_WIN)
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size())
            return QDir::fromNativeSeparators(QString::fromWCharArray(buffer.data(), int(length)));
        if (buffer.size() >= 32768)
            return {};
        buffer.resize(buffer.size() * 2);
    }
#elif defined(Q_OS_LINUX)
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return {};
        if (size_t(length) < buffer.size()) {
            QString path = QFile::decodeName(QByteArray(buffer.data(), qsizetype(length)));
            // The kernel's mark of a file removed since it was started (an
            // upgrade replaced it): its folder is still the program's.
            const QLatin1String removed(" (deleted)");
            if (path.endsWith(removed) && !QFileInfo::exists(path))
                path.chop(removed.size());
            return path;
        }
        if (buffer.size() >= (size_t(1) << 16))
            return {};
        buffer.resize(buffer.size() * 2);
    }
#elif defined(Q_OS_MACOS)
    uint32_t size = 0;
    _NSGetExecutablePath(nullptr, &size);
    std::vector<char> buffer(size + 1);
    if (_NSGetExecutablePath(buffer.data(), &size) != 0)
        return {};
    return QFile::decodeName(buffer.data());
#else
    return {};
#endif
}

} // namespace

QString ExecutableFile()
{
    // The executable of a running process does not change.
    static const QString file = absoluteFile(reportedExecutable());
    return file;
}

QString ExecutableFolder()
{
    const QString file = ExecutableFile();
    return file.isEmpty() ? QString() : QFileInfo(file).path();
}

QString ModuleFileOf(const void *address)
{
    if (!address)
        return {};
#if defined(Q_OS_WIN)
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module))
        return {};
    if (module == GetModuleHandleW(nullptr))
        return ExecutableFile();
    wchar_t buffer[32768];
    const DWORD length = GetModuleFileNameW(module, buffer, DWORD(std::size(buffer)));
    if (length == 0 || length >= std::size(buffer))
        return {};
    return absoluteFile(QDir::fromNativeSeparators(QString::fromWCharArray(buffer, int(length))));
#else
    // For the main program the loader's file name is the name it was started
    // by (argv[0]), often a bare name that would resolve against the current
    // folder; the system's own answer is taken instead.
    Dl_info info{};
#if defined(__GLIBC__)
    // The main program's entry in the link map is the one without a name.
    link_map *map = nullptr;
    if (dladdr1(address, &info, reinterpret_cast<void **>(&map), RTLD_DL_LINKMAP) == 0)
        return {};
    if (map && map->l_name && !*map->l_name)
        return ExecutableFile();
#else
    if (dladdr(address, &info) == 0)
        return {};
#if defined(Q_OS_MACOS)
    if (info.dli_fbase == _dyld_get_image_header(0))
        return ExecutableFile();
#endif
#endif
    if (!info.dli_fname || !*info.dli_fname)
        return {};
    return absoluteFile(QFile::decodeName(info.dli_fname));
#endif
}

} // namespace tk

// ---------------------------------------------------------------------------
// Atomic file writing and copying of regular files.

#include <QCryptographicHash>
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
#else
#include <QSaveFile>
#endif

namespace tk {

namespace {

// Where a Follow writer really writes: the end of a chain of links, the way
// the user's tools resolve it. A chain that does not end is left as it is.
QString followLinks(const QString &path)
{
    QFileInfo file(path);
    int depth = 128;
    while (file.isSymLink() && --depth > 0)
        file.setFile(file.symLinkTarget());
    return depth > 0 ? file.filePath() : path;
}

} // namespace

#if defined(Q_OS_UNIX)

namespace {

constexpr qint64 kCopyBuffer = 1024 * 1024;

// "what: the system's words for error"; just what for an error of 0.
QString systemError(const char *what, int error)
{
    if (error == 0)
        return QLatin1String(what);
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(strerror(error)));
}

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
                                int &error)
{
    error = 0;
#if defined(Q_OS_LINUX)
    struct statfs where
    {
    };
    if (::statfs(name.constData(), &where) == 0 && onPseudoFileSystem(long(where.f_type)))
        return SourceRefusal::NotOnDisk;
#endif
    if (::stat(name.constData(), &info) != 0) {
        error = errno;
        return SourceRefusal::CannotOpen;
    }
    if (!S_ISREG(info.st_mode))
        return SourceRefusal::NotRegular;
    in.fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (in.fd < 0) {
        error = errno;
        return SourceRefusal::CannotOpen;
    }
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
    d->target =
        QFile::encodeName(d->links == LinkAtTarget::Follow ? followLinks(d->path) : d->path);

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

#else // not Q_OS_UNIX: QSaveFile, which flushes on every commit and follows links.

void SetNamedTemporariesForTests(bool) {}

int RemoveStaleTemporaries(const QString &)
{
    return 0;
}

struct AtomicFile::Private
{
    QString path;
    LinkAtTarget links;
    std::unique_ptr<QSaveFile> file;
    qint64 written = 0;
    bool failed = false;
    bool sourceFailed = false;
};

AtomicFile::AtomicFile(const QString &path, LinkAtTarget links) : d(std::make_unique<Private>())
{
    d->path = path;
    d->links = links;
}

AtomicFile::~AtomicFile() = default;

bool AtomicFile::open()
{
    if (d->path.isEmpty() || QFileInfo(d->path).isDir())
        return false;
    d->file = std::make_unique<QSaveFile>(d->links == LinkAtTarget::Follow ? followLinks(d->path)
                                                                           : d->path);
    return d->file->open(QIODevice::WriteOnly);
}

bool AtomicFile::write(const char *data, qint64 length)
{
    if (!d->file || d->failed || d->file->write(data, length) != length) {
        d->failed = true;
        return false;
    }
    d->written += length;
    return true;
}

qint64 AtomicFile::appendFile(const QString &source,
                              const std::function<bool(qint64 copied)> &progress)
{
    QFile in(source);
    if (!d->file || d->failed)
        return -1;
    if (!QFileInfo(source).isFile() || !in.open(QIODevice::ReadOnly)) {
        d->failed = true;
        d->sourceFailed = true;
        return -1;
    }
    qint64 copied = 0;
    for (;;) {
        const QByteArray chunk = in.read(1024 * 1024);
        if (chunk.isEmpty()) {
            if (in.error() != QFileDevice::NoError) {
                d->failed = true;
                d->sourceFailed = true;
                return -1;
            }
            break;
        }
        if (!write(chunk))
            return -1;
        copied += chunk.size();
        if (progress && !progress(copied)) {
            d->failed = true;
            return -1;
        }
    }
    return copied;
}

bool AtomicFile::startOver()
{
    if (!d->file || d->failed || !d->file->seek(0) || !d->file->resize(0)) {
        d->failed = true;
        return false;
    }
    d->written = 0;
    return true;
}

bool AtomicFile::commit()
{
    return d->file && !d->failed && d->file->commit();
}

qint64 AtomicFile::size() const
{
    return d->written;
}

QString AtomicFile::errorString() const
{
    return d->file ? d->file->errorString() : QString();
}

bool AtomicFile::sourceFailed() const
{
    return d->sourceFailed;
}

#endif

} // namespace tk

// ---- Requests to end the program ------------------------------------------

#include <QPointer>
#include <QSocketNotifier>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace tk {

#if defined(Q_OS_UNIX)
namespace {

// The signal handler only writes one byte into this pipe; the event loop
// reads it and does the real work, where anything may be called.
int g_endPipe[2] = {-1, -1};

void onEndSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_endPipe[1], &byte, 1);
    errno = saved;
}

bool openEndPipe()
{
    if (g_endPipe[0] >= 0)
        return true;
    int fds[2];
    if (::pipe(fds) != 0)
        return false;
    for (const int fd : fds) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    g_endPipe[0] = fds[0];
    g_endPipe[1] = fds[1];
    return true;
}

bool setEndHandler(void (*handler)(int))
{
    struct sigaction action
    {
    };
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    bool ok = true;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ok = ::sigaction(signal, &action, nullptr) == 0 && ok;
    return ok;
}

} // namespace

bool WatchEndRequests(QObject *context, std::function<void()> onRequest)
{
    static QPointer<QSocketNotifier> notifier;
    if (!context || !onRequest || !openEndPipe())
        return false;
    delete notifier;
    notifier = new QSocketNotifier(g_endPipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context,
                     [callback = std::move(onRequest)] {
                         char bytes[64];
                         bool requested = false;
                         while (::read(g_endPipe[0], bytes, sizeof bytes) > 0)
                             requested = true;
                         if (requested)
                             callback();
                     });
    // Without a watcher a request ends the process again, rather than
    // filling a pipe that nobody reads.
    QObject::connect(notifier, &QObject::destroyed, [] { setEndHandler(SIG_DFL); });
    return setEndHandler(onEndSignal);
}
#else
bool WatchEndRequests(QObject *, std::function<void()>)
{
    return false;
}
#endif

} // namespace tk

// ---- Reading regular files ------------------------------------------------

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QFile>
#include <QFileInfo>
#endif

namespace tk {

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
    Descriptor in;
    struct stat info
    {
    };
    int error = 0;
    const SourceRefusal refusal = openRegularSource(QFile::encodeName(path), in, info, error);
    if (refusal != SourceRefusal::None)
        return refusal == SourceRefusal::CannotOpen && error == ENOENT ? missingFile()
                                                                       : refusedFile();
    QByteArray bytes;
    // The size is only a hint: a file may grow while it is read.
    bytes.reserve(qsizetype(info.st_size) + 1);
    for (;;) {
        if (bytes.size() == bytes.capacity())
            bytes.reserve(bytes.capacity() * 2 + 65536);
        const qsizetype room = bytes.capacity() - bytes.size();
        const qsizetype at = bytes.size();
        bytes.resize(bytes.capacity());
        const ssize_t n = ::read(in.fd, bytes.data() + at, size_t(room));
        bytes.resize(at + std::max<ssize_t>(n, 0));
        if (n == 0)
            break;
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
    if (file.error() != QFileDevice::NoError)
        return refusedFile();
    return bytes;
#endif
}

} // namespace tk

// ---- Waiting for input -----------------------------------------------------

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <chrono>
#include <poll.h>
#endif

namespace tk {

#if defined(Q_OS_UNIX)
bool WaitForInput(int descriptor, int milliseconds)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd watched{descriptor, POLLIN, 0};
        const int ready = ::poll(&watched, 1, int(std::max<qint64>(left.count(), 0)));
        if (ready > 0)
            return true;
        // A signal cut the wait short: wait on for the rest.
        if (ready < 0 && errno == EINTR && Clock::now() < deadline)
            continue;
        return false;
    }
}
#else
bool WaitForInput(int, int)
{
    return false;
}
#endif

} // namespace tk

// ---- Confining a thread's writes ------------------------------------------

#if defined(Q_OS_LINUX) && __has_include(<linux/landlock.h>)
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#if defined(__NR_landlock_create_ruleset) && defined(__NR_landlock_add_rule) &&                    \
    defined(__NR_landlock_restrict_self)
#define VANTREL_LANDLOCK 1
#endif
#endif

namespace tk {

#if defined(VANTREL_LANDLOCK)
namespace {

// Rights of later kernels than some system headers know.
constexpr __u64 kLandlockRefer = 1ULL << 13;    // version 2
constexpr __u64 kLandlockTruncate = 1ULL << 14; // version 3

// The kernel's version of Landlock; 0 when it has none or it is disabled.
long landlockVersion()
{
    const long version =
        ::syscall(__NR_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    return version > 0 ? version : 0;
}

} // namespace
#endif

bool ThreadWriteConfinementOffered()
{
#if defined(VANTREL_LANDLOCK)
    return landlockVersion() > 0;
#else
    return false;
#endif
}

Result<> ConfineThreadWritesTo(const QString &folder)
{
#if defined(VANTREL_LANDLOCK)
    const long version = landlockVersion();
    if (version == 0)
        return Result<>::success();
    const auto failure = [](int error) {
        return Result<>::failure(systemError("cannot confine the transfer", error));
    };
    // Every way of making, changing or removing a directory entry or a
    // file's content is handled, so it is refused wherever no rule allows it.
    __u64 handled = LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR |
                    LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_CHAR |
                    LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
                    LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO |
                    LANDLOCK_ACCESS_FS_MAKE_BLOCK | LANDLOCK_ACCESS_FS_MAKE_SYM;
    // Inside the folder: regular files, made (also by linkat of an unnamed
    // file), written, truncated, renamed over one another and removed.
    __u64 inside = LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_FILE |
                   LANDLOCK_ACCESS_FS_MAKE_REG;
    if (version >= 2) {
        handled |= kLandlockRefer;
        inside |= kLandlockRefer;
    }
    if (version >= 3) {
        handled |= kLandlockTruncate;
        inside |= kLandlockTruncate;
    }
    landlock_ruleset_attr ruleset{};
    ruleset.handled_access_fs = handled;
    Descriptor rules;
    rules.fd = int(::syscall(__NR_landlock_create_ruleset, &ruleset, sizeof ruleset, 0));
    if (rules.fd < 0)
        return failure(errno);
    Descriptor beneath;
    beneath.fd = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (beneath.fd >= 0) {
        landlock_path_beneath_attr rule{};
        rule.allowed_access = inside;
        rule.parent_fd = beneath.fd;
        if (::syscall(__NR_landlock_add_rule, rules.fd, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) != 0)
            return failure(errno);
    }
    // Only this thread (and what it starts) loses the right to gain
    // privileges through a set-user-id program, which the kernel asks for.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return failure(errno);
    if (::syscall(__NR_landlock_restrict_self, rules.fd, 0) != 0)
        return failure(errno);
    return Result<>::success();
#else
    Q_UNUSED(folder);
    return Result<>::success();
#endif
}

} // namespace tk
