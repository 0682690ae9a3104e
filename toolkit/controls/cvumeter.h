// CVuMeter: a level column of LEDs, lit image over unlit image.
// Threads: [ui] throughout.
#pragma once

#include "toolkit/ccontrol.h"
#include "toolkit/controls/cslider.h"

namespace VSTGUI {

class CVuMeter : public CControl {
public:
    CVuMeter(const CRect &size, CBitmap *onBitmap, CBitmap *offBitmap, int32_t nbLed,
             int32_t style = kVertical);
    ~CVuMeter() override; // releases both bitmaps

    // Lights whole LEDs for the shown value (values above 1 show full). The shown value falls
    // by at most the decrease step per redraw, and follows a rising value at once.
    void draw(CDrawContext *context) override;
    // Dirty when a redraw would light another number of LEDs (not for every new value), and
    // while the shown value is still falling towards the value.
    bool isDirty() const override;
    virtual void setDecreaseStepValue(float value) { decreaseValue = value; }
    float getDecreaseStepValue() const { return decreaseValue; }
    int32_t getNbLed() const { return nbLed; }
    // The value the meter showed at its last draw.
    float getShownValue() const { return shownValue; }

protected:
    CBitmap *onBitmap;
    CBitmap *offBitmap;
    int32_t nbLed;
    int32_t style;
    float decreaseValue = 0.1f;
    float shownValue = 0.f;
    int32_t drawnLit = -1; // LEDs lit at the last draw; none drawn yet

private:
    float nextShown() const;          // the shown value the next draw takes
    int32_t litOf(float shown) const; // LEDs lit for a shown value
};

} // namespace VSTGUI
