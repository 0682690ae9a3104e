// CKickButton: 1 while held over the key, back to 0 at the release.
#include "toolkit/controls/ckickbutton.h"

#include "toolkit/cbitmap.h"
#include "toolkit/cdrawcontext.h"

namespace VSTGUI {

// Works as a momentary key with two frames, the lit one below the unlit one. A press begins an
// edit and reports 1, then each drag step reports 1 or 0 as the pointer is over the key or off it.
// The release reports 0 and ends the edit.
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

    pressedAt = where;
    beginEdit();
    report(context, 1.f);
    runDrag(context, drag_order::idleFirst);
}

void CKickButton::report(CDrawContext *context, float v)
{
    // A pointer resting on the key yields the same value at each step; the listener hears only
    // changes.
    if (v == value)
        return;
    value = v;
    if (listener)
        listener->valueChanged(context, this);
}

bool CKickButton::dragStep(CDrawContext *context)
{
    // Held: lit while the pointer is over the key, unlit when it leaves.
    if (!(context->getMouseButtons() & kLButton)) {
        // Comes before endEdit so the fall to 0 belongs to the edit; silent if the pointer had
        // already left the key.
        report(context, 0.f);
        endEdit();
        return false;
    }
    CPoint now = pressedAt;
    context->getMouseLocation(now);
    report(context, size.pointInsideInclusive(now) ? 1.f : 0.f);
    return true;
}

} // namespace VSTGUI
