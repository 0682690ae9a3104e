// The platform contract: what the toolkit's core asks of a window backend (win32, x11, null), a
// drawing backend (cairo, gdi) and the system's bitmap source.
//
// The core knows no backend: each backend library registers its table of functions as the
// program starts (an object in its source), and the core calls through the table. A program
// links one window backend and one drawing backend: the real pairs x11_cairo and win32_gdi, or
// the null window over cairo or gdi. mouseButtons and mousePosition accept a null window (a
// frame without one): the null backend answers its scripted mouse, the others no buttons at
// (0, 0). paintNow draws through CFrame::drawDirty into CFrame::createDrawContext (the back
// buffer, made with createOffscreenContext) and copies it to the window; a press goes to
// CFrame::mouse. Without a registered backend there is no window, no off-screen context, no
// buttons and a clock that stands at 0.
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

// [ui] Makes a child window of size w x h inside the host's parent window; null on failure.
window *createWindow(CFrame *frame, void *parent, int32_t width, int32_t height);
// [ui] Destroys the window and everything the backend made for it.
void destroyWindow(window *w);
// [ui] Asks for rect of the window to be repainted from the frame soon.
void invalidateRect(window *w, const CRect &rect);
// [ui] Paints what the frame has dirty now: draws into an off-screen buffer, then copies.
void paintNow(window *w);
// [ui] Handles pending events of the window (paint, mouse presses), without blocking.
void processEvents(window *w);
// [ui] Buttons and modifiers held now (kLButton ... kApple bits).
int32_t mouseButtons(window *w);
// [ui] The pointer's position in window coordinates.
CPoint mousePosition(window *w);
// [any] A monotonic millisecond tick count, wrapping at 2^32.
uint32_t tickCount();
// [ui] Sleeps briefly (a control's mouse loop paces itself with it).
void pause(uint32_t milliseconds);

// What a window backend registers: one function for each of the above.
struct window_backend {
    window *(*createWindow)(CFrame *frame, void *parent, int32_t width, int32_t height);
    void (*destroyWindow)(window *w);
    void (*invalidateRect)(window *w, const CRect &rect);
    void (*paintNow)(window *w);
    void (*processEvents)(window *w);
    int32_t (*mouseButtons)(window *w);
    CPoint (*mousePosition)(window *w);
    uint32_t (*tickCount)();
    void (*pause)(uint32_t milliseconds);
};

// Drawing backend.

// [ui] An off-screen context of w x h pixels that the backend's drawing API draws into.
CDrawContext *createOffscreenContext(CFrame *frame, int32_t width, int32_t height);
// [ui] The pixel (0x00RRGGBB) at x, y of an off-screen context made above.
uint32_t offscreenPixel(CDrawContext *context, int32_t x, int32_t y);
// [ui] A picture store of the backend's own (a DIB section) holding a copy of width x height
// pixels (0x00RRGGBB, top row first), which every editor's thread may draw from; *stored
// receives where the copy's pixels are, width x height of them without padding. Null when the
// backend keeps no stores (it draws from plain memory) or the store could not be made.
void *createPictureStore(int32_t width, int32_t height, const uint32_t *pixels,
                         const uint32_t **stored);
// [ui] Frees a store made above, once nothing draws from it (on whichever editor's thread).
void destroyPictureStore(void *store);

// What a drawing backend registers; the two picture-store functions may be null.
struct drawing_backend {
    CDrawContext *(*createOffscreenContext)(CFrame *frame, int32_t width, int32_t height);
    uint32_t (*offscreenPixel)(CDrawContext *context, int32_t x, int32_t y);
    void *(*createPictureStore)(int32_t width, int32_t height, const uint32_t *pixels,
                                const uint32_t **stored);
    void (*destroyPictureStore)(void *store);
};

// [any & loading] A backend's registration, made by an object of its library as the program
// (or module) starts; the table must live as long as the program. A second backend of the same
// kind is a build fault: the program stops with a message. Returns true.
bool registerWindowBackend(const window_backend &backend);
bool registerDrawingBackend(const drawing_backend &backend);

// Bitmap source (tube_toolkit_bitmaps: the module's resources on Windows, the BMP files linked
// into the module elsewhere; the same for every window backend).

// [ui] Decoded pixels (0x00RRGGBB, top row first) of bitmap resource number; false if unknown.
// Several UI threads may call it at once.
bool loadBitmapResource(int32_t number, int32_t &width, int32_t &height,
                        std::vector<uint32_t> &pixels);

} // namespace platform
} // namespace VSTGUI
