/*
 * Polls a single descriptor against a fixed deadline on Unix; elsewhere it reports no input at
 * once.
 */
#include "waitforinput.h"

#include <algorithm>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <chrono>
#include <poll.h>
#endif

namespace vbase {

#if defined(Q_OS_UNIX)
bool WaitForInput(int descriptor, int milliseconds)
{
    using Clock = std::chrono::steady_clock;
    // Steady, so clock changes don't stretch the wait; a 100 ms wait interrupted after 30 polls
    // again for at most 70.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd watched{descriptor, POLLIN, 0};
        // A negative timeout would make poll block indefinitely.
        const int ready = ::poll(&watched, 1, int(std::max<qint64>(left.count(), 0)));
        // Hang-ups and errors count too, though only POLLIN is requested.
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

} // namespace vbase
