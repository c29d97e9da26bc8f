// Watches from outside whether a window answers: sends it the window
// manager's _NET_WM_PING every 10 ms, as a desktop does to find frozen
// programs, and measures how long each ping goes unanswered.
//
//   pingwatch WINDOW
//
// WINDOW is the X id (decimal or 0x hex). Prints "watching" once the first
// ping has been answered. Reads commands from its standard input, one a line:
// "reset" forgets what was measured so far; "report" prints one line
//   answered N longest MS pending MS
// N pings answered since the last reset, the longest time one of them (or the
// oldest one still unanswered) went without an answer, in milliseconds, and
// how long the oldest unanswered one has waited so far (0 when none waits).
// Ends with 0 when its input ends; 2 on bad arguments, 3 without a display.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

struct Sent
{
    long serial;
    Clock::time_point at;
};

double millisecondsSince(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2)
        return 2;
    char *end = nullptr;
    const Window window = std::strtoul(argv[1], &end, 0);
    if (!end || *end || window == 0)
        return 2;
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return 3;
    const Window root = DefaultRootWindow(display);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    // A client answers by sending the ping back to the root window, for
    // those who watch its structure (Qt) or its children's (the usual way).
    XSelectInput(display, root, StructureNotifyMask | SubstructureNotifyMask);

    std::deque<Sent> waiting;
    long serial = 0;
    long answered = 0;
    double longest = 0;
    bool watching = false;
    constexpr auto interval = std::chrono::milliseconds(10);
    Clock::time_point next = Clock::now();
    std::string input;

    for (;;) {
        const Clock::time_point now = Clock::now();
        if (now >= next) {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = protocols;
            event.xclient.format = 32;
            event.xclient.data.l[0] = long(ping);
            event.xclient.data.l[1] = ++serial;
            event.xclient.data.l[2] = long(window);
            XSendEvent(display, window, False, NoEventMask, &event);
            XFlush(display);
            waiting.push_back({serial, now});
            next = now + interval;
        }
        const int wait = int(std::max<long long>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count()));
        pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        if (XPending(display) == 0)
            ::poll(fds, 2, wait);

        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != ClientMessage || event.xclient.message_type != protocols ||
                Atom(event.xclient.data.l[0]) != ping || Window(event.xclient.data.l[2]) != window)
                continue;
            const long echoed = event.xclient.data.l[1];
            const Clock::time_point at = Clock::now();
            // Answers come in the order of the pings.
            while (!waiting.empty() && waiting.front().serial <= echoed) {
                longest = std::max(longest, millisecondsSince(waiting.front().at, at));
                waiting.pop_front();
                ++answered;
            }
            if (!watching) {
                watching = true;
                std::puts("watching");
                std::fflush(stdout);
            }
        }

        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char buffer[256];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0)
                break;
            input.append(buffer, size_t(n));
            for (size_t line; (line = input.find('\n')) != std::string::npos;
                 input.erase(0, line + 1)) {
                const std::string command = input.substr(0, line);
                const Clock::time_point at = Clock::now();
                const double pending =
                    waiting.empty() ? 0.0 : millisecondsSince(waiting.front().at, at);
                if (command == "reset") {
                    answered = 0;
                    longest = 0;
                    // Pings sent before count from now.
                    for (Sent &sent : waiting)
                        sent.at = at;
                } else if (command == "report") {
                    std::printf("answered %ld longest %.1f pending %.1f\n", answered,
                                std::max(longest, pending), pending);
                    std::fflush(stdout);
                }
            }
        }
    }
    XCloseDisplay(display);
    return 0;
}
