// CView: the base view's background, geometry and mouse defaults.
#include "toolkit/cview.h"

#include <cstring>

#include "toolkit/cbitmap.h"
#include "toolkit/cframe.h"

namespace VSTGUI {

// Gives views their defaults: paint a background bitmap, ignore mouse and keys, store the
// geometry. The background is a counted reference, taken in setBackground and dropped on
// replacement or destruction. A new background or size marks the view dirty, and draw clears the
// mark.
CView::CView(const CRect &rect) : size(rect), mouseableArea(rect) {}

CView::~CView()
{
    if (pBackground)
        pBackground->forget();
}

void CView::draw(CDrawContext *context)
{
    if (pBackground)
        pBackground->draw(context, size, CPoint(0, 0));
    setDirty(false);
}

void CView::mouse(CDrawContext *, CPoint &, int32_t) {}

bool CView::onKeyDown(CDrawContext *, const CKeyCode &)
{
    return false;
}

void CView::looseFocus(CDrawContext *) {}

void CView::setBackground(CBitmap *background)
{
    // Remembering first keeps the bitmap alive when it is the one already held.
    if (background)
        background->remember();
    if (pBackground)
        pBackground->forget();
    pBackground = background;
    setDirty(true);
}

CRect &CView::getViewSize(CRect &rect) const
{
    rect = size;
    return rect;
}

void CView::setViewSize(CRect &rect, bool invalid)
{
    // This must run before size is overwritten, as it invalidates the old place.
    if (invalid && frame && frame != this && rect != size)
        frame->invalidRect(size);
    size = rect;
    setDirty(true);
}

CRect &CView::getMouseableArea(CRect &rect) const
{
    rect = mouseableArea;
    return rect;
}

void CView::setMouseableArea(const CRect &rect)
{
    mouseableArea = rect;
}

bool CView::isTypeOf(const char *type) const
{
    return type && std::strcmp(type, "CView") == 0;
}

} // namespace VSTGUI
