#include "endrequests.h"

#include <QPointer>
#include <QSocketNotifier>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vbase {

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

} // namespace vbase
