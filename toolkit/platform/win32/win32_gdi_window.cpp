// The Windows window over GDI drawing: the frame's child window, its messages, mouse state and
// clock, painted from the frame's GDI back buffer.
#include <windows.h>

#include <atomic>
#include <cmath>
#include <cwchar>
#include <mutex>

#include "toolkit/cdrawcontext.h"
#include "toolkit/cframe.h"
#include "toolkit/draw/gdi/gdi_drawcontext.h"
#include "toolkit/platform/platform.h"
#include "toolkit/platform/win32/win32_gdi_window.h"

namespace VSTGUI {
namespace platform {

struct window {
    CFrame *frame = nullptr;
    HWND hwnd = nullptr;
    bool drawn = false;         // the back buffer holds a whole drawing of the frame
    bool inMouse = false;       // a control holds the mouse (its loop runs)
    bool closed = false;        // destroyed during that loop: the press handler deletes it
    HHOOK wheelHook = nullptr;  // brings the wheel over this window to it (see wheelHookProc)
    int32_t wheelRest = 0;      // a high-resolution wheel's turn short of a whole notch
    HWND focusBefore = nullptr; // who had the keyboard when a press gave it to this window
    bool usedKeyDown = false;   // the editor used the last WM_KEYDOWN: its WM_CHAR is no key
};

} // namespace platform

namespace platform {

namespace {

const wchar_t kClassName[] = L"ToolkitFrameWindow";
// A child window's notice that its parent's DPI changed (per-monitor aware hosts, Windows 10).
constexpr UINT kDpiChangedAfterParent = 0x02E3;
// Hosts open editors of different instances on different threads: the class is registered
// with the first window and unregistered with the last under one lock.
std::mutex classLock;
int32_t windowCount = 0;             // windows of our class alive in this module (under the lock)
std::atomic<int32_t> liveWindows{0}; // windows made and not yet destroyed (leak checks)

HINSTANCE moduleInstance()
{
    return moduleHandle ? static_cast<HINSTANCE>(moduleHandle) : GetModuleHandleW(nullptr);
}

// The frame's own context is the back buffer: controls draw into it, the window shows it.
GdiOffscreenContext *backBuffer(window *w)
{
    return w->frame ? dynamic_cast<GdiOffscreenContext *>(w->frame->createDrawContext()) : nullptr;
}

// Brings the back buffer up to date: everything the first time, then what changed; true when
// anything was drawn.
bool drawBuffer(window *w, GdiOffscreenContext *buffer)
{
    if (!w->drawn) {
        w->frame->draw(buffer);
        w->drawn = true;
        return true;
    }
    return w->frame->drawDirty(buffer);
}

// A point of the window's pixels in the frame's units (the frame's scale above 1).
CPoint inUnits(const window *w, int32_t x, int32_t y)
{
    return w->frame ? w->frame->unitsAt(x, y) : CPoint(x, y);
}

// A region in the frame's units as the window's pixels that show it, whole pixels around it.
CRect inPixels(const window *w, const CRect &r)
{
    return w->frame ? w->frame->pixelsCovering(r) : r;
}

// The DPI of a window (its monitor's, for a DPI-aware host; 96 for one Windows scales), or of
// the system without one; GetDpiForWindow is looked up, as older systems lack it.
UINT dpiOf(HWND hwnd)
{
    using dpi_for_window = UINT(WINAPI *)(HWND);
    static const dpi_for_window forWindow =
        reinterpret_cast<dpi_for_window>(reinterpret_cast<void *>(
            GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (hwnd && forWindow) {
        const UINT dpi = forWindow(hwnd);
        if (dpi > 0)
            return dpi;
    }
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen)
        ReleaseDC(nullptr, screen);
    return dpi > 0 ? UINT(dpi) : 96u;
}

int32_t buttonsOfMessage(WPARAM wParam)
{
    int32_t buttons = 0;
    if (wParam & MK_LBUTTON)
        buttons |= kLButton;
    if (wParam & MK_MBUTTON)
        buttons |= kMButton;
    if (wParam & MK_RBUTTON)
        buttons |= kRButton;
    if (wParam & MK_SHIFT)
        buttons |= kShift;
    if (wParam & MK_CONTROL)
        buttons |= kControl;
    if (GetKeyState(VK_MENU) < 0)
        buttons |= kAlt;
    return buttons;
}

void mousePress(window *w, LPARAM lParam, WPARAM wParam)
{
    // A press that arrives while a control's mouse loop pumps messages belongs to that loop.
    GdiOffscreenContext *buffer = backBuffer(w);
    if (!buffer || w->inMouse)
        return;
    w->inMouse = true;
    SetCapture(w->hwnd);
    CPoint where =
        inUnits(w, static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam)));
    w->frame->mouse(buffer, where, buttonsOfMessage(wParam));
    if (w->closed) { // the frame went away while the control held the mouse
        delete w;
        return;
    }
    if (GetCapture() == w->hwnd)
        ReleaseCapture();
    // What the control drew into the buffer during its loop reaches the window now.
    paintNow(w);
    w->inMouse = false;
}

int32_t heldModifiers()
{
    int32_t modifiers = 0;
    if (GetKeyState(VK_SHIFT) < 0)
        modifiers |= kShift;
    if (GetKeyState(VK_CONTROL) < 0)
        modifiers |= kControl;
    if (GetKeyState(VK_MENU) < 0)
        modifiers |= kAlt;
    return modifiers;
}

// The named keys the editor takes; kKeyNone for any other.
CVirtualKey namedKey(WPARAM key)
{
    switch (key) {
    case VK_LEFT:
        return kKeyLeft;
    case VK_RIGHT:
        return kKeyRight;
    case VK_UP:
        return kKeyUp;
    case VK_DOWN:
        return kKeyDown;
    case VK_RETURN:
        return kKeyReturn;
    case VK_ESCAPE:
        return kKeyEscape;
    case VK_BACK:
        return kKeyBackspace;
    case VK_DELETE:
        return kKeyDelete;
    default:
        return kKeyNone;
    }
}

// [ui] A key to the frame; true when the editor used it. The host may close the editor from
// within (its automation call): the frame, held here, then took the window with it.
bool keyToFrame(window *w, const CKeyCode &key)
{
    if (!w->frame || w->inMouse)
        return false;
    CFrame *frame = w->frame;
    frame->remember();
    const bool used = frame->onKeyDown(key);
    frame->forget();
    return used;
}

// [ui] The wheel turned over the window (the point in screen coordinates); true when a
// control took it.
bool wheelToFrame(window *w, WPARAM wParam, LPARAM lParam)
{
    if (!w->frame || w->inMouse)
        return false;
    w->wheelRest += GET_WHEEL_DELTA_WPARAM(wParam);
    const int32_t notches = w->wheelRest / WHEEL_DELTA;
    w->wheelRest -= notches * WHEEL_DELTA;
    POINT p = {static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
    ScreenToClient(w->hwnd, &p);
    const WORD keys = GET_KEYSTATE_WPARAM(wParam);
    int32_t modifiers = 0;
    if (keys & MK_SHIFT)
        modifiers |= kShift;
    if (keys & MK_CONTROL)
        modifiers |= kControl;
    if (GetKeyState(VK_MENU) < 0)
        modifiers |= kAlt;
    if (notches == 0) {
        RECT client;
        GetClientRect(w->hwnd, &client);
        return PtInRect(&client, p) != 0; // part of a notch over the window: kept for later
    }
    CFrame *frame = w->frame;
    frame->remember();
    const bool used = frame->onWheel(inUnits(w, p.x, p.y), notches, modifiers);
    frame->forget();
    return used;
}

// [ui] A key the editor has no use for while it has the keyboard: the key and the keyboard go
// back to the window that had it before the press (or the host's window), so the host's
// shortcuts go on working.
void handKeyToHost(window *w, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND back = w->focusBefore && IsWindow(w->focusBefore) ? w->focusBefore : GetParent(w->hwnd);
    w->focusBefore = nullptr;
    if (!back)
        return;
    if (GetFocus() == w->hwnd)
        SetFocus(back);
    PostMessageW(back, message, wParam, lParam);
}

bool isFrameWindow(HWND hwnd)
{
    wchar_t name[64] = {0};
    return GetClassNameW(hwnd, name, 64) > 0 && std::wcscmp(name, kClassName) == 0;
}

// Our frame window under a point of the screen, or null.
HWND frameWindowAt(POINT p)
{
    HWND under = WindowFromPoint(p);
    while (under && !isFrameWindow(under))
        under = GetParent(under);
    return under;
}

// Windows sends the wheel and the keys to the window with the keyboard focus, which is the
// host's: the editor's window takes the keyboard only while a text field is open. A thread
// hook on the messages taken from the queue sends a turn with the pointer over one of our
// windows to that window instead, as a window under the pointer would get it, and an arrow key
// too when a control there takes it (CFrame::takesKey); every other key stays the host's.
LRESULT CALLBACK wheelHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && wParam == PM_REMOVE) {
        MSG *msg = reinterpret_cast<MSG *>(lParam);
        if (msg && msg->message == WM_MOUSEWHEEL) {
            const POINT p = {static_cast<int16_t>(LOWORD(msg->lParam)),
                             static_cast<int16_t>(HIWORD(msg->lParam))};
            HWND under = frameWindowAt(p);
            if (under && under != msg->hwnd)
                msg->hwnd = under;
        } else if (msg && msg->message == WM_KEYDOWN &&
                   (msg->wParam == VK_LEFT || msg->wParam == VK_RIGHT || msg->wParam == VK_UP ||
                    msg->wParam == VK_DOWN)) {
            POINT p;
            HWND under = GetCursorPos(&p) ? frameWindowAt(p) : nullptr;
            window *w = under && under != msg->hwnd
                            ? reinterpret_cast<window *>(GetWindowLongPtrW(under, GWLP_USERDATA))
                            : nullptr;
            CKeyCode key;
            key.virt = namedKey(msg->wParam);
            key.modifiers = heldModifiers();
            if (w && w->frame && !w->inMouse && w->frame->takesKey(key))
                msg->hwnd = under;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        CREATESTRUCTW *create = reinterpret_cast<CREATESTRUCTW *>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    window *w = reinterpret_cast<window *>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!w)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_ERASEBKGND:
        return 1; // the paint covers everything; erasing first would flicker
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd, &paint);
        GdiOffscreenContext *buffer = dc ? backBuffer(w) : nullptr;
        if (buffer) {
            drawBuffer(w, buffer);
            buffer->copyTo(dc, CRect(paint.rcPaint.left, paint.rcPaint.top, paint.rcPaint.right,
                                     paint.rcPaint.bottom));
        }
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN:
        mousePress(w, lParam, wParam);
        return 0;
    case WM_MOUSEMOVE:
        // For the tooltips: where the pointer rests. (Its leaving the frame sees for itself
        // while a tooltip shows: Wine's leave tracking, TrackMouseEvent, upsets the idle-driven
        // drags.)
        if (w->frame && !w->inMouse) {
            w->frame->onMouseMoved(inUnits(w, static_cast<int16_t>(LOWORD(lParam)),
                                           static_cast<int16_t>(HIWORD(lParam))));
        }
        return 0;
    case WM_DPICHANGED:
    case kDpiChangedAfterParent:
        // The window is on a monitor of another DPI now (a DPI-aware host): the editor
        // follows unless its host gives the scale.
        if (w->frame && !w->inMouse)
            w->frame->systemScaleChanged(dpiOf(hwnd) / 96.0);
        if (message == WM_DPICHANGED)
            return 0;
        break;
    case WM_MOUSEWHEEL:
        if (wheelToFrame(w, wParam, lParam))
            return 0;
        break; // DefWindowProc hands it to the host's window
    case WM_GETDLGCODE:
        return DLGC_WANTALLKEYS | DLGC_WANTCHARS | DLGC_WANTARROWS; // a host's dialog loop
    case WM_KEYDOWN: {
        CKeyCode key;
        key.virt = namedKey(wParam);
        key.modifiers = heldModifiers();
        w->usedKeyDown = key.virt != kKeyNone && keyToFrame(w, key);
        if (w->usedKeyDown)
            return 0; // and its WM_CHAR (Return's, Backspace's) with it
        // Shift and the other modifiers come with the keys they modify; a key that types a
        // character is decided on at its WM_CHAR.
        if (wParam == VK_SHIFT || wParam == VK_CONTROL || wParam == VK_MENU || wParam == VK_LWIN ||
            wParam == VK_RWIN || wParam == VK_CAPITAL ||
            MapVirtualKeyW(static_cast<UINT>(wParam), MAPVK_VK_TO_CHAR) != 0)
            break;
        handKeyToHost(w, message, wParam, lParam);
        return 0;
    }
    case WM_CHAR: {
        CKeyCode key;
        key.character = static_cast<int32_t>(wParam);
        key.modifiers = heldModifiers();
        if (w->usedKeyDown) {
            w->usedKeyDown = false;
            return 0;
        }
        if (wParam >= 0x20 && wParam < 0x7f && keyToFrame(w, key))
            return 0;
        handKeyToHost(w, message, wParam, lParam);
        return 0;
    }
    case WM_NCDESTROY:
        // The host may destroy its window, and ours with it, before the frame goes.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        w->hwnd = nullptr;
        liveWindows.fetch_sub(1, std::memory_order_relaxed);
        break;
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

bool registerClass()
{
    if (windowCount > 0)
        return true;
    WNDCLASSEXW wc;
    ZeroMemory(&wc, sizeof wc);
    wc.cbSize = sizeof wc;
    wc.style = 0; // no CS_DBLCLKS: every press arrives as a press
    wc.lpfnWndProc = windowProc;
    wc.hInstance = moduleInstance();
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = kClassName;
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

void unregisterClass()
{
    if (windowCount == 0)
        UnregisterClassW(kClassName, moduleInstance());
}

} // namespace

// [ui]
window *createWindow(CFrame *frame, void *parent, int32_t width, int32_t height)
{
    if (!parent || width <= 0 || height <= 0)
        return nullptr;
    {
        std::lock_guard<std::mutex> lock(classLock);
        if (!registerClass())
            return nullptr;
        ++windowCount;
    }
    window *w = new window;
    w->frame = frame;
    w->hwnd =
        CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, width,
                        height, static_cast<HWND>(parent), nullptr, moduleInstance(), w);
    if (!w->hwnd) {
        delete w;
        std::lock_guard<std::mutex> lock(classLock);
        --windowCount;
        unregisterClass();
        return nullptr;
    }
    liveWindows.fetch_add(1, std::memory_order_relaxed);
    w->wheelHook = SetWindowsHookExW(WH_GETMESSAGE, wheelHookProc, nullptr, GetCurrentThreadId());
    // The window is on a monitor of another DPI than the frame's scale was taken for (the host
    // asked for the size with the system's DPI, and shows the window on another monitor): the
    // frame hears of it as of a change, once the window's messages run.
    if (frame && CFrame::boundScale(dpiOf(w->hwnd) / 96.0) != frame->getScale())
        PostMessageW(w->hwnd, kDpiChangedAfterParent, 0, 0);
    return w;
}

// [ui]
void destroyWindow(window *w)
{
    if (!w)
        return;
    if (w->wheelHook)
        UnhookWindowsHookEx(w->wheelHook);
    w->wheelHook = nullptr;
    if (w->hwnd)
        DestroyWindow(w->hwnd); // WM_NCDESTROY clears the window's link to w
    w->frame = nullptr;
    if (w->inMouse)
        w->closed = true;
    else
        delete w;
    std::lock_guard<std::mutex> lock(classLock);
    --windowCount;
    unregisterClass();
}

// [ui]
void invalidateRect(window *w, const CRect &rect)
{
    if (!w || !w->hwnd)
        return;
    const CRect p = inPixels(w, rect);
    RECT r = {p.left, p.top, p.right, p.bottom};
    InvalidateRect(w->hwnd, &r, FALSE);
}

// [ui]
void resizeWindow(window *w, int32_t width, int32_t height)
{
    if (!w || !w->hwnd || width <= 0 || height <= 0)
        return;
    w->drawn = false; // the new back buffer is drawn whole
    SetWindowPos(w->hwnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(w->hwnd, nullptr, FALSE);
}

// [ui]
double systemScale(void *parent)
{
    // Whole DPI steps as Windows offers them: 120 is 1.25, 144 1.5, 192 2.
    return CFrame::boundScale(dpiOf(static_cast<HWND>(parent)) / 96.0);
}

// [ui]
void paintNow(window *w)
{
    if (!w || !w->hwnd)
        return;
    GdiOffscreenContext *buffer = backBuffer(w);
    if (!buffer)
        return;
    // While a control holds the mouse it may draw into the buffer itself: copy all anyway.
    const bool drew = drawBuffer(w, buffer);
    if (!drew && !w->inMouse)
        return;
    HDC dc = GetDC(w->hwnd);
    if (!dc)
        return;
    if (w->inMouse) {
        buffer->copyTo(dc, CRect(0, 0, buffer->getWidth(), buffer->getHeight()));
        ValidateRect(w->hwnd, nullptr); // the window shows the whole buffer now
    } else {
        // Only what was drawn: a meter's column, not the whole window.
        for (const CRect &units : w->frame->getDrawnRects()) {
            const CRect r = inPixels(w, units);
            buffer->copyTo(dc, r);
            RECT done = {r.left, r.top, r.right, r.bottom};
            ValidateRect(w->hwnd, &done);
        }
    }
    ReleaseDC(w->hwnd, dc);
}

// [ui] Dispatches every message waiting for this thread's windows, the host's included.
void processEvents(window *)
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam)); // left for the host's own loop
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// [ui]
void releaseKeyboardFocus(window *w)
{
    if (!w || !w->hwnd)
        return;
    HWND back = w->focusBefore && IsWindow(w->focusBefore) ? w->focusBefore : GetParent(w->hwnd);
    w->focusBefore = nullptr;
    if (back && GetFocus() == w->hwnd)
        SetFocus(back);
}

// [ui]
void takeKeyboardFocus(window *w)
{
    if (!w || !w->hwnd)
        return;
    HWND now = GetFocus();
    if (now == w->hwnd)
        return;
    w->focusBefore = now;
    SetFocus(w->hwnd);
}

// [ui] The physical button state; with swapped buttons the right one is the logical left.
int32_t mouseButtons(window *w)
{
    if (!w)
        return 0; // a frame without a window has no mouse
    const bool swapped = GetSystemMetrics(SM_SWAPBUTTON) != 0;
    int32_t buttons = 0;
    if (GetAsyncKeyState(swapped ? VK_RBUTTON : VK_LBUTTON) < 0)
        buttons |= kLButton;
    if (GetAsyncKeyState(VK_MBUTTON) < 0)
        buttons |= kMButton;
    if (GetAsyncKeyState(swapped ? VK_LBUTTON : VK_RBUTTON) < 0)
        buttons |= kRButton;
    if (GetAsyncKeyState(VK_SHIFT) < 0)
        buttons |= kShift;
    if (GetAsyncKeyState(VK_CONTROL) < 0)
        buttons |= kControl;
    if (GetAsyncKeyState(VK_MENU) < 0)
        buttons |= kAlt;
    return buttons;
}

// [ui]
CPoint mousePosition(window *w)
{
    POINT p = {0, 0};
    if (!w || !w->hwnd || !GetCursorPos(&p) || !ScreenToClient(w->hwnd, &p))
        return CPoint(0, 0);
    return inUnits(w, p.x, p.y);
}

// [any]
uint32_t tickCount()
{
    return GetTickCount();
}

// [ui]
void pause(uint32_t milliseconds)
{
    Sleep(milliseconds);
}

} // namespace platform

namespace win32 {

void *windowHandle(platform::window *w)
{
    return w ? w->hwnd : nullptr;
}

int32_t liveWindowCount()
{
    return platform::liveWindows.load(std::memory_order_relaxed);
}

const wchar_t *windowClassName()
{
    return platform::kClassName;
}

} // namespace win32
} // namespace VSTGUI
