/*
 * Finds the file of the module that holds an address and, on Unix, turns termination signals into
 * a callback run by the event loop. The signal handler writes a byte into a pipe; a socket
 * notifier wakes on the read end, empties it and runs the callback. The pipe is opened once,
 * serves successive watchers and must exist before the handlers are installed.
 */
#include "platform.h"

#include <QFileInfo>
#include <iterator>

#if defined(Q_OS_WIN)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace tk {

QString ModuleFileOf(const void *address)
{
    if (!address)
        return {};
#if defined(Q_OS_WIN)
    HMODULE module = nullptr;
    // The address flag makes the second argument a location inside the module, not a name. The
    // reference count stays unchanged, so there is no handle to release.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module))
        return {};
    wchar_t buffer[32768];
    const DWORD length = GetModuleFileNameW(module, buffer, DWORD(std::size(buffer)));
    // A path too long for the buffer is truncated and reported with the buffer's size, so that
    // length counts as failure.
    if (length == 0 || length >= std::size(buffer))
        return {};
    const QString path = QString::fromWCharArray(buffer, int(length));
#else
    Dl_info info{};
    if (dladdr(address, &info) == 0 || !info.dli_fname || !*info.dli_fname)
        return {};
    const QString path = QFile::decodeName(info.dli_fname);
#endif
    const QFileInfo file(path);
    const QString canonical = file.canonicalFilePath();
    // The canonical path is empty when the file no longer exists; the absolute path then stands
    // in.
    return canonical.isEmpty() ? file.absoluteFilePath() : canonical;
}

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
    // write may change errno, which the interrupted code could be about to read.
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
    // Non-blocking mode keeps the handler from hanging on a full pipe and lets the drain loop end
    // once the pipe is empty.
    for (const int fd : fds) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    g_endPipe[0] = fds[0];
    g_endPipe[1] = fds[1];
    return true;
}

} // namespace

bool WatchEndRequests(QObject *context, std::function<void()> onRequest)
{
    static QPointer<QSocketNotifier> notifier;
    if (!context || !onRequest || !openEndPipe())
        return false;
    // The QPointer is already null if the former context deleted its child notifier, so nothing is
    // deleted twice.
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
    struct sigaction action{};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    bool ok = true;
    // sigaction stands left of && so that one failure does not skip the remaining signals.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ok = ::sigaction(signal, &action, nullptr) == 0 && ok;
    return ok;
}
#else
bool WatchEndRequests(QObject *, std::function<void()>)
{
    return false;
}
#endif

} // namespace tk
