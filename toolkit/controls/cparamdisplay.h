// CParamDisplay: a box that shows a value as text, through a string conversion routine.
// Threads: [ui] throughout.
#pragma once

#include "toolkit/ccolor.h"
#include "toolkit/ccontrol.h"
#include "toolkit/cdrawcontext.h"

namespace VSTGUI {

enum CParamDisplayStyle : int32_t {
    kShadowText = 1 << 0,
    kNoTextStyle = 1 << 1,
    kNoDrawStyle = 1 << 2,
    kFrameStyle = 1 << 3,
};

// Writes the text for value into string (at least 256 bytes of room).
typedef void (*CParamDisplayConvert)(float value, char *string, void *userData);

class CParamDisplay : public CControl {
public:
    CParamDisplay(const CRect &size, CBitmap *background = nullptr, int32_t style = 0);
    // The background bitmap (or the back colour without one), then the text.
    void draw(CDrawContext *context) override;

    virtual void setFont(CFont fontID) { fontId = fontID; }
    CFont getFont() const { return fontId; }
    virtual void setFontColor(const CColor &color) { fontColor = color; }
    CColor getFontColor() const { return fontColor; }
    virtual void setBackColor(const CColor &color) { backColor = color; }
    CColor getBackColor() const { return backColor; }
    virtual void setFrameColor(const CColor &color) { frameColor = color; }
    CColor getFrameColor() const { return frameColor; }
    virtual void setHoriAlign(int32_t align) { horiAlign = static_cast<CHoriTxtAlign>(align); }
    CHoriTxtAlign getHoriAlign() const { return horiAlign; }
    virtual void setTxtFace(int32_t face) { txtFace = face; }
    int32_t getTxtFace() const { return txtFace; }
    virtual void setStyle(int32_t val) { style = val; }
    int32_t getStyle() const { return style; }
    virtual void setStringConvert(CParamDisplayConvert convert, void *userData = nullptr);
    // With text entry for a tag (-1: none, the default), a double click opens a text field
    // (CTextEdit) over the box, holding the box's text, with the keyboard focus; the text
    // confirmed in it goes to the listener's textEntered with that tag (the display's own tag
    // stays as it is).
    void setTextEntry(int32_t entryTag) { textEntryTag = entryTag; }
    int32_t getTextEntry() const { return textEntryTag; }
    // [ui] A double click opens the text field when text entry is on; other presses do nothing.
    void mouse(CDrawContext *context, CPoint &where, int32_t buttons = -1) override;

protected:
    // Draws text into the view's rectangle with the display's font, colour and alignment.
    void drawText(CDrawContext *context, const char *string);

    CParamDisplayConvert stringConvert = nullptr;
    void *userData = nullptr;
    CFont fontId = kNormalFont;
    int32_t txtFace = kNormalFace;
    CHoriTxtAlign horiAlign = kCenterText;
    CColor fontColor = kWhiteCColor;
    CColor backColor = kBlackCColor;
    CColor frameColor = kBlackCColor;
    int32_t style;
    int32_t textEntryTag = -1;
};

} // namespace VSTGUI
