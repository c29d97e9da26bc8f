// Runs a command as on a kernel without Landlock, or with one that cannot
// confine anything, by a seccomp filter that the command inherits.
// Usage: nolandlock absent|broken COMMAND [ARGUMENT...]
//   absent  every Landlock call fails with ENOSYS, as where the kernel has none
//   broken  Landlock answers its version and makes rule sets, but confining a
//           thread fails with EPERM
// Exits 125 when the filter cannot be set up or does not hold.

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

#if defined(__x86_64__)
constexpr unsigned kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kArch = AUDIT_ARCH_AARCH64;
#else
#error "nolandlock knows no audit architecture for this machine"
#endif

bool install(bool broken)
{
    // System calls first..last fail with error; all others are let through.
    const unsigned first = broken ? __NR_landlock_restrict_self : __NR_landlock_create_ruleset;
    const unsigned last = __NR_landlock_restrict_self;
    const unsigned error = broken ? EPERM : ENOSYS;
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, first, 0, 2),
        BPF_JUMP(BPF_JMP | BPF_JGT | BPF_K, last, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | error),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog filter{static_cast<unsigned short>(sizeof program / sizeof program[0]), program};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    const bool absent = argc >= 3 && std::strcmp(argv[1], "absent") == 0;
    const bool broken = argc >= 3 && std::strcmp(argv[1], "broken") == 0;
    if (!absent && !broken) {
        std::fprintf(stderr, "usage: nolandlock absent|broken COMMAND [ARGUMENT...]\n");
        return 125;
    }
    if (!install(broken)) {
        std::perror("nolandlock: seccomp");
        return 125;
    }
    const long version =
        ::syscall(__NR_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (absent && !(version < 0 && errno == ENOSYS)) {
        std::fprintf(stderr, "nolandlock: Landlock still answers\n");
        return 125;
    }
    ::execvp(argv[2], argv + 2);
    std::perror("nolandlock: exec");
    return 125;
}
