// renderGallery: a frame of stock controls on synthetic bitmaps, written as a PNG file.
#include "toolkit/tools/gallery.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "toolkit/cbitmap.h"
#include "toolkit/cdrawcontext.h"
#include "toolkit/cframe.h"
#include "toolkit/controls/canimknob.h"
#include "toolkit/controls/ckickbutton.h"
#include "toolkit/controls/conoffbutton.h"
#include "toolkit/controls/cparamdisplay.h"
#include "toolkit/controls/cslider.h"
#include "toolkit/controls/cvumeter.h"
#include "toolkit/draw/cairo/cairo_drawcontext.h"

using namespace VSTGUI;

namespace {

// Renders a fixed scene of controls into a PNG without running an event loop. The small builder
// functions compute each bitmap pixel by pixel through picture, and renderGallery lays the
// controls out at hard-coded coordinates, sets their values, draws the frame once and writes its
// draw context out. Bitmap sizes and control rectangles are separate literals that have to be
// changed together. Each bitmap starts with a reference owned by renderGallery, which drops it
// once the last view using that bitmap is built; drawing comes later, so it relies on the views'
// own references.
constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 420;

// Components are neither clamped nor masked, so each must lie in 0 to 255 or it spills into its
// neighbours; rgb(40, 43, 50) gives 0x282B32.
uint32_t rgb(int r, int g, int b)
{
    return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// A picture filled by f(x, y).
template <typename F> CBitmap *picture(int32_t w, int32_t h, F f)
{
    // Rows are stored top first without padding: in a picture 50 wide, pixel (3, 2) lands at index
    // 103.
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            px[size_t(y) * size_t(w) + x] = f(x, y);
    // The caller owns the new bitmap's reference and must call forget() on it.
    return new CBitmap(w, h, std::move(px));
}

CBitmap *background()
{
    return picture(kWidth, kHeight, [](int32_t x, int32_t y) {
        // The plain colour between the grid lines is the one knobStrip uses outside its disc, so
        // the two need to change together.
        const bool grid = x % 40 == 0 || y % 40 == 0;
        return grid ? rgb(52, 56, 64) : rgb(40, 43, 50);
    });
}

// A groove along the long side, with a white pixel frame so that keyed drawing shows.
CBitmap *track(int32_t w, int32_t h)
{
    const bool vertical = h > w;
    return picture(w, h, [=](int32_t x, int32_t y) {
        const int32_t across = vertical ? x : y;
        // The groove is four pixels wide: for a width of 27 the middle is 13 and columns 11 to 14
        // are dark.
        const int32_t middle = (vertical ? w : h) / 2;
        if (across >= middle - 2 && across <= middle + 1)
            return rgb(10, 12, 16);
        return rgb(70, 76, 88);
    });
}

// A light cap crossed by a blue line; no pure white anywhere.
CBitmap *handle(int32_t w, int32_t h)
{
    const bool vertical = h > w;
    return picture(w, h, [=](int32_t x, int32_t y) {
        // Tested before the line, so the border stays unbroken where the blue line meets it.
        if (x == 0 || y == 0 || x == w - 1 || y == h - 1)
            return rgb(90, 90, 96);
        const int32_t along = vertical ? y : x;
        const int32_t middle = (vertical ? h : w) / 2;
        // Two pixels centre the line on an even length: for 50 they are rows 24 and 25.
        if (along == middle || along == middle - 1)
            return rgb(30, 90, 220);
        return rgb(214, 216, 222);
    });
}

CBitmap *meterImage(bool lit)
{
    return picture(22, 174, [=](int32_t x, int32_t y) {
        // Bars of ten rows are parted by two dark ones, with two dark columns on either side. Both
        // images share this mask and differ only in bar colour.
        if (y % 12 >= 10 || x < 2 || x > 19)
            return rgb(8, 10, 20);
        return lit ? rgb(120, 200, 255) : rgb(20, 40, 80);
    });
}

// Two frames of a key: grey (off) over blue (on).
CBitmap *keyImage(int32_t w, int32_t frameHeight)
{
    return picture(w, frameHeight * 2, [=](int32_t x, int32_t y) {
        const bool on = y >= frameHeight;
        // The row within its own frame, so that each of the two stacked frames gets a complete
        // border.
        const int32_t fy = y % frameHeight;
        if (x == 0 || fy == 0 || x == w - 1 || fy == frameHeight - 1)
            return rgb(20, 20, 24);
        return on ? rgb(40, 110, 230) : rgb(150, 150, 156);
    });
}

// A knob strip: frames of a disc with a pointer turning from 7 to 5 o'clock.
CBitmap *knobStrip(int32_t side, int32_t frames)
{
    return picture(side, side * frames, [=](int32_t x, int32_t y) {
        const int32_t frame = y / side;
        // Measured from pixel centres, which keeps the disc symmetric: with side 40, x runs from
        // -19.5 to 19.5.
        const double cx = x - side / 2.0 + 0.5, cy = (y % side) - side / 2.0 + 0.5;
        const double r = side / 2.0 - 1;
        if (cx * cx + cy * cy > r * r)
            return rgb(40, 43, 50);
        // Needs at least two frames, since one would divide by zero. With 31 frames each step is 9
        // degrees and frame 15 points straight up.
        const double angle = -135.0 + 270.0 * frame / (frames - 1);
        const double rad = angle * 3.14159265358979 / 180.0;
        // The cosine is negated because y grows downwards; -135 degrees then points down and to
        // the left.
        const double px = std::sin(rad), py = -std::cos(rad);
        // Projecting onto the pointer's direction gives the distance along it, and the cross
        // product below gives the distance to its side. Requiring a positive projection draws one
        // arm instead of a full diameter.
        const double along = cx * px + cy * py;
        const double off = cx * py - cy * px;
        if (along > 0 && along < r && off > -1.5 && off < 1.5)
            return rgb(250, 180, 40);
        return rgb(90, 94, 104);
    });
}

void readoutText(float value, char *text, void *)
{
    // The caller's buffer must hold 256 bytes. A value of 0.5 becomes "6.0 dB".
    std::snprintf(text, 256, "%.1f dB", value * 12.0);
}

template <typename T> void add(CFrame &frame, T *view)
{
    frame.addView(view);
}

} // namespace

// Returns 0 when the PNG was written and 1 when writing failed.
int renderGallery(const char *pngPath)
{
    CFrame frame(CRect(0, 0, kWidth, kHeight), nullptr, nullptr);
    CBitmap *bg = background();
    frame.setBackground(bg);
    bg->forget();

    // Vertical sliders at 0, 0.5 and 1 (0 at the bottom).
    CBitmap *vTrack = track(27, 168);
    CBitmap *vHandle = handle(27, 50);
    // Also used by the horizontal slider and knob loops below, so a change here alters all three
    // groups.
    const float sliderValues[] = {0.f, 0.5f, 1.f};
    for (int i = 0; i < 3; ++i) {
        // 27 by 168, the size of the track picture; the 40-pixel pitch leaves 13 between sliders.
        CRect r(20 + i * 40, 20, 47 + i * 40, 188);
        auto *s = new CVerticalSlider(r, nullptr, i, CPoint(0, 0), r.height(), vHandle, vTrack);
        s->setFreeClick(false);
        s->setValue(sliderValues[i]);
        add(frame, s);
    }
    vTrack->forget();
    vHandle->forget();

    // Horizontal sliders at 0, 0.5 and 1 (0 at the left).
    CBitmap *hTrack = track(149, 22);
    CBitmap *hHandle = handle(48, 22);
    for (int i = 0; i < 3; ++i) {
        CRect r(150, 20 + i * 40, 299, 42 + i * 40);
        auto *s =
            new CHorizontalSlider(r, nullptr, 3 + i, CPoint(0, 0), r.width(), hHandle, hTrack);
        s->setValue(sliderValues[i]);
        add(frame, s);
    }
    hTrack->forget();
    hHandle->forget();

    // Meters at several values; 1.2 shows full.
    CBitmap *lit = meterImage(true);
    CBitmap *unlit = meterImage(false);
    const float meterValues[] = {0.f, 0.25f, 0.5f, 0.75f, 1.f, 1.2f};
    for (int i = 0; i < 6; ++i) {
        // Each rectangle matches the 22 by 174 meter images.
        auto *m =
            new CVuMeter(CRect(330 + i * 32, 20, 352 + i * 32, 194), lit, unlit, 14, kVertical);
        m->setDecreaseStepValue(1.1f);
        m->setValue(meterValues[i]);
        add(frame, m);
    }
    lit->forget();
    unlit->forget();

    // On/off buttons, off and on.
    CBitmap *key = keyImage(46, 21);
    for (int i = 0; i < 2; ++i) {
        auto *b = new COnOffButton(CRect(20 + i * 60, 220, 66 + i * 60, 241), nullptr, 10 + i, key);
        b->setValue(float(i));
        add(frame, b);
    }
    key->forget();

    // A kick button (two 16-pixel frames) and an anim knob at 0, 0.5 and 1.
    CBitmap *kick = keyImage(40, 16);
    add(frame, new CKickButton(CRect(150, 220, 190, 236), nullptr, 12, 16, kick, CPoint(0, 0)));
    kick->forget();
    // An odd frame count gives the strip an exact middle position.
    CBitmap *knob = knobStrip(40, 31);
    for (int i = 0; i < 3; ++i) {
        auto *k = new CAnimKnob(CRect(220 + i * 50, 210, 260 + i * 50, 250), nullptr, 13 + i, knob,
                                CPoint(0, 0));
        k->setValue(sliderValues[i]);
        add(frame, k);
    }
    knob->forget();

    // Param displays: one on a bitmap box with a conversion routine, three plain in each alignment.
    CBitmap *box = picture(50, 15, [](int32_t, int32_t) { return rgb(16, 24, 70); });
    auto *readout = new CParamDisplay(CRect(20, 280, 70, 295), box, 0);
    box->forget();
    readout->setFont(kNormalFontSmall);
    readout->setFontColor(kWhiteCColor);
    readout->setStringConvert(readoutText);
    readout->setValue(0.5f);
    add(frame, readout);
    for (int i = 0; i < 3; ++i) {
        auto *d =
            new CParamDisplay(CRect(100 + i * 110, 280, 200 + i * 110, 300), nullptr, kFrameStyle);
        d->setBackColor(kGreyCColor);
        d->setFrameColor(kBlackCColor);
        d->setFontColor(kBlackCColor);
        d->setFont(kNormalFont);
        // The loop index itself serves as the alignment constant.
        d->setHoriAlign(i);
        d->setValue(0.25f * float(i + 1));
        add(frame, d);
    }
    // Every font id, as captions.
    for (int id = 0; id < kNumStandardFonts; ++id) {
        // Four captions to a row: id 5 goes to column 1 of row 1, at (170, 360). Two rows fit; a
        // third would end at y 430, below the 420-pixel frame.
        auto *d = new CParamDisplay(CRect(20 + (id % 4) * 150, 320 + (id / 4) * 40,
                                          160 + (id % 4) * 150, 350 + (id / 4) * 40),
                                    nullptr, 0);
        d->setFont(static_cast<CFont>(id));
        d->setFontColor(CColor{230, 230, 230, 255});
        d->setBackColor(CColor{60, 64, 74, 255});
        // Each caption shows its own font id as its value, which tells the fonts apart in the
        // picture.
        d->setValue(float(id));
        add(frame, d);
    }

    CDrawContext *context = frame.createDrawContext();
    // Must come before the write, which saves what this context holds.
    frame.draw(context);
    return writeContextPng(context, pngPath) ? 0 : 1;
}
