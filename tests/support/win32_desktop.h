// Test support on Windows: the host's side of the desktop (its message pump, its child windows)
// and real input from the Unix xdotool, which Wine runs.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace test_support {

// [ui] Handles every message waiting for this thread's windows, without blocking.
inline void pumpMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

inline BOOL CALLBACK countChildWindow(HWND, LPARAM counter)
{
    ++*reinterpret_cast<int *>(counter);
    return TRUE;
}

// [ui] The windows below the window, at every depth.
inline int childWindowCount(HWND window)
{
    int count = 0;
    EnumChildWindows(window, countChildWindow, reinterpret_cast<LPARAM>(&count));
    return count;
}

// [ui] A visible top-level window of the host at x, 0, as a host gives a plug-in's editor;
// destroyed with the object.
class host_window {
public:
    host_window(int width, int height, int x = 0)
        : hwnd(CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, 0, width,
                               height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr))
    {
    }
    ~host_window() { DestroyWindow(hwnd); }
    host_window(const host_window &) = delete;
    host_window &operator=(const host_window &) = delete;

    // The window as the parent pointer a plug-in takes.
    void *parent() const { return hwnd; }
    // The size of each window right below it.
    std::vector<std::pair<int, int>> childSizes() const
    {
        std::vector<std::pair<int, int>> sizes;
        for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            RECT r{};
            GetClientRect(c, &r);
            sizes.push_back({r.right - r.left, r.bottom - r.top});
        }
        return sizes;
    }

    const HWND hwnd;
};

// The Unix xdotool as Wine names it.
constexpr wchar_t kXdotool[] = L"Z:\\usr\\bin\\xdotool";

inline bool xdotoolPresent()
{
    return GetFileAttributesW(kXdotool) != INVALID_FILE_ATTRIBUTES;
}

// Starts xdotool with the arguments. Wine gives no waitable handle for it, so callers wait for
// what the command causes instead.
inline bool xdotool(const std::string &arguments)
{
    std::wstring line = L"xdotool " + std::wstring(arguments.begin(), arguments.end());
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(kXdotool, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

// Polls the condition until it holds; false when the timeout passes first.
template <typename F> bool waitUntil(F condition, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > timeoutMs)
            return false;
        Sleep(5);
    }
    return true;
}

inline bool cursorAt(POINT target)
{
    POINT p;
    return GetCursorPos(&p) && p.x == target.x && p.y == target.y;
}

// Moves the pointer to the screen point with xdotool and waits until the system has it there.
inline bool moveTo(POINT p, DWORD timeoutMs)
{
    return xdotool("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y)) &&
           waitUntil([&] { return cursorAt(p); }, timeoutMs);
}

inline bool leftButtonDown()
{
    return GetAsyncKeyState(VK_LBUTTON) < 0;
}

} // namespace test_support
