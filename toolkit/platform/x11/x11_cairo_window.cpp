// The X11 window over cairo drawing: a child window of the host's, painted from the frame's cairo
// back buffer.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <mutex>

#include "toolkit/cdrawcontext.h"
#include "toolkit/cframe.h"
#include "toolkit/draw/cairo/cairo_drawcontext.h"
#include "toolkit/platform/platform.h"
#include "toolkit/platform/x11/x11_cairo_window.h"

namespace VSTGUI {
namespace platform {

struct window {
    CFrame *frame = nullptr;
    Display *display = nullptr;
    Window handle = 0;
    int32_t width = 0;
    int32_t height = 0;
    cairo_surface_t *surface = nullptr; // the window's own cairo surface
    bool needsPresent = true;           // the window shows less than the back buffer holds
    bool gone = false;                  // destroyed with the host's window
};

} // namespace platform

namespace platform {

namespace {

// The process has one X error handler, the host's and every plug-in's. Ours is in place only
// while one guarded run of calls goes on, under one process-wide lock, so that no thread's
// error answers another's and no handler of ours is ever left behind; it records the errors of
// the guarded connection alone and hands every other connection's to the handler it replaced.
// cairo swaps the handler too (its shared-memory checks), unlocked: every cairo call on a window
// surface, and closing a connection, takes the same lock.
std::recursive_mutex xErrorLock;
using x_lock = std::lock_guard<std::recursive_mutex>;
std::atomic<Display *> guardedDisplay{nullptr}; // the connection whose errors are recorded
std::atomic<XErrorHandler> replacedHandler{nullptr};
int guardedError = 0; // the guarded connection's last error (under the lock)

int recordXError(Display *display, XErrorEvent *event)
{
    if (display == guardedDisplay.load(std::memory_order_relaxed)) {
        guardedError = event->error_code;
        return 0;
    }
    const XErrorHandler next = replacedHandler.load(std::memory_order_relaxed);
    return next && next != recordXError ? next(display, event) : 0;
}

// Runs calls whose errors must not end the host; true when they raised none.
template <typename F> bool withoutXErrors(Display *display, F calls)
{
    x_lock lock(xErrorLock);
    XSync(display, False); // earlier errors belong to whoever made them
    guardedError = 0;
    guardedDisplay.store(display, std::memory_order_relaxed);
    const XErrorHandler previous = XSetErrorHandler(recordXError);
    if (previous != recordXError)
        replacedHandler.store(previous, std::memory_order_relaxed);
    calls();
    XSync(display, False);
    guardedDisplay.store(nullptr, std::memory_order_relaxed);
    // Exactly what was there goes back; a handler someone installed meanwhile stays.
    const XErrorHandler current = XSetErrorHandler(previous);
    if (current != recordXError)
        XSetErrorHandler(current);
    return guardedError == 0;
}

int32_t buttonsFromState(unsigned int state)
{
    int32_t buttons = 0;
    if (state & Button1Mask)
        buttons |= kLButton;
    if (state & Button2Mask)
        buttons |= kMButton;
    if (state & Button3Mask)
        buttons |= kRButton;
    if (state & ShiftMask)
        buttons |= kShift;
    if (state & ControlMask)
        buttons |= kControl;
    if (state & Mod1Mask)
        buttons |= kAlt;
    return buttons;
}

// Copies the whole back buffer to the window.
void present(window *w)
{
    auto *back = dynamic_cast<CairoDrawContext *>(w->frame->createDrawContext());
    if (!back || !w->surface || w->gone)
        return;
    x_lock lock(xErrorLock);
    cairo_surface_flush(back->getSurface());
    cairo_t *cr = cairo_create(w->surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, back->getSurface(), 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(w->surface);
    XFlush(w->display);
    w->needsPresent = false;
}

} // namespace

window *createWindow(CFrame *frame, void *parent, int32_t width, int32_t height)
{
    if (!frame || !parent || width <= 0 || height <= 0)
        return nullptr;
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    const Window parentWindow = static_cast<Window>(reinterpret_cast<uintptr_t>(parent));

    // A parent id that is not a window must not end the host.
    Window handle = 0;
    XWindowAttributes info = {};
    const bool made = withoutXErrors(display, [&] {
        XSetWindowAttributes attributes = {};
        attributes.background_pixmap = None; // no clearing before each paint: no flicker
        attributes.event_mask =
            ExposureMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask;
        handle = XCreateWindow(display, parentWindow, 0, 0, unsigned(width), unsigned(height), 0,
                               CopyFromParent, InputOutput, CopyFromParent,
                               CWBackPixmap | CWEventMask, &attributes);
        if (handle)
            XGetWindowAttributes(display, handle, &info);
    });
    if (!made || !handle || !info.visual) {
        x_lock lock(xErrorLock);
        XCloseDisplay(display);
        return nullptr;
    }

    auto *w = new window;
    w->frame = frame;
    w->display = display;
    w->handle = handle;
    w->width = width;
    w->height = height;
    x_lock lock(xErrorLock);
    w->surface = cairo_xlib_surface_create(display, handle, info.visual, width, height);
    XMapWindow(display, handle);
    XFlush(display);
    return w;
}

void destroyWindow(window *w)
{
    if (!w)
        return;
    x_lock lock(xErrorLock);
    if (w->surface)
        cairo_surface_destroy(w->surface);
    // The host may have destroyed its window, and ours with it, already.
    withoutXErrors(w->display, [&] {
        if (!w->gone)
            XDestroyWindow(w->display, w->handle);
    });
    XCloseDisplay(w->display);
    delete w;
}

void invalidateRect(window *w, const CRect &)
{
    if (w)
        w->needsPresent = true;
}

void paintNow(window *w)
{
    if (!w)
        return;
    if (w->frame->drawDirty(w->frame->createDrawContext()))
        w->needsPresent = true;
    if (w->needsPresent)
        present(w);
}

void processEvents(window *w)
{
    if (!w)
        return;
    while (XPending(w->display) > 0) {
        XEvent event;
        XNextEvent(w->display, &event);
        if (event.xany.window != w->handle)
            continue;
        switch (event.type) {
        case Expose:
            w->needsPresent = true;
            break;
        case DestroyNotify:
            w->gone = true;
            break;
        case ButtonPress: {
            if (w->gone)
                break;
            const unsigned int button = event.xbutton.button;
            if (button < Button1 || button > Button3)
                break; // wheel steps
            int32_t buttons = buttonsFromState(event.xbutton.state);
            buttons |= button == Button1 ? kLButton : button == Button2 ? kMButton : kRButton;
            CPoint where(event.xbutton.x, event.xbutton.y);
            // The control's mouse loop runs here, and keeps painting through doIdleStuff. The
            // host may close the editor meanwhile (from audioMasterIdle): the frame, held here,
            // then took this window with it.
            CFrame *frame = w->frame;
            frame->remember();
            frame->mouse(frame->createDrawContext(), where, buttons);
            const bool closed = frame->isClosed();
            frame->forget();
            if (closed)
                return;
            w->needsPresent = true;
            break;
        }
        default:
            break;
        }
    }
}

int32_t mouseButtons(window *w)
{
    if (!w || w->gone)
        return 0;
    Window root, child;
    int rootX, rootY, x, y;
    unsigned int mask = 0;
    if (!XQueryPointer(w->display, w->handle, &root, &child, &rootX, &rootY, &x, &y, &mask))
        return 0;
    return buttonsFromState(mask);
}

CPoint mousePosition(window *w)
{
    if (!w || w->gone)
        return CPoint(0, 0);
    Window root, child;
    int rootX, rootY, x, y;
    unsigned int mask = 0;
    XQueryPointer(w->display, w->handle, &root, &child, &rootX, &rootY, &x, &y, &mask);
    return CPoint(x, y);
}

uint32_t tickCount()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u);
}

void pause(uint32_t milliseconds)
{
    timespec span{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
    while (nanosleep(&span, &span) != 0 && errno == EINTR) {
    }
}

} // namespace platform

namespace x11 {

uintptr_t windowId(platform::window *w)
{
    return w ? static_cast<uintptr_t>(w->handle) : 0;
}

} // namespace x11
} // namespace VSTGUI
