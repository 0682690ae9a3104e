// Test support on Windows: the host's side of the desktop (its message pump, its child windows).
#pragma once

#include <windows.h>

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

} // namespace test_support
