// CTextEdit: a one-line text field that takes the keyboard focus, for a value typed by the user.
// Threads: [ui] throughout.
#pragma once

#include <string>

#include "toolkit/ccolor.h"
#include "toolkit/ccontrol.h"
#include "toolkit/cdrawcontext.h"

namespace VSTGUI {

class CTextEdit : public CControl {
public:
    // The field holds `text`, all of it selected: the first character typed replaces it.
    CTextEdit(const CRect &size, CControlListener *listener, int32_t tag, const char *text);

    // The back colour, a frame, the text and the caret after it.
    void draw(CDrawContext *context) override;
    // Printable characters are added (up to kMaxLength), Backspace takes the last one (or the
    // selected text) away, Return hands the text to the listener (textEntered) and closes the
    // field, or, when the listener refuses it, keeps it open with the text selected and marked
    // refused (a red frame and selection) until the next key; Escape closes it; every key is
    // used.
    bool onKeyDown(CDrawContext *context, const CKeyCode &key) override;
    // A press elsewhere, or the frame closing: the field closes and nothing is entered.
    void looseFocus(CDrawContext *context) override;

    const std::string &getText() const { return text; }
    // Whether the whole text is selected (the first character typed replaces it), and whether
    // the listener refused the text last entered.
    bool isSelected() const { return selected; }
    bool isRefused() const { return refused; }
    void setFont(CFont id) { fontId = id; }
    void setFontColor(const CColor &color) { fontColor = color; }
    void setBackColor(const CColor &color) { backColor = color; }
    bool isTypeOf(const char *type) const override;

    static constexpr size_t kMaxLength = 32;

private:
    // Hands the text on (when entered), leaves the focus and goes from the frame.
    void finish(CDrawContext *context, bool entered);

    std::string text;
    bool selected = true; // the whole text, as it was opened
    bool finished = false;
    bool refused = false; // the listener could not read the text; until the next key
    CFont fontId = kNormalFontSmall;
    CColor fontColor = kBlackCColor;
    CColor backColor = kWhiteCColor;
};

} // namespace VSTGUI
