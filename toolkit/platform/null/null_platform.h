// The null window backend's test controls: a manual clock, a scripted mouse, scripted presses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "toolkit/crect.h"

namespace VSTGUI {
namespace null_platform {

// One reading of the mouse: buttons and modifiers (kLButton ... bits) and the position.
struct MouseState {
    int32_t buttons = 0;
    CPoint where;
};

// [ui] The clock that tickCount answers; pause advances it by the time asked for.
void setTickCount(uint32_t ms);
void advanceTicks(uint32_t ms);

// [ui] States that successive mouse polls read: each getMouseButtons takes the next one (the
// last one repeats), getMouseLocation answers the position of the state last taken.
// Without a script the mouse reads as no buttons at (0, 0).
void setMouseScript(const std::vector<MouseState> &states);
// How many button polls were made since the script was set.
size_t mousePolls();
// [ui] Runs at each button poll, script or not, with the buttons it answers (tests log the
// readings through it); an empty function for none.
void setMousePollObserver(std::function<void(int32_t buttons)> observer);

// [ui] A press that the next processEvents of the frame's window hands to CFrame::mouse.
void postMousePress(const CPoint &where, int32_t buttons);

// Windows made by createWindow and not yet destroyed; paints made by paintNow so far.
int32_t openWindowCount();
int32_t paintCount();

// Clears the script, its observer, the posted presses and the counters, and sets the clock to 0.
void reset();

} // namespace null_platform
} // namespace VSTGUI
