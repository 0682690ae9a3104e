// artwork.cpp: draws the editor's 24 bitmaps with cairo and writes them as 24-bit BMP files, at
// the window's own size and at twice it.
//
// Usage: tube_artwork <bitmap dir> [<preview dir>]; tube_artwork --cairo-version
// Writes <number>.bmp for every bitmap into the bitmap dir and the same picture drawn at twice
// the size into its folder 2x/; with a preview dir it also writes PNG previews there (the
// background, a panel with every control lit at both sizes, and strip frames).
// The output is deterministic: the same bytes on every run with the same cairo and fonts.
//
// Each picture is drawn in the window's units, on a surface of scale x scale pixels per unit:
// at scale 2 every shape, gradient, letter and grain dot is drawn at the finer resolution, not
// copied from the small picture. Positions given in pixels (crops, pastes, the grain) are in the
// window's units too and multiplied here.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "editor/layouttable.h"
#include "resources/bitmap_ids.h"

namespace {

// The row of the editor's layout table that shows a bitmap. The background draws each control's
// socket and scale where that table puts the control, so the table is read, not copied.
const parmDef &layoutRow(int32_t bitmap)
{
    // The table ends at a row whose label is null. The first row with the wanted bitmap wins, so a
    // later row with the same number is not seen. The returned reference points into the table
    // itself.
    for (const parmDef *row = layoutTable; row->label; ++row)
        if (row->bitmap == bitmap)
            return *row;
    // The position constants below call this while globals are being initialised, so a missing row
    // ends the program before main looks at its arguments.
    std::fprintf(stderr, "tube_artwork: no row of the layout table shows bitmap %d\n", bitmap);
    std::exit(1);
}

// Window positions of the controls that the background shows at rest. (layoutTable is constant
// data, initialised before any of these.)
const parmDef &kVoicingRow = layoutRow(kBmpVelvetOff);
// Only left and top come from the table here. Widths and heights are the constants further down,
// and layoutMatchesSizes compares the two before anything is drawn.
const int kInputDisplayX = layoutRow(kBmpInputDisplay).left;
const int kInputDisplayY = layoutRow(kBmpInputDisplay).top;
const int kOutputDisplayX = layoutRow(kBmpOutputDisplay).left;
const int kOutputDisplayY = layoutRow(kBmpOutputDisplay).top;
const int kDriveDisplayX = layoutRow(kBmpDriveDisplay).left;
const int kDriveDisplayY = layoutRow(kBmpDriveDisplay).top;
const int kInputMeterX = layoutRow(kBmpInputMeterUnlit).left;
const int kInputMeterY = layoutRow(kBmpInputMeterUnlit).top;
const int kOutputMeterX = layoutRow(kBmpOutputMeterUnlit).left;
const int kOutputMeterY = layoutRow(kBmpOutputMeterUnlit).top;
const int kInputTrackX = layoutRow(kBmpInputTrack).left;
const int kInputTrackY = layoutRow(kBmpInputTrack).top;
const int kOutputTrackX = layoutRow(kBmpOutputTrack).left;
const int kOutputTrackY = layoutRow(kBmpOutputTrack).top;
const int kDriveTrackX = layoutRow(kBmpDriveTrack).left;
const int kDriveTrackY = layoutRow(kBmpDriveTrack).top;
// The voicing group's two keys share its width: the second starts halfway.
const int kVelvetKeyX = kVoicingRow.left;
// Integer halving: a row from 150 to 242 would put the second key at 150 + 92 / 2 = 196.
const int kCrunchKeyX = kVoicingRow.left + (kVoicingRow.right - kVoicingRow.left) / 2;
const int kVoicingKeyY = kVoicingRow.top;
const int kLevellingKeyX = layoutRow(kBmpLevellingKey).left;
const int kLevellingKeyY = layoutRow(kBmpLevellingKey).top;
const int kLampX = layoutRow(kBmpClipLamp).left, kLampY = layoutRow(kBmpClipLamp).top;
const int kTubeX = layoutRow(kBmpTubeBlue).left, kTubeY = layoutRow(kBmpTubeBlue).top;

constexpr int kPanelW = 490, kPanelH = 450;
// Sizes in pixels of the pictures drawn here. A change to a control's size has to be made in the
// layout table too, or layoutMatchesSizes stops the run.
constexpr int kDisplayW = 50, kDriveDisplayW = 44, kDisplayH = 15;
// 174 / 14 is about 12.43 pixels per segment, not a whole number, so drawMeter and drawPreview
// round each boundary by the same formula.
constexpr int kMeterW = 22, kMeterH = 174, kMeterLeds = 14;
// A handle can travel the track length less its own: 168 - 50 = 118 pixels here and 149 - 48 = 101
// for the drive. The slider scales are computed from these spans.
constexpr int kVTrackW = 27, kVTrackH = 168, kVHandleH = 50;
constexpr int kHTrackW = 149, kHTrackH = 22, kHHandleW = 48;
constexpr int kKeyW = 46, kKeyH = 21;
constexpr int kLampSize = 24;
// The frames are stacked downwards, so a valve strip is 160 x 6400 pixels and frame n starts at
// row 200 * n.
constexpr int kTubeW = 160, kTubeH = 200, kTubeFrames = 32;

// The family is requested by name and text() does not check what cairo finds, so the lettering
// depends on the fonts installed.
constexpr const char *kFace = "Liberation Sans";

// Channels run from 0 to 1, as cairo takes them.
struct Rgb {
    double r, g, b;
};
Rgb rgb(int r, int g, int b)
{
    // Dividing by 255.0 keeps the fraction: 60 becomes about 0.235, where integer division would
    // give 0.
    return {r / 255.0, g / 255.0, b / 255.0};
}

// Device pixels per window unit of the pictures being drawn: 1, then 2.
int gScale = 1;

const Rgb kBlueGlow = rgb(60, 135, 255);
const Rgb kRedGlow = rgb(255, 72, 30);

// A picture as 0x00RRGGBB pixels, top row first.
struct Image {
    // The empty default state is needed because main fills a std::map with operator[], which
    // default-constructs an entry before assigning to it.
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    Image() = default;
    // The width is widened to size_t before the multiplication, so the product is not formed in
    // int. Pixels start at 0, which is black.
    Image(int width, int height) : w(width), h(height), px(size_t(width) * height, 0) {}
    // Row-major and without a bounds check: in an image 50 wide, (3, 2) is px[103]. Callers keep x
    // and y inside the picture.
    uint32_t &at(int x, int y) { return px[size_t(y) * w + x]; }
    uint32_t at(int x, int y) const { return px[size_t(y) * w + x]; }
};

// A cairo drawing surface of fixed size; each picture is drawn on one and then read back.
class Canvas {
public:
    // A w x h canvas in window units, of gScale times as many pixels each way.
    Canvas(int w, int h)
        : surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w * gScale, h * gScale))
    {
        cr = cairo_create(surface);
        if (gScale != 1)
            cairo_scale(cr, gScale, gScale);
        cairo_font_options_t *options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
        cairo_set_font_options(cr, options);
        cairo_font_options_destroy(options);
    }
    // A canvas holding the picture (of gScale pixels per unit).
    explicit Canvas(const Image &image) : Canvas(image.w / gScale, image.h / gScale) { put(image); }
    ~Canvas()
    {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    Canvas(const Canvas &) = delete;
    Canvas &operator=(const Canvas &) = delete;

    // Returns a copy of the pixels, which stays valid after the canvas is gone.
    Image image()
    {
        // Cairo may still hold drawing back. Flushing first makes the pixel memory complete before
        // it is read directly.
        cairo_surface_flush(surface);
        Image out(cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface));
        const unsigned char *data = cairo_image_surface_get_data(surface);
        // Rows are stepped by the surface's own stride in bytes, which cairo chooses and which
        // need not equal 4 * width.
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < out.h; ++y) {
            // Each pixel is a native-endian 32-bit word. The mask below clears the unused top
            // byte, so later comparisons such as the one with 0xFFFFFF in drawHandle see colour
            // alone.
            const uint32_t *row = reinterpret_cast<const uint32_t *>(data + size_t(y) * stride);
            for (int x = 0; x < out.w; ++x)
                out.at(x, y) = row[x] & 0xFFFFFFu;
        }
        return out;
    }

    // Copies pixels in exactly at the top left, bypassing cairo's compositing.
    void put(const Image &src)
    {
        cairo_surface_flush(surface);
        unsigned char *data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < src.h; ++y) {
            uint32_t *row = reinterpret_cast<uint32_t *>(data + size_t(y) * stride);
            for (int x = 0; x < src.w; ++x)
                row[x] = src.at(x, y);
        }
        cairo_surface_mark_dirty(surface);
    }

    // Both are public because the drawing functions use cr directly and writePng needs surface. cr
    // is declared first but assigned in the constructor's body, when surface already exists.
    cairo_t *cr;
    cairo_surface_t *surface;
};

void setColor(cairo_t *cr, Rgb c, double alpha = 1.0)
{
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

void roundedRect(cairo_t *cr, double x, double y, double w, double h, double r)
{
    // Without a new sub-path, cairo would join the first arc to any current point with a stray
    // line.
    cairo_new_sub_path(cr);
    // The y axis points down, so growing angles run clockwise: top right, bottom right, bottom
    // left, top left. Cairo adds the straight sides between arcs itself. The path is left for the
    // caller to fill or stroke.
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// Sets the source colour and leaves the current path alone, so it may be called between building a
// path and filling it. Above y0 and below y1 the end colours continue.
void verticalGradient(cairo_t *cr, double y0, double y1, Rgb top, Rgb bottom)
{
    cairo_pattern_t *p = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgb(p, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(p, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, p);
    // The context holds its own reference to the pattern, so this gives up only the local one.
    cairo_pattern_destroy(p);
}

// A one-pixel line is sharp when its centre is on a half pixel: y = 54.5 covers exactly row 54,
// while y = 54 would smear over rows 53 and 54. The line width and colour stay set afterwards, so
// later strokes must choose their own.
void line(cairo_t *cr, double x0, double y0, double x1, double y1, Rgb c, double width = 1,
          double alpha = 1)
{
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    cairo_set_line_width(cr, width);
    setColor(cr, c, alpha);
    cairo_stroke(cr);
}

enum class Align { left, centre, right };

// One line of text, its vertical centre (by the capital height) at cy.
void text(cairo_t *cr, const char *s, double x, double cy, double size, bool bold, Rgb c,
          Align align = Align::centre, double spacing = 0)
{
    cairo_select_font_face(cr, kFace, CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t capital;
    cairo_text_extents(cr, "H", &capital);
    double width = 0;
    std::vector<double> advances;
    for (const char *p = s; *p; ++p) {
        const char glyph[2] = {*p, 0};
        cairo_text_extents_t e;
        cairo_text_extents(cr, glyph, &e);
        advances.push_back(e.x_advance);
        width += e.x_advance + (p[1] ? spacing : 0);
    }
    if (spacing == 0) {
        cairo_text_extents_t e;
        cairo_text_extents(cr, s, &e);
        width = e.x_advance;
    }
    double left = align == Align::left ? x : align == Align::centre ? x - width / 2 : x - width;
    // On the pixel grid of the picture being drawn.
    const double baseline = std::round((cy - capital.y_bearing / 2) * gScale) / gScale;
    left = std::round(left * gScale) / gScale;
    setColor(cr, c);
    if (spacing == 0) {
        cairo_move_to(cr, left, baseline);
        cairo_show_text(cr, s);
        return;
    }
    double pen = left;
    size_t i = 0;
    for (const char *p = s; *p; ++p, ++i) {
        const char glyph[2] = {*p, 0};
        cairo_move_to(cr, pen, baseline);
        cairo_show_text(cr, glyph);
        pen += advances[i] + spacing;
    }
}

// An engraved caption: a dark shadow line under light letters.
void caption(cairo_t *cr, const char *s, double x, double cy, Align align = Align::centre)
{
    // The shadow goes first, one pixel lower, so that the light letters cover all of it except
    // their lower edges.
    text(cr, s, x, cy + 1, 11.5, true, rgb(10, 11, 14), align);
    text(cr, s, x, cy, 11.5, true, rgb(206, 212, 224), align);
}

// A recessed plate: darker fill, shadowed top edge, lit bottom edge.
void plate(cairo_t *cr, double x, double y, double w, double h)
{
    // The half-pixel inset puts the one-pixel outline on whole pixels just inside the rectangle.
    // The fill below keeps the path so that the same shape can be stroked.
    roundedRect(cr, x + 0.5, y + 0.5, w - 1, h - 1, 7);
    verticalGradient(cr, y, y + h, rgb(33, 36, 43), rgb(38, 41, 49));
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1);
    setColor(cr, rgb(14, 15, 19));
    cairo_stroke(cr);
    roundedRect(cr, x + 1.5, y + 1.5, w - 3, h - 3, 6);
    setColor(cr, rgb(255, 255, 255), 0.035);
    cairo_stroke(cr);
    // The lit edge is on the row just below the plate: a plate at y = 64 with height 298 has it on
    // row 362. Plates stacked vertically need room for it.
    line(cr, x + 7, y + h + 0.5, x + w - 7, y + h + 0.5, rgb(78, 83, 95), 1, 0.8);
}

void screw(cairo_t *cr, double cx, double cy, double angle)
{
    cairo_arc(cr, cx, cy + 0.8, 5.2, 0, 2 * M_PI);
    setColor(cr, rgb(0, 0, 0), 0.55);
    cairo_fill(cr);
    cairo_pattern_t *p = cairo_pattern_create_radial(cx - 1.5, cy - 1.5, 0.5, cx, cy, 5);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.62, 0.64, 0.68);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.25, 0.26, 0.29);
    cairo_arc(cr, cx, cy, 4.6, 0, 2 * M_PI);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    // The slot is a line through the centre, 3.4 pixels each way along angle, in radians. The
    // callers give each screw a different angle.
    const double dx = 3.4 * std::cos(angle), dy = 3.4 * std::sin(angle);
    line(cr, cx - dx, cy - dy, cx + dx, cy + dy, rgb(24, 25, 28), 1.4);
}

// A deterministic grain over the panel, like fine brushed paint: one dot per pixel.
void addGrain(Image &image, int x0, int y0, int x1, int y1, int amount)
{
    uint32_t state = 0x2545F491u;
    for (int y = y0 * gScale; y < y1 * gScale; ++y) {
        for (int x = x0 * gScale; x < x1 * gScale; ++x) {
            state = state * 1664525u + 1013904223u;
            const int n = int((state >> 24) % unsigned(2 * amount + 1)) - amount;
            uint32_t &p = image.at(x, y);
            int c[3] = {int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255)};
            for (int &v : c)
                v = std::clamp(v + n, 0, 255);
            p = uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | uint32_t(c[2]);
        }
    }
}

// The part of a picture at (x0, y0), w x h, in window units.
Image crop(const Image &src, int x0, int y0, int w, int h)
{
    x0 *= gScale;
    y0 *= gScale;
    w *= gScale;
    h *= gScale;
    Image out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.at(x, y) = src.at(x0 + x, y0 + y);
    return out;
}

// Builds a strip with frame 0 at the top. The list must not be empty, and the frames must share
// the first one's size, because it sets the width and the row offset for all of them.
Image stack(const std::vector<Image> &frames)
{
    Image out(frames[0].w, frames[0].h * int(frames.size()));
    for (size_t i = 0; i < frames.size(); ++i)
        for (int y = 0; y < frames[i].h; ++y)
            for (int x = 0; x < out.w; ++x)
                out.at(x, int(i) * frames[0].h + y) = frames[i].at(x, y);
    return out;
}

// Pastes a picture at (x0, y0), in window units.
void blit(Image &dst, const Image &src, int x0, int y0)
{
    x0 *= gScale;
    y0 *= gScale;
    for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < src.w; ++x)
            dst.at(x0 + x, y0 + y) = src.at(x, y);
}

// ---- the panel without its controls ----------------------------------------------------------

constexpr int kTitleH = 54;
// The footer is the last 450 - 424 = 26 rows of the panel.
constexpr int kFooterY = 424;

void drawEmblem(cairo_t *cr, double cx, double cy)
{
    cairo_arc(cr, cx, cy + 1, 17, 0, 2 * M_PI);
    setColor(cr, rgb(0, 0, 0), 0.5);
    cairo_fill(cr);
    cairo_pattern_t *ring = cairo_pattern_create_linear(cx, cy - 16, cx, cy + 16);
    cairo_pattern_add_color_stop_rgb(ring, 0, 0.58, 0.60, 0.65);
    cairo_pattern_add_color_stop_rgb(ring, 1, 0.18, 0.19, 0.22);
    cairo_arc(cr, cx, cy, 16, 0, 2 * M_PI);
    cairo_set_source(cr, ring);
    cairo_fill(cr);
    cairo_pattern_destroy(ring);
    // The inner circle sits four pixels higher than the outer one, which moves the lightest spot
    // up and makes the face look domed.
    cairo_pattern_t *face = cairo_pattern_create_radial(cx, cy - 4, 1, cx, cy, 14);
    cairo_pattern_add_color_stop_rgb(face, 0, 0.12, 0.14, 0.19);
    cairo_pattern_add_color_stop_rgb(face, 1, 0.05, 0.06, 0.08);
    cairo_arc(cr, cx, cy, 13.5, 0, 2 * M_PI);
    cairo_set_source(cr, face);
    cairo_fill(cr);
    cairo_pattern_destroy(face);
    // A triode's circuit symbol: envelope, anode, grid and cathode.
    const Rgb blue = rgb(84, 152, 255), light = rgb(214, 222, 236);
    cairo_arc(cr, cx, cy, 10, 0, 2 * M_PI);
    cairo_set_line_width(cr, 1.6);
    setColor(cr, blue);
    cairo_stroke(cr);
    line(cr, cx - 5, cy - 4.5, cx + 5, cy - 4.5, light, 1.8);
    line(cr, cx, cy - 4.5, cx, cy - 10, light, 1.4);
    // Four dashes of 1.6 pixels at a pitch of 3.4, running from cx - 6 to cx + 5.8.
    for (int k = 0; k < 4; ++k)
        line(cr, cx - 6 + k * 3.4, cy + 0.5, cx - 4.4 + k * 3.4, cy + 0.5, light, 1.2);
    // An open path: a short leg rising from the lower left, then the flat bar. It is stroked
    // rather than closed.
    cairo_move_to(cr, cx - 5, cy + 8);
    cairo_line_to(cr, cx - 4, cy + 5);
    cairo_line_to(cr, cx + 4, cy + 5);
    cairo_set_line_width(cr, 1.4);
    setColor(cr, light);
    cairo_stroke(cr);
}

Image drawBasePanel()
{
    Canvas c(kPanelW, kPanelH);
    cairo_t *cr = c.cr;

    // This first paint covers the whole canvas; what follows is layered over it from back to
    // front.
    verticalGradient(cr, 0, kPanelH, rgb(47, 50, 58), rgb(31, 33, 39));
    cairo_paint(cr);

    // Title band.
    cairo_rectangle(cr, 0, 0, kPanelW, kTitleH);
    verticalGradient(cr, 0, kTitleH, rgb(25, 27, 32), rgb(13, 14, 17));
    cairo_fill(cr);
    // Three single rows below the band, 54 to 56: dark, blue and grey. Together they read as a
    // groove with a lit edge.
    line(cr, 0, kTitleH + 0.5, kPanelW, kTitleH + 0.5, rgb(6, 7, 9));
    line(cr, 0, kTitleH + 1.5, kPanelW, kTitleH + 1.5, rgb(66, 132, 236), 1, 0.55);
    line(cr, 0, kTitleH + 2.5, kPanelW, kTitleH + 2.5, rgb(90, 96, 110), 1, 0.5);

    // Footer band.
    cairo_rectangle(cr, 0, kFooterY, kPanelW, kPanelH - kFooterY);
    verticalGradient(cr, kFooterY, kPanelH, rgb(20, 21, 25), rgb(11, 12, 14));
    cairo_fill(cr);
    line(cr, 0, kFooterY - 0.5, kPanelW, kFooterY - 0.5, rgb(82, 88, 100), 1, 0.6);
    line(cr, 0, kFooterY + 0.5, kPanelW, kFooterY + 0.5, rgb(5, 5, 7));

    // Section plates: input, centre, output, levelling.
    plate(cr, 24, 64, 94, 298);
    plate(cr, 125, 64, 240, 334);
    plate(cr, 372, 64, 94, 298);
    plate(cr, 24, 367, 94, 49);

    // The window round the valve: a bevelled metal frame, black inside.
    roundedRect(cr, 156.5, 82.5, 177, 215, 9);
    // The outer frame runs from light to dark and the inner one below from dark to light. The
    // opposed gradients make the four-pixel rim look bevelled.
    verticalGradient(cr, 82, 298, rgb(86, 90, 100), rgb(24, 25, 29));
    cairo_fill_preserve(cr);
    setColor(cr, rgb(8, 9, 11));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    roundedRect(cr, 160.5, 86.5, 169, 207, 6);
    verticalGradient(cr, 86, 294, rgb(20, 21, 25), rgb(70, 74, 84));
    cairo_fill(cr);
    // The black opening follows the valve's place in the layout table, one pixel larger on each
    // side. The metal frame round it has fixed coordinates, so moving the valve's row means moving
    // the frame as well.
    cairo_rectangle(cr, kTubeX - 1, kTubeY - 1, kTubeW + 2, kTubeH + 2);
    setColor(cr, rgb(4, 4, 5));
    cairo_fill(cr);

    // Sockets round the keys, the lamp, the meters and the value boxes.
    const auto socket = [cr](double x, double y, double w, double h, double r) {
        // The dark surround reaches 1.5 pixels beyond the control on each side, and a light line
        // below it suggests depth. The control's picture is later placed over the middle, leaving
        // the rim visible.
        roundedRect(cr, x - 1.5, y - 1.5, w + 3, h + 3, r);
        setColor(cr, rgb(10, 11, 14), 0.9);
        cairo_fill(cr);
        line(cr, x + r - 1, y + h + 1.5, x + w - r + 1, y + h + 1.5, rgb(84, 90, 104), 1, 0.55);
    };
    socket(kInputDisplayX, kInputDisplayY, kDisplayW, kDisplayH, 2.5);
    socket(kOutputDisplayX, kOutputDisplayY, kDisplayW, kDisplayH, 2.5);
    socket(kDriveDisplayX, kDriveDisplayY, kDriveDisplayW, kDisplayH, 2.5);
    socket(kInputMeterX, kInputMeterY, kMeterW, kMeterH, 2.5);
    socket(kOutputMeterX, kOutputMeterY, kMeterW, kMeterH, 2.5);
    socket(kVelvetKeyX, kVoicingKeyY, kKeyW, kKeyH, 4);
    socket(kCrunchKeyX, kVoicingKeyY, kKeyW, kKeyH, 4);
    socket(kLevellingKeyX, kLevellingKeyY, kKeyW, kKeyH, 4);

    // Scales: meters every 6 dB of their 30 dB span, sliders every 3 dB, drive every 1 dB.
    const Rgb tick = rgb(118, 126, 142);
    // Six ticks spread over 171 pixels, 34.2 apart, inset by 1.5 at each end. The first, at the
    // top, is longer. Positions are rounded and then moved by half a pixel to stay sharp.
    for (int k = 0; k <= 5; ++k) {
        const double y = kInputMeterY + 1.5 + (kMeterH - 3) * k / 5.0;
        const double len = k == 0 ? 6 : 4;
        // The input meter's ticks stand to its left and the output meter's to its right, both
        // starting three pixels from the meter.
        line(cr, kInputMeterX - 3 - len, std::round(y) + 0.5, kInputMeterX - 3, std::round(y) + 0.5,
             tick);
        line(cr, kOutputMeterX + kMeterW + 3, std::round(y) + 0.5,
             kOutputMeterX + kMeterW + 3 + len, std::round(y) + 0.5, tick);
    }
    // Ticks mark where the handle's centre stands, not its top edge: 25 pixels below the track's
    // top at the upper end, then 118 pixels of travel. The output scale uses the same value, so
    // both vertical tracks have to share one top.
    const double handleTop = kInputTrackY + kVHandleH / 2.0;
    const double handleSpan = kVTrackH - kVHandleH;
    // The top of the travel is 12 and the bottom -6: 12 gives offset 0, 0 gives 118 * 12 / 18 =
    // 78.67, and -6 gives 118. The tick at 0 is longer.
    for (int db = -6; db <= 12; db += 3) {
        const double y = std::round(handleTop + handleSpan * (12 - db) / 18.0) + 0.5;
        const double len = db == 0 ? 7 : 4;
        line(cr, kInputTrackX + kVTrackW + 2, y, kInputTrackX + kVTrackW + 2 + len, y, tick);
    }
    // Here 0 is at the top and -12 at the bottom, so a step of 3 is 29.5 pixels.
    for (int db = -12; db <= 0; db += 3) {
        const double y = std::round(handleTop + handleSpan * -db / 12.0) + 0.5;
        const double len = db == 0 ? 7 : 4;
        line(cr, kOutputTrackX - 2 - len, y, kOutputTrackX - 2, y, tick);
    }
    // The same rule sideways: the handle's centre starts 24 pixels in and moves 101 pixels over 12
    // steps, about 8.42 each. The ticks at 0, 6 and 12 are longer.
    for (int db = 0; db <= 12; ++db) {
        const double x =
            std::round(kDriveTrackX + kHHandleW / 2.0 + (kHTrackW - kHHandleW) * db / 12.0) + 0.5;
        const double len = db % 6 == 0 ? 5 : 3;
        line(cr, x, kDriveTrackY + kHTrackH + 1, x, kDriveTrackY + kHTrackH + 1 + len, tick);
    }

    // Captions.
    caption(cr, "Input", 71, 80);
    caption(cr, "Gain", 71, 349);
    caption(cr, "Tube Factor", 245, 73);
    caption(cr, "Velvet", kVelvetKeyX + kKeyW / 2.0, 336);
    caption(cr, "Crunch", kCrunchKeyX + kKeyW / 2.0, 336);
    caption(cr, "Drive", kDriveTrackX + kHTrackW / 2.0, 388);
    caption(cr, "Output", 419, 80);
    caption(cr, "Attenuation", 419, 349);
    // Right-aligned, so the caption ends five pixels before the lamp however wide the letters turn
    // out.
    caption(cr, "Clip!", kLampX - 5, kLampY + kLampSize / 2.0, Align::right);
    caption(cr, "ReruDize", kLevellingKeyX + kKeyW / 2.0, 405);

    // Title and footer lettering.
    text(cr, "Orvelle", 24, 27, 30, true, rgb(6, 7, 9), Align::left, 1.0);
    // Drawn again one pixel higher in a light colour; the dark copy shows beneath as a shadow.
    text(cr, "Orvelle", 24, 26, 30, true, rgb(232, 235, 242), Align::left, 1.0);
    line(cr, 146.5, 15, 146.5, 39, rgb(80, 86, 100));
    text(cr, "Tube", 158, 26, 21, false, rgb(92, 158, 255), Align::left, 0.5);
    text(cr, "STEREO VALVE SATURATION", 466, 26, 9.5, true, rgb(128, 136, 152), Align::right, 1.6);
    text(cr, "ORVELLETUBE", 24, 437, 8.5, true, rgb(98, 105, 120), Align::left, 2.4);
    text(cr, "MADE BY ORVELLE", 466, 437, 8.5, true, rgb(98, 105, 120), Align::right, 2.4);

    drawEmblem(cr, 419, 391);

    screw(cr, 12, 68, 0.6);
    screw(cr, 478, 68, 2.1);
    screw(cr, 12, 410, 1.2);
    screw(cr, 478, 410, 0.2);

    Image out = c.image();
    // The grain goes on last, over lettering and screws alike, and before main cuts pieces from
    // this panel. The pieces under tracks, keys and lamp therefore carry the very same grain as
    // their surroundings.
    addGrain(out, 0, 0, kPanelW, kPanelH, 2);
    return out;
}

// ---- controls ---------------------------------------------------------------------------------

Image drawValueBox(int w, int h)
{
    Canvas c(w, h);
    cairo_t *cr = c.cr;
    verticalGradient(cr, 0, h, rgb(6, 14, 36), rgb(14, 30, 68));
    cairo_paint(cr);
    // Inset by half a pixel, the outline fills exactly the outermost ring of pixels.
    cairo_rectangle(cr, 0.5, 0.5, w - 1, h - 1);
    setColor(cr, rgb(3, 6, 16));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // A dark second row and a light last-but-one row make the box look sunk into the panel.
    line(cr, 1, 1.5, w - 1, 1.5, rgb(0, 0, 0), 1, 0.45);
    line(cr, 1, h - 1.5, w - 1, h - 1.5, rgb(52, 92, 170), 1, 0.55);
    return c.image();
}

// The meter's segments: 14 cells, the same geometry lit and unlit.
Image drawMeter(bool lit)
{
    Canvas c(kMeterW, kMeterH);
    cairo_t *cr = c.cr;
    setColor(cr, rgb(4, 6, 12));
    cairo_paint(cr);
    for (int i = 0; i < kMeterLeds; ++i) {
        // Both edges come from rounded boundaries, so the error does not add up. Cell 0 spans rows
        // 2 to 10 and cell 1 rows 14 to 23, leaving three dark rows between them. drawPreview cuts
        // the lit picture inside these gaps.
        const double y0 = std::round(double(i) * kMeterH / kMeterLeds) + 2;
        const double y1 = std::round(double(i + 1) * kMeterH / kMeterLeds) - 1;
        cairo_rectangle(cr, 3, y0, kMeterW - 6, y1 - y0);
        cairo_pattern_t *p = cairo_pattern_create_linear(3, 0, kMeterW - 3, 0);
        if (lit) {
            // Cells count from the top, so the two loudest segments are the paler ones.
            const bool hot = i < 2;
            cairo_pattern_add_color_stop_rgb(p, 0, hot ? 0.62 : 0.40, hot ? 0.84 : 0.70, 1.0);
            cairo_pattern_add_color_stop_rgb(p, 0.45, hot ? 0.80 : 0.58, hot ? 0.92 : 0.82, 1.0);
            cairo_pattern_add_color_stop_rgb(p, 1, hot ? 0.52 : 0.30, hot ? 0.74 : 0.60, 0.94);
        } else {
            cairo_pattern_add_color_stop_rgb(p, 0, 0.06, 0.11, 0.25);
            cairo_pattern_add_color_stop_rgb(p, 0.45, 0.09, 0.15, 0.32);
            cairo_pattern_add_color_stop_rgb(p, 1, 0.05, 0.09, 0.22);
        }
        cairo_set_source(cr, p);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
        // Brightens the first row of the cell as a highlight.
        line(cr, 3, y0 + 0.5, kMeterW - 3, y0 + 0.5, rgb(255, 255, 255), 1, lit ? 0.22 : 0.05);
    }
    return c.image();
}

void groove(cairo_t *cr, double x, double y, double w, double h)
{
    // Three layers: a light rim, a dark edge one pixel narrower and shorter, and the channel
    // itself. The difference leaves the rim visible at the right and bottom, as if lit from above.
    roundedRect(cr, x - 1, y - 1, w + 2, h + 2, 3.5);
    setColor(cr, rgb(90, 96, 110), 0.45);
    cairo_fill(cr);
    roundedRect(cr, x - 1, y - 1, w + 1, h + 1, 3);
    setColor(cr, rgb(4, 4, 6));
    cairo_fill(cr);
    roundedRect(cr, x, y, w, h, 2.5);
    setColor(cr, rgb(12, 13, 16));
    cairo_fill(cr);
}

Image drawVerticalTrack(const Image &under)
{
    Canvas c(under);
    // The channel is 5 pixels wide from x = 11, which centres it at 13.5, the middle of the
    // 27-pixel track. The blue line runs along that centre.
    groove(c.cr, 11, 5, 5, kVTrackH - 10);
    line(c.cr, 13.5, 8, 13.5, kVTrackH - 8, rgb(50, 100, 190), 1, 0.35);
    return c.image();
}

Image drawHorizontalTrack(const Image &under)
{
    Canvas c(under);
    // The channel covers rows 8 to 12, and the blue line at 10.5 runs through its middle row.
    groove(c.cr, 5, 8, kHTrackW - 10, 5);
    line(c.cr, 8, 10.5, kHTrackW - 8, 10.5, rgb(50, 100, 190), 1, 0.35);
    return c.image();
}

// A slider cap: a light body, fine ridges and one blue index line across its middle. The
// toolkit keys out pure white in handles, so no pixel reaches (255, 255, 255).
Image drawHandle(int w, int h, bool upright)
{
    // The canvas starts without any panel beneath, because a handle moves and cannot carry a fixed
    // background in its corners.
    Canvas c(w, h);
    cairo_t *cr = c.cr;
    setColor(cr, rgb(16, 17, 20));
    cairo_paint(cr);
    roundedRect(cr, 1, 1, w - 2, h - 2, 2.5);
    // The shading runs from top to bottom whichever way the ridges go, so the light falls alike on
    // vertical and horizontal sliders.
    cairo_pattern_t *p = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.90, 0.91, 0.93);
    cairo_pattern_add_color_stop_rgb(p, 0.5, 0.78, 0.80, 0.83);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.60, 0.62, 0.66);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    // Ridges on either side of the index line.
    const int along = upright ? h : w;  // the index line's length
    const int across = upright ? w : h; // the direction the ridges are spaced in
    // Three ridges on each side, five pixels apart; k = 0 is left out for the index line. With
    // across = 50, k = -3 gives 10 - 0.5 = 9.5: a dark line on row 9 and a light one on row 10.
    for (int k = -3; k <= 3; ++k) {
        if (k == 0)
            continue;
        const double pos = std::round(across / 2.0 + k * 5.0) - 0.5;
        if (upright) {
            line(cr, pos, 3, pos, h - 3, rgb(110, 114, 122), 1, 0.8);
            line(cr, pos + 1, 3, pos + 1, h - 3, rgb(236, 238, 241), 1, 0.7);
        } else {
            line(cr, 3, pos, w - 3, pos, rgb(110, 114, 122), 1, 0.8);
            line(cr, 3, pos + 1, w - 3, pos + 1, rgb(236, 238, 241), 1, 0.7);
        }
    }
    const double mid = across / 2.0;
    // A bar two pixels thick across the middle, two pixels short of each end. A cap 50 high has it
    // on rows 24 and 25, which is the centre that the scales refer to.
    cairo_rectangle(cr, upright ? mid - 1 : 2, upright ? 2 : mid - 1, upright ? 2 : along - 4,
                    upright ? along - 4 : 2);
    setColor(cr, rgb(36, 116, 236));
    cairo_fill(cr);
    // A soft top highlight and a darker lower lip give the cap its depth.
    line(cr, 2, 1.5, w - 2, 1.5, rgb(240, 241, 243), 1, 0.8);
    line(cr, 2, h - 1.5, w - 2, h - 1.5, rgb(60, 62, 68), 1, 0.8);
    Image out = c.image();
    // The colours above stay below pure white, and this pass enforces it for later changes too.
    // One step down to 0xFEFEFE cannot be seen but escapes the key colour.
    for (uint32_t &px : out.px)
        if (px == 0xFFFFFFu)
            px = 0xFEFEFEu;
    return out;
}

// A push key: grey when off, lit blue when on; the corners show the panel under it.
Image drawKey(const Image &under, bool on)
{
    Canvas c(under);
    cairo_t *cr = c.cr;
    // A dark rim first, then the body half a pixel smaller all round. Only the rounded shape is
    // painted, so the panel piece stays in the corners.
    roundedRect(cr, 0.5, 0.5, kKeyW - 1, kKeyH - 1, 3.5);
    setColor(cr, rgb(6, 7, 9));
    cairo_fill(cr);
    roundedRect(cr, 1, 1, kKeyW - 2, kKeyH - 2, 3);
    if (on)
        verticalGradient(cr, 1, kKeyH - 1, rgb(96, 164, 255), rgb(26, 86, 198));
    else
        verticalGradient(cr, 1, kKeyH - 1, rgb(132, 136, 144), rgb(78, 81, 88));
    cairo_fill(cr);
    line(cr, 4, 1.5, kKeyW - 4, 1.5, rgb(255, 255, 255), 1, on ? 0.45 : 0.3);
    // The key's centre slot: a dark mark when off, a bright bar when on.
    roundedRect(cr, kKeyW / 2.0 - 8, kKeyH / 2.0 - 1.5, 16, 3, 1.5);
    // The slot is 16 x 3 pixels, from (15, 9) to (31, 12) in a key of 46 x 21.
    setColor(cr, on ? rgb(205, 232, 255) : rgb(54, 56, 62));
    cairo_fill(cr);
    return c.image();
}

// The clip lamp: a metal bezel round a red lens, dark or lit.
Image drawLamp(const Image &under, bool lit)
{
    Canvas c(under);
    cairo_t *cr = c.cr;
    const double m = kLampSize / 2.0;
    // Circles laid one inside another: black at 11.5, metal at 10.5, lens at 8. What stays visible
    // is a one-pixel dark rim and a 2.5-pixel bezel.
    cairo_arc(cr, m, m, 11.5, 0, 2 * M_PI);
    setColor(cr, rgb(5, 5, 6));
    cairo_fill(cr);
    cairo_pattern_t *bezel = cairo_pattern_create_linear(0, 1, 0, kLampSize - 1);
    cairo_pattern_add_color_stop_rgb(bezel, 0, 0.70, 0.72, 0.76);
    cairo_pattern_add_color_stop_rgb(bezel, 1, 0.20, 0.21, 0.24);
    cairo_arc(cr, m, m, 10.5, 0, 2 * M_PI);
    cairo_set_source(cr, bezel);
    cairo_fill(cr);
    cairo_pattern_destroy(bezel);
    // The bright centre is moved two pixels up and left of the lens centre, so the lens looks lit
    // from that side.
    cairo_pattern_t *lens = cairo_pattern_create_radial(m - 2, m - 2, 0.5, m, m, 8);
    if (lit) {
        cairo_pattern_add_color_stop_rgb(lens, 0, 1.0, 0.80, 0.70);
        cairo_pattern_add_color_stop_rgb(lens, 0.35, 1.0, 0.26, 0.16);
        cairo_pattern_add_color_stop_rgb(lens, 1, 0.62, 0.04, 0.03);
    } else {
        cairo_pattern_add_color_stop_rgb(lens, 0, 0.36, 0.10, 0.09);
        cairo_pattern_add_color_stop_rgb(lens, 0.5, 0.22, 0.05, 0.05);
        cairo_pattern_add_color_stop_rgb(lens, 1, 0.10, 0.02, 0.02);
    }
    cairo_arc(cr, m, m, 8, 0, 2 * M_PI);
    cairo_set_source(cr, lens);
    cairo_fill(cr);
    cairo_pattern_destroy(lens);
    // Stroking at the lens radius darkens half a pixel on either side and hides the seam between
    // lens and bezel.
    cairo_arc(cr, m, m, 8, 0, 2 * M_PI);
    setColor(cr, rgb(0, 0, 0), 0.6);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_arc(cr, m - 2.5, m - 3, 2.2, 0, 2 * M_PI);
    setColor(cr, rgb(255, 240, 236), lit ? 0.7 : 0.25);
    cairo_fill(cr);
    return c.image();
}

// ---- the valve ------------------------------------------------------------------------------

constexpr double kGlassL = 44, kGlassR = 116, kGlassTop = 14, kGlassBottom = 168;
// 80 is midway between the glass walls at 44 and 116 and also half of the frame's width, so the
// glow is symmetrical.
constexpr double kCathodeX = 80, kCathodeY = 96;

void glassPath(cairo_t *cr)
{
    // The radius is half the glass width, 36, so the dome is a half circle centred at y = 14 + 36
    // = 50 that meets the straight walls smoothly. The path is left for the caller to fill, stroke
    // or clip with.
    const double r = (kGlassR - kGlassL) / 2;
    cairo_new_path(cr);
    cairo_move_to(cr, kGlassL, kGlassBottom);
    cairo_line_to(cr, kGlassL, kGlassTop + r);
    cairo_arc(cr, kGlassL + r, kGlassTop + r, r, M_PI, 2 * M_PI);
    cairo_line_to(cr, kGlassR, kGlassBottom);
    cairo_close_path(cr);
}

// Adds light of colour c with strength a (0..1) in a soft disc: brightness only ever grows.
void addGlow(cairo_t *cr, double cx, double cy, double radius, Rgb c, double a, double sx = 1,
             double sy = 1)
{
    // A strength of zero adds nothing, so the cold frame skips the work.
    if (a <= 0)
        return;
    cairo_save(cr);
    // This operator sums source and destination and stops at full brightness. The restore at the
    // end brings back normal painting as well as the coordinate system.
    cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
    // Moving the origin to the centre before scaling stretches the disc about its own middle.
    // Radius 10 with sx 0.8 and sy 4.2 becomes an ellipse reaching 8 pixels sideways and 42 up and
    // down.
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, sx, sy);
    cairo_pattern_t *p = cairo_pattern_create_radial(0, 0, 0, 0, 0, radius);
    cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, a);
    cairo_pattern_add_color_stop_rgba(p, 0.4, c.r, c.g, c.b, a * 0.45);
    // The light reaches zero exactly at the radius that is filled, so the disc has no visible
    // edge.
    cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0);
    cairo_set_source(cr, p);
    cairo_arc(cr, 0, 0, radius, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    cairo_restore(cr);
}

// One frame of the valve; glow 0 is the valve cold, 1 at full drive.
Image drawTube(double glow, Rgb colour)
{
    // Everything is painted from back to front; the order decides what the glow brightens and what
    // lies in front of it.
    Canvas c(kTubeW, kTubeH);
    cairo_t *cr = c.cr;

    cairo_pattern_t *bg = cairo_pattern_create_radial(80, 100, 10, 80, 100, 130);
    cairo_pattern_add_color_stop_rgb(bg, 0, 0.085, 0.09, 0.11);
    cairo_pattern_add_color_stop_rgb(bg, 1, 0.015, 0.017, 0.02);
    cairo_set_source(cr, bg);
    cairo_paint(cr);
    cairo_pattern_destroy(bg);

    // Socket: a metal ring over a dark bakelite base.
    roundedRect(cr, 34, 174, 92, 22, 4);
    verticalGradient(cr, 174, 196, rgb(40, 34, 30), rgb(14, 12, 11));
    cairo_fill(cr);
    roundedRect(cr, 38, 166, 84, 10, 3);
    verticalGradient(cr, 166, 176, rgb(150, 154, 162), rgb(52, 54, 60));
    cairo_fill(cr);
    line(cr, 40, 196.5, 120, 196.5, rgb(0, 0, 0), 1, 0.7);

    // Stem and leads inside the foot of the glass.
    cairo_move_to(cr, 58, kGlassBottom);
    cairo_curve_to(cr, 62, 156, 98, 156, 102, kGlassBottom);
    setColor(cr, rgb(70, 72, 78), 0.55);
    cairo_fill(cr);
    // Seven leads that draw together as they rise: at the foot they span x = 60 to 99.6, at the
    // top 66 to 93.6.
    for (int i = 0; i < 7; ++i) {
        const double x = 60 + i * 6.6;
        line(cr, x, 164, 66 + i * 4.6, 140, rgb(120, 112, 100), 0.8, 0.7);
    }

    // Support rods, mica spacers and the two anode plates.
    line(cr, 54.5, 44, 54.5, 150, rgb(128, 130, 136), 1, 0.8);
    line(cr, 105.5, 44, 105.5, 150, rgb(128, 130, 136), 1, 0.8);
    for (double y : {46.0, 136.0}) {
        roundedRect(cr, 49, y, 62, 4, 2);
        setColor(cr, rgb(176, 166, 144), 0.55);
        cairo_fill(cr);
    }
    // The plates cover x = 57 to 73 and 87 to 103, mirror images about the cathode at 80.
    for (double x0 : {57.0, 87.0}) {
        cairo_rectangle(cr, x0, 54, 16, 78);
        cairo_pattern_t *p = cairo_pattern_create_linear(x0, 0, x0 + 16, 0);
        cairo_pattern_add_color_stop_rgb(p, 0, 0.17, 0.175, 0.19);
        cairo_pattern_add_color_stop_rgb(p, 0.5, 0.30, 0.305, 0.32);
        cairo_pattern_add_color_stop_rgb(p, 1, 0.14, 0.145, 0.16);
        cairo_set_source(cr, p);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
        for (int k = 1; k < 4; ++k)
            line(cr, x0 + 4 * k + 0.5, 56, x0 + 4 * k + 0.5, 130, rgb(10, 10, 12), 1, 0.5);
    }

    // Grid and cathode between the plates.
    for (double y = 58; y < 130; y += 3)
        line(cr, 75, y + 0.5, 85, y + 1.5, rgb(150, 146, 138), 0.6, 0.55);
    cairo_rectangle(cr, 78.5, 52, 3, 84);
    setColor(cr, rgb(150, 150, 154));
    cairo_fill(cr);

    // Getter: the smoky silver flash in the dome.
    cairo_save(cr);
    // The clip keeps the rectangular flash within the dome's curve. The restore below lifts it
    // again, as a clip cannot be widened in any other simple way.
    glassPath(cr);
    cairo_clip(cr);
    cairo_pattern_t *getter = cairo_pattern_create_linear(0, kGlassTop, 0, kGlassTop + 30);
    cairo_pattern_add_color_stop_rgba(getter, 0, 0.55, 0.56, 0.60, 0.85);
    cairo_pattern_add_color_stop_rgba(getter, 0.55, 0.30, 0.31, 0.34, 0.55);
    cairo_pattern_add_color_stop_rgba(getter, 1, 0.2, 0.2, 0.22, 0);
    cairo_rectangle(cr, kGlassL, kGlassTop, kGlassR - kGlassL, 30);
    cairo_set_source(cr, getter);
    cairo_fill(cr);
    cairo_pattern_destroy(getter);
    roundedRect(cr, 66, 30, 28, 8, 3);
    setColor(cr, rgb(120, 122, 128), 0.8);
    cairo_fill(cr);
    cairo_restore(cr);

    // The glow: light added on top, so every channel of the glow's colour only grows with it.
    const double g = glow;
    // Three layers from wide and faint to narrow and strong, all scaled by g. At g = 0.5 their
    // strengths are 0.15, 0.375 and 0.45.
    addGlow(cr, kCathodeX, kCathodeY, 92, colour, 0.30 * g, 1.0, 1.15);
    addGlow(cr, kCathodeX, kCathodeY, 34, colour, 0.75 * g, 0.75, 1.6);
    addGlow(cr, kCathodeX, kCathodeY, 10, colour, 0.9 * g, 0.8, 4.2);
    // At g = 0 the colour is not used at all, so frame 0 of the blue and the red strip is the same
    // picture.
    if (g > 0) {
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
        cairo_rectangle(cr, 78.5, 52, 3, 84);
        // White is added along with the colour, which pushes the cathode itself towards white
        // while its surroundings keep the hue.
        setColor(cr, rgb(255, 255, 255), 0.25 * g);
        cairo_fill(cr);
        cairo_rectangle(cr, 78.5, 52, 3, 84);
        setColor(cr, colour, 0.5 * g);
        cairo_fill(cr);
        // The inner edges of the plates catch the light.
        for (double x0 : {71.0, 87.0}) {
            // x = 71 to 73 is the right edge of the left plate and 87 to 89 the left edge of the
            // right one.
            cairo_rectangle(cr, x0, 54, 2, 78);
            setColor(cr, colour, 0.35 * g);
            cairo_fill(cr);
        }
        glassPath(cr);
        cairo_set_line_width(cr, 1.5);
        setColor(cr, colour, 0.22 * g);
        cairo_stroke(cr);
        // Must come before the glass is drawn, or the reflections would also be added as light
        // instead of painted over.
        cairo_restore(cr);
    }

    // Glass: outline, a bright reflection at the left and a faint one at the right.
    glassPath(cr);
    setColor(cr, rgb(210, 220, 235), 0.035);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1.2);
    setColor(cr, rgb(170, 180, 196), 0.42);
    cairo_stroke(cr);
    cairo_save(cr);
    // The reflections are clipped to the glass and drawn after the glow, so they look alike in
    // cold and bright frames.
    glassPath(cr);
    cairo_clip(cr);
    cairo_pattern_t *shine = cairo_pattern_create_linear(kGlassL + 3, 0, kGlassL + 13, 0);
    cairo_pattern_add_color_stop_rgba(shine, 0, 1, 1, 1, 0);
    cairo_pattern_add_color_stop_rgba(shine, 0.4, 1, 1, 1, 0.26);
    cairo_pattern_add_color_stop_rgba(shine, 1, 1, 1, 1, 0);
    roundedRect(cr, kGlassL + 3, kGlassTop + 16, 10, kGlassBottom - kGlassTop - 26, 5);
    cairo_set_source(cr, shine);
    cairo_fill(cr);
    cairo_pattern_destroy(shine);
    roundedRect(cr, kGlassR - 9, kGlassTop + 28, 3, kGlassBottom - kGlassTop - 50, 1.5);
    setColor(cr, rgb(255, 255, 255), 0.08);
    cairo_fill(cr);
    cairo_restore(cr);

    return c.image();
}

// Channel a of the cold frame and b of the full glow, blended to frame k of the strip's n + 1:
// a + (b - a) * k / n, rounded half up (the packed form's blend of a strip's first and last
// frame, toolkit/packed_bitmap.h, which then stores the frames between in almost nothing).
uint32_t blendChannel(int a, int b, int k, int n)
{
    const int num = 2 * (b - a) * k + n, den = 2 * n;
    const int q = num / den - ((num % den != 0 && num < 0) ? 1 : 0);
    return uint32_t(a + q);
}

uint32_t blendPixel(uint32_t a, uint32_t b, int k, int n)
{
    uint32_t out = 0;
    for (int shift : {16, 8, 0})
        out |= blendChannel(int(a >> shift & 255), int(b >> shift & 255), k, n) << shift;
    return out;
}

// The 32 frames of a valve glowing ever more. The glow is light added to the cold valve, so the
// frames at twice the size are the cold and the fully lit valve drawn there and, between them,
// their blend by the glow's strength; the window-size strip draws each frame on its own.
Image drawStrip(Rgb colour)
{
    std::vector<Image> frames;
    if (gScale == 1) {
        for (int i = 0; i < kTubeFrames; ++i)
            frames.push_back(drawTube(double(i) / (kTubeFrames - 1), colour));
        return stack(frames);
    }
    const Image cold = drawTube(0, colour), lit = drawTube(1, colour);
    for (int i = 0; i < kTubeFrames; ++i) {
        Image frame = cold;
        for (size_t p = 0; p < frame.px.size(); ++p)
            frame.px[p] = blendPixel(cold.px[p], lit.px[p], i, kTubeFrames - 1);
        frames.push_back(frame);
    }
    return stack(frames);
}

// ---- output -----------------------------------------------------------------------------------

void put16(std::vector<unsigned char> &out, uint32_t v)
{
    // Low byte first, as BMP requires on any machine. Bits above the sixteenth are dropped.
    out.push_back(v & 255);
    out.push_back(v >> 8 & 255);
}
void put32(std::vector<unsigned char> &out, uint32_t v)
{
    // Splits the value into halves, low half first, so 0x00000036 is written as 36 00 00 00.
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// A BMP file: 14-byte file header, 40-byte information header, 24-bit rows bottom-up, each
// padded to four bytes.
bool writeBmp(const std::string &path, const Image &image)
{
    const uint32_t stride = (uint32_t(image.w) * 3 + 3) & ~3u;
    const uint32_t pixelBytes = stride * uint32_t(image.h);
    std::vector<unsigned char> out;
    out.reserve(54 + pixelBytes);
    out.push_back('B');
    out.push_back('M');
    put32(out, 54 + pixelBytes);
    put32(out, 0);
    put32(out, 54);
    put32(out, 40);
    put32(out, uint32_t(image.w));
    put32(out, uint32_t(image.h));
    put16(out, 1);
    put16(out, 24);
    put32(out, 0);
    put32(out, pixelBytes);
    put32(out, 2835 * uint32_t(gScale)); // 72 dpi at the window's size
    put32(out, 2835 * uint32_t(gScale));
    put32(out, 0);
    put32(out, 0);
    for (int y = image.h - 1; y >= 0; --y) {
        for (int x = 0; x < image.w; ++x) {
            const uint32_t p = image.at(x, y);
            out.push_back(p & 255);
            out.push_back(p >> 8 & 255);
            out.push_back(p >> 16 & 255);
        }
        for (uint32_t pad = uint32_t(image.w) * 3; pad < stride; ++pad)
            out.push_back(0);
    }
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && ok;
}

bool writePng(const std::string &path, const Image &image)
{
    // The picture is copied onto a canvas because cairo's PNG writer works on a surface.
    Canvas c(image);
    return cairo_surface_write_to_png(c.surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

// The whole panel in use, for looking at: handles placed, meters partly lit, lamp lit.
Image drawPreview(const Image &background, const std::map<int32_t, Image> &bmp)
{
    Image p = background;
    const auto topPart = [](const Image &src, int h) { return crop(src, 0, 0, src.w / gScale, h); };
    const auto meterAt = [&](int x, int y, int litLeds) {
        const int cut = int(std::round(double(kMeterLeds - litLeds) * kMeterH / kMeterLeds));
        blit(p, crop(bmp.at(kBmpInputMeterLit), 0, cut, kMeterW, kMeterH - cut), x, y + cut);
    };
    meterAt(kInputMeterX, kInputMeterY, 9);
    meterAt(kOutputMeterX, kOutputMeterY, 12);
    blit(p, bmp.at(kBmpInputHandle), kInputTrackX, kInputTrackY + 118 - 39);
    blit(p, bmp.at(kBmpOutputHandle), kOutputTrackX, kOutputTrackY + 30);
    blit(p, bmp.at(kBmpDriveHandle), kDriveTrackX + 60, kDriveTrackY);
    blit(p, crop(bmp.at(kBmpTubeBlue), 0, 22 * kTubeH, kTubeW, kTubeH), kTubeX, kTubeY);
    blit(p, bmp.at(kBmpVelvetOn), kVelvetKeyX, kVoicingKeyY);
    blit(p, crop(bmp.at(kBmpLevellingKey), 0, kKeyH, kKeyW, kKeyH), kLevellingKeyX, kLevellingKeyY);
    blit(p, topPart(bmp.at(kBmpClipLamp), kLampSize), kLampX, kLampY);
    return p;
}

// True when every control's rectangle in the layout table has the size its bitmap is drawn in
// here; otherwise says which does not.
bool layoutMatchesSizes()
{
    struct expected {
        int32_t bitmap, width, height;
    };
    // For pictures that are strips, the size expected is that of one frame: the valve's row has to
    // be 160 x 200 although its bitmap is 6400 high.
    const expected sizes[] = {
        {kBmpInputDisplay, kDisplayW, kDisplayH},
        {kBmpOutputDisplay, kDisplayW, kDisplayH},
        {kBmpDriveDisplay, kDriveDisplayW, kDisplayH},
        {kBmpInputMeterUnlit, kMeterW, kMeterH},
        {kBmpOutputMeterUnlit, kMeterW, kMeterH},
        {kBmpInputTrack, kVTrackW, kVTrackH},
        {kBmpOutputTrack, kVTrackW, kVTrackH},
        {kBmpDriveTrack, kHTrackW, kHTrackH},
        {kBmpVelvetOff, 2 * (kCrunchKeyX - kVelvetKeyX), kKeyH},
        {kBmpLevellingKey, kKeyW, kKeyH},
        {kBmpClipLamp, kLampSize, kLampSize},
        {kBmpTubeBlue, kTubeW, kTubeH},
    };
    // The loop goes on after a mismatch, so one run reports all of them.
    bool ok = true;
    for (const expected &e : sizes) {
        const parmDef &row = layoutRow(e.bitmap);
        if (row.right - row.left != e.width || row.bottom - row.top != e.height) {
            std::fprintf(stderr,
                         "tube_artwork: the layout row of bitmap %d is %d x %d, not %d x %d\n",
                         e.bitmap, row.right - row.left, row.bottom - row.top, e.width, e.height);
            ok = false;
        }
    }
    return ok;
}

// Every bitmap, drawn at gScale pixels per window unit.
std::map<int32_t, Image> drawAll()
{
    const Image base = drawBasePanel();
    std::map<int32_t, Image> bmp;

    bmp[kBmpInputDisplay] = drawValueBox(kDisplayW, kDisplayH);
    bmp[kBmpOutputDisplay] = bmp[kBmpInputDisplay];
    bmp[kBmpDriveDisplay] = drawValueBox(kDriveDisplayW, kDisplayH);
    bmp[kBmpInputMeterLit] = drawMeter(true);
    bmp[kBmpInputMeterUnlit] = drawMeter(false);
    bmp[kBmpOutputMeterLit] = bmp[kBmpInputMeterLit];
    bmp[kBmpOutputMeterUnlit] = bmp[kBmpInputMeterUnlit];
    bmp[kBmpInputTrack] =
        drawVerticalTrack(crop(base, kInputTrackX, kInputTrackY, kVTrackW, kVTrackH));
    bmp[kBmpOutputTrack] =
        drawVerticalTrack(crop(base, kOutputTrackX, kOutputTrackY, kVTrackW, kVTrackH));
    bmp[kBmpDriveTrack] =
        drawHorizontalTrack(crop(base, kDriveTrackX, kDriveTrackY, kHTrackW, kHTrackH));
    bmp[kBmpInputHandle] = drawHandle(kVTrackW, kVHandleH, false);
    bmp[kBmpOutputHandle] = bmp[kBmpInputHandle];
    bmp[kBmpDriveHandle] = drawHandle(kHHandleW, kHTrackH, true);

    const Image velvetUnder = crop(base, kVelvetKeyX, kVoicingKeyY, kKeyW, kKeyH);
    const Image crunchUnder = crop(base, kCrunchKeyX, kVoicingKeyY, kKeyW, kKeyH);
    const Image levelUnder = crop(base, kLevellingKeyX, kLevellingKeyY, kKeyW, kKeyH);
    bmp[kBmpVelvetOff] = drawKey(velvetUnder, false);
    bmp[kBmpVelvetOn] = drawKey(velvetUnder, true);
    bmp[kBmpCrunchOff] = drawKey(crunchUnder, false);
    bmp[kBmpCrunchOn] = drawKey(crunchUnder, true);
    bmp[kBmpVelvetKey] = stack({bmp[kBmpVelvetOff], bmp[kBmpVelvetOn]});
    bmp[kBmpCrunchKey] = stack({bmp[kBmpCrunchOff], bmp[kBmpCrunchOn]});
    bmp[kBmpLevellingKey] = stack({drawKey(levelUnder, false), drawKey(levelUnder, true)});

    const Image lampUnder = crop(base, kLampX, kLampY, kLampSize, kLampSize);
    const Image lampLit = drawLamp(lampUnder, true);
    bmp[kBmpClipLamp] = stack({lampLit, lampLit});

    bmp[kBmpTubeBlue] = drawStrip(kBlueGlow);
    bmp[kBmpTubeRed] = drawStrip(kRedGlow);

    // The background is the base panel with every control composited at rest, so that each
    // control's resting picture matches it exactly.
    Image background = base;
    blit(background, bmp[kBmpInputDisplay], kInputDisplayX, kInputDisplayY);
    blit(background, bmp[kBmpOutputDisplay], kOutputDisplayX, kOutputDisplayY);
    blit(background, bmp[kBmpDriveDisplay], kDriveDisplayX, kDriveDisplayY);
    blit(background, bmp[kBmpInputMeterUnlit], kInputMeterX, kInputMeterY);
    blit(background, bmp[kBmpOutputMeterUnlit], kOutputMeterX, kOutputMeterY);
    blit(background, bmp[kBmpInputTrack], kInputTrackX, kInputTrackY);
    blit(background, bmp[kBmpOutputTrack], kOutputTrackX, kOutputTrackY);
    blit(background, bmp[kBmpDriveTrack], kDriveTrackX, kDriveTrackY);
    blit(background, bmp[kBmpVelvetOff], kVelvetKeyX, kVoicingKeyY);
    blit(background, bmp[kBmpCrunchOff], kCrunchKeyX, kVoicingKeyY);
    blit(background, crop(bmp[kBmpLevellingKey], 0, 0, kKeyW, kKeyH), kLevellingKeyX,
         kLevellingKeyY);
    blit(background, drawLamp(lampUnder, false), kLampX, kLampY);
    blit(background, crop(bmp[kBmpTubeBlue], 0, 0, kTubeW, kTubeH), kTubeX, kTubeY);
    bmp[kBmpBackground] = background;
    return bmp;
}

// PNG views of the pictures for looking at; the names carry the scale above 1.
bool writePreviews(const std::string &dir, const std::map<int32_t, Image> &bmp)
{
    const std::string suffix = gScale == 1 ? "" : "@" + std::to_string(gScale) + "x";
    const Image &background = bmp.at(kBmpBackground);
    bool ok = writePng(dir + "/background" + suffix + ".png", background) &&
              writePng(dir + "/panel" + suffix + ".png", drawPreview(background, bmp));
    for (int frame : {0, 8, 16, 24, 31}) {
        for (int32_t strip : {kBmpTubeBlue, kBmpTubeRed}) {
            const std::string name = dir + "/tube_" + std::to_string(strip) + "_" +
                                     std::to_string(frame) + suffix + ".png";
            ok = writePng(name, crop(bmp.at(strip), 0, frame * kTubeH, kTubeW, kTubeH)) && ok;
        }
    }
    return ok;
}

} // namespace

// [ui]
int main(int argc, char **argv)
{
    if (argc == 2 && std::string(argv[1]) == "--cairo-version") {
        std::printf("cairo %s\n", cairo_version_string());
        return 0;
    }
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s <bitmap dir> [<preview dir>] | --cairo-version\n", argv[0]);
        return 2;
    }
    const std::string outDir = argv[1];
    if (!layoutMatchesSizes())
        return 1;

    int status = 0;
    for (int scale : {1, 2}) {
        gScale = scale;
        const std::map<int32_t, Image> bmp = drawAll();
        const std::string dir = scale == 1 ? outDir : outDir + "/" + std::to_string(scale) + "x";
        for (int32_t number : kAllBitmaps) {
            const std::string path = dir + "/" + std::to_string(number) + ".bmp";
            if (!writeBmp(path, bmp.at(number))) {
                std::fprintf(stderr, "tube_artwork: cannot write %s\n", path.c_str());
                status = 1;
            }
        }
        if (argc == 3 && !writePreviews(argv[2], bmp)) {
            std::fprintf(stderr, "tube_artwork: cannot write the previews into %s\n", argv[2]);
            status = 1;
        }
    }
    return status;
}
