// What the X11 window backend shows of itself beyond the platform contract.
#pragma once

#include <cstdint>

namespace VSTGUI {
namespace platform {
struct window;
}

namespace x11 {

// [ui] The child window's X11 Window id, or 0 (a plug-in format that hands its window to the host,
// as an LV2 UI's widget, names it by this id).
uintptr_t windowId(platform::window *w);

} // namespace x11
} // namespace VSTGUI
