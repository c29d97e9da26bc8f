// A file system that can stop answering, as a file server does when it goes
// away: it shows the folder BACKING at MOUNTPOINT (FUSE), and while it is
// held every request waits, however long, until it is let go.
//
//   blockfs BACKING MOUNTPOINT [--held]
//
// Prints "mounted" once it serves. Reads commands from its standard input,
// one a line: "hold" (from now on every request waits) and "release". The end
// of its input releases everything, unmounts and ends with 0. It prints
// "waiting OPERATION PATH" when a request begins to wait, and "did
// OPERATION PATH" after a folder was read to its end (releasedir), a file was
// made (create), renamed or removed (unlink). Requests are served one at a
// time, so a held one keeps all others waiting behind it. It can make no
// unnamed file (O_TMPFILE), as many network file systems cannot.
// Exits with 2 on bad arguments, 3 when it cannot mount.

#define FUSE_USE_VERSION 35

#include <fuse.h>

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <iostream>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>

namespace {

std::string g_backing;
std::mutex g_mutex;
std::condition_variable g_changed;
bool g_held = false;

void say(const std::string &line)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    std::fputs((line + '\n').c_str(), stdout);
    std::fflush(stdout);
}

// Waits while the file system is held.
void gate(const char *operation, const char *path)
{
    std::unique_lock<std::mutex> lock(g_mutex);
    if (!g_held)
        return;
    std::fprintf(stdout, "waiting %s %s\n", operation, path);
    std::fflush(stdout);
    g_changed.wait(lock, [] { return !g_held; });
}

std::string real(const char *path)
{
    return g_backing + path;
}

int result(int value)
{
    return value < 0 ? -errno : value;
}

int fsGetattr(const char *path, struct stat *info, fuse_file_info *)
{
    gate("getattr", path);
    return result(::lstat(real(path).c_str(), info));
}

int fsAccess(const char *path, int mask)
{
    gate("access", path);
    return result(::access(real(path).c_str(), mask));
}

int fsOpendir(const char *path, fuse_file_info *fi)
{
    gate("opendir", path);
    DIR *dir = ::opendir(real(path).c_str());
    if (!dir)
        return -errno;
    fi->fh = reinterpret_cast<uint64_t>(dir);
    return 0;
}

int fsReaddir(const char *path, void *buffer, fuse_fill_dir_t fill, off_t, fuse_file_info *fi,
              fuse_readdir_flags)
{
    gate("readdir", path);
    DIR *dir = reinterpret_cast<DIR *>(fi->fh);
    ::rewinddir(dir);
    while (const dirent *entry = ::readdir(dir)) {
        if (fill(buffer, entry->d_name, nullptr, 0, fuse_fill_dir_flags(0)) != 0)
            break;
    }
    return 0;
}

int fsReleasedir(const char *path, fuse_file_info *fi)
{
    gate("releasedir", path);
    ::closedir(reinterpret_cast<DIR *>(fi->fh));
    say(std::string("did releasedir ") + path);
    return 0;
}

int fsCreate(const char *path, mode_t mode, fuse_file_info *fi)
{
    gate("create", path);
    const int fd = ::open(real(path).c_str(), fi->flags, mode);
    if (fd < 0)
        return -errno;
    fi->fh = uint64_t(fd);
    say(std::string("did create ") + path);
    return 0;
}

int fsOpen(const char *path, fuse_file_info *fi)
{
    gate("open", path);
    const int fd = ::open(real(path).c_str(), fi->flags);
    if (fd < 0)
        return -errno;
    fi->fh = uint64_t(fd);
    return 0;
}

int fsRead(const char *path, char *buffer, size_t size, off_t offset, fuse_file_info *fi)
{
    gate("read", path);
    return result(int(::pread(int(fi->fh), buffer, size, offset)));
}

int fsWrite(const char *path, const char *buffer, size_t size, off_t offset, fuse_file_info *fi)
{
    gate("write", path);
    return result(int(::pwrite(int(fi->fh), buffer, size, offset)));
}

int fsFlush(const char *path, fuse_file_info *)
{
    gate("flush", path);
    return 0;
}

int fsFsync(const char *path, int dataOnly, fuse_file_info *fi)
{
    gate("fsync", path);
    return result(dataOnly ? ::fdatasync(int(fi->fh)) : ::fsync(int(fi->fh)));
}

int fsRelease(const char *, fuse_file_info *fi)
{
    // Never held: the kernel sends it when a process lets a file go, even
    // one that is ending.
    ::close(int(fi->fh));
    return 0;
}

int fsUnlink(const char *path)
{
    gate("unlink", path);
    const int done = result(::unlink(real(path).c_str()));
    if (done == 0)
        say(std::string("did unlink ") + path);
    return done;
}

int fsRename(const char *from, const char *to, unsigned int flags)
{
    gate("rename", from);
    if (flags != 0)
        return -EINVAL;
    const int done = result(::rename(real(from).c_str(), real(to).c_str()));
    if (done == 0)
        say(std::string("did rename ") + from + ' ' + to);
    return done;
}

int fsMkdir(const char *path, mode_t mode)
{
    gate("mkdir", path);
    return result(::mkdir(real(path).c_str(), mode));
}

int fsRmdir(const char *path)
{
    gate("rmdir", path);
    return result(::rmdir(real(path).c_str()));
}

int fsChmod(const char *path, mode_t mode, fuse_file_info *fi)
{
    gate("chmod", path);
    return result(fi ? ::fchmod(int(fi->fh), mode) : ::chmod(real(path).c_str(), mode));
}

int fsChown(const char *path, uid_t uid, gid_t gid, fuse_file_info *)
{
    gate("chown", path);
    return result(::lchown(real(path).c_str(), uid, gid));
}

int fsTruncate(const char *path, off_t size, fuse_file_info *fi)
{
    gate("truncate", path);
    return result(fi ? ::ftruncate(int(fi->fh), size) : ::truncate(real(path).c_str(), size));
}

int fsUtimens(const char *path, const timespec times[2], fuse_file_info *)
{
    gate("utimens", path);
    return result(::utimensat(AT_FDCWD, real(path).c_str(), times, AT_SYMLINK_NOFOLLOW));
}

int fsStatfs(const char *path, struct statvfs *info)
{
    gate("statfs", path);
    return result(::statvfs(real(path).c_str(), info));
}

void *fsInit(fuse_conn_info *, fuse_config *config)
{
    // Every question reaches this program, as none is answered from a cache.
    config->entry_timeout = 0;
    config->attr_timeout = 0;
    config->negative_timeout = 0;
    config->use_ino = 1;
    say("mounted");
    return nullptr;
}

void setHeld(bool held)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_held = held;
    }
    g_changed.notify_all();
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3 || argc > 4 || (argc == 4 && std::strcmp(argv[3], "--held") != 0)) {
        std::fputs("usage: blockfs BACKING MOUNTPOINT [--held]\n", stderr);
        return 2;
    }
    char *backing = ::realpath(argv[1], nullptr);
    if (!backing)
        return 2;
    g_backing = backing;
    std::free(backing);
    g_held = argc == 4;

    fuse_operations operations{};
    operations.getattr = fsGetattr;
    operations.access = fsAccess;
    operations.opendir = fsOpendir;
    operations.readdir = fsReaddir;
    operations.releasedir = fsReleasedir;
    operations.create = fsCreate;
    operations.open = fsOpen;
    operations.read = fsRead;
    operations.write = fsWrite;
    operations.flush = fsFlush;
    operations.fsync = fsFsync;
    operations.release = fsRelease;
    operations.unlink = fsUnlink;
    operations.rename = fsRename;
    operations.mkdir = fsMkdir;
    operations.rmdir = fsRmdir;
    operations.chmod = fsChmod;
    operations.chown = fsChown;
    operations.truncate = fsTruncate;
    operations.utimens = fsUtimens;
    operations.statfs = fsStatfs;
    operations.init = fsInit;

    char *arguments[] = {argv[0], const_cast<char *>("-o"),
                         const_cast<char *>("default_permissions,fsname=blockfs")};
    fuse_args args = FUSE_ARGS_INIT(3, arguments);
    fuse *fs = fuse_new(&args, &operations, sizeof operations, nullptr);
    fuse_opt_free_args(&args);
    if (!fs || fuse_mount(fs, argv[2]) != 0) {
        std::fputs("blockfs: cannot mount\n", stderr);
        if (fs)
            fuse_destroy(fs);
        return 3;
    }
    fuse_set_signal_handlers(fuse_get_session(fs));
    const std::string mountPoint = argv[2];

    // The commands. Signals are left to the loop's thread.
    sigset_t all;
    sigfillset(&all);
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &all, &before);
    std::thread commands([fs, mountPoint] {
        std::string line;
        while (std::getline(std::cin, line)) {
            if (line == "hold")
                setHeld(true);
            else if (line == "release")
                setHeld(false);
        }
        setHeld(false);
        fuse_exit(fs);
        // The loop sees the end only with its next request: this one.
        struct stat info
        {
        };
        ::stat(mountPoint.c_str(), &info);
    });
    pthread_sigmask(SIG_SETMASK, &before, nullptr);

    const int served = fuse_loop(fs);
    fuse_remove_signal_handlers(fuse_get_session(fs));
    fuse_unmount(fs);
    commands.detach();
    fuse_destroy(fs);
    return served < 0 ? 1 : 0;
}
