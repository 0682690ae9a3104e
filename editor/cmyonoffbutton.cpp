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
    int32_t held;
    do {
        held = context->getMouseButtons();
        doIdleStuff();
        if (isFrameClosed())
            return; // the window went away during the press: no switch
    } while (held & kLButton);

    setValue(static_cast<int32_t>(value) == 0 ? 1.f : 0.f);
    finishEdit(context);
    doIdleStuff();
}
