// CAnimKnob: a knob drawn from a strip of frames, one frame per value step.
// Threads: [ui] throughout.
#pragma once

#include "toolkit/ccontrol.h"

namespace VSTGUI {

class CAnimKnob : public CControl {
public:
    CAnimKnob(const CRect &size, CControlListener *listener, int32_t tag, CBitmap *background,
              const CPoint &offset);
    void draw(CDrawContext *context) override;
    // Up and down drags change the value linearly (200 pixels for the range), from where the
    // knob was grabbed; control-click sets the default value.
    void mouse(CDrawContext *context, CPoint &where, int32_t buttons = -1) override;
    bool dragStep(CDrawContext *context) override;

protected:
    CPoint offset;
    int32_t heightOfOneImage;
    int32_t subPixmaps;

private:
    float startValue = 0.f; // the drag's value and height at the press
    CPoint startWhere;
};

} // namespace VSTGUI
