// Test support on X11: the host's side of the desktop (its one connection to the server, its
// top-level windows, what they show) and real input from xdotool.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

// Last: Xlib defines macros (None, True, Status) that other headers use as names; whoever
// includes this header includes it after the others.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace test_support {

// The host's one connection to the X server, open for the whole run, as a host keeps its own:
// a virtual server resets itself whenever its last client leaves, and refuses connections
// meanwhile. Null without a server (the window tests run under tests/window/run_in_xvfb).
inline Display *hostDisplay()
{
    static Display *display = XOpenDisplay(nullptr);
    return display;
}

// Runs an xdotool command line, its output dropped; its exit status.
inline int xdotool(const std::string &arguments)
{
    return std::system(("xdotool " + arguments + " >/dev/null 2>&1").c_str());
}

// Starts an xdotool command line in the background, while the caller goes on with the host's
// loop (and a control's mouse loop inside it); whether the shell started it.
inline bool xdotoolInBackground(const std::string &arguments)
{
    return std::system(("xdotool " + arguments + " >/dev/null 2>&1 &").c_str()) == 0;
}

// A black top-level window of the host at x, y, mapped and raised, on the display.
inline Window topWindow(Display *d, int x, int y, unsigned width, unsigned height)
{
    const int screen = DefaultScreen(d);
    const Window w = XCreateSimpleWindow(d, RootWindow(d, screen), x, y, width, height, 0,
                                         BlackPixel(d, screen), BlackPixel(d, screen));
    XMapRaised(d, w);
    XSync(d, False);
    return w;
}

// A window as the parent pointer that effEditOpen and the LV2 parent feature take.
inline void *asParent(Window w)
{
    return reinterpret_cast<void *>(static_cast<uintptr_t>(w));
}

// The windows right below the window.
inline std::vector<Window> childWindows(Display *d, Window w)
{
    Window root = 0, parent = 0, *list = nullptr;
    unsigned n = 0;
    std::vector<Window> result;
    if (XQueryTree(d, w, &root, &parent, &list, &n) && list)
        result.assign(list, list + n);
    if (list)
        XFree(list);
    return result;
}

// A top-level window of the host, black, at x, 0 on its connection, as a host gives a plug-in's
// editor; destroyed with the object, the server told at once. No window (xid 0) without a server.
class host_window {
public:
    host_window(unsigned width, unsigned height, int x = 0) : display(hostDisplay())
    {
        if (display)
            xid = topWindow(display, x, 0, width, height);
    }
    ~host_window()
    {
        if (display && xid) {
            XDestroyWindow(display, xid);
            XSync(display, False);
        }
    }
    host_window(const host_window &) = delete;
    host_window &operator=(const host_window &) = delete;

    // The window as the parent pointer a plug-in takes.
    void *parent() const { return asParent(xid); }
    // The windows right below it.
    std::vector<Window> children() const
    {
        if (!display)
            return {};
        XSync(display, False);
        return childWindows(display, xid);
    }
    // The size of each window right below it.
    std::vector<std::pair<int, int>> childSizes() const
    {
        std::vector<std::pair<int, int>> sizes;
        for (Window c : children()) {
            XWindowAttributes a{};
            XGetWindowAttributes(display, c, &a);
            sizes.push_back({a.width, a.height});
        }
        return sizes;
    }

    Display *const display;
    Window xid = 0;
};

// The pixels of the window's area from x, y (its child windows included) as 0x00RRGGBB, top row
// first, as a 24-bit TrueColor server (Xvfb) gives them; empty when the window cannot be read.
inline std::vector<uint32_t> windowPixels(Display *d, Window w, int x, int y, int width, int height)
{
    XSync(d, False);
    std::vector<uint32_t> pixels;
    XImage *image = XGetImage(d, w, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image)
        return pixels;
    pixels.resize(size_t(width) * size_t(height));
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            pixels[size_t(row) * size_t(width) + size_t(column)] =
                static_cast<uint32_t>(XGetPixel(image, column, row)) & 0xffffff;
    XDestroyImage(image);
    return pixels;
}

// The window's pixel at x, y as 0x00RRGGBB; 0xffffffff when the window cannot be read.
inline uint32_t windowPixel(Display *d, Window w, int x, int y)
{
    const std::vector<uint32_t> one = windowPixels(d, w, x, y, 1, 1);
    return one.empty() ? 0xffffffffu : one[0];
}

} // namespace test_support
