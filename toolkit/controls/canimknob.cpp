// CAnimKnob: a knob drawn from a strip of frames, turned by dragging up and down.
#include "toolkit/controls/canimknob.h"

#include <cmath>

#include "toolkit/cbitmap.h"
#include "toolkit/cdrawcontext.h"

namespace VSTGUI {

namespace {
// Pixels of vertical travel for the whole range from 0 to 1.
constexpr float kLinearRangePixels = 200.f;
} // namespace

CAnimKnob::CAnimKnob(const CRect &rect, CControlListener *l, int32_t t, CBitmap *background,
                     const CPoint &off)
    : CControl(rect, l, t, background), offset(off), heightOfOneImage(rect.height()), subPixmaps(0)
{
    if (background && heightOfOneImage > 0)
        subPixmaps = background->getHeight() / heightOfOneImage;
}

void CAnimKnob::draw(CDrawContext *context)
{
    if (pBackground && subPixmaps > 0) {
        float v = value < 0.f ? 0.f : (value > 1.f ? 1.f : value);
        const int32_t index = static_cast<int32_t>(v * float(subPixmaps - 1) + 0.5f);
        pBackground->draw(context, size, CPoint(offset.h, offset.v + index * heightOfOneImage));
    }
    setDirty(false);
}

void CAnimKnob::mouse(CDrawContext *context, CPoint &where, int32_t buttons)
{
    if (!acceptsPress(context, buttons))
        return;
    if (buttons & kControl) {
        value = defaultValue;
        bounceValue();
        reportEdit(context);
        return;
    }

    // Linear drag: up raises the value, from where the knob was grabbed.
    startValue = value;
    startWhere = where;
    beginEdit();
    runDrag(context, drag_order::stepFirst);
}

bool CAnimKnob::dragStep(CDrawContext *context)
{
    if (!(context->getMouseButtons() & kLButton)) {
        endEdit();
        return false;
    }
    CPoint now = startWhere;
    context->getMouseLocation(now);
    const float old = value;
    value = startValue + float(startWhere.v - now.v) / kLinearRangePixels;
    bounceValue();
    if (value != old && listener)
        listener->valueChanged(context, this);
    return true;
}

} // namespace VSTGUI
