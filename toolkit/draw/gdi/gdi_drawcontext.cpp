// GdiDrawContext: lines, fills, text and bitmaps drawn with GDI, on screen or into a DIB section.
#include "toolkit/draw/gdi/gdi_drawcontext.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

#include "toolkit/cbitmap.h"
#include "toolkit/cframe.h"
#include "toolkit/platform/platform.h"

namespace VSTGUI {
namespace {

// GDI objects made by this backend and not yet deleted, on every editor's thread (a host may
// run the editors of different instances on different threads).
std::atomic<int32_t> liveCount{0};

// A bitmap can be selected into one DC at a time: the copies from the shared DIB sections,
// whichever thread draws, hold this.
std::mutex selectionLock;

HDC createMemoryDC()
{
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc)
        ++liveCount;
    return dc;
}

void deleteMemoryDC(HDC dc)
{
    if (dc && DeleteDC(dc))
        --liveCount;
}

void deleteObject(HGDIOBJ object)
{
    if (object && DeleteObject(object))
        --liveCount;
}

// A 32-bit top-down DIB section; bits receives its pixels (0x00RRGGBB per uint32).
HBITMAP createDib(int32_t width, int32_t height, uint32_t *&bits)
{
    BITMAPINFO info;
    std::memset(&info, 0, sizeof info);
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // negative: the first row is the top one
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void *memory = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
    if (!dib) {
        bits = nullptr;
        return nullptr;
    }
    ++liveCount;
    bits = static_cast<uint32_t *>(memory);
    return dib;
}

void releaseBitmapHandle(void *handle)
{
    deleteObject(static_cast<HGDIOBJ>(handle));
}

COLORREF colorRef(const CColor &color)
{
    return RGB(color.red, color.green, color.blue);
}

} // namespace

namespace platform {

// [ui] The backend's picture store: a DIB section holding the pixels, shared by every CBitmap
// of the picture, on every editor's thread.
void *createPictureStore(int32_t width, int32_t height, const uint32_t *pixels,
                         const uint32_t **stored)
{
    uint32_t *bits = nullptr;
    HBITMAP dib = createDib(width, height, bits);
    if (!dib)
        return nullptr;
    // 0x00RRGGBB in a little-endian uint32 is exactly the DIB's blue, green, red, 0 order.
    std::memcpy(bits, pixels, size_t(width) * size_t(height) * sizeof(uint32_t));
    GdiFlush();
    *stored = bits;
    return dib;
}

// [ui]
void destroyPictureStore(void *store)
{
    deleteObject(static_cast<HGDIOBJ>(store));
}

} // namespace platform

namespace gdi {

int32_t liveObjects()
{
    return liveCount;
}

HBITMAP bitmapHandle(CBitmap &bitmap)
{
    if (bitmap.nativeHandle || !bitmap.isLoaded())
        return static_cast<HBITMAP>(bitmap.nativeHandle);
    // The shared store; a copy of this bitmap's own only for pixels that have none (the store
    // could not be made).
    if (void *store = bitmap.sharedPixels()->backendStore()) {
        bitmap.nativeHandle = store;
        return static_cast<HBITMAP>(store);
    }
    const pixel_span pixels = bitmap.getPixels();
    const uint32_t *stored = nullptr;
    void *own =
        platform::createPictureStore(bitmap.getWidth(), bitmap.getHeight(), pixels.data(), &stored);
    if (!own)
        return nullptr;
    bitmap.nativeHandle = own;
    bitmap.releaseNative = releaseBitmapHandle;
    return static_cast<HBITMAP>(own);
}

} // namespace gdi

GdiDrawContext::GdiDrawContext(CFrame *frame, HDC dc, double atScale) : CDrawContext(frame), dc(dc)
{
    scale = atScale > 0 ? atScale : 1.0;
}

int32_t GdiDrawContext::px(int32_t units) const
{
    return scale == 1.0 ? units : static_cast<int32_t>(std::lround(units * scale));
}

RECT GdiDrawContext::pxRect(const CRect &rect) const
{
    return RECT{px(rect.left), px(rect.top), px(rect.right), px(rect.bottom)};
}

GdiDrawContext::~GdiDrawContext()
{
    for (const FontEntry &entry : fonts)
        deleteObject(entry.font);
    deleteMemoryDC(bitmapDC);
}

void GdiDrawContext::drawLine(const CPoint &from, const CPoint &to, const CColor &color)
{
    if (scale != 1.0) {
        // The line's pixels of frame units, as filled rectangles (the end point left out), and
        // a slanted line with a pen as wide as a unit.
        if (from == to)
            return;
        if (from.v == to.v) {
            fillRectangle(from.h < to.h ? CRect(from.h, from.v, to.h, from.v + 1)
                                        : CRect(to.h + 1, from.v, from.h + 1, from.v + 1),
                          color);
            return;
        }
        if (from.h == to.h) {
            fillRectangle(from.v < to.v ? CRect(from.h, from.v, from.h + 1, to.v)
                                        : CRect(from.h, to.v + 1, from.h + 1, from.v + 1),
                          color);
            return;
        }
        HPEN pen = CreatePen(PS_SOLID, std::max(1, px(1)), colorRef(color));
        if (!pen)
            return;
        HGDIOBJ oldPen = SelectObject(dc, pen);
        const int32_t half = px(1) / 2;
        MoveToEx(dc, px(from.h) + half, px(from.v) + half, nullptr);
        LineTo(dc, px(to.h) + half, px(to.v) + half);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
        return;
    }
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(DC_PEN));
    COLORREF oldColor = SetDCPenColor(dc, colorRef(color));
    // GDI leaves the end point out, as a pen that moves on draws it with the next line.
    MoveToEx(dc, from.h, from.v, nullptr);
    LineTo(dc, to.h, to.v);
    SetDCPenColor(dc, oldColor);
    SelectObject(dc, oldPen);
}

void GdiDrawContext::fillRectangle(const CRect &rect, const CColor &color)
{
    if (rect.isEmpty())
        return;
    RECT r = pxRect(rect);
    COLORREF oldColor = SetDCBrushColor(dc, colorRef(color));
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    SetDCBrushColor(dc, oldColor);
}

HFONT GdiDrawContext::fontFor(int32_t size, bool symbol, int32_t face)
{
    for (const FontEntry &entry : fonts)
        if (entry.size == size && entry.symbol == symbol && entry.face == face)
            return entry.font;
    // A negative height asks for the character height in pixels, without internal leading.
    HFONT font = CreateFontA(
        -size, 0, 0, 0, (face & kBoldFace) ? FW_BOLD : FW_NORMAL,
        (face & kItalicFace) ? TRUE : FALSE, (face & kUnderlineFace) ? TRUE : FALSE, FALSE,
        symbol ? SYMBOL_CHARSET : ANSI_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS,
        ANTIALIASED_QUALITY, DEFAULT_PITCH | (symbol ? FF_DECORATIVE : FF_SWISS),
        symbol ? "Symbol" : "Arial");
    if (!font)
        return nullptr;
    ++liveCount;
    fonts.push_back({size, symbol, face, font});
    return font;
}

void GdiDrawContext::drawText(const char *string, const CRect &rect, const CColor &color,
                              int32_t fontSizePixels, bool symbolFace, int32_t face,
                              CHoriTxtAlign hAlign)
{
    if (!string || !*string || rect.isEmpty() || fontSizePixels <= 0)
        return;
    HFONT font = fontFor(px(fontSizePixels), symbolFace, face);
    if (!font)
        return;
    RECT r = pxRect(rect);
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
    switch (hAlign) {
    case kLeftText:
        format |= DT_LEFT;
        r.left += px(1);
        break;
    case kRightText:
        format |= DT_RIGHT;
        break;
    default:
        format |= DT_CENTER;
        break;
    }
    HGDIOBJ oldFont = SelectObject(dc, font);
    COLORREF oldColor = SetTextColor(dc, colorRef(color));
    int oldMode = SetBkMode(dc, TRANSPARENT);
    UINT oldAlign = SetTextAlign(dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    DrawTextA(dc, string, -1, &r, format);
    SetTextAlign(dc, oldAlign);
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldColor);
    SelectObject(dc, oldFont);
}

HDC GdiDrawContext::sourceDC()
{
    if (!bitmapDC)
        bitmapDC = createMemoryDC();
    return bitmapDC;
}

void GdiDrawContext::drawBitmap(CBitmap &bitmap, const CRect &rect, const CPoint &offset,
                                bool transparentWhite)
{
    // The region of the picture to copy, clipped to the picture, and where it lands.
    int32_t srcX = offset.h, srcY = offset.v;
    int32_t dstX = rect.left, dstY = rect.top;
    int32_t w = rect.width(), h = rect.height();
    if (srcX < 0) {
        dstX -= srcX;
        w += srcX;
        srcX = 0;
    }
    if (srcY < 0) {
        dstY -= srcY;
        h += srcY;
        srcY = 0;
    }
    w = std::min(w, bitmap.getWidth() - srcX);
    h = std::min(h, bitmap.getHeight() - srcY);
    if (w <= 0 || h <= 0)
        return;
    HBITMAP handle = gdi::bitmapHandle(bitmap);
    HDC source = sourceDC();
    if (!handle || !source)
        return;
    if (scale != 1.0) {
        // Above 1 from the 2x picture where there is one (its own DIB section), else the 1x
        // picture stretched; a copy pixel for pixel where the sizes agree.
        const bitmap_pixels *hi = scale > 1.0 ? bitmap.hiRes() : nullptr;
        HBITMAP hiHandle = hi ? static_cast<HBITMAP>(hi->backendStore()) : nullptr;
        const int32_t factor = hiHandle ? 2 : 1;
        const int32_t sx = srcX * factor, sy = srcY * factor, sw = w * factor, sh = h * factor;
        const int32_t dx = px(dstX), dy = px(dstY), dw = px(dstX + w) - dx, dh = px(dstY + h) - dy;
        std::lock_guard<std::mutex> hold(selectionLock);
        HGDIOBJ old = SelectObject(source, hiHandle ? hiHandle : handle);
        if (transparentWhite) {
            TransparentBlt(dc, dx, dy, dw, dh, source, sx, sy, sw, sh, RGB(255, 255, 255));
        } else if (dw == sw && dh == sh) {
            BitBlt(dc, dx, dy, dw, dh, source, sx, sy, SRCCOPY);
        } else {
            // A whole multiple (the 1x picture at 2) repeats each pixel; any other is smoothed.
            const bool whole = sw > 0 && sh > 0 && dw % sw == 0 && dh % sh == 0;
            const int oldMode = SetStretchBltMode(dc, whole ? COLORONCOLOR : HALFTONE);
            POINT oldOrigin;
            SetBrushOrgEx(dc, 0, 0, &oldOrigin);
            StretchBlt(dc, dx, dy, dw, dh, source, sx, sy, sw, sh, SRCCOPY);
            SetBrushOrgEx(dc, oldOrigin.x, oldOrigin.y, nullptr);
            SetStretchBltMode(dc, oldMode);
        }
        SelectObject(source, old);
        return;
    }
    std::lock_guard<std::mutex> hold(selectionLock);
    HGDIOBJ old = SelectObject(source, handle);
    if (transparentWhite)
        TransparentBlt(dc, dstX, dstY, w, h, source, srcX, srcY, w, h, RGB(255, 255, 255));
    else
        BitBlt(dc, dstX, dstY, w, h, source, srcX, srcY, SRCCOPY);
    SelectObject(source, old);
}

GdiOffscreenContext::GdiOffscreenContext(CFrame *frame, int32_t width, int32_t height,
                                         double atScale)
    : GdiDrawContext(frame, nullptr, atScale),
      width(std::max(CFrame::scaledLength(width, atScale > 0 ? atScale : 1.0), 1)),
      height(std::max(CFrame::scaledLength(height, atScale > 0 ? atScale : 1.0), 1))
{
    dc = createMemoryDC();
    if (!dc)
        return;
    dib = createDib(this->width, this->height, bits);
    if (dib)
        previousBitmap = SelectObject(dc, dib);
}

GdiOffscreenContext::~GdiOffscreenContext()
{
    if (dc && previousBitmap)
        SelectObject(dc, previousBitmap);
    deleteObject(dib);
    deleteMemoryDC(dc);
}

uint32_t GdiOffscreenContext::pixel(int32_t x, int32_t y) const
{
    if (!bits || x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    GdiFlush(); // GDI may batch drawing; the bits are current only after a flush
    return bits[size_t(y) * size_t(width) + size_t(x)] & 0x00ffffffu;
}

void GdiOffscreenContext::copyTo(HDC target, const CRect &rect) const
{
    int32_t left = std::max(rect.left, 0), top = std::max(rect.top, 0);
    int32_t right = std::min(rect.right, width), bottom = std::min(rect.bottom, height);
    if (right <= left || bottom <= top || !dc)
        return;
    BitBlt(target, left, top, right - left, bottom - top, dc, left, top, SRCCOPY);
}

namespace platform {

// [ui]
CDrawContext *createOffscreenContext(CFrame *frame, int32_t width, int32_t height, double scale)
{
    GdiOffscreenContext *context = new GdiOffscreenContext(frame, width, height, scale);
    if (!context->isValid()) {
        delete context;
        return nullptr;
    }
    return context;
}

// [ui]
uint32_t offscreenPixel(CDrawContext *context, int32_t x, int32_t y)
{
    GdiOffscreenContext *offscreen = dynamic_cast<GdiOffscreenContext *>(context);
    return offscreen ? offscreen->pixel(x, y) : 0;
}

} // namespace platform
} // namespace VSTGUI
