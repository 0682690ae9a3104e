// What the Windows window backend shows of itself beyond the platform contract (for tests).
// Threads: [ui] throughout.
#pragma once

#include <cstdint>

namespace VSTGUI {
namespace platform {
struct window;
}

namespace win32 {

// The child window's HWND, or null.
void *windowHandle(platform::window *w);
// Child windows made by the backend and not yet destroyed.
int32_t liveWindowCount();
// The window class of the child windows, registered in the module while any is open.
const wchar_t *windowClassName();

} // namespace win32
} // namespace VSTGUI
