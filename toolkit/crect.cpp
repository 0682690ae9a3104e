// CRect's intersection and union.
#include "toolkit/crect.h"

#include <algorithm>

namespace VSTGUI {

// Intersects and unites rectangles in place; where two don't meet on an axis, bound leaves zero
// extent there, never a negative one.
CRect &CRect::bound(const CRect &o)
{
    left = std::max(left, o.left);
    top = std::max(top, o.top);
    right = std::min(right, o.right);
    bottom = std::min(bottom, o.bottom);
    if (right < left)
        right = left;
    if (bottom < top)
        bottom = top;
    return *this;
}

CRect &CRect::unite(const CRect &o)
{
    // An empty rectangle's coordinates must not stretch the union.
    if (o.isEmpty())
        return *this;
    if (isEmpty())
        return *this = o;
    left = std::min(left, o.left);
    top = std::min(top, o.top);
    right = std::max(right, o.right);
    bottom = std::max(bottom, o.bottom);
    return *this;
}

} // namespace VSTGUI
