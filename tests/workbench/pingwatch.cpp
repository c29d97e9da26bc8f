// Measures from outside how long a window keeps the window system waiting,
// as a window manager does: it sends the window a _NET_WM_PING every 10 ms
// and times each answer.
//
//   pingwatch WINDOW
//
// WINDOW is the X id (decimal or 0x hex). Prints "ready" once the first ping
// is answered. Reads commands from its standard input, one a line:
// - "close" asks the window to close, as a window manager's close button
//   does (WM_DELETE_WINDOW);
// - "reset" forgets what was measured so far;
// - "report" prints one line "answered N longest MS pending MS": the pings
//   answered since the start or the last reset, the longest any of them (or
//   one still unanswered) waited, and how long the oldest unanswered one has
//   waited so far (0 when none waits), in milliseconds.
// It measures until its standard input ends or the window is destroyed (its
// program ended), then prints "longest N" (milliseconds, the longest any
// ping waited for its answer; one still unanswered at the end counts up to
// then) and "pings N answered M", and exits 0. Exits 2 on bad arguments, 3
// when it cannot reach the X server or the window.

#include "xclient.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

using xclient::intern;

long long msSince(Clock::time_point then, Clock::time_point now)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(now - then).count();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    char *end = nullptr;
    const auto window = xcb_window_t(std::strtoul(argv[1], &end, 0));
    if (!end || *end || window == XCB_NONE)
        return 2;

    const xclient::Display display;
    if (!display.screen)
        return 3;
    xcb_connection_t *const x = display.x;
    const xcb_window_t root = display.screen->root;
    const xcb_atom_t protocols = intern(x, "WM_PROTOCOLS");
    const xcb_atom_t ping = intern(x, "_NET_WM_PING");
    const xcb_atom_t deleteWindow = intern(x, "WM_DELETE_WINDOW");
    const auto sendProtocol = [&](xcb_atom_t protocol, uint32_t number) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = protocols;
        message.data.data32[0] = protocol;
        message.data.data32[1] = number; // stands for the time: it comes back as it went
        message.data.data32[2] = window;
        xcb_send_event(x, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char *>(&message));
        xcb_flush(x);
    };

    // Answers go to the root window for whoever watches its substructure (as
    // the window manager's protocol has it) or its structure (as Qt sends
    // them); the window's own structure tells when it goes.
    const uint32_t rootEvents =
        XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &rootEvents);
    const uint32_t windowEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    if (xcb_generic_error_t *error = xcb_request_check(
            x, xcb_change_window_attributes_checked(x, window, XCB_CW_EVENT_MASK, &windowEvents))) {
        std::free(error);
        return 3;
    }

    std::map<uint32_t, Clock::time_point> pending; // by the ping's number
    uint32_t sent = 0;
    uint32_t answered = 0;
    long long longest = 0;
    bool ready = false;
    bool gone = false;
    std::string commands; // what came on the standard input, up to its last line
    Clock::time_point nextPing = Clock::now();
    while (!gone) {
        const Clock::time_point now = Clock::now();
        if (now >= nextPing) {
            sendProtocol(ping, ++sent);
            pending[sent] = now;
            nextPing = now + std::chrono::milliseconds(10);
        }
        pollfd watched[2] = {{xcb_get_file_descriptor(x), POLLIN, 0}, {0, POLLIN, 0}};
        const int wait = int(std::max<long long>(0, msSince(Clock::now(), nextPing)));
        if (poll(watched, 2, wait) < 0)
            continue;
        if (watched[1].revents) {
            char bytes[256];
            const ssize_t got = read(0, bytes, sizeof bytes);
            if (got <= 0)
                break;
            commands.append(bytes, std::size_t(got));
            for (std::size_t end = commands.find('\n'); end != std::string::npos;
                 end = commands.find('\n')) {
                const std::string command = commands.substr(0, end);
                if (command == "close") {
                    sendProtocol(deleteWindow, XCB_CURRENT_TIME);
                } else if (command == "reset") {
                    pending.clear();
                    answered = 0;
                    longest = 0;
                } else if (command == "report") {
                    const Clock::time_point at = Clock::now();
                    const long long oldest =
                        pending.empty() ? 0 : msSince(pending.begin()->second, at);
                    std::printf("answered %u longest %lld pending %lld\n", answered,
                                std::max(longest, oldest), oldest);
                    std::fflush(stdout);
                }
                commands.erase(0, end + 1);
            }
        }
        while (xcb_generic_event_t *event = xcb_poll_for_event(x)) {
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_CLIENT_MESSAGE) {
                const auto *answer = reinterpret_cast<xcb_client_message_event_t *>(event);
                const auto found = pending.find(answer->data.data32[1]);
                if (answer->type == protocols && answer->data.data32[0] == ping &&
                    answer->data.data32[2] == window && found != pending.end()) {
                    longest = std::max(longest, msSince(found->second, Clock::now()));
                    pending.erase(found);
                    ++answered;
                    if (!ready) {
                        ready = true;
                        std::puts("ready");
                        std::fflush(stdout);
                    }
                }
            } else if (type == XCB_DESTROY_NOTIFY &&
                       reinterpret_cast<xcb_destroy_notify_event_t *>(event)->window == window) {
                gone = true;
            }
            std::free(event);
        }
        if (xcb_connection_has_error(x))
            return 3;
    }
    const Clock::time_point stop = Clock::now();
    for (const auto &[number, when] : pending)
        longest = std::max(longest, msSince(when, stop));
    std::printf("longest %lld\npings %u answered %u\n", longest, sent, answered);
    std::fflush(stdout);
    return 0;
}
