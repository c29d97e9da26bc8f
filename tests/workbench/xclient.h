#pragma once

// What the test's own small X clients share: a connection to the display
// the environment names, its screen, and atoms by name.

#include <xcb/xcb.h>

#include <cstdlib>
#include <string>

namespace xclient {

// The connection to $DISPLAY and its default screen; screen is nullptr
// when there is no server to reach.
struct Display
{
    xcb_connection_t *x = nullptr;
    const xcb_screen_t *screen = nullptr;

    Display()
    {
        int number = 0;
        x = xcb_connect(nullptr, &number);
        if (xcb_connection_has_error(x))
            return;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(x));
        for (int i = 0; i < number; ++i)
            xcb_screen_next(&screens);
        screen = screens.data;
    }
    ~Display() { xcb_disconnect(x); }
    Display(const Display &) = delete;
    Display &operator=(const Display &) = delete;
};

inline xcb_atom_t intern(xcb_connection_t *x, const std::string &name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        x, xcb_intern_atom(x, 0, uint16_t(name.size()), name.c_str()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
}

} // namespace xclient
