// CSlider and its horizontal and vertical kinds: handle placement, drawing and dragging.
#include "toolkit/controls/cslider.h"

#include <cmath>
#include <cstring>

#include "toolkit/cbitmap.h"
#include "toolkit/cdrawcontext.h"

namespace VSTGUI {

namespace {

float clamp01(float v)
{
    return v < 0.f ? 0.f : (v > 1.f ? 1.f : v);
}

} // namespace

CSlider::CSlider(const CRect &rect, CControlListener *l, int32_t t, const CPoint &handleOffset,
                 int32_t range, CBitmap *handle, CBitmap *background, const CPoint &off, int32_t s)
    : CControl(rect, l, t, background), offset(off), offsetHandle(handleOffset), style(s),
      rangeHandle(range)
{
    setHandle(handle);
}

CSlider::~CSlider()
{
    if (pHandle)
        pHandle->forget();
}

void CSlider::setHandle(CBitmap *handle)
{
    if (handle)
        handle->remember();
    if (pHandle)
        pHandle->forget();
    pHandle = handle;
    widthOfSlider = handle ? handle->getWidth() : 0;
    heightOfSlider = handle ? handle->getHeight() : 0;
    // Travel along the direction, relative to the view's leading edge.
    if (style & kHorizontal) {
        minPos = offsetHandle.h;
        maxPos = offsetHandle.h + rangeHandle - widthOfSlider;
    } else {
        minPos = offsetHandle.v;
        maxPos = offsetHandle.v + rangeHandle - heightOfSlider;
    }
    if (maxPos < minPos)
        maxPos = minPos;
    setDirty(true);
}

bool CSlider::isTypeOf(const char *type) const
{
    return (type && std::strcmp(type, "CSlider") == 0) || CControl::isTypeOf(type);
}

// Handle position along the direction for value v: 0 at the left (kLeft) or bottom (kBottom).
static int32_t handlePosition(float v, int32_t style, int32_t minPos, int32_t maxPos)
{
    const float travel = float(maxPos - minPos);
    const int32_t along = static_cast<int32_t>(std::lround(clamp01(v) * travel));
    const bool fromMax = (style & kHorizontal) ? (style & kRight) != 0 : (style & kTop) == 0;
    return fromMax ? maxPos - along : minPos + along;
}

CRect CSlider::getHandleRect() const
{
    const int32_t pos = handlePosition(value, style, minPos, maxPos);
    CRect r;
    if (style & kHorizontal) {
        r.left = size.left + pos;
        r.top = size.top + offsetHandle.v;
    } else {
        r.left = size.left + offsetHandle.h;
        r.top = size.top + pos;
    }
    r.right = r.left + widthOfSlider;
    r.bottom = r.top + heightOfSlider;
    return r;
}

void CSlider::draw(CDrawContext *context)
{
    if (pBackground)
        pBackground->draw(context, size, offset);
    if (pHandle)
        pHandle->drawTransparent(context, getHandleRect(), CPoint(0, 0));
    setDirty(false);
}

void CSlider::mouse(CDrawContext *context, CPoint &where, int32_t buttons)
{
    if (!acceptsPress(context, buttons))
        return;
    // Control-click, or a double click: back to the default value, reported as a whole edit.
    if (buttons & (kControl | kDoubleClick)) {
        value = defaultValue;
        bounceValue();
        reportEdit(context);
        return;
    }

    const bool horizontal = (style & kHorizontal) != 0;
    const bool fromMax = horizontal ? (style & kRight) != 0 : (style & kTop) == 0;
    const float travel = float(maxPos - minPos);
    const CRect handle = getHandleRect();
    const bool onHandle = handle.pointInsideInclusive(where);
    if (!onHandle && !freeClick)
        return;

    beginEdit();
    if (!onHandle && travel > 0.f) {
        // Free click: the handle's middle jumps to the pointer, then follows it.
        const int32_t half = horizontal ? widthOfSlider / 2 : heightOfSlider / 2;
        const int32_t pos = (horizontal ? where.h - size.left : where.v - size.top) - half;
        const float v = float(pos - minPos) / travel;
        value = fromMax ? 1.f - v : v;
        bounceValue();
        reportDraggedValue(context);
    }
    // Drag from the grab point: the value moves with the pointer's distance from it, so a
    // pointer that has not moved leaves the value exactly as it was. The listener hears of a
    // value once: a pointer at rest sends nothing, whatever the effect handed back. The drag
    // counts from the value reported, not from the effect's reading of it.
    grabValue = reportedValue;
    grabAt = where;
    fine = (buttons & kShift) != 0;
    runDrag(context, drag_order::stepFirst);
}

bool CSlider::dragStep(CDrawContext *context)
{
    const int32_t buttons = context->getMouseButtons();
    if (!(buttons & kLButton)) {
        endEdit();
        return false;
    }
    const bool horizontal = (style & kHorizontal) != 0;
    const bool fromMax = horizontal ? (style & kRight) != 0 : (style & kTop) == 0;
    const float travel = float(maxPos - minPos);
    CPoint now = grabAt;
    context->getMouseLocation(now);
    // Shift pressed or let go during the drag: the drag goes on from here at the other scale,
    // so the handle does not jump.
    const bool fineNow = (buttons & kShift) != 0;
    if (fineNow != fine) {
        fine = fineNow;
        grabValue = reportedValue;
        grabAt = now;
    }
    if (travel > 0.f) {
        const float pixels = float(horizontal ? now.h - grabAt.h : now.v - grabAt.v);
        const float moved = (fine ? pixels * kFineScale : pixels) / travel;
        value = grabValue + (fromMax ? -moved : moved);
        bounceValue();
    }
    reportDraggedValue(context);
    return true;
}

CHorizontalSlider::CHorizontalSlider(const CRect &rect, CControlListener *l, int32_t t,
                                     const CPoint &handleOffset, int32_t range, CBitmap *handle,
                                     CBitmap *background, const CPoint &off, int32_t s)
    : CSlider(rect, l, t, handleOffset, range, handle, background, off, s | kHorizontal)
{
}

CVerticalSlider::CVerticalSlider(const CRect &rect, CControlListener *l, int32_t t,
                                 const CPoint &handleOffset, int32_t range, CBitmap *handle,
                                 CBitmap *background, const CPoint &off, int32_t s)
    : CSlider(rect, l, t, handleOffset, range, handle, background, off, s | kVertical)
{
}

} // namespace VSTGUI
