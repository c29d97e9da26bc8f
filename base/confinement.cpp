#include "confinement.h"

#include "unixfile_p.h"

#include <QFile>

#if defined(Q_OS_LINUX) && __has_include(<linux/landlock.h>)
#include <cerrno>
#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#if defined(__NR_landlock_create_ruleset) && defined(__NR_landlock_add_rule) &&                    \
    defined(__NR_landlock_restrict_self)
#define VANTREL_LANDLOCK 1
#endif
#endif

namespace vbase {

#if defined(VANTREL_LANDLOCK)
using detail::Descriptor;
using detail::systemError;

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

} // namespace vbase
