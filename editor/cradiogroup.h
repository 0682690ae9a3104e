// CRadioGroup: a row of image keys of which exactly one is lit, carrying one parameter.
// Threads: [ui] throughout.
#pragma once

#include <cstdint>

#include "toolkit/ccontrol.h"

namespace VSTGUI {
class CBitmap;
}

class CRadioGroup : public VSTGUI::CControl {
public:
    // [ui] Items are laid out from the corner of size: item i at
    // (left + i * horizontalStep, top + i * verticalStep), sized by its off image.
    CRadioGroup(const VSTGUI::CRect &size, VSTGUI::CControlListener *listener, int32_t tag,
                int32_t itemCount, int32_t horizontalStep, int32_t verticalStep);
    // Releases every image the group holds.
    ~CRadioGroup() override;

    // [ui] The lit key for the value, the others unlit; no background, dirty state untouched.
    void draw(VSTGUI::CDrawContext *context) override;
    // [ui] Selects the item under the point and reports it, then waits until every button
    // and modifier is released.
    void mouse(VSTGUI::CDrawContext *context, VSTGUI::CPoint &where, int32_t buttons = -1) override;
    bool dragStep(VSTGUI::CDrawContext *context) override;

    // [ui] Adds an item; the group keeps the caller's references. Ignored once full.
    virtual void addItem(VSTGUI::CBitmap *offImage, VSTGUI::CBitmap *onImage);

    int32_t getItemCount() const { return itemsAdded; }
    int32_t getSelectedIndex() const { return selectedIndex; }
    // Item i's rectangle, from the construction rectangle and its off image.
    VSTGUI::CRect getItemRect(int32_t index) const;
    // The item that the value lights.
    int32_t indexFromValue() const;

private:
    VSTGUI::CBitmap **offImages;
    VSTGUI::CBitmap **onImages;
    VSTGUI::CRect layoutRect;
    int32_t itemCapacity;
    int32_t itemsAdded = 0;
    int32_t horizontalStep;
    int32_t verticalStep;
    int32_t selectedIndex = 0;
};
