// CairoDrawContext: crisp lines and fills, Liberation Sans text, bitmaps opaque or white-keyed.
#include "toolkit/draw/cairo/cairo_drawcontext.h"

#include <cmath>
#include <cstdlib>

#include "toolkit/cbitmap.h"
#include "toolkit/cframe.h"
#include "toolkit/platform/platform.h"

namespace VSTGUI {

namespace {

// Metric-compatible with Arial, found through fontconfig.
const char *const kTextFamily = "Liberation Sans";
const char *const kSymbolFamily = "Symbol";

void setColor(cairo_t *cr, const CColor &c)
{
    // Channels of 0 to 255 become cairo's 0.0 to 1.0; the double divisor avoids integer division.
    cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
}

// A CBitmap's cairo surfaces: opaque, straight over the shared pixels (cairo's RGB24 is
// 0x00RRGGBB in a 32-bit word, the top byte unused), and, for bitmaps drawn with white keyed
// out (slider handles, all small), a copy of its own with alpha; each for the 1x picture and
// the 2x one. Each CBitmap has its own, so that editors on different threads never share a
// cairo object.
struct BitmapSurfaces {
    cairo_surface_t *opaque = nullptr;
    cairo_surface_t *keyed = nullptr;
    cairo_surface_t *hiOpaque = nullptr;
    cairo_surface_t *hiKeyed = nullptr;
};

void releaseSurface(cairo_surface_t *s)
{
    // Either surface of a bitmap may be null, since surfaceOf makes each one only when it is first
    // asked for.
    if (!s)
        return;
    cairo_surface_finish(s); // nothing reads the pixels under it after this
    cairo_surface_destroy(s);
}

void releaseSurfaces(void *handle)
{
    auto *s = static_cast<BitmapSurfaces *>(handle);
    releaseSurface(s->opaque);
    releaseSurface(s->keyed);
    releaseSurface(s->hiOpaque);
    releaseSurface(s->hiKeyed);
    delete s;
}

cairo_surface_t *makeKeyedSurface(const bitmap_pixels &pixels)
{
    const int32_t w = pixels.width(), h = pixels.height();
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    unsigned char *data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    const uint32_t *src = pixels.data();
    for (int32_t y = 0; y < h; ++y) {
        auto *row = reinterpret_cast<uint32_t *>(data + size_t(y) * size_t(stride));
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t rgb = src[size_t(y) * size_t(w) + x] & 0xFFFFFFu;
            row[x] = rgb == 0xFFFFFFu ? 0u : (0xFF000000u | rgb);
        }
    }
    cairo_surface_mark_dirty(s);
    return s;
}

cairo_surface_t *makeOpaqueSurface(const bitmap_pixels &pixels)
{
    const int32_t w = pixels.width(), h = pixels.height();
    // Cairo never writes to a surface that is only a source.
    auto *data = reinterpret_cast<unsigned char *>(const_cast<uint32_t *>(pixels.data()));
    const int stride = int(sizeof(uint32_t)) * w;
    if (cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, w) != stride)
        return nullptr;
    return cairo_image_surface_create_for_data(data, CAIRO_FORMAT_RGB24, w, h, stride);
}

// The surface of the 1x picture, or of the 2x one (hi: the bitmap's hiRes, not null).
cairo_surface_t *surfaceOf(CBitmap &bitmap, bool keyed, const bitmap_pixels *hi = nullptr)
{
    if (!bitmap.nativeHandle) {
        bitmap.nativeHandle = new BitmapSurfaces;
        bitmap.releaseNative = releaseSurfaces;
    }
    auto *s = static_cast<BitmapSurfaces *>(bitmap.nativeHandle);
    cairo_surface_t *&slot =
        hi ? (keyed ? s->hiKeyed : s->hiOpaque) : (keyed ? s->keyed : s->opaque);
    const bitmap_pixels &pixels = hi ? *hi : *bitmap.sharedPixels();
    if (!slot)
        slot = keyed ? makeKeyedSurface(pixels) : makeOpaqueSurface(pixels);
    return slot;
}

} // namespace

CairoDrawContext::CairoDrawContext(CFrame *f, cairo_surface_t *s) : CairoDrawContext(f, s, 1.0) {}

CairoDrawContext::CairoDrawContext(CFrame *f, cairo_surface_t *s, double atScale)
    : CDrawContext(f), surface(cairo_surface_reference(s)), cr(cairo_create(s))
{
    scale = atScale > 0 ? atScale : 1.0;
    // Everything is drawn in frame units; at 1 no transformation at all.
    if (scale != 1.0)
        cairo_scale(cr, scale, scale);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, 1.0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    cairo_font_options_t *options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_FULL);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

CairoDrawContext::~CairoDrawContext()
{
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

CairoDrawContext *CairoDrawContext::createImage(CFrame *f, int32_t width, int32_t height,
                                                double atScale)
{
    const int32_t w = CFrame::scaledLength(width, atScale),
                  h = CFrame::scaledLength(height, atScale);
    cairo_surface_t *s =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, w > 0 ? w : 1, h > 0 ? h : 1);
    auto *context = new CairoDrawContext(f, s, atScale);
    cairo_surface_destroy(s);
    return context;
}

uint32_t CairoDrawContext::pixel(int32_t x, int32_t y) const
{
    // The size and data calls below are meaningful for image surfaces only.
    if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
        return 0;
    // Pending drawing must reach memory before the pixels are read directly.
    cairo_surface_flush(surface);
    if (x < 0 || y < 0 || x >= cairo_image_surface_get_width(surface) ||
        y >= cairo_image_surface_get_height(surface))
        return 0;
    const unsigned char *data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // RGB24 leaves the top byte undefined, so it is masked off to let callers compare plain
    // colours.
    return reinterpret_cast<const uint32_t *>(data + size_t(y) * size_t(stride))[x] & 0xFFFFFFu;
}

bool CairoDrawContext::writePng(const char *path) const
{
    if (!path || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
        return false;
    cairo_surface_flush(surface);
    return cairo_surface_write_to_png(surface, path) == CAIRO_STATUS_SUCCESS;
}

void CairoDrawContext::drawLine(const CPoint &from, const CPoint &to, const CColor &color)
{
    // The end point is left out, as a pen that moves on draws it with the next line.
    setColor(cr, color);
    // Horizontal and vertical lines are filled as one-pixel-thick rectangles, which gives exact
    // control over which end pixel is left out.
    if (from.v == to.v || from.h == to.h) {
        if (from == to)
            return;
        CRect r;
        if (from.v == to.v) {
            // Drawing from h 1 to 5 fills pixels 1 to 4; from 5 to 1 it fills 5 down to 2. The + 1
            // terms in the reversed case keep the start pixel and drop the end one.
            r = from.h < to.h ? CRect(from.h, from.v, to.h, from.v + 1)
                              : CRect(to.h + 1, from.v, from.h + 1, from.v + 1);
        } else {
            r = from.v < to.v ? CRect(from.h, from.v, from.h + 1, to.v)
                              : CRect(from.h, to.v + 1, from.h + 1, from.v + 1);
        }
        cairo_rectangle(cr, r.left, r.top, r.width(), r.height());
        cairo_fill(cr);
        return;
    }
    // Pixel centres sit at half coordinates: a 1-pixel line then covers whole pixels.
    cairo_save(cr);
    // The square cap set in the constructor would lengthen the line by half a pixel at both ends;
    // the restore below brings it back.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_move_to(cr, from.h + 0.5, from.v + 0.5);
    cairo_line_to(cr, to.h + 0.5, to.v + 0.5);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void CairoDrawContext::fillRectangle(const CRect &rect, const CColor &color)
{
    if (rect.isEmpty())
        return;
    setColor(cr, color);
    cairo_rectangle(cr, rect.left, rect.top, rect.width(), rect.height());
    cairo_fill(cr);
}

void CairoDrawContext::drawText(const char *string, const CRect &rect, const CColor &color,
                                int32_t fontSizePixels, bool symbolFace, int32_t face,
                                CHoriTxtAlign hAlign)
{
    if (!string || !*string || rect.isEmpty())
        return;
    cairo_save(cr);
    cairo_rectangle(cr, rect.left, rect.top, rect.width(), rect.height());
    cairo_clip(cr);
    cairo_select_font_face(cr, symbolFace ? kSymbolFamily : kTextFamily,
                           (face & kItalicFace) ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           (face & kBoldFace) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, fontSizePixels);
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    cairo_text_extents_t te;
    cairo_text_extents(cr, string, &te);

    double x = rect.left + 1; // left alignment keeps a 1-pixel inset
    if (hAlign == kCenterText)
        x = rect.left + (rect.width() - te.x_advance) / 2.0;
    else if (hAlign == kRightText)
        x = rect.right - te.x_advance;
    // One line, centred vertically on the font's full height.
    const double baseline = rect.top + (rect.height() - (fe.ascent + fe.descent)) / 2.0 + fe.ascent;
    // On whole pixels of the context (frame units at 1).
    x = std::floor(x * scale + 0.5) / scale;
    const double y = std::floor(baseline * scale + 0.5) / scale;

    setColor(cr, color);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, string);
    if (face & kUnderlineFace) {
        cairo_rectangle(cr, x, y + 1, std::ceil(te.x_advance), 1);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

void CairoDrawContext::drawBitmap(CBitmap &bitmap, const CRect &rect, const CPoint &offset,
                                  bool transparentWhite)
{
    if (!bitmap.isLoaded() || rect.isEmpty())
        return;
    const bitmap_pixels *hi = scale > 1.0 ? bitmap.hiRes() : nullptr;
    cairo_surface_t *s = surfaceOf(bitmap, transparentWhite, hi);
    if (!s)
        return;
    cairo_save(cr);
    cairo_rectangle(cr, rect.left, rect.top, rect.width(), rect.height());
    cairo_clip(cr);
    if (scale == 1.0) {
        cairo_set_source_surface(cr, s, rect.left - offset.h, rect.top - offset.v);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_restore(cr);
        return;
    }
    // Above 1: the picture's part that lands in rect, as a surface of its own (so that the
    // filter reads no pixel of the next frame of a strip), drawn at the context's resolution.
    // A picture whose pixels are exactly the context's (2x at 2, 1x at a whole scale) is
    // copied pixel for pixel; any other is filtered (2x drawn down at 1.5, 1x drawn up at 1.5).
    const double factor = hi ? 2.0 : 1.0;
    CRect part(offset.h, offset.v, offset.h + rect.width(), offset.v + rect.height());
    part.bound(CRect(0, 0, bitmap.getWidth(), bitmap.getHeight()));
    if (part.isEmpty()) {
        cairo_restore(cr);
        return;
    }
    cairo_surface_t *piece = cairo_surface_create_for_rectangle(
        s, part.left * factor, part.top * factor, part.width() * factor, part.height() * factor);
    cairo_pattern_t *pattern = cairo_pattern_create_for_surface(piece);
    cairo_matrix_t m;
    // Pattern space: the part's pixels; user space: frame units.
    cairo_matrix_init_scale(&m, factor, factor);
    cairo_matrix_translate(&m, -(rect.left - offset.h + part.left),
                           -(rect.top - offset.v + part.top));
    cairo_pattern_set_matrix(pattern, &m);
    const bool exact = scale == factor || (!hi && scale == std::floor(scale));
    cairo_pattern_set_filter(pattern, exact ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_rectangle(cr, rect.left - offset.h + part.left, rect.top - offset.v + part.top,
                    part.width(), part.height());
    cairo_clip(cr);
    cairo_set_source(cr, pattern);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_pattern_destroy(pattern);
    cairo_surface_destroy(piece);
}

bool writeContextPng(CDrawContext *context, const char *path)
{
    // The cast gives null for a null context or one from another backend, and both end as false.
    auto *c = dynamic_cast<CairoDrawContext *>(context);
    return c && c->writePng(path);
}

namespace platform {

CDrawContext *createOffscreenContext(CFrame *frame, int32_t width, int32_t height, double scale)
{
    return CairoDrawContext::createImage(frame, width, height, scale);
}

uint32_t offscreenPixel(CDrawContext *context, int32_t x, int32_t y)
{
    auto *c = dynamic_cast<CairoDrawContext *>(context);
    // A result of 0 can also be a genuine black pixel, so callers can't use it to detect failure.
    return c ? c->pixel(x, y) : 0;
}

// Bitmaps are drawn from their shared pixels as they are: no picture store.
void *createPictureStore(int32_t, int32_t, const uint32_t *, const uint32_t **)
{
    return nullptr;
}

void destroyPictureStore(void *) {}

} // namespace platform
} // namespace VSTGUI
