// CairoDrawContext: CDrawContext over a cairo surface (an image off screen, or a window's).
// Threads: [ui] throughout.
#pragma once

#include <cairo.h>

#include "toolkit/cdrawcontext.h"

namespace VSTGUI {

class CairoDrawContext : public CDrawContext {
public:
    // Draws into surface; the context keeps its own reference to it.
    CairoDrawContext(CFrame *frame, cairo_surface_t *surface);
    ~CairoDrawContext() override;

    // Draws into surface at scale (its pixels per frame unit).
    CairoDrawContext(CFrame *frame, cairo_surface_t *surface, double scale);
    // [ui] An off-screen context of width x height units at scale (RGB, black at first): its
    // image has CFrame::scaledLength of each in pixels.
    static CairoDrawContext *createImage(CFrame *frame, int32_t width, int32_t height,
                                         double scale = 1.0);

    cairo_t *getCairo() const { return cr; }
    cairo_surface_t *getSurface() const { return surface; }
    // The pixel (0x00RRGGBB) at x, y of an image surface; 0 outside it or for other surfaces.
    uint32_t pixel(int32_t x, int32_t y) const;
    // Writes an image surface as a PNG file; false on failure.
    bool writePng(const char *path) const;

    void drawLine(const CPoint &from, const CPoint &to, const CColor &color) override;
    void fillRectangle(const CRect &rect, const CColor &color) override;
    void drawText(const char *string, const CRect &rect, const CColor &color,
                  int32_t fontSizePixels, bool symbolFace, int32_t face,
                  CHoriTxtAlign hAlign) override;
    void drawBitmap(CBitmap &bitmap, const CRect &rect, const CPoint &offset,
                    bool transparentWhite) override;

private:
    cairo_surface_t *surface;
    cairo_t *cr;
};

// Writes an off-screen context made by the cairo backend as a PNG file; false otherwise.
bool writeContextPng(CDrawContext *context, const char *path);

} // namespace VSTGUI
