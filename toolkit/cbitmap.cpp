// CBitmap: pictures from pixels, drawn through the context.
#include "toolkit/cbitmap.h"

#include <utility>

#include "toolkit/cdrawcontext.h"

namespace VSTGUI {

CBitmap::CBitmap(int32_t w, int32_t h, std::vector<uint32_t> px)
{
    if (w > 0 && h > 0 && px.size() == size_t(w) * size_t(h)) {
        width = w;
        height = h;
        pixels = std::move(px);
    }
}

CBitmap::~CBitmap()
{
    if (nativeHandle && releaseNative)
        releaseNative(nativeHandle);
}

void CBitmap::draw(CDrawContext *context, const CRect &rect, const CPoint &offset)
{
    if (context && isLoaded() && !rect.isEmpty())
        context->drawBitmap(*this, rect, offset, false);
}

void CBitmap::drawTransparent(CDrawContext *context, const CRect &rect, const CPoint &offset)
{
    if (context && isLoaded() && !rect.isEmpty())
        context->drawBitmap(*this, rect, offset, true);
}

} // namespace VSTGUI
