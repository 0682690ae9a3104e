// CAutoAnimation: a strip of equal frames stacked top to bottom; the value is the pixel offset.
// Threads: [ui] throughout.
#pragma once

#include "toolkit/ccontrol.h"

namespace VSTGUI {

class CAutoAnimation : public CControl {
public:
    CAutoAnimation(const CRect &size, CControlListener *listener, int32_t tag, CBitmap *background,
                   const CPoint &offset = CPoint(0, 0));
    // While open: the frame at vertical offset offset.v + value; then clean.
    void draw(CDrawContext *context) override;
    // A click opens a closed animation and closes an open one.
    void mouse(CDrawContext *context, CPoint &where, int32_t buttons = -1) override;

    virtual void openWindow();
    virtual void closeWindow();
    virtual bool isWindowOpened() const { return bWindowOpened; }
    virtual void nextPixmap();
    virtual void previousPixmap();

protected:
    CPoint offset;
    int32_t totalHeightOfBitmap; // frame count x frame height: whole frames only
    int32_t heightOfOneImage;    // the view's height
    int32_t nbSubPics;           // strip height / frame height
    bool bWindowOpened = false;
};

} // namespace VSTGUI
