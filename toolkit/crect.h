// CPoint and CRect: the toolkit's integer geometry (right and bottom edges exclusive).
// Threads: [any] throughout: pure functions of their arguments and constant data.
#pragma once

#include <cstdint>

namespace VSTGUI {

struct CPoint {
    CPoint() = default;
    CPoint(int32_t h, int32_t v) : h(h), v(v) {}
    CPoint &offset(int32_t dh, int32_t dv)
    {
        h += dh;
        v += dv;
        return *this;
    }
    bool operator==(const CPoint &o) const { return h == o.h && v == o.v; }
    bool operator!=(const CPoint &o) const { return !(*this == o); }

    int32_t h = 0;
    int32_t v = 0;
};

struct CRect {
    CRect() = default;
    CRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
        : left(left), top(top), right(right), bottom(bottom)
    {
    }
    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    CRect &offset(int32_t dh, int32_t dv)
    {
        left += dh;
        right += dh;
        top += dv;
        bottom += dv;
        return *this;
    }
    CRect &moveTo(int32_t h, int32_t v) { return offset(h - left, v - top); }
    // Inside, with the right and bottom edges excluded.
    bool pointInside(const CPoint &p) const
    {
        return p.h >= left && p.h < right && p.v >= top && p.v < bottom;
    }
    // Inside, with all four edges included (mouse hit tests).
    bool pointInsideInclusive(const CPoint &p) const
    {
        return p.h >= left && p.h <= right && p.v >= top && p.v <= bottom;
    }
    bool isEmpty() const { return right <= left || bottom <= top; }
    bool rectOverlap(const CRect &o) const
    {
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
    CRect &bound(const CRect &o); // intersection with o
    CRect &unite(const CRect &o); // smallest rectangle holding both
    bool operator==(const CRect &o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const CRect &o) const { return !(*this == o); }

    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

} // namespace VSTGUI
