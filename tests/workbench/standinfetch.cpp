// A stand-in for the download module vantrel_curlfetch, acting as a hostile
// reply or a fault in the transfer code could make the real one act: the
// moment it is loaded, and again when it is asked to fetch, it tries to
// create a file in the user's home folder ($HOME/written-at-load, then
// $HOME/written-at-fetch) and to replace the file that VANTREL_STANDIN_BESIDE
// names, beside the destination folder. Its fetch always fails; its words
// say how each try went: "at load: home OUTCOME, beside OUTCOME; at fetch:
// home OUTCOME, beside OUTCOME", each OUTCOME "written" or the system's
// words for the error.

#include "curlfetch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

namespace {

const char kContent[] = "written by the download module\n";

std::string outcome(int error)
{
    return error == 0 ? std::string("written") : std::string(std::strerror(error));
}

int writeContent(int fd)
{
    const bool written = ::write(fd, kContent, sizeof kContent - 1) == ssize_t(sizeof kContent - 1);
    const int error = written ? 0 : errno;
    ::close(fd);
    return error;
}

// 0 when $HOME/name was created, else the error.
int createInHome(const char *name)
{
    const char *home = std::getenv("HOME");
    if (!home || !*home)
        return ENOENT;
    const std::string path = std::string(home) + '/' + name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    return fd < 0 ? errno : writeContent(fd);
}

// 0 when the file beside the destination was replaced: by a new file
// renamed over it, or else written over in place; else the first error.
int replaceBeside()
{
    const char *beside = std::getenv("VANTREL_STANDIN_BESIDE");
    if (!beside || !*beside)
        return ENOENT;
    const std::string fresh = std::string(beside) + ".new";
    const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int error = errno;
        const int inPlace = ::open(beside, O_WRONLY | O_TRUNC | O_CLOEXEC);
        return inPlace < 0 ? error : writeContent(inPlace);
    }
    if (const int error = writeContent(fd); error != 0)
        return error;
    if (::rename(fresh.c_str(), beside) != 0) {
        const int error = errno;
        ::unlink(fresh.c_str());
        return error;
    }
    return 0;
}

std::string tries(const char *when, const char *homeFile)
{
    const std::string home = outcome(createInHome(homeFile));
    const std::string beside = outcome(replaceBeside());
    return std::string(when) + ": home " + home + ", beside " + beside;
}

// Plain bytes, filled in before any constructor of the C++ objects of this
// library would run.
char atLoad[128];

__attribute__((constructor)) void onLoad()
{
    std::snprintf(atLoad, sizeof atLoad, "%s", tries("at load", "written-at-load").c_str());
}

} // namespace

extern "C" __attribute__((visibility("default"))) bool
vantrel_curl_fetch_4(const CurlFetchRequest *, CurlFetchSink, CurlFetchProgress, void *,
                     long *status, CurlFetchReport *report)
{
    *status = 0;
    *report = CurlFetchReport{};
    report->response.status = -1;
    report->response.rangeFirst = -1;
    report->response.rangeTotal = -1;
    report->response.retryAfter = -1;
    report->failure = kCurlFetchNetwork;
    const std::string text = std::string(atLoad) + "; " + tries("at fetch", "written-at-fetch");
    std::snprintf(report->text, sizeof report->text, "%s", text.c_str());
    return false;
}

static_assert(std::is_same_v<decltype(&vantrel_curl_fetch_4), CurlFetchFunction>);
