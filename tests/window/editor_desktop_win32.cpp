// The window tests' Win32 driver (the DLL under Wine): the host's top-level window, its message
// loop, its pixels through GDI, and real input from the Unix xdotool, which Wine runs. The
// artwork is copied next to the program by the build (Wine sees no build paths).
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/win32_desktop.h"
#include "tests/window/editor_desktop.h"
#include "vst2/host/plugin_file.h"

std::string editor_pictures::artworkPath(int number)
{
    return plugin_file::executableDir() + "window-artwork\\" + std::to_string(number) + ".bmp";
}

namespace editor_desktop {
namespace {

constexpr DWORD kIdleIntervalMs = 30;      // how often the host calls effEditIdle
constexpr DWORD kPointerTimeoutMs = 10000; // the system taking the pointer where it was sent

LRESULT CALLBACK hostWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

class win32_desktop : public desktop {
public:
    // One host window for every case, destroyed with the program: without a window manager on
    // the virtual display, Wine waits two seconds for every top-level window that goes away.
    ~win32_desktop() override
    {
        if (window)
            DestroyWindow(window);
        test_support::pumpMessages();
    }

    const char *name() const override { return "Win32"; }

    std::string openWindow(int width, int height) override
    {
        if (!window)
            window = createHostWindow(width, height);
        if (!window)
            return "no host window (error " + std::to_string(GetLastError()) + ")";
        RECT client;
        GetClientRect(window, &client);
        if (client.right != width || client.bottom != height)
            return "the host window's inside is " + std::to_string(client.right) + " x " +
                   std::to_string(client.bottom);
        return "";
    }
    void closeWindow() override { test_support::pumpMessages(); }

    void *parent() const override { return window; }
    int children() override { return test_support::childWindowCount(window); }

    editor_pictures::picture shot() override
    {
        editor_pictures::picture p;
        RECT client;
        GetClientRect(window, &client);
        const int w = client.right, h = client.bottom;
        HDC source = GetDC(window);
        HDC memory = CreateCompatibleDC(source);
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void *bits = nullptr;
        HBITMAP dib = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (dib && bits) {
            HGDIOBJ old = SelectObject(memory, dib);
            BitBlt(memory, 0, 0, w, h, source, 0, 0, SRCCOPY);
            GdiFlush();
            const uint32_t *px = static_cast<const uint32_t *>(bits);
            p.width = w;
            p.height = h;
            p.pixels.assign(px, px + size_t(w) * h);
            for (uint32_t &v : p.pixels)
                v &= 0x00ffffff;
            SelectObject(memory, old);
            DeleteObject(dib);
        }
        DeleteDC(memory);
        ReleaseDC(window, source);
        return p;
    }

    // Its messages, the editor's idle, then messages until the next idle is due.
    void idleRound(const std::function<void()> &editorIdle) override
    {
        test_support::pumpMessages();
        editorIdle();
        const DWORD start = GetTickCount();
        for (DWORD passed = 0; passed < kIdleIntervalMs; passed = GetTickCount() - start) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, kIdleIntervalMs - passed, QS_ALLINPUT);
            test_support::pumpMessages();
        }
    }

    std::string inputMissing() const override
    {
        return test_support::xdotoolPresent() ? ""
                                              : "xdotool is not installed (scripts/setup "
                                                "installs it)";
    }
    // xdotool takes screen points; Wine gives no handle to wait for it, so the cursor is.
    bool pointTo(int x, int y) override
    {
        POINT p = {x, y};
        ClientToScreen(window, &p);
        return test_support::moveTo(p, kPointerTimeoutMs);
    }
    bool press() override { return test_support::xdotool("mousedown 1"); }
    bool release() override { return test_support::xdotool("mouseup 1"); }
    bool click() override { return test_support::xdotool("click 1"); }
    // One xdotool run: its commands keep their order (separate runs under Wine may not).
    bool input(const std::string &commands) override { return test_support::xdotool(commands); }
    bool keyboardInEditor() override
    {
        HWND focus = GetFocus();
        return focus && focus != window && IsChild(window, focus);
    }
    std::string at(int x, int y) override
    {
        POINT p = {x, y};
        ClientToScreen(window, &p);
        return "mousemove " + std::to_string(p.x) + " " + std::to_string(p.y);
    }
    bool buttonHeld() override { return test_support::leftButtonDown(); }

    // The GDI objects that this process holds. Wine answers GetGuiResources with nothing; there
    // the count is what the process's handle table can no longer take: new brushes fill the
    // table, and every object in use is one brush fewer.
    long objectsInUse() override
    {
        const DWORD reported = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
        if (reported)
            return static_cast<long>(reported);
        constexpr size_t kTableSize = 1u << 16; // above Wine's table (and Windows' quota)
        std::vector<HBRUSH> brushes;
        brushes.reserve(kTableSize);
        while (brushes.size() < kTableSize) {
            HBRUSH brush = CreateSolidBrush(RGB(0, 0, 0));
            if (!brush)
                break;
            brushes.push_back(brush);
        }
        for (HBRUSH brush : brushes)
            DeleteObject(brush);
        return static_cast<long>(kTableSize - brushes.size());
    }
    const char *objectsName() const override { return "GDI objects"; }

private:
    // A top-level window whose client area is width x height, as a host makes for an editor.
    static HWND createHostWindow(int width, int height)
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = hostWindowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"EditorTestHost";
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        RegisterClassW(&wc);
        const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
        RECT outer = {0, 0, width, height};
        AdjustWindowRectEx(&outer, style, FALSE, 0);
        HWND w = CreateWindowExW(0, wc.lpszClassName, L"OrvelleTube", style, 40, 40,
                                 outer.right - outer.left, outer.bottom - outer.top, nullptr,
                                 nullptr, wc.hInstance, nullptr);
        if (w) {
            ShowWindow(w, SW_SHOW);
            UpdateWindow(w);
        }
        return w;
    }

    HWND window = nullptr;
};

} // namespace

desktop &theDesktop()
{
    static win32_desktop d;
    return d;
}

} // namespace editor_desktop
