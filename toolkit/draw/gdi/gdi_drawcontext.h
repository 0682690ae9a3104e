// GdiDrawContext: drawing primitives over a Windows GDI device context, and its off-screen form.
// form.
// Threads: [ui] throughout.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "toolkit/cdrawcontext.h"

namespace VSTGUI {

class CBitmap;

// Draws into a device context that someone else owns (a window's, a memory DC).
class GdiDrawContext : public CDrawContext {
public:
    // [ui] The context does not own dc; it deletes the fonts and the memory DC it makes.
    // Frame units are scale pixels of dc each.
    GdiDrawContext(CFrame *frame, HDC dc, double scale = 1.0);
    ~GdiDrawContext() override;

    HDC getDC() const { return dc; }

    // [ui] From included, to left out (the next line of a moving pen draws it).
    void drawLine(const CPoint &from, const CPoint &to, const CColor &color) override;
    // [ui] Right and bottom edges excluded.
    void fillRectangle(const CRect &rect, const CColor &color) override;
    // [ui] One line, clipped to rect, vertically centred; Arial at the pixel size in the given
    // faces, or Symbol; grey-scale smoothing, so that every ink pixel is a shade of color.
    void drawText(const char *string, const CRect &rect, const CColor &color,
                  int32_t fontSizePixels, bool symbolFace, int32_t face,
                  CHoriTxtAlign hAlign) override;
    // [ui] BitBlt, or TransparentBlt keyed on pure white.
    void drawBitmap(CBitmap &bitmap, const CRect &rect, const CPoint &offset,
                    bool transparentWhite) override;

    // Number of cached fonts (each one GDI object until the context goes).
    size_t fontCount() const { return fonts.size(); }

protected:
    HDC dc;

private:
    struct FontEntry {
        int32_t size;
        bool symbol;
        int32_t face;
        HFONT font;
    };
    HFONT fontFor(int32_t size, bool symbol, int32_t face);
    HDC sourceDC();
    // A coordinate, a rectangle in frame units as dc's pixels.
    int32_t px(int32_t units) const;
    RECT pxRect(const CRect &rect) const;

    std::vector<FontEntry> fonts;
    HDC bitmapDC = nullptr; // memory DC that bitmaps are selected into while they are copied
};

// A memory DC over a 32-bit top-down DIB section of width x height, black at first.
class GdiOffscreenContext : public GdiDrawContext {
public:
    // [ui] width x height frame units at scale: CFrame::scaledLength of each in pixels.
    GdiOffscreenContext(CFrame *frame, int32_t width, int32_t height, double scale = 1.0);
    ~GdiOffscreenContext() override;

    bool isValid() const { return bits != nullptr; }
    int32_t getWidth() const { return width; } // in pixels
    int32_t getHeight() const { return height; }
    // [ui] The pixel (0x00RRGGBB) at x, y (pixels) after all drawing so far; 0 outside.
    uint32_t pixel(int32_t x, int32_t y) const;
    // [ui] Copies rect of pixels (clipped to the buffer) to the same place in target.
    void copyTo(HDC target, const CRect &rect) const;

private:
    int32_t width;
    int32_t height;
    HBITMAP dib = nullptr;
    HGDIOBJ previousBitmap = nullptr;
    uint32_t *bits = nullptr;
};

namespace gdi {

// The GDI objects (DCs, bitmaps, fonts) the drawing backend holds now, for leak checks.
int32_t liveObjects();
// [ui] The DIB section that bitmap is drawn from (the one its pixels are stored in, shared with
// every CBitmap of the picture), kept in its native handle at first use.
HBITMAP bitmapHandle(CBitmap &bitmap);

} // namespace gdi
} // namespace VSTGUI
