// Takes an X selection and never answers a request for it, as a hung program that owns the clipboard
// does: `silent_owner [CLIPBOARD|PRIMARY]` (default CLIPBOARD) prints "holding" once it owns it and
// stays until it is ended or another program takes the selection. For the paste figures.
//     gcc -O2 bench/silent_owner.c -o /tmp/silent_owner -lxcb
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <xcb/xcb.h>

int main(int argc, char** argv)
{
    const char* name = argc > 1 ? argv[1] : "CLIPBOARD";
    xcb_connection_t* connection = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(connection)) {
        fprintf(stderr, "no X server\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, NULL);
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, (uint16_t)strlen(name), name), NULL);
    if (!atom)
        return 1;
    xcb_set_selection_owner(connection, window, atom->atom, XCB_CURRENT_TIME);
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), NULL);
    if (!owner || owner->owner != window) {
        fprintf(stderr, "could not take %s\n", name);
        return 1;
    }
    printf("holding %s\n", name);
    fflush(stdout);
    xcb_generic_event_t* event;
    // Requests are read and left unanswered; losing the selection ends the program.
    while ((event = xcb_wait_for_event(connection))) {
        const int type = event->response_type & ~0x80;
        free(event);
        if (type == XCB_SELECTION_CLEAR)
            break;
    }
    xcb_disconnect(connection);
    return 0;
}
