// Animation_View: a picture strip of equal frames whose shown frame the editor picks.
// Threads: [ui] throughout.
#pragma once

#include <cstdint>

#include "toolkit/controls/cautoanimation.h"

class Animation_View : public VSTGUI::CAutoAnimation {
public:
    // [ui] The base remembers the strip; the view is open (drawing) from the start.
    Animation_View(const VSTGUI::CRect &size, VSTGUI::CControlListener *listener, int32_t tag,
                   VSTGUI::CBitmap *strip, const VSTGUI::CPoint &offset);
    ~Animation_View() override;

    // [ui] A click neither opens nor closes the animation and never changes the value.
    void mouse(VSTGUI::CDrawContext *context, VSTGUI::CPoint &where, int32_t buttons = -1) override;

    // [ui] Whole frames in the strip.
    int32_t getFrameCount() const;
    // [ui] Shows frame index, kept within 0 and the frame count - 1; redrawn at the next idle.
    void setFrame(int32_t index);
};
