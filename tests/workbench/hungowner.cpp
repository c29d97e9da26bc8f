// An X selection owner that never hands its data over, as a program that
// hangs after it copied something does.
//
//   hungowner primary|clipboard text|pictures|silent
//
// Owns the PRIMARY selection or the CLIPBOARD and answers the question for
// its TARGETS: with the text types ("text"), or with them and 30 picture
// types ("pictures"); "silent" answers not even that. Any other request it
// leaves unanswered for ever. Prints "ready" once it owns the selection, and
// "asked TYPE" for every request, the TARGETS one among them. Exits 0 when its
// standard input ends, 2 on bad arguments, 3 without an X server.

#include "xclient.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using xclient::intern;

std::string nameOf(xcb_connection_t *x, xcb_atom_t atom)
{
    xcb_get_atom_name_reply_t *reply =
        xcb_get_atom_name_reply(x, xcb_get_atom_name(x, atom), nullptr);
    std::string name = reply ? std::string(xcb_get_atom_name_name(reply),
                                           std::size_t(xcb_get_atom_name_name_length(reply)))
                             : std::string("?");
    std::free(reply);
    return name;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    const std::string selectionName = argv[1];
    const std::string offer = argv[2];
    if ((selectionName != "primary" && selectionName != "clipboard") ||
        (offer != "text" && offer != "pictures" && offer != "silent"))
        return 2;

    const xclient::Display display;
    if (!display.screen)
        return 3;
    xcb_connection_t *const x = display.x;
    const xcb_screen_t *const screen = display.screen;

    const xcb_atom_t selection =
        selectionName == "primary" ? xcb_atom_t(XCB_ATOM_PRIMARY) : intern(x, "CLIPBOARD");
    const xcb_atom_t targets = intern(x, "TARGETS");
    std::vector<xcb_atom_t> offered{targets};
    for (const char *type : {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "TEXT"})
        offered.push_back(intern(x, type));
    offered.push_back(XCB_ATOM_STRING);
    if (offer == "pictures") {
        for (int i = 0; i < 30; ++i)
            offered.push_back(intern(x, "image/x-kind-" + std::to_string(i)));
    }

    // A window owns the selection; a property change on it gives the time
    // to own it from.
    const xcb_window_t window = xcb_generate_id(x);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(x, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK,
                      &events);
    xcb_change_property(x, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0,
                        "");
    xcb_flush(x);
    xcb_timestamp_t now = XCB_CURRENT_TIME;
    while (xcb_generic_event_t *event = xcb_wait_for_event(x)) {
        const bool changed = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
        if (changed)
            now = reinterpret_cast<xcb_property_notify_event_t *>(event)->time;
        std::free(event);
        if (changed)
            break;
    }
    xcb_set_selection_owner(x, window, selection, now);
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(x, xcb_get_selection_owner(x, selection), nullptr);
    const bool owns = owner && owner->owner == window;
    std::free(owner);
    if (!owns)
        return 3;
    std::puts("ready");
    std::fflush(stdout);

    for (;;) {
        pollfd watched[2] = {{xcb_get_file_descriptor(x), POLLIN, 0}, {0, POLLIN, 0}};
        if (poll(watched, 2, -1) < 0)
            continue;
        if (watched[1].revents) {
            char bytes[256];
            if (read(0, bytes, sizeof bytes) <= 0)
                break;
        }
        while (xcb_generic_event_t *event = xcb_poll_for_event(x)) {
            if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
                const auto *request = reinterpret_cast<xcb_selection_request_event_t *>(event);
                std::printf("asked %s\n", nameOf(x, request->target).c_str());
                std::fflush(stdout);
                if (request->target == targets && offer != "silent") {
                    xcb_change_property(x, XCB_PROP_MODE_REPLACE, request->requestor,
                                        request->property, XCB_ATOM_ATOM, 32,
                                        uint32_t(offered.size()), offered.data());
                    xcb_selection_notify_event_t notify{};
                    notify.response_type = XCB_SELECTION_NOTIFY;
                    notify.time = request->time;
                    notify.requestor = request->requestor;
                    notify.selection = request->selection;
                    notify.target = request->target;
                    notify.property = request->property;
                    xcb_send_event(x, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                                   reinterpret_cast<const char *>(&notify));
                    xcb_flush(x);
                }
            }
            std::free(event);
        }
        if (xcb_connection_has_error(x))
            return 3;
    }
    return 0;
}
