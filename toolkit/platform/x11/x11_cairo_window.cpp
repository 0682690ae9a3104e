// The X11 window over cairo drawing: a child window of the host's, painted from the frame's cairo
// back buffer.
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "toolkit/ccontrol.h"
#include "toolkit/cdrawcontext.h"
#include "toolkit/cframe.h"
#include "toolkit/draw/cairo/cairo_drawcontext.h"
#include "toolkit/platform/platform.h"
#include "toolkit/platform/x11/x11_cairo_window.h"

namespace VSTGUI {
namespace platform {

struct connection;

struct window {
    CFrame *frame = nullptr;
    connection *link = nullptr; // the process's connection to the display, shared
    Display *display = nullptr;
    Window handle = 0;
    Window parent = 0; // the host's window ours is in
    // The window that takes the keyboard focus while a text field is open, and its keys: an
    // input-only child of ours. Ours selects no keys, so that with the focus elsewhere every key
    // goes on to the host's window as if ours were not there (the host's shortcuts with the
    // pointer over it), but the arrow keys, which ours grabs passively: they come to ours while
    // the pointer is over it and the host's window (or the root) has the focus.
    Window keys = 0;
    Window focusBefore = 0;     // who had the keyboard when we took it (PointerRoot too), or 0
    bool holdsKeyboard = false; // we took it, and have not handed it back
    int32_t width = 0;
    int32_t height = 0;
    cairo_surface_t *surface = nullptr; // the window's own cairo surface
    // Written by whichever thread reads the shared connection's events, read by the window's.
    std::atomic<bool> needsPresent{true}; // the window shows less than the back buffer holds
    std::atomic<bool> gone{false};        // destroyed with the host's window, or unusable
    // A press, a wheel notch or a key, read for this window and not yet handled.
    struct press {
        enum kind_type { button, wheel, key, motion, leave } kind = button;
        CPoint where;        // in the window's pixels (the frame's units once handled)
        int32_t buttons = 0; // buttons and modifiers; a wheel's and a key's modifiers
        int32_t notches = 0; // wheel: up +1, down -1
        CKeyCode code;       // key: as the editor takes it (none: of no use to it)
    };
    std::vector<press> presses; // in the order read (under the lock)
};

// One connection per display for the whole process, shared by every open window (X servers
// serve a limited number of clients); opened with the first window, closed with the last.
struct connection {
    std::string name; // the display's name, as XDisplayName gives it
    Display *display = nullptr;
    std::vector<window *> windows;
};

} // namespace platform

namespace platform {

namespace {

// The process has one X error handler, the host's and every plug-in's. Ours is in place only
// while one guarded run of calls goes on, under one process-wide lock, so that no thread's
// error answers another's and no handler of ours is ever left behind; it records the errors of
// the guarded connection alone and hands every other connection's to the handler it replaced.
// Every request on our connection runs guarded, so none of its errors ever reaches Xlib's
// default handler (which ends the process) or the host's. The lock also serializes the
// connection itself, which editors on several threads share. cairo swaps the handler too (its
// shared-memory checks), unlocked: every cairo call on a window surface takes the same lock.
std::recursive_mutex xErrorLock;
using x_lock = std::lock_guard<std::recursive_mutex>;
std::atomic<Display *> guardedDisplay{nullptr}; // the connection whose errors are recorded
std::atomic<XErrorHandler> replacedHandler{nullptr};
int guardedError = 0;                  // the guarded connection's last error (under the lock)
std::vector<connection *> connections; // under the lock

int recordXError(Display *display, XErrorEvent *event)
{
    if (display == guardedDisplay.load(std::memory_order_relaxed)) {
        guardedError = event->error_code;
        return 0;
    }
    const XErrorHandler next = replacedHandler.load(std::memory_order_relaxed);
    return next && next != recordXError ? next(display, event) : 0;
}

// Runs calls whose errors must not end the host; the error code they raised, or 0 (Success).
template <typename F> int xErrorOf(Display *display, F calls)
{
    x_lock lock(xErrorLock);
    const Display *outer = guardedDisplay.load(std::memory_order_relaxed);
    if (outer == display) {
        // Nested in a guarded run of the same connection (cairo's calls inside a present):
        // the outer run's handler is in place and its closing sync reads these errors too.
        const int before = guardedError;
        guardedError = 0;
        calls();
        XSync(display, False);
        const int raised = guardedError;
        guardedError = before ? before : raised;
        return raised;
    }
    XSync(display, False); // earlier errors belong to whoever made them
    guardedError = 0;
    guardedDisplay.store(display, std::memory_order_relaxed);
    const XErrorHandler previous = XSetErrorHandler(recordXError);
    if (previous != recordXError)
        replacedHandler.store(previous, std::memory_order_relaxed);
    calls();
    XSync(display, False);
    guardedDisplay.store(const_cast<Display *>(outer), std::memory_order_relaxed);
    // Exactly what was there goes back; a handler someone installed meanwhile stays.
    const XErrorHandler current = XSetErrorHandler(previous);
    if (current != recordXError)
        XSetErrorHandler(current);
    return guardedError;
}

template <typename F> bool withoutXErrors(Display *display, F calls)
{
    return xErrorOf(display, calls) == 0;
}

// Runs a window's requests guarded; a window the server no longer knows (the host destroyed
// its own, or another client did, or the host's connection closed) is gone from then on: it
// is not drawn nor asked for the pointer any more, and the next destroyWindow frees the rest.
template <typename F> bool onWindow(window *w, F calls)
{
    if (w->gone)
        return false;
    const int error = xErrorOf(w->display, calls);
    if (error == BadWindow || error == BadDrawable)
        w->gone = true;
    return error == 0;
}

// The connection to the default display, opened for the first window; null when there is none.
connection *openConnection()
{
    x_lock lock(xErrorLock);
    const char *name = XDisplayName(nullptr);
    const std::string wanted = name ? name : "";
    for (connection *c : connections)
        if (c->name == wanted)
            return c;
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    auto *c = new connection;
    c->name = wanted;
    c->display = display;
    connections.push_back(c);
    return c;
}

// Closes the connection once no window uses it.
void releaseConnection(connection *c)
{
    x_lock lock(xErrorLock);
    if (!c->windows.empty())
        return;
    connections.erase(std::find(connections.begin(), connections.end(), c));
    XCloseDisplay(c->display);
    delete c;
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

// The key of a key press, as the editor takes it; false for one it has no use for.
bool keyOf(XKeyEvent &event, CKeyCode &code)
{
    char text[8] = {0};
    KeySym sym = NoSymbol;
    const int length = XLookupString(&event, text, sizeof text - 1, &sym, nullptr);
    code.modifiers = buttonsFromState(event.state) & CControl::kModifiers;
    switch (sym) {
    case XK_Left:
    case XK_KP_Left:
        code.virt = kKeyLeft;
        return true;
    case XK_Right:
    case XK_KP_Right:
        code.virt = kKeyRight;
        return true;
    case XK_Up:
    case XK_KP_Up:
        code.virt = kKeyUp;
        return true;
    case XK_Down:
    case XK_KP_Down:
        code.virt = kKeyDown;
        return true;
    case XK_Return:
    case XK_KP_Enter:
        code.virt = kKeyReturn;
        return true;
    case XK_Escape:
        code.virt = kKeyEscape;
        return true;
    case XK_BackSpace:
        code.virt = kKeyBackspace;
        return true;
    case XK_Delete:
    case XK_KP_Delete:
        code.virt = kKeyDelete;
        return true;
    default:
        break;
    }
    const unsigned char c = static_cast<unsigned char>(text[0]);
    if (length != 1 || c < 0x20 || c >= 0x7f)
        return false;
    code.character = c;
    return true;
}

window *windowOf(connection *c, Window handle)
{
    for (window *w : c->windows)
        if (w->handle == handle || (w->keys && w->keys == handle))
            return w;
    return nullptr;
}

// Reads every event the connection has and hands each to its window: paints and the end of a
// window are noted, presses kept for the window's own processEvents (another editor's events
// may arrive on the shared connection at any time).
void readEvents(connection *c)
{
    x_lock lock(xErrorLock);
    // Nothing waiting (an idle call that finds nothing new): no round trip to the server. The
    // errors of our own requests were all read by their guarded runs' closing syncs.
    if (XPending(c->display) == 0)
        return;
    xErrorOf(c->display, [&] {
        while (XPending(c->display) > 0) {
            XEvent event;
            XNextEvent(c->display, &event);
            window *w = windowOf(c, event.xany.window);
            if (!w)
                continue; // a window already destroyed
            switch (event.type) {
            case Expose:
                w->needsPresent = true;
                break;
            case DestroyNotify:
                w->gone = true;
                break;
            case ButtonPress: {
                const unsigned int button = event.xbutton.button;
                if (w->gone)
                    break;
                window::press p;
                p.where = CPoint(event.xbutton.x, event.xbutton.y);
                p.buttons = buttonsFromState(event.xbutton.state);
                if (button == Button4 || button == Button5) {
                    // The wheel: each notch is a press of button 4 (up) or 5 (down).
                    p.kind = window::press::wheel;
                    p.notches = button == Button4 ? 1 : -1;
                    p.buttons &= CControl::kModifiers;
                } else if (button >= Button1 && button <= Button3) {
                    p.buttons |= button == Button1   ? kLButton
                                 : button == Button2 ? kMButton
                                                     : kRButton;
                } else {
                    break; // sideways scrolling and further buttons
                }
                w->presses.push_back(p);
                break;
            }
            case MotionNotify: {
                if (w->gone || event.xmotion.window != w->handle)
                    break;
                window::press p;
                p.kind = window::press::motion;
                p.where = CPoint(event.xmotion.x, event.xmotion.y);
                // Only the latest position counts: a run of moves is one.
                if (!w->presses.empty() && w->presses.back().kind == window::press::motion)
                    w->presses.back() = p;
                else
                    w->presses.push_back(p);
                break;
            }
            case LeaveNotify: {
                // Into the keys' child is no leaving.
                if (w->gone || event.xcrossing.window != w->handle ||
                    event.xcrossing.detail == NotifyInferior)
                    break;
                window::press p;
                p.kind = window::press::leave;
                w->presses.push_back(p);
                break;
            }
            case KeyPress: {
                // Shift and the other modifiers come with the keys they modify.
                if (IsModifierKey(XLookupKeysym(&event.xkey, 0)))
                    break;
                window::press p;
                p.kind = window::press::key;
                if (!keyOf(event.xkey, p.code))
                    p.code = CKeyCode(); // still handed on to the host
                if (!w->gone)
                    w->presses.push_back(p);
                break;
            }
            default:
                break;
            }
        }
    });
}

// A point of the window's pixels in the frame's units (the frame's scale above 1).
CPoint inUnits(const window *w, int x, int y)
{
    return w->frame->unitsAt(x, y);
}

// A region in the frame's units as the window's pixels that show it, whole pixels around it.
CRect inPixels(const window *w, const CRect &r)
{
    return w->frame->pixelsCovering(r);
}

// The pointer's state on the window (where: in the frame's units); false (no buttons) once the
// window has gone.
bool queryPointer(window *w, CPoint &where, unsigned int &mask)
{
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    Bool found = False;
    x_lock lock(xErrorLock);
    if (!onWindow(w, [&] {
            found =
                XQueryPointer(w->display, w->handle, &root, &child, &rootX, &rootY, &x, &y, &mask);
        }))
        return false;
    where = inUnits(w, x, y);
    return found == True;
}

// The keyboard goes back to whoever had it before the text field took it, so the host's next
// key is the host's. A key itself cannot follow: toolkits that read input through the X input
// extension ignore keys sent, which is why a press does not take the keyboard.
void handKeyToHost(window *w)
{
    if (w->gone || !w->holdsKeyboard)
        return;
    x_lock lock(xErrorLock);
    w->holdsKeyboard = false;
    const Window before = w->focusBefore ? w->focusBefore : w->parent;
    // The window that had it may have gone meanwhile: then the host's window takes it.
    if (!withoutXErrors(w->display,
                        [&] { XSetInputFocus(w->display, before, RevertToParent, CurrentTime); }))
        withoutXErrors(w->display,
                       [&] { XSetInputFocus(w->display, w->parent, RevertToParent, CurrentTime); });
}

// Copies the back buffer to the window: the whole of it, or only the regions given.
void present(window *w, const std::vector<CRect> *regions)
{
    auto *back = dynamic_cast<CairoDrawContext *>(w->frame->createDrawContext());
    if (!back || !w->surface || w->gone)
        return;
    x_lock lock(xErrorLock);
    cairo_surface_flush(back->getSurface());
    onWindow(w, [&] {
        cairo_t *cr = cairo_create(w->surface);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, back->getSurface(), 0, 0);
        if (regions) {
            for (const CRect &units : *regions) {
                const CRect r = inPixels(w, units);
                cairo_rectangle(cr, r.left, r.top, r.width(), r.height());
            }
            cairo_clip(cr);
        }
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(w->surface);
    });
    if (!regions)
        w->needsPresent = false;
}

} // namespace

window *createWindow(CFrame *frame, void *parent, int32_t width, int32_t height)
{
    if (!frame || !parent || width <= 0 || height <= 0)
        return nullptr;
    x_lock lock(xErrorLock);
    connection *link = openConnection();
    if (!link)
        return nullptr;
    Display *display = link->display;
    const Window parentWindow = static_cast<Window>(reinterpret_cast<uintptr_t>(parent));

    // A parent id that is not a window must not end the host.
    Window handle = 0;
    XWindowAttributes info = {};
    const bool made = withoutXErrors(display, [&] {
        XSetWindowAttributes attributes = {};
        attributes.background_pixmap = None; // no clearing before each paint: no flicker
        // Motion (only while the pointer moves over the window: nothing at rest) for the
        // tooltips.
        attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask |
                                StructureNotifyMask | PointerMotionMask | LeaveWindowMask;
        handle = XCreateWindow(display, parentWindow, 0, 0, unsigned(width), unsigned(height), 0,
                               CopyFromParent, InputOutput, CopyFromParent,
                               CWBackPixmap | CWEventMask, &attributes);
        if (handle)
            XGetWindowAttributes(display, handle, &info);
    });
    if (!made || !handle || !info.visual) {
        if (handle)
            withoutXErrors(display, [&] { XDestroyWindow(display, handle); });
        releaseConnection(link);
        return nullptr;
    }

    auto *w = new window;
    w->frame = frame;
    w->link = link;
    w->display = display;
    w->handle = handle;
    w->parent = parentWindow;
    w->width = width;
    w->height = height;
    link->windows.push_back(w);
    onWindow(w, [&] {
        w->surface = cairo_xlib_surface_create(display, handle, info.visual, width, height);
        XSetWindowAttributes keyAttributes = {};
        keyAttributes.event_mask = KeyPressMask;
        w->keys = XCreateWindow(display, handle, 0, 0, 1, 1, 0, 0, InputOnly, CopyFromParent,
                                CWEventMask, &keyAttributes);
        XMapWindow(display, w->keys);
        XMapWindow(display, handle);
    });
    // The arrows, with any modifiers, while the pointer is over the window: the controls step
    // without the window taking the keyboard. (Not the keypad's: with Num Lock they are digits.)
    for (KeySym sym : {XK_Left, XK_Right, XK_Up, XK_Down}) {
        const KeyCode code = XKeysymToKeycode(display, sym);
        if (code)
            onWindow(w, [&] {
                XGrabKey(display, code, AnyModifier, handle, False, GrabModeAsync, GrabModeAsync);
            });
    }
    return w;
}

void destroyWindow(window *w)
{
    if (!w)
        return;
    x_lock lock(xErrorLock);
    connection *link = w->link;
    link->windows.erase(std::find(link->windows.begin(), link->windows.end(), w));
    // The host may have destroyed its window, and ours with it, already.
    withoutXErrors(w->display, [&] {
        if (w->surface) {
            // cairo sends a changed region of more than 2048 pixels through a shared-memory
            // image of its own, and lets the image go before the server has read it: it keeps a
            // record of it, freed when cairo next makes such an image, but not when the display
            // closes (one record lost per editor whose last paint was partial, in a host that
            // unloads the plug-in and its libraries). Everything sent has been read by now (the
            // sync that opens this run), so one small image made and let go frees them all.
            cairo_surface_destroy(
                cairo_surface_create_similar_image(w->surface, CAIRO_FORMAT_RGB24, 16, 16));
            cairo_surface_destroy(w->surface);
        }
        if (!w->gone)
            XDestroyWindow(w->display, w->handle);
    });
    delete w;
    releaseConnection(link);
}

void resizeWindow(window *w, int32_t width, int32_t height)
{
    if (!w || width <= 0 || height <= 0 || (width == w->width && height == w->height))
        return;
    x_lock lock(xErrorLock);
    onWindow(w, [&] {
        XResizeWindow(w->display, w->handle, unsigned(width), unsigned(height));
        if (w->surface)
            cairo_xlib_surface_set_size(w->surface, width, height);
    });
    w->width = width;
    w->height = height;
    w->needsPresent = true;
}

namespace {

// The Xft.dpi resource of the display's resource database (what desktops set for a scaled
// screen), over 96; 0 when it is not set.
double resourceScale(Display *display)
{
    const char *resources = XResourceManagerString(display);
    if (!resources)
        return 0;
    XrmInitialize();
    XrmDatabase db = XrmGetStringDatabase(resources);
    if (!db)
        return 0;
    char *type = nullptr;
    XrmValue value = {};
    double scale = 0;
    if (XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr) {
        const double dpi = std::strtod(value.addr, nullptr);
        if (dpi > 0 && std::isfinite(dpi))
            scale = dpi / 96.0;
    }
    XrmDestroyDatabase(db);
    return scale;
}

} // namespace

double systemScale(void *)
{
    // GDK_SCALE: the whole number of pixels per unit that GTK applications are asked to use.
    if (const char *gdk = std::getenv("GDK_SCALE")) {
        char *end = nullptr;
        const long whole = std::strtol(gdk, &end, 10);
        if (end != gdk && *end == '\0' && whole >= 1 && whole <= 4)
            return double(whole);
    }
    x_lock lock(xErrorLock);
    double scale = 0;
    // The connection the editors share, or one of its own for the question.
    const char *name = XDisplayName(nullptr);
    const std::string wanted = name ? name : "";
    bool asked = false;
    for (connection *c : connections)
        if (c->name == wanted) {
            scale = resourceScale(c->display);
            asked = true;
        }
    if (!asked) {
        if (Display *display = XOpenDisplay(nullptr)) {
            scale = resourceScale(display);
            XCloseDisplay(display);
        }
    }
    // In steps of a quarter, as desktops offer them (Xft.dpi 144: 1.5).
    scale = std::round(scale * 4.0) / 4.0;
    return CFrame::boundScale(scale);
}

void invalidateRect(window *, const CRect &)
{
    // The region is drawn at the next paint, and what is drawn is shown.
}

void paintNow(window *w)
{
    if (!w)
        return;
    // Only what changed is drawn and copied; the whole buffer when the server lost the
    // window's picture (an expose) or after a press, whose control may have drawn itself.
    const bool drew = w->frame->drawDirty(w->frame->createDrawContext());
    if (w->gone)
        return;
    if (w->needsPresent)
        present(w, nullptr);
    else if (drew)
        present(w, &w->frame->getDrawnRects());
}

void processEvents(window *w)
{
    if (!w)
        return;
    readEvents(w->link);
    // Presses are handled unlocked: a control's mouse loop runs inside (and keeps painting
    // through doIdleStuff), and editors on other threads go on meanwhile.
    for (;;) {
        window::press next;
        {
            x_lock lock(xErrorLock);
            if (w->presses.empty())
                break;
            next = w->presses.front();
            w->presses.erase(w->presses.begin());
        }
        if (w->gone)
            continue;
        CPoint where = inUnits(w, next.where.h, next.where.v);
        // The host may close the editor meanwhile (from audioMasterIdle or its automation
        // call): the frame, held here, then took this window with it.
        CFrame *frame = w->frame;
        frame->remember();
        if (next.kind == window::press::motion || next.kind == window::press::leave) {
            if (next.kind == window::press::motion)
                frame->onMouseMoved(where);
            else
                frame->onMouseExited();
            const bool closedNow = frame->isClosed();
            frame->forget();
            if (closedNow)
                return;
            continue; // what a move changes is drawn and shown by the paint
        } else if (next.kind == window::press::wheel) {
            frame->onWheel(where, next.notches, next.buttons);
        } else if (next.kind == window::press::key) {
            const bool known = next.code.virt != kKeyNone || next.code.character != 0;
            if (!(known && frame->onKeyDown(next.code)) && !frame->isClosed())
                handKeyToHost(w);
        } else {
            frame->mouse(frame->createDrawContext(), where, next.buttons);
        }
        const bool closed = frame->isClosed();
        frame->forget();
        if (closed)
            return;
        w->needsPresent = true;
    }
}

void releaseKeyboardFocus(window *w)
{
    if (!w || w->gone || !w->holdsKeyboard)
        return;
    x_lock lock(xErrorLock);
    // Only while ours still has it: the user may have given it to another window meanwhile.
    Window now = 0;
    int revert = 0;
    onWindow(w, [&] { XGetInputFocus(w->display, &now, &revert); });
    if (now == w->keys)
        handKeyToHost(w);
    else
        w->holdsKeyboard = false;
}

void takeKeyboardFocus(window *w)
{
    if (!w || w->gone)
        return;
    x_lock lock(xErrorLock);
    // RevertToParent: the focus goes back to the host's window when ours goes.
    onWindow(w, [&] {
        Window now = 0;
        int revert = 0;
        XGetInputFocus(w->display, &now, &revert);
        if (now == w->keys)
            return;
        w->focusBefore = now;
        w->holdsKeyboard = true;
        XSetInputFocus(w->display, w->keys, RevertToParent, CurrentTime);
    });
}

int32_t mouseButtons(window *w)
{
    if (!w || w->gone)
        return 0;
    CPoint where;
    unsigned int mask = 0;
    return queryPointer(w, where, mask) ? buttonsFromState(mask) : 0;
}

CPoint mousePosition(window *w)
{
    if (!w || w->gone)
        return CPoint(0, 0);
    CPoint where(0, 0);
    unsigned int mask = 0;
    queryPointer(w, where, mask);
    return where;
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
