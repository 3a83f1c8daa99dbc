/* Clicks, then watches small patches of the screen and times how the picture changes, so a change
 * is timed by the window system rather than by the program's own word.
 *
 *   pixel_watch X1 Y1 [X2 Y2 ...]
 *
 * Reads an 8 x 8 patch of the root window at each point (root coordinates) and prints "ready". At
 * the line "click" on its input it presses and releases the first pointer button where the pointer
 * is (XTEST, the way xdotool clicks, without starting a program for it), then reads the patches
 * again about every millisecond, keeping each read that differs from the one before, until the
 * picture has held still for 1 s (or 5 s have passed). The last picture is the change's end; a
 * read's share of the change is how much nearer it is to that end than the picture before the
 * click (summed over every colour of every pixel). Prints "<ms to the first read showing at least
 * 10 % of the change> <ms to the first read that differs at all> <ms to the last change>", all
 * from the press, or "none" when nothing changed within 5 s. A fade's first frames show a percent
 * or two of the change: the first figure is when the change can be seen. Built by bench/stalls.py. */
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
    const size_t frameBytes = (size_t)patches * kSide * kSide * 4;
    /* The reads that differ from the one before, with their times. */
    size_t kept = 0, room = 64;
    unsigned char* frames = malloc(room * frameBytes);
    double* times = malloc(room * sizeof(double));
    unsigned char* frame = malloc(frameBytes);
    if (!frames || !times || !frame)
        return 1;
    double lastChange = 0;
    while (now() - start < 5.0 && (kept == 0 || now() - lastChange < 1.0)) {
        int whole = 1;
        for (int i = 0; i < patches; ++i)
            whole = whole && readPatch(connection, root, xs[i], ys[i], frame + (size_t)i * kSide * kSide * 4);
        const unsigned char* before = kept ? frames + (kept - 1) * frameBytes : NULL;
        int changed = 0;
        if (whole) {
            for (int i = 0; i < patches && !changed; ++i)
                changed = memcmp(frame + (size_t)i * kSide * kSide * 4,
                                 before ? before + (size_t)i * kSide * kSide * 4 : reference[i],
                                 kSide * kSide * 4) != 0;
        }
        if (changed) {
            if (kept == room) {
                room *= 2;
                frames = realloc(frames, room * frameBytes);
                times = realloc(times, room * sizeof(double));
                if (!frames || !times)
                    return 1;
            }
            memcpy(frames + kept * frameBytes, frame, frameBytes);
            lastChange = now();
            times[kept++] = (lastChange - start) * 1000.0;
            // On the monotonic clock, to line the click up with a profile of the same run.
            if (kept == 1 && getenv("PIXEL_WATCH_TIMES"))
                fprintf(stderr, "pixel_watch: click at %.3f, changed at %.3f\n", start, lastChange);
        }
        nanosleep(&pause, NULL);
    }
    if (kept == 0) {
        printf("none\n");
        xcb_disconnect(connection);
        return 0;
    }
    const unsigned char* end = frames + (kept - 1) * frameBytes;
    long long whole = 0;
    for (int i = 0; i < patches; ++i)
        for (int b = 0; b < kSide * kSide * 4; ++b)
            whole += abs((int)end[(size_t)i * kSide * kSide * 4 + b] - (int)reference[i][b]);
    double tenth = times[kept - 1];
    for (size_t k = 0; k < kept && whole > 0; ++k) {
        long long left = 0;
        for (size_t b = 0; b < frameBytes; ++b)
            left += abs((int)frames[k * frameBytes + b] - (int)end[b]);
        if ((double)(whole - left) >= 0.1 * (double)whole) {
            tenth = times[k];
            break;
        }
    }
    printf("%.1f %.1f %.1f\n", tenth, times[0], times[kept - 1]);
    xcb_disconnect(connection);
    return 0;
}
