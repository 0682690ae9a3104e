// The window tests' X11 driver: the host's top-level window on the virtual X server, its event
// loop, its pixels, and real input from xdotool. The artwork is read from the source tree.
#include <dirent.h>

#include <memory>
#include <string>
#include <thread>

#include "tests/window/editor_desktop.h"

// Last: Xlib defines macros (None, True, Status) that other headers use as names.
#include "tests/support/x11_desktop.h"

std::string editor_pictures::artworkPath(int number)
{
    return std::string(TUBE_BITMAP_DIR) + "/" + std::to_string(number) + ".bmp";
}

namespace editor_desktop {
namespace {

constexpr milliseconds kIdleInterval{15}; // how often the host calls effEditIdle

class x11_desktop : public desktop {
public:
    const char *name() const override { return "X11"; }

    std::string openWindow(int w, int h) override
    {
        display = test_support::hostDisplay();
        if (!display)
            return "no X display (the test runs under tests/window/run_in_xvfb)";
        width = w;
        height = h;
        host = std::make_unique<test_support::host_window>(unsigned(w), unsigned(h));
        window = host->xid;
        XStoreName(display, window, "OrvelleTube");
        XSync(display, False);
        windowId = std::to_string(window);
        return "";
    }

    void closeWindow() override
    {
        host.reset();
        window = 0;
    }

    void *parent() const override { return test_support::asParent(window); }

    int children() override { return host ? static_cast<int>(host->children().size()) : 0; }

    editor_pictures::picture shot() override
    {
        editor_pictures::picture p;
        p.pixels = test_support::windowPixels(display, window, 0, 0, width, height);
        if (!p.pixels.empty()) {
            p.width = width;
            p.height = height;
        }
        return p;
    }

    void idleRound(const std::function<void()> &editorIdle) override
    {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
        }
        editorIdle();
        std::this_thread::sleep_for(kIdleInterval);
    }

    std::string inputMissing() const override
    {
        return test_support::xdotool("version") == 0 ? ""
                                                     : "xdotool does not run (scripts/setup "
                                                       "installs it)";
    }
    // xdotool returns once the server has the pointer where it was sent.
    bool pointTo(int x, int y) override
    {
        return test_support::xdotool("mousemove --window " + windowId + " " + std::to_string(x) +
                                     " " + std::to_string(y)) == 0;
    }
    bool press() override { return test_support::xdotool("mousedown 1") == 0; }
    bool release() override { return test_support::xdotool("mouseup 1") == 0; }
    bool click() override { return test_support::xdotool("click 1") == 0; }
    bool input(const std::string &commands) override
    {
        return test_support::xdotool(commands) == 0;
    }
    bool keyboardInEditor() override
    {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        if (focus == window || focus <= PointerRoot)
            return false;
        // Inside the host's window: the host's window is among the focus window's ancestors.
        for (Window w = focus; w;) {
            Window root = 0, up = 0, *kids = nullptr;
            unsigned n = 0;
            if (!XQueryTree(display, w, &root, &up, &kids, &n))
                return false;
            if (kids)
                XFree(kids);
            if (up == window)
                return true;
            w = up == root ? 0 : up;
        }
        return false;
    }
    std::string at(int x, int y) override
    {
        return "mousemove --window " + windowId + " " + std::to_string(x) + " " + std::to_string(y);
    }

    bool buttonHeld() override
    {
        Window root = 0, child = 0;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned mask = 0;
        XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y,
                      &mask);
        return (mask & Button1Mask) != 0;
    }

    // The files this process holds open: an editor's connection to the X server is one.
    long objectsInUse() override
    {
        long n = 0;
        if (DIR *dir = opendir("/proc/self/fd")) {
            while (readdir(dir))
                ++n;
            closedir(dir);
        }
        return n;
    }
    const char *objectsName() const override { return "open files (X connections among them)"; }

private:
    Display *display = nullptr;
    std::unique_ptr<test_support::host_window> host;
    Window window = 0;
    std::string windowId; // for xdotool, which the script thread runs
    int width = 0, height = 0;
};

} // namespace

desktop &theDesktop()
{
    static x11_desktop d;
    return d;
}

} // namespace editor_desktop
