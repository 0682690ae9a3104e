// CKickButton: 1 while held over the key, back to 0 at the release.
#include "toolkit/controls/ckickbutton.h"

#include "toolkit/cbitmap.h"
#include "toolkit/cdrawcontext.h"

namespace VSTGUI {

CKickButton::CKickButton(const CRect &rect, CControlListener *l, int32_t t, int32_t imageHeight,
                         CBitmap *background, const CPoint &off)
    : CControl(rect, l, t, background), offset(off), heightOfOneImage(imageHeight)
{
}

void CKickButton::draw(CDrawContext *context)
{
    if (pBackground) {
        const int32_t frameOffset = value > 0.5f ? heightOfOneImage : 0;
        pBackground->draw(context, size, CPoint(offset.h, offset.v + frameOffset));
    }
    setDirty(false);
}

void CKickButton::mouse(CDrawContext *context, CPoint &where, int32_t buttons)
{
    if (!acceptsPress(context, buttons))
        return;

    auto report = [&](float v) {
        if (v == value)
            return;
        value = v;
        if (listener)
            listener->valueChanged(context, this);
    };
    beginEdit();
    report(1.f);
    // Held: lit while the pointer is over the key, unlit when it leaves.
    for (;;) {
        doIdleStuff();
        if (isFrameClosed())
            return;
        if (!(context->getMouseButtons() & kLButton))
            break;
        CPoint now = where;
        context->getMouseLocation(now);
        report(size.pointInsideInclusive(now) ? 1.f : 0.f);
    }
    report(0.f);
    endEdit();
}

} // namespace VSTGUI
