// SimpleLabel: a fixed line of text drawn with a display's font, colour and alignment.
// Threads: [ui] throughout.
#pragma once

#include "toolkit/controls/cparamdisplay.h"

class SimpleLabel : public VSTGUI::CParamDisplay {
public:
    // [ui] No background, style 0; text may be null (an empty label).
    SimpleLabel(const VSTGUI::CRect &size, const char *text);
    ~SimpleLabel() override;

    // [ui] The text only: no background, frame or value; the letters let the window show.
    void draw(VSTGUI::CDrawContext *context) override;

    // [ui] Copies the text (at most 127 characters are kept) unless it is null; marks the
    // label dirty in either case.
    void setText(const char *text);
    const char *getText() const { return text; }

    static constexpr int kTextRoom = 128;

private:
    char text[kTextRoom];
};
