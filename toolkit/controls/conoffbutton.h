// COnOffButton: a two-frame key (off over on) that switches at the press.
// Threads: [ui] throughout.
#pragma once

#include "toolkit/ccontrol.h"

namespace VSTGUI {

enum { kPreListenerUpdate = 0, kPostListenerUpdate = 1 };

class COnOffButton : public CControl {
public:
    COnOffButton(const CRect &size, CControlListener *listener, int32_t tag, CBitmap *background,
                 int32_t style = kPreListenerUpdate);
    // Off frame (top half) for value 0, on frame (bottom half) for any other value.
    void draw(CDrawContext *context) override;
    // Switches at the press; only the notification is bracketed by beginEdit and endEdit.
    void mouse(CDrawContext *context, CPoint &where, int32_t buttons = -1) override;
    int32_t getStyle() const { return style; }

protected:
    int32_t style;
};

} // namespace VSTGUI
