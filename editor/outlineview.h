// OutlineView: a bare one-pixel outline, light along the right and bottom, black top and left.
// Threads: [ui] throughout.
#pragma once

#include "toolkit/cview.h"

class OutlineView : public VSTGUI::CView {
public:
    explicit OutlineView(const VSTGUI::CRect &size);
    ~OutlineView() override;

    // [ui] The outline, then the base (no background), which marks the view clean.
    void draw(VSTGUI::CDrawContext *context) override;
};
