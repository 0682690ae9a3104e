// CVuMeter: a column (or row) of LEDs, lit image over unlit image, with a falling display.
#include "toolkit/controls/cvumeter.h"

#include "toolkit/cbitmap.h"
#include "toolkit/cdrawcontext.h"

namespace VSTGUI {

namespace {
// Draws a level meter whose display rises at once and falls in steps. Each draw moves shownValue
// towards the clamped value and turns it into whole lit LEDs. isDirty compares the two, so the
// meter still reports itself dirty after a draw until the fall has reached the value. Both bitmaps
// are held by counted references from constructor to destructor.
float clamp01(float v)
{
    return v < 0.f ? 0.f : (v > 1.f ? 1.f : v);
}
} // namespace

// A count of zero or less becomes 1, because draw divides by nbLed.
CVuMeter::CVuMeter(const CRect &rect, CBitmap *on, CBitmap *off, int32_t leds, int32_t s)
    : CControl(rect), onBitmap(on), offBitmap(off), nbLed(leds > 0 ? leds : 1), style(s)
{
    if (onBitmap)
        onBitmap->remember();
    if (offBitmap)
        offBitmap->remember();
}

CVuMeter::~CVuMeter()
{
    if (onBitmap)
        onBitmap->forget();
    if (offBitmap)
        offBitmap->forget();
}

float CVuMeter::nextShown() const
{
    // A rising value shows at once; a falling one by at most the decrease step per redraw.
    const float target = clamp01(value);
    const float shown = shownValue - decreaseValue;
    return shown < target ? target : clamp01(shown);
}

int32_t CVuMeter::litOf(float shown) const
{
    const int32_t lit = static_cast<int32_t>(float(nbLed) * shown + 0.5f);
    return lit > nbLed ? nbLed : lit;
}

bool CVuMeter::isDirty() const
{
    // The picture is the number of LEDs lit: a new value that lights as many draws nothing.
    // A fall still under way (a decrease step smaller than the drop) goes on step by step.
    const float next = nextShown();
    return dirty || litOf(next) != drawnLit || next > clamp01(value);
}

void CVuMeter::draw(CDrawContext *context)
{
    shownValue = nextShown();
    const int32_t lit = litOf(shownValue);
    drawnLit = lit;
    if (style & kHorizontal) {
        const int32_t litWidth = lit * size.width() / nbLed;
        CRect litPart(size.left, size.top, size.left + litWidth, size.bottom);
        CRect unlitPart(size.left + litWidth, size.top, size.right, size.bottom);
        if (onBitmap)
            onBitmap->draw(context, litPart, CPoint(0, 0));
        if (offBitmap)
            offBitmap->draw(context, unlitPart, CPoint(litWidth, 0));
    } else {
        const int32_t litHeight = lit * size.height() / nbLed;
        const int32_t split = size.bottom - litHeight;
        CRect unlitPart(size.left, size.top, size.right, split);
        CRect litPart(size.left, split, size.right, size.bottom);
        if (offBitmap)
            offBitmap->draw(context, unlitPart, CPoint(0, 0));
        if (onBitmap)
            onBitmap->draw(context, litPart, CPoint(0, size.height() - litHeight));
    }
    setDirty(false);
}

} // namespace VSTGUI
