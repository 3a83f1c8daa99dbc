/* Clicks, then watches small patches of the screen and prints when the first of them changes, so a
 * change of the picture is timed by the window system rather than by the program's own word.
 *
 *   pixel_watch X1 Y1 [X2 Y2 ...]
 *
 * Reads an 8 x 8 patch of the root window at each point (root coordinates) and prints "ready". At
 * the line "click" on its input it presses and releases the first pointer button where the pointer
 * is (XTEST, the way xdotool clicks, without starting a program for it), then reads the patches
 * again about every millisecond; prints "<milliseconds from the press to the first read where any
 * patch differs>", or "none" after 5 s, and exits. Built by bench/stalls.py. */
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <xcb/xcb.h>

enum { kSide = 8, kMaxPatches = 8 };

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

/* The patch's pixels into out (kSide * kSide * 4 bytes); 0 when the read failed. */
static int readPatch(xcb_connection_t* connection, xcb_window_t root, int x, int y, unsigned char* out)
{
    xcb_get_image_cookie_t cookie = xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, (int16_t)x,
                                                  (int16_t)y, kSide, kSide, 0xffffffffu);
    xcb_get_image_reply_t* reply = xcb_get_image_reply(connection, cookie, NULL);
    if (!reply)
        return 0;
    int length = xcb_get_image_data_length(reply);
    if (length > kSide * kSide * 4)
        length = kSide * kSide * 4;
    memset(out, 0, kSide * kSide * 4);
    memcpy(out, xcb_get_image_data(reply), (size_t)length);
    free(reply);
    return 1;
}

int main(int argc, char** argv)
{
    const int patches = (argc - 1) / 2;
    if (patches < 1 || patches > kMaxPatches || (argc - 1) % 2 != 0) {
        fprintf(stderr, "usage: pixel_watch X1 Y1 [X2 Y2 ...] (at most %d points)\n", kMaxPatches);
        return 2;
    }
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(NULL, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        fprintf(stderr, "pixel_watch: no X display\n");
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;

    int xs[kMaxPatches], ys[kMaxPatches];
    static unsigned char reference[kMaxPatches][kSide * kSide * 4];
    static unsigned char current[kSide * kSide * 4];
    for (int i = 0; i < patches; ++i) {
        xs[i] = atoi(argv[1 + 2 * i]);
        ys[i] = atoi(argv[2 + 2 * i]);
        if (!readPatch(connection, root, xs[i], ys[i], reference[i])) {
            fprintf(stderr, "pixel_watch: cannot read the screen at %d,%d\n", xs[i], ys[i]);
            return 1;
        }
    }
    /* XTEST from the system's library (its header is not installed here). */
    Display* display = XOpenDisplay(NULL);
    void* xtest = dlopen("libXtst.so.6", RTLD_NOW);
    typedef int (*FakeButton)(Display*, unsigned int, Bool, unsigned long);
    FakeButton fakeButton = xtest ? (FakeButton)dlsym(xtest, "XTestFakeButtonEvent") : NULL;
    if (!display || !fakeButton) {
        fprintf(stderr, "pixel_watch: no XTEST\n");
        return 1;
    }
    printf("ready\n");
    fflush(stdout);
    char line[64];
    if (!fgets(line, sizeof line, stdin))
        return 1;
    const double start = now();
    fakeButton(display, 1, True, 0);
    fakeButton(display, 1, False, 0);
    XFlush(display);
    const struct timespec pause = {0, 1000000};
    while (now() - start < 5.0) {
        for (int i = 0; i < patches; ++i) {
            if (readPatch(connection, root, xs[i], ys[i], current) &&
                memcmp(current, reference[i], sizeof current) != 0) {
                printf("%.1f\n", (now() - start) * 1000.0);
                // On the monotonic clock, to line the click up with a profile of the same run.
                if (getenv("PIXEL_WATCH_TIMES"))
                    fprintf(stderr, "pixel_watch: click at %.3f, changed at %.3f\n", start, now());
                return 0;
            }
        }
        nanosleep(&pause, NULL);
    }
    printf("none\n");
    xcb_disconnect(connection);
    return 0;
}
