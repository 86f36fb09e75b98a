// SPDX-License-Identifier: GPL-3.0-or-later
// Starts a program and prints how long it took until its first top-level
// window was mapped on the X display: the moment the window is shown. Used
// by start_time.sh, which runs it many times under Xvfb for the program and
// for a bare Qt window. See bench/README.md.
//
//     start_watch PROGRAM [ARGS...]
//
// Prints the seconds on standard output; exits 1 when no window was shown
// within 30 s. The program is ended (SIGTERM) once its window is shown.

#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

double now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "cannot connect to the X display\n");
        return 2;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    // Told of every window mapped directly under the root: the top-level
    // windows, as there is no window manager.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));

    const double start = now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    if (child < 0)
        return 2;

    double shown = -1;
    const double deadline = start + 30;
    while (shown < 0 && now() < deadline) {
        pollfd pfd{xcb_get_file_descriptor(connection), POLLIN, 0};
        poll(&pfd, 1, 100);
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
            const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY && map->event == root && !map->override_redirect
                && shown < 0)
                shown = now();
            free(event);
        }
        if (xcb_connection_has_error(connection))
            break;
        int status = 0;
        if (shown < 0 && waitpid(child, &status, WNOHANG) == child) {
            std::fprintf(stderr, "%s ended before showing a window\n", argv[1]);
            xcb_disconnect(connection);
            return 1;
        }
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    xcb_disconnect(connection);
    if (shown < 0) {
        std::fprintf(stderr, "%s showed no window within 30 s\n", argv[1]);
        return 1;
    }
    std::printf("%.4f\n", shown - start);
    return 0;
}
