// Animation_View: frame selection on a picture strip; the value holds the frame's pixel offset.
#include "editor/animation_view.h"

using namespace VSTGUI;

Animation_View::Animation_View(const CRect &size, CControlListener *listener, int32_t tag,
                               CBitmap *strip, const CPoint &offset)
    : CAutoAnimation(size, listener, tag, strip, offset)
{
    // Open as if openWindow had run, so the strip draws at once.
    bWindowOpened = true;
}

Animation_View::~Animation_View() = default;

void Animation_View::mouse(CDrawContext *, CPoint &, int32_t) {}

int32_t Animation_View::getFrameCount() const
{
    return heightOfOneImage > 0 ? totalHeightOfBitmap / heightOfOneImage : 0;
}

void Animation_View::setFrame(int32_t index)
{
    const int32_t count = getFrameCount();
    if (index < 0)
        index = 0;
    if (index >= count)
        index = count - 1;
    if (index < 0) // a strip without a whole frame shows nothing; keep the offset at 0
        index = 0;
    setValue(static_cast<float>(index * heightOfOneImage));
    setDirty(true);
}
