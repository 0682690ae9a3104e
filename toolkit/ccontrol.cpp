// CControl: value, dirty tracking against the value last drawn, and the edit calls to the host.
#include "toolkit/ccontrol.h"

#include <cstring>

#include "toolkit/cframe.h"
#include "toolkit/gui_editor.h"
#include "toolkit/platform/platform.h"

namespace VSTGUI {

CControl::CControl(const CRect &rect, CControlListener *l, int32_t t, CBitmap *background)
    : CView(rect), listener(l), tag(t)
{
    if (background)
        setBackground(background);
}

void CControl::bounceValue()
{
    if (value > vmax)
        value = vmax;
    else if (value < vmin)
        value = vmin;
}

void CControl::beginEdit()
{
    reportedValue = value;
    if (frame && frame->getEditor())
        frame->getEditor()->beginEdit(tag);
}

void CControl::endEdit()
{
    if (frame && frame->getEditor())
        frame->getEditor()->endEdit(tag);
}

void CControl::doIdleStuff()
{
    // A frame that follows drags by idle is inside the host's idle call already: it paints
    // when the step returns.
    if (isFrameClosed() || (frame && frame->followsDragsByIdle()))
        return;
    if (frame && frame->getEditor()) {
        frame->getEditor()->doIdleStuff();
        return;
    }
    // A frame without an editor (tools, tests): keep painting, and do not spin.
    platform::pause(1);
    if (frame)
        frame->idle();
}

bool CControl::isFrameClosed() const
{
    return frame && frame->isClosed();
}

bool CControl::dragStep(CDrawContext *)
{
    return false;
}

void CControl::runDrag(CDrawContext *context, drag_order order)
{
    if (frame && frame->followsDragsByIdle()) {
        frame->beginDrag(this);
        return;
    }
    for (;;) {
        if (order == drag_order::idleFirst) {
            doIdleStuff();
            if (isFrameClosed())
                return;
        }
        if (!dragStep(context))
            return;
        if (order == drag_order::stepFirst) {
            doIdleStuff();
            if (isFrameClosed())
                return;
        }
    }
}

bool CControl::acceptsPress(CDrawContext *context, int32_t &buttons)
{
    if (!mouseEnabled)
        return false;
    if (buttons == -1)
        buttons = context->getMouseButtons();
    if (!(buttons & kLButton))
        return false;
    return !(listener && (buttons & kModifiers) &&
             listener->controlModifierClicked(context, this, buttons) != 0);
}

void CControl::reportEdit(CDrawContext *context)
{
    beginEdit();
    finishEdit(context);
}

void CControl::finishEdit(CDrawContext *context)
{
    if (listener)
        listener->valueChanged(context, this);
    endEdit();
}

void CControl::reportDraggedValue(CDrawContext *context)
{
    if (value == reportedValue)
        return;
    reportedValue = value;
    if (listener)
        listener->valueChanged(context, this);
}

void CControl::stepValue(CDrawContext *context, int32_t count, int32_t modifiers)
{
    if (!takesSteps() || count == 0)
        return;
    // Steps count from the value reported last, as a drag does: the effect's reading of it may
    // differ in its last bits.
    const float step = (modifiers & kShift) ? fineStep : coarseStep;
    value = reportedValue + static_cast<float>(count) * step;
    bounceValue();
    reportDraggedValue(context);
}

void CControl::setDirty(bool val)
{
    dirty = val;
    if (!val)
        oldValue = value;
}

bool CControl::isDirty() const
{
    return dirty || value != oldValue;
}

bool CControl::isTypeOf(const char *type) const
{
    return (type && std::strcmp(type, "CControl") == 0) || CView::isTypeOf(type);
}

} // namespace VSTGUI
