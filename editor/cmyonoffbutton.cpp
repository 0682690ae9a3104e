// CMyOnOffButton: the press, the wait for the release and the switch.
#include "editor/cmyonoffbutton.h"

#include "toolkit/cdrawcontext.h"

using namespace VSTGUI;

CMyOnOffButton::CMyOnOffButton(const CRect &size, CControlListener *listener, int32_t tag,
                               CBitmap *image)
    : COnOffButton(size, listener, tag, image, kPreListenerUpdate)
{
}

CMyOnOffButton::~CMyOnOffButton() = default;

void CMyOnOffButton::mouse(CDrawContext *context, CPoint &, int32_t buttons)
{
    if (!acceptsPress(context, buttons))
        return;

    beginEdit();
    // The pointer's position is not looked at again: a release anywhere completes the click.
    // A window that goes away during the press ends the drag unswitched.
    held = kLButton;
    runDrag(context, drag_order::stepFirst);
}

bool CMyOnOffButton::dragStep(CDrawContext *context)
{
    // The release read at one step switches at the next, after the idle between them.
    if (held & kLButton) {
        held = context->getMouseButtons();
        return true;
    }
    setValue(static_cast<int32_t>(value) == 0 ? 1.f : 0.f);
    finishEdit(context);
    doIdleStuff();
    return false;
}
