// CKickButton: a key that is 1 while held and falls back to 0 when released.
// Threads: [ui] throughout.
#pragma once

#include "toolkit/ccontrol.h"

namespace VSTGUI {

class CKickButton : public CControl {
public:
    CKickButton(const CRect &size, CControlListener *listener, int32_t tag,
                int32_t heightOfOneImage, CBitmap *background, const CPoint &offset);
    void draw(CDrawContext *context) override;
    void mouse(CDrawContext *context, CPoint &where, int32_t buttons = -1) override;
    bool dragStep(CDrawContext *context) override;

protected:
    CPoint offset;
    int32_t heightOfOneImage;

private:
    void report(CDrawContext *context, float v);
    CPoint pressedAt;
};

} // namespace VSTGUI
