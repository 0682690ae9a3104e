// CAutoAnimation: a strip of frames shown by pixel offset, opened and closed by a click.
#include "toolkit/controls/cautoanimation.h"

#include "toolkit/cbitmap.h"
#include "toolkit/cdrawcontext.h"

namespace VSTGUI {

// Shows one frame of a vertical strip while open and draws nothing of it while closed. The
// inherited value holds the frame's pixel offset, not a 0 to 1 setting: stepping moves it by one
// frame height, and drawing adds it to the strip's own offset. A click toggles the open state,
// then tells the listener.
CAutoAnimation::CAutoAnimation(const CRect &rect, CControlListener *l, int32_t t,
                               CBitmap *background, const CPoint &off)
    : CControl(rect, l, t, background), offset(off), totalHeightOfBitmap(0),
      heightOfOneImage(rect.height()), nbSubPics(0)
{
    if (background && heightOfOneImage > 0) {
        // Integer division drops a partial last frame: a 250-pixel strip with 60-pixel frames
        // gives 4 frames and a total of 240.
        nbSubPics = background->getHeight() / heightOfOneImage;
        totalHeightOfBitmap = nbSubPics * heightOfOneImage;
    }
}

void CAutoAnimation::draw(CDrawContext *context)
{
    if (bWindowOpened && pBackground)
        pBackground->draw(context, size, CPoint(offset.h, offset.v + static_cast<int32_t>(value)));
    setDirty(false);
}

void CAutoAnimation::mouse(CDrawContext *context, CPoint &, int32_t buttons)
{
    if (!mouseEnabled)
        return;
    if (buttons == -1)
        buttons = context->getMouseButtons();
    if (!(buttons & kLButton))
        return;
    if (bWindowOpened) {
        closeWindow();
    } else {
        value = 0.f;
        openWindow();
    }
    if (listener)
        listener->valueChanged(context, this);
}

void CAutoAnimation::openWindow()
{
    bWindowOpened = true;
    setDirty(true);
}

void CAutoAnimation::closeWindow()
{
    bWindowOpened = false;
    setDirty(true);
}

void CAutoAnimation::nextPixmap()
{
    value += static_cast<float>(heightOfOneImage);
    // The last frame starts one height before the total: with 4 frames of 60, stepping on from 180
    // gives 240, so it wraps to 0.
    if (value > static_cast<float>(totalHeightOfBitmap - heightOfOneImage))
        value = 0.f;
}

void CAutoAnimation::previousPixmap()
{
    value -= static_cast<float>(heightOfOneImage);
    if (value < 0.f)
        value = static_cast<float>(totalHeightOfBitmap > 0 ? totalHeightOfBitmap - heightOfOneImage
                                                           : 0);
}

} // namespace VSTGUI
