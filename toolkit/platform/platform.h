// The platform contract: what the toolkit's core asks of a window backend (win32, x11, null), a
// drawing backend (cairo, gdi) and the system's bitmap source.
//
// The core knows no backend: it calls the functions below, and the backend a program links
// defines them, each once. The binding is made by the linker: a program that links no window
// backend (or no drawing backend) fails to link on an undefined reference, one that links two
// fails on a duplicate definition. A program links one window backend and the drawing backend
// it draws with: the real windows x11_cairo and win32_gdi bring their drawing (cairo, gdi) with
// them; the null window (tests, tools) goes with either drawing backend linked beside it.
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

// [ui] Makes a child window of width x height pixels (the frame's size at its scale) inside
// the host's parent window; null on failure. The backend hands the frame its events in the
// frame's own units (the window's pixels divided by CFrame::getScale).
window *createWindow(CFrame *frame, void *parent, int32_t width, int32_t height);
// [ui] The window takes a new size in pixels (the frame's scale changed); all of it is shown
// anew at the next paint.
void resizeWindow(window *w, int32_t width, int32_t height);
// [ui] The scale the system asks of a window inside parent (null: the system's default) when
// the host gives none: X11 GDK_SCALE, else the Xft.dpi resource over 96; Windows the DPI of
// the parent's monitor over 96 (1 for a host that is not DPI-aware, which Windows scales
// itself); 1 without either, or for the null window.
double systemScale(void *parent);
// [ui] Destroys the window and everything the backend made for it.
void destroyWindow(window *w);
// [ui] Asks for rect of the window to be repainted from the frame soon.
void invalidateRect(window *w, const CRect &rect);
// [ui] Paints what the frame has dirty now: draws into an off-screen buffer, then copies.
void paintNow(window *w);
// [ui] Handles pending events of the window (paint, mouse presses, the wheel, keys: to
// CFrame::mouse, onWheel and onKeyDown), without blocking.
void processEvents(window *w);
// [ui] The window takes the keyboard focus while a text field is open in it (the keys then
// come to it, inside the host's window). A press alone never takes it: the host keeps its
// keys (its shortcuts), and the arrow keys reach the control under the pointer without the
// focus (X11: a passive grab of the arrows on the window; Windows: the thread hook hands an
// arrow over when a control takes it).
void takeKeyboardFocus(window *w);
// [ui] Gives the keyboard back to the window that had it when takeKeyboardFocus took it (the
// text field closed); nothing when the window does not hold it, or the focus moved on.
void releaseKeyboardFocus(window *w);
// [ui] Buttons and modifiers held now (kLButton ... kApple bits).
int32_t mouseButtons(window *w);
// [ui] The pointer's position in window coordinates.
CPoint mousePosition(window *w);
// [any] A monotonic millisecond tick count, wrapping at 2^32.
uint32_t tickCount();
// [ui] Sleeps briefly (a control's mouse loop paces itself with it).
void pause(uint32_t milliseconds);

// Drawing backend.

// [ui] An off-screen context of width x height units at scale (CDrawContext::getScale): its
// pixels are CFrame::scaledLength of each, which the backend's drawing API draws into.
CDrawContext *createOffscreenContext(CFrame *frame, int32_t width, int32_t height,
                                     double scale = 1.0);
// [ui] The pixel (0x00RRGGBB) at x, y (in pixels) of an off-screen context made above.
uint32_t offscreenPixel(CDrawContext *context, int32_t x, int32_t y);
// [ui] A picture store of the backend's own (a DIB section) holding a copy of width x height
// pixels (0x00RRGGBB, top row first), which every editor's thread may draw from; *stored
// receives where the copy's pixels are, width x height of them without padding. Null when the
// backend keeps no stores (cairo: it draws from plain memory) or the store could not be made.
void *createPictureStore(int32_t width, int32_t height, const uint32_t *pixels,
                         const uint32_t **stored);
// [ui] Frees a store made above (null: nothing), once nothing draws from it (on whichever
// editor's thread).
void destroyPictureStore(void *store);

// The module.

// The handle of the module (DLL) the toolkit runs in, whose resources and window classes the
// Windows backends use; null for the program's own. Written by the module's load routine
// (each plug-in format's DllMain, as vst2/win32_dllmain.cpp) [any & loading], read [any].
extern void *moduleHandle;

// Bitmap source (tube_toolkit_bitmaps: the module's resources on Windows, the BMP files linked
// into the module elsewhere; the same for every window backend).

// [ui] Decoded pixels (0x00RRGGBB, top row first) of bitmap resource number; false if unknown.
// Several UI threads may call it at once.
bool loadBitmapResource(int32_t number, int32_t &width, int32_t &height,
                        std::vector<uint32_t> &pixels);

} // namespace platform
} // namespace VSTGUI
