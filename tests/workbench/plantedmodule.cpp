// A library that someone planted where a program must never look for its own
// modules: the folder it is started from. The moment anything loads it, it
// leaves a marker file, at the path that VANTREL_PLANTED_MARKER names or
// else beside itself (its own name and ".ran"), with a line that says which
// process loaded which copy.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

const char anchor = 0;

__attribute__((constructor)) void leaveMarker()
{
    Dl_info info{};
    const bool known = dladdr(&anchor, &info) != 0 && info.dli_fname;
    const char *file = known ? info.dli_fname : "?";
    char path[4096];
    const char *named = std::getenv("VANTREL_PLANTED_MARKER");
    if (named && *named)
        std::snprintf(path, sizeof path, "%s", named);
    else if (known)
        std::snprintf(path, sizeof path, "%s.ran", file);
    else
        return;
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    char line[4200];
    const int length = std::snprintf(line, sizeof line, "process %ld loaded %s\n",
                                     static_cast<long>(::getpid()), file);
    if (length > 0) {
        const ssize_t written = ::write(fd, line, static_cast<size_t>(length));
        static_cast<void>(written);
    }
    ::close(fd);
}

} // namespace
