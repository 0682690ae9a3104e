// The contract each window backend (win32, x11, null) defines; one backend is linked in.
// contract change: createOffscreenContext and offscreenPixel are the drawing backend's (cairo,
// gdi), so that the null window runs over either; loadBitmapResource is the window backend's.
// mouseButtons and mousePosition accept a null window (a frame without one): the null backend
// answers its scripted mouse, the others no buttons at (0, 0). paintNow draws through
// CFrame::drawDirty into CFrame::createDrawContext (the back buffer, made with
// createOffscreenContext) and copies it to the window; a press goes to CFrame::mouse.
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/crect.h"

namespace VSTGUI {

class CDrawContext;
class CFrame;

namespace platform {

// Window backend.

struct window; // a backend's child window

// Makes a child window of size w x h inside the host's parent window; null on failure.
window *createWindow(CFrame *frame, void *parent, int32_t width, int32_t height);
// Destroys the window and everything the backend made for it.
void destroyWindow(window *w);
// Asks for rect of the window to be repainted from the frame soon.
void invalidateRect(window *w, const CRect &rect);
// Paints what the frame has dirty now: draws into an off-screen buffer, then copies.
void paintNow(window *w);
// Handles pending events of the window (paint, mouse presses), without blocking.
void processEvents(window *w);
// Buttons and modifiers held now (kLButton ... kApple bits).
int32_t mouseButtons(window *w);
// The pointer's position in window coordinates.
CPoint mousePosition(window *w);
// A monotonic millisecond tick count, wrapping at 2^32.
uint32_t tickCount();
// Sleeps briefly (a control's mouse loop paces itself with it).
void pause(uint32_t milliseconds);
// Decoded pixels (0x00RRGGBB, top row first) of bitmap resource number; false if unknown.
bool loadBitmapResource(int32_t number, int32_t &width, int32_t &height,
                        std::vector<uint32_t> &pixels);

// Drawing backend.

// An off-screen context of w x h pixels that the backend's drawing API draws into.
CDrawContext *createOffscreenContext(CFrame *frame, int32_t width, int32_t height);
// The pixel (0x00RRGGBB) at x, y of an off-screen context made above.
uint32_t offscreenPixel(CDrawContext *context, int32_t x, int32_t y);

} // namespace platform
} // namespace VSTGUI
