// chart: cairo drawing; the same calls always give the same pixels, so the PNGs repeat exactly.
#include "host/chart.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/host_error.h"
#include "host/output_file.h"

namespace {

// Draws charts on an in-memory cairo image and writes the image out as PNG. A chart owns the
// surface and its context; plot_area keeps a reference to the chart, turns data values into pixels
// with px() and py(), and draws through that same context. Colour, font and line width therefore
// persist from one call to the next, so the drawing methods set what they need, and later calls
// paint over earlier ones. Saving streams the encoded image through a callback into an
// output_file, which is committed after cairo reports success.
const char *const kFamily = "Liberation Sans";
const colour kInk = {0.1, 0.1, 0.1};
const colour kGrid = {0.86, 0.86, 0.86};

void setColour(cairo_t *cr, colour c)
{
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
}

} // namespace

chart::chart(int width, int height)
    : surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height)),
      cr(cairo_create(surface))
{
    // A new RGB24 surface starts out black, so the white background has to be painted before any
    // drawing.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_font_options_t *options = cairo_font_options_create();
    // Grey antialiasing keeps coloured subpixel fringes out of the text; with hinting off, glyph
    // shapes and advances are not snapped to the pixel grid.
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    // The context took its own copy of the options, so they can be freed here.
    cairo_font_options_destroy(options);
}

chart::~chart()
{
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

void chart::save(const std::string &path)
{
    writePng(surface, path);
}

namespace {

struct png_sink {
    output_file *out;
    std::string fault; // the writer's own message, when a write failed
};

// Called by cairo for each piece of encoded PNG. A host_error must not unwind through cairo's C
// code, so it becomes a status here, and its message travels back to writePng() in the sink.
cairo_status_t toOutput(void *closure, const unsigned char *data, unsigned int length)
{
    png_sink *sink = static_cast<png_sink *>(closure);
    try {
        sink->out->write(data, length);
        return CAIRO_STATUS_SUCCESS;
    } catch (const host_error &e) {
        sink->fault = e.what();
        return CAIRO_STATUS_WRITE_ERROR;
    }
}

} // namespace

void writePng(cairo_surface_t *surface, const std::string &path)
{
    cairo_surface_flush(surface);
    output_file out(path);
    png_sink sink{&out, ""};
    const cairo_status_t status = cairo_surface_write_to_png_stream(surface, toOutput, &sink);
    // The message kept by toOutput() says more than cairo's general write error, so it is
    // preferred. Throwing here leaves the output uncommitted.
    if (status != CAIRO_STATUS_SUCCESS)
        throw host_error(!sink.fault.empty()
                             ? sink.fault
                             : "cannot write " + path + ": " + cairo_status_to_string(status));
    out.commit();
}

void chart::text(double x, double y, const std::string &s, double size, double align, bool bold,
                 colour c)
{
    cairo_select_font_face(cr, kFamily, CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.c_str(), &e);
    setColour(cr, c);
    // The align value is the share of the text's advance that lies left of x: with x 100 and an
    // advance of 40, 0.5 starts the text at 80 and 1 starts it at 60.
    cairo_move_to(cr, x - align * e.x_advance, y);
    cairo_show_text(cr, s.c_str());
}

plot_area::plot_area(chart &c, double left, double top, double right, double bottom, double x0,
                     double x1, double y0, double y1)
    : canvas(c), left(left), top(top), right(right), bottom(bottom), x0(x0), x1(x1), y0(y0), y1(y1)
{
}

// Linear and unclamped, so values outside the range land outside the rectangle; x0 and x1 must
// differ. With left 110, right 710 and a range of -1 to 1, x = 0 gives 410.
double plot_area::px(double x) const
{
    return left + (x - x0) / (x1 - x0) * (right - left);
}

// Pixel rows count downwards, so the value is subtracted from bottom: with top 60, bottom 660 and
// a range of -1 to 1, y = 0.5 gives 210.
double plot_area::py(double y) const
{
    return bottom - (y - y0) / (y1 - y0) * (bottom - top);
}

void plot_area::grid(double xStep, double yStep, const char *xFormat, const char *yFormat)
{
    cairo_t *cr = canvas.context();
    char buf[32];
    cairo_set_line_width(cr, 1);
    // Lines at whole multiples of the step inside the range.
    const double xFirst = std::ceil(x0 / xStep - 1e-9) * xStep;
    // The 1e-9 keeps a line at the end of the range when division rounds just short of a whole
    // number. From -1 to 1 in steps of 0.25, xs is 8, which makes nine lines. Steps must be
    // positive.
    const int xs = static_cast<int>(std::floor((x1 - xFirst) / xStep + 1e-9));
    for (int i = 0; i <= xs; ++i) {
        const double x = xFirst + i * xStep;
        // A line one pixel wide is sharp when centred on half a pixel; on a whole coordinate it
        // would smear over two.
        const double p = std::floor(px(x)) + 0.5;
        setColour(cr, kGrid);
        cairo_move_to(cr, p, top);
        cairo_line_to(cr, p, bottom);
        cairo_stroke(cr);
        // Rounding residue near zero would otherwise print as a tiny number or as "-0.00".
        std::snprintf(buf, sizeof buf, xFormat, std::fabs(x) < 1e-12 ? 0.0 : x);
        canvas.text(p, bottom + 18, buf, 13, 0.5);
    }
    const double yFirst = std::ceil(y0 / yStep - 1e-9) * yStep;
    const int ys = static_cast<int>(std::floor((y1 - yFirst) / yStep + 1e-9));
    for (int i = 0; i <= ys; ++i) {
        const double y = yFirst + i * yStep;
        const double p = std::floor(py(y)) + 0.5;
        setColour(cr, kGrid);
        cairo_move_to(cr, left, p);
        cairo_line_to(cr, right, p);
        cairo_stroke(cr);
        std::snprintf(buf, sizeof buf, yFormat, std::fabs(y) < 1e-12 ? 0.0 : y);
        canvas.text(left - 7, p + 4.5, buf, 13, 1);
    }
    setColour(cr, kInk);
    cairo_rectangle(cr, std::floor(left) + 0.5, std::floor(top) + 0.5, std::floor(right - left),
                    std::floor(bottom - top));
    cairo_stroke(cr);
}

void plot_area::labels(const std::string &title, const std::string &xLabel,
                       const std::string &yLabel)
{
    canvas.text((left + right) / 2, top - 12, title, 16, 0.5, true);
    canvas.text((left + right) / 2, bottom + 42, xLabel, 14, 0.5);
    cairo_t *cr = canvas.context();
    cairo_save(cr);
    cairo_translate(cr, left - 52, (top + bottom) / 2);
    // Moving the origin first makes the rotation turn about the label's own anchor, so text at 0,
    // 0 reads upwards, centred on the area's height.
    cairo_rotate(cr, -M_PI / 2);
    canvas.text(0, 0, yLabel, 14, 0.5);
    cairo_restore(cr);
}

void plot_area::line(const std::vector<double> &x, const std::vector<double> &y, colour c,
                     double width, double dash)
{
    cairo_t *cr = canvas.context();
    cairo_save(cr);
    cairo_rectangle(cr, left, top, right - left, bottom - top);
    // Clipping also clears the rectangle from the path, so the polyline starts afresh. The restore
    // at the end lifts the clip and drops the dash.
    cairo_clip(cr);
    for (size_t i = 0; i < x.size() && i < y.size(); ++i) {
        if (i == 0)
            cairo_move_to(cr, px(x[i]), py(y[i]));
        else
            cairo_line_to(cr, px(x[i]), py(y[i]));
    }
    setColour(cr, c);
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // One dash length means equal strokes and gaps; cairo treats a pattern of all zeros as an
    // error, hence the test.
    if (dash > 0)
        cairo_set_dash(cr, &dash, 1, 0);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void plot_area::bar(double x, double width, double y, colour c)
{
    cairo_t *cr = canvas.context();
    const double a = px(x - width / 2), b = px(x + width / 2);
    // Clamped to the range: a value above y1 stops at the top edge, and one below y0 gives a bar
    // of no height.
    const double t = py(std::max(y0, std::min(y1, y)));
    setColour(cr, c);
    cairo_rectangle(cr, a, t, b - a, bottom - t);
    cairo_fill(cr);
}

void plot_area::marker(double x, double y, colour c, int shape)
{
    cairo_t *cr = canvas.context();
    const double cx = px(x), cy = py(y);
    if (shape == 0) {
        cairo_arc(cr, cx, cy, 3.5, 0, 2 * M_PI);
    } else {
        // The tip ends one pixel above the data point, so the triangle sits on it. Markers are not
        // clipped to the area.
        cairo_move_to(cr, cx - 5, cy - 9);
        cairo_line_to(cr, cx + 5, cy - 9);
        cairo_line_to(cr, cx, cy - 1);
        cairo_close_path(cr);
    }
    setColour(cr, c);
    cairo_fill(cr);
}

void plot_area::legend(const std::vector<entry> &entries, int corner)
{
    cairo_t *cr = canvas.context();
    // Must match the face and size that text() uses for the labels below, or the measured width
    // would not fit them.
    cairo_select_font_face(cr, kFamily, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 13);
    double widest = 0;
    for (const entry &e : entries) {
        cairo_text_extents_t ext;
        cairo_text_extents(cr, e.label.c_str(), &ext);
        widest = std::max(widest, ext.x_advance);
    }
    // The 56 covers the 48 pixels before the label and 8 after it; three entries give a height of
    // 70.
    const double rowHeight = 20, w = widest + 56, h = rowHeight * entries.size() + 10;
    const double bx = corner == 0 ? left + 12 : right - 12 - w;
    const double by = corner == 0 ? top + 12 : bottom - 12 - h;
    cairo_rectangle(cr, std::floor(bx) + 0.5, std::floor(by) + 0.5, std::floor(w), std::floor(h));
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill_preserve(cr);
    setColour(cr, {0.6, 0.6, 0.6});
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    for (size_t i = 0; i < entries.size(); ++i) {
        const entry &e = entries[i];
        const double y = by + 5 + rowHeight * (i + 0.5);
        if (e.shape >= 0) {
            // The triangle spans cy - 9 to cy - 1, so moving it down by 5 centres it on the row.
            const double cx = bx + 24, cy = y + (e.shape == 1 ? 5 : 0);
            if (e.shape == 0)
                cairo_arc(cr, cx, cy, 3.5, 0, 2 * M_PI);
            else {
                cairo_move_to(cr, cx - 5, cy - 9);
                cairo_line_to(cr, cx + 5, cy - 9);
                cairo_line_to(cr, cx, cy - 1);
                cairo_close_path(cr);
            }
            setColour(cr, e.c);
            cairo_fill(cr);
            canvas.text(bx + 48, y + 4.5, e.label, 13);
            continue;
        }
        cairo_save(cr);
        cairo_move_to(cr, bx + 8, y);
        cairo_line_to(cr, bx + 40, y);
        setColour(cr, e.c);
        cairo_set_line_width(cr, e.width);
        if (e.dash > 0)
            cairo_set_dash(cr, &e.dash, 1, 0);
        cairo_stroke(cr);
        cairo_restore(cr);
        canvas.text(bx + 48, y + 4.5, e.label, 13);
    }
}
