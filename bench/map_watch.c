/* Waits for the X server to map a top-level window and prints the moment, on the monotonic clock
 * (Python's time.monotonic), so start-up is timed the same way for any program, by the window
 * system rather than by the program's own word.
 *
 * Prints "ready" once it listens, then "<seconds> <window id> <width>x<height>" for the first
 * top-level window of at least 200 x 200 pixels that is mapped (tool tips and menus are
 * override-redirect and do not count), and exits. Built by bench/startup.py. */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <xcb/xcb.h>

int main(void)
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(NULL, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        fprintf(stderr, "map_watch: no X display\n");
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_void_cookie_t cookie =
        xcb_change_window_attributes_checked(connection, root, XCB_CW_EVENT_MASK, &mask);
    xcb_generic_error_t* error = xcb_request_check(connection, cookie);
    if (error) {
        fprintf(stderr, "map_watch: cannot watch the root window\n");
        free(error);
        return 1;
    }
    printf("ready\n");
    fflush(stdout);

    xcb_generic_event_t* event;
    while ((event = xcb_wait_for_event(connection))) {
        if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
            struct timespec now;
            clock_gettime(CLOCK_MONOTONIC, &now);
            const xcb_map_notify_event_t* map = (const xcb_map_notify_event_t*)event;
            if (map->event == root && !map->override_redirect) {
                xcb_get_geometry_reply_t* geometry =
                    xcb_get_geometry_reply(connection, xcb_get_geometry(connection, map->window), NULL);
                if (geometry && geometry->width >= 200 && geometry->height >= 200) {
                    printf("%ld.%09ld %u %ux%u\n", (long)now.tv_sec, now.tv_nsec, map->window,
                           geometry->width, geometry->height);
                    fflush(stdout);
                    free(geometry);
                    free(event);
                    break;
                }
                free(geometry);
            }
        }
        free(event);
    }
    xcb_disconnect(connection);
    return 0;
}
