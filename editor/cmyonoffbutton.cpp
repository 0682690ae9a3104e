// CMyOnOffButton: the press, the wait for the release and the switch.
#include "editor/cmyonoffbutton.h"

#include "toolkit/cdrawcontext.h"

using namespace VSTGUI;

namespace {
constexpr int32_t kModifierBits = kShift | kControl | kAlt | kApple;
}

CMyOnOffButton::CMyOnOffButton(const CRect &size, CControlListener *listener, int32_t tag,
                               CBitmap *image)
    : COnOffButton(size, listener, tag, image, kPreListenerUpdate)
{
}

CMyOnOffButton::~CMyOnOffButton() = default;

void CMyOnOffButton::mouse(CDrawContext *context, CPoint &, int32_t buttons)
{
    if (!getMouseEnabled())
        return;
    if (buttons == -1)
        buttons = context->getMouseButtons();
    if (!(buttons & kLButton))
        return;
    if (listener && (buttons & kModifierBits) &&
        listener->controlModifierClicked(context, this, buttons) != 0)
        return;

    beginEdit();
    // The pointer's position is not looked at again: a release anywhere completes the click.
    int32_t held;
    do {
        held = context->getMouseButtons();
        doIdleStuff();
    } while (held & kLButton);

    setValue(static_cast<int32_t>(value) == 0 ? 1.f : 0.f);
    if (listener)
        listener->valueChanged(context, this);
    endEdit();
    doIdleStuff();
}
