// CSlider, CHorizontalSlider, CVerticalSlider: a handle bitmap dragged along a body bitmap.
// Threads: [ui] throughout.
#pragma once

#include "toolkit/ccontrol.h"

namespace VSTGUI {

enum CSliderStyle : int32_t {
    kHorizontal = 1 << 0,
    kVertical = 1 << 1,
    kLeft = 1 << 3,
    kRight = 1 << 4,
    kTop = 1 << 5,
    kBottom = 1 << 6,
};

class CSlider : public CControl {
public:
    // offsetHandle: the handle's offset from the view's corner across the direction of travel;
    // rangeHandle: pixels the handle travels over, handle size included.
    CSlider(const CRect &size, CControlListener *listener, int32_t tag, const CPoint &offsetHandle,
            int32_t rangeHandle, CBitmap *handle, CBitmap *background, const CPoint &offset,
            int32_t style);
    ~CSlider() override; // releases the handle bitmap

    // The body (opaque), then the handle (white is transparent) at the value's place.
    void draw(CDrawContext *context) override;
    // Free click off: a press outside the handle does nothing, a press on it drags it from
    // where it was grabbed, a tenth as far per pixel while Shift is held. Control-click and a
    // double click set the default value. Edits go to the host.
    void mouse(CDrawContext *context, CPoint &where, int32_t buttons = -1) override;
    // One step of the drag: the value follows the pointer's distance from the grab point.
    bool dragStep(CDrawContext *context) override;

    virtual void setFreeClick(bool val) { freeClick = val; }
    bool getFreeClick() const { return freeClick; }
    virtual void setHandle(CBitmap *handle);
    CBitmap *getHandle() const { return pHandle; }
    int32_t getStyle() const { return style; }
    // The handle's rectangle for the current value, in frame coordinates.
    CRect getHandleRect() const;
    bool isTypeOf(const char *type) const override;

protected:
    CPoint offset;
    CPoint offsetHandle;
    CBitmap *pHandle = nullptr;
    int32_t style;
    int32_t rangeHandle;
    int32_t widthOfSlider = 0;  // handle width
    int32_t heightOfSlider = 0; // handle height
    int32_t minPos = 0;         // first pixel of travel along the direction
    int32_t maxPos = 0;         // last position of the handle's leading edge
    bool freeClick = true;

    // How far a pixel of a drag with Shift held moves the value, against one without.
    static constexpr float kFineScale = 0.1f;

private:
    float grabValue = 0.f; // the drag's value and pointer at the grab (or where Shift changed)
    CPoint grabAt;
    bool fine = false; // Shift held at the last step
};

class CHorizontalSlider : public CSlider {
public:
    CHorizontalSlider(const CRect &size, CControlListener *listener, int32_t tag,
                      const CPoint &offsetHandle, int32_t rangeHandle, CBitmap *handle,
                      CBitmap *background, const CPoint &offset = CPoint(0, 0),
                      int32_t style = kLeft);
};

class CVerticalSlider : public CSlider {
public:
    CVerticalSlider(const CRect &size, CControlListener *listener, int32_t tag,
                    const CPoint &offsetHandle, int32_t rangeHandle, CBitmap *handle,
                    CBitmap *background, const CPoint &offset = CPoint(0, 0),
                    int32_t style = kBottom);
};

} // namespace VSTGUI
