// COnOffButton: a two-frame key that switches at the press.
#include "toolkit/controls/conoffbutton.h"

#include "toolkit/cbitmap.h"
#include "toolkit/cdrawcontext.h"

namespace VSTGUI {

COnOffButton::COnOffButton(const CRect &rect, CControlListener *l, int32_t t, CBitmap *background,
                           int32_t s)
    : CControl(rect, l, t, background), style(s)
{
}

void COnOffButton::draw(CDrawContext *context)
{
    if (pBackground) {
        const int32_t frameOffset = value == 0.f ? 0 : pBackground->getHeight() / 2;
        pBackground->draw(context, size, CPoint(0, frameOffset));
    }
    setDirty(false);
}

void COnOffButton::mouse(CDrawContext *context, CPoint &, int32_t buttons)
{
    if (!acceptsPress(context, buttons))
        return;

    value = static_cast<int32_t>(value) == 0 ? 1.f : 0.f;
    // Pre-listener update: the key shows its new state before the listener hears of it.
    if (style == kPreListenerUpdate) {
        doIdleStuff();
        if (isFrameClosed())
            return;
    }
    if (listener) {
        beginEdit();
        listener->valueChanged(context, this);
        endEdit();
    }
    if (style == kPostListenerUpdate)
        doIdleStuff();
}

} // namespace VSTGUI
