// Runs a command while the left Shift and Ctrl keys are held down on the X display
// of DISPLAY, as a player holding them while the program starts. The keys are
// pressed through the XTEST extension before the command starts and released after
// it ends; the exit code is the command's.

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdio>
#include <initializer_list>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

void set_keys(Display* display, bool down)
{
    for (const KeySym key : {XK_Shift_L, XK_Control_L})
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), down ? True : False, CurrentTime);
    XSync(display, False);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: hold_keys command [argument...]\n");
        return 2;
    }
    Display* const display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "hold_keys: no X display\n");
        return 2;
    }
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
        std::fprintf(stderr, "hold_keys: the display has no XTEST extension\n");
        XCloseDisplay(display);
        return 2;
    }
    set_keys(display, true);
    pid_t child = 0;
    int status = 0;
    const int spawned = posix_spawnp(&child, argv[1], nullptr, nullptr, argv + 1, environ);
    if (spawned == 0)
        waitpid(child, &status, 0);
    set_keys(display, false);
    XCloseDisplay(display);
    if (spawned != 0) {
        std::fprintf(stderr, "hold_keys: cannot start %s\n", argv[1]);
        return 2;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
