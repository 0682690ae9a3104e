// edit_window: an Xlib top-level window with the close protocol, and screenshots through cairo.
#include "host/edit_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unistd.h>

#include "host/chart.h"
#include "host/host_error.h"

namespace {

// Bounds how long show() polls for the window to become viewable; with 5 ms sleeps that is at most
// about a thousand attempts.
constexpr auto kMapTimeout = std::chrono::seconds(5);
constexpr auto kMapPoll = std::chrono::milliseconds(5);

// The value of one colour channel from a pixel, scaled to 0..255, whatever the visual's mask.
uint32_t channel(unsigned long pixel, unsigned long mask)
{
    // A zero mask would keep the loop below from ever finding a set bit, so a missing channel
    // reads as 0.
    if (mask == 0)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    // For a mask of 0xf800 the shift is 11 and max is 31, so a field of 31 gives 255 and a field
    // of 16 gives 16 * 255 / 31 = 131, rounded down.
    const unsigned long max = mask >> shift;
    return static_cast<uint32_t>(((pixel & mask) >> shift) * 255 / max);
}

} // namespace

// The X connection and window behind the public class, kept here so that the header needs no Xlib.
// closed is set only by a DestroyNotify and records that the window id is no longer valid.
struct edit_window::state {
    Display *display = nullptr;
    Window window = 0;
    Atom wmProtocols = 0;
    Atom wmDeleteWindow = 0;
    int width = 0;
    int height = 0;
    bool closed = false;
};

edit_window::edit_window(int width, int height, const std::string &title) : x(new state)
{
    const char *name = std::getenv("DISPLAY");
    // An empty DISPLAY counts as unset. A throw from here skips the destructor, and x alone frees
    // the state.
    if (!name || !*name)
        throw host_error("edit needs an X display, and DISPLAY is not set");
    x->display = XOpenDisplay(nullptr);
    if (!x->display)
        throw host_error(std::string("cannot open the X display \"") + name + "\"");
    x->width = width;
    x->height = height;
    Display *d = x->display;
    const int screen = DefaultScreen(d);
    x->window =
        XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, unsigned(width), unsigned(height), 0,
                            BlackPixel(d, screen), BlackPixel(d, screen));
    // StructureNotifyMask is what brings the DestroyNotify that processEvents() looks for; the
    // close request is a ClientMessage and arrives whatever the mask.
    XSelectInput(d, x->window, StructureNotifyMask);

    XStoreName(d, x->window, title.c_str());
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    // Window managers that follow EWMH read the title from this property as UTF-8; format 8 makes
    // the length a count of bytes.
    XChangeProperty(d, x->window, XInternAtom(d, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(title.c_str()),
                    static_cast<int>(title.size()));
    XClassHint classHint;
    char resName[] = "tubehost";
    char resClass[] = "Tubehost";
    classHint.res_name = resName;
    classHint.res_class = resClass;
    XSetClassHint(d, x->window, &classHint);

    // The editor has one size: the window manager offers no resizing.
    XSizeHints *hints = XAllocSizeHints();
    hints->flags = PMinSize | PMaxSize;
    hints->min_width = hints->max_width = width;
    hints->min_height = hints->max_height = height;
    XSetWMNormalHints(d, x->window, hints);
    XFree(hints);

    x->wmProtocols = XInternAtom(d, "WM_PROTOCOLS", False);
    x->wmDeleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
    // By taking part in WM_DELETE_WINDOW the client gets a message when the user closes the
    // window; otherwise the window manager would typically cut the whole connection.
    XSetWMProtocols(d, x->window, &x->wmDeleteWindow, 1);
    // Xlib buffers requests, so the round trip makes sure the window exists on the server before
    // its id is handed to code that may use another connection.
    XSync(d, False);
}

edit_window::~edit_window()
{
    // After a DestroyNotify the id is stale, and destroying it again would raise a BadWindow
    // error.
    if (!x->closed)
        XDestroyWindow(x->display, x->window);
    XCloseDisplay(x->display);
}

void *edit_window::parentHandle() const
{
    // The id itself travels in the pointer's bits; the result is not an address and must not be
    // dereferenced.
    return reinterpret_cast<void *>(static_cast<uintptr_t>(x->window));
}

void edit_window::show()
{
    XMapRaised(x->display, x->window);
    XSync(x->display, False);
    const auto until = std::chrono::steady_clock::now() + kMapTimeout;
    // Polling the map state leaves the event queue untouched for processEvents(). When the time
    // runs out the method returns normally, so a caller can't tell from it whether the window is
    // visible.
    while (std::chrono::steady_clock::now() < until) {
        XWindowAttributes info;
        if (XGetWindowAttributes(x->display, x->window, &info) && info.map_state == IsViewable)
            return;
        std::this_thread::sleep_for(kMapPoll);
    }
}

bool edit_window::processEvents()
{
    Display *d = x->display;
    // XNextEvent blocks on an empty queue, so XPending is asked before each call; it also flushes
    // buffered requests.
    while (!x->closed && XPending(d) > 0) {
        XEvent event;
        XNextEvent(d, &event);
        if (event.xany.window != x->window)
            continue;
        // closed stays false here, so the destructor still destroys the window. Events behind this
        // one remain queued for a later call.
        if (event.type == ClientMessage && event.xclient.message_type == x->wmProtocols &&
            static_cast<Atom>(event.xclient.data.l[0]) == x->wmDeleteWindow)
            return false; // the window stays until the editor inside it has closed
        if (event.type == DestroyNotify)
            x->closed = true;
    }
    return !x->closed;
}

void edit_window::saveScreenshot(const std::string &path)
{
    Display *d = x->display;
    // Has the server work through this connection's outstanding requests before the pixels are
    // read.
    XSync(d, False);
    XImage *image =
        XGetImage(d, x->window, 0, 0, unsigned(x->width), unsigned(x->height), AllPlanes, ZPixmap);
    if (!image)
        throw host_error("cannot read the window's pixels for " + path);

    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, x->width, x->height);
    cairo_surface_flush(surface);
    unsigned char *data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int row = 0; row < x->height; ++row) {
        // The stride is in bytes and may exceed width * 4, so the row offset is applied to the
        // byte pointer before the cast.
        auto *out = reinterpret_cast<uint32_t *>(data + row * stride);
        for (int col = 0; col < x->width; ++col) {
            const unsigned long p = XGetPixel(image, col, row);
            // CAIRO_FORMAT_RGB24 holds one native-endian 32-bit word per pixel, with red in bits
            // 16 to 23, green in 8 to 15 and blue in 0 to 7. Each channel is rescaled from the
            // image's own mask to fit.
            out[col] = channel(p, image->red_mask) << 16 | channel(p, image->green_mask) << 8 |
                       channel(p, image->blue_mask);
        }
    }
    XDestroyImage(image);
    // Cairo must be told that the pixels were changed behind its back before the surface is used
    // again.
    cairo_surface_mark_dirty(surface);

    // The surface is reference-counted C memory with no owner object, so it is released on both
    // the throwing and the normal path.
    try {
        writePng(surface, path);
    } catch (...) {
        cairo_surface_destroy(surface);
        throw;
    }
    cairo_surface_destroy(surface);
}
