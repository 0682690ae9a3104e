// The core's side of the platform contract: the registered backends' tables, called through.
#include "toolkit/platform/platform.h"

#include <cstdio>
#include <cstdlib>

namespace VSTGUI {
namespace platform {

namespace {

// Set once by the backends' registration objects before main; constant-initialised, so that
// registration may run before or after any other initialisation of the core.
const window_backend *windows = nullptr;
const drawing_backend *drawing = nullptr;

template <typename T> bool registerOnce(const T *&slot, const T &backend, const char *kind)
{
    if (slot && slot != &backend) {
        std::fprintf(stderr, "toolkit: a second %s backend is linked into this program\n", kind);
        std::abort();
    }
    slot = &backend;
    return true;
}

} // namespace

bool registerWindowBackend(const window_backend &backend)
{
    return registerOnce(windows, backend, "window");
}

bool registerDrawingBackend(const drawing_backend &backend)
{
    return registerOnce(drawing, backend, "drawing");
}

window *createWindow(CFrame *frame, void *parent, int32_t width, int32_t height)
{
    return windows ? windows->createWindow(frame, parent, width, height) : nullptr;
}

void destroyWindow(window *w)
{
    if (windows)
        windows->destroyWindow(w);
}

void invalidateRect(window *w, const CRect &rect)
{
    if (windows)
        windows->invalidateRect(w, rect);
}

void paintNow(window *w)
{
    if (windows)
        windows->paintNow(w);
}

void processEvents(window *w)
{
    if (windows)
        windows->processEvents(w);
}

int32_t mouseButtons(window *w)
{
    return windows ? windows->mouseButtons(w) : 0;
}

CPoint mousePosition(window *w)
{
    return windows ? windows->mousePosition(w) : CPoint(0, 0);
}

uint32_t tickCount()
{
    return windows ? windows->tickCount() : 0;
}

void pause(uint32_t milliseconds)
{
    if (windows)
        windows->pause(milliseconds);
}

CDrawContext *createOffscreenContext(CFrame *frame, int32_t width, int32_t height)
{
    return drawing ? drawing->createOffscreenContext(frame, width, height) : nullptr;
}

uint32_t offscreenPixel(CDrawContext *context, int32_t x, int32_t y)
{
    return drawing ? drawing->offscreenPixel(context, x, y) : 0;
}

void *createPictureStore(int32_t width, int32_t height, const uint32_t *pixels,
                         const uint32_t **stored)
{
    return drawing && drawing->createPictureStore
               ? drawing->createPictureStore(width, height, pixels, stored)
               : nullptr;
}

void destroyPictureStore(void *store)
{
    if (store && drawing && drawing->destroyPictureStore)
        drawing->destroyPictureStore(store);
}

} // namespace platform
} // namespace VSTGUI
