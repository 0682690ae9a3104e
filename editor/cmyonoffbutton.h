// CMyOnOffButton: a two-frame on/off key that switches when the mouse button is released.
// Threads: [ui] throughout.
#pragma once

#include <cstdint>

#include "toolkit/controls/conoffbutton.h"

class CMyOnOffButton : public VSTGUI::COnOffButton {
public:
    // [ui] The base remembers the image (off frame over on frame).
    CMyOnOffButton(const VSTGUI::CRect &size, VSTGUI::CControlListener *listener, int32_t tag,
                   VSTGUI::CBitmap *image);
    ~CMyOnOffButton() override;

    // [ui] The edit stays open for the whole press (beginEdit at the press, the switch and its
    // report at the release, endEdit after); a modified click goes to the listener first.
    void mouse(VSTGUI::CDrawContext *context, VSTGUI::CPoint &where, int32_t buttons = -1) override;
    bool dragStep(VSTGUI::CDrawContext *context) override;

private:
    int32_t held = 0; // the buttons read at the last step
};
