// CParamDisplay: a background, then the value's text from the conversion routine.
#include "toolkit/controls/cparamdisplay.h"

#include <cstdio>

#include "toolkit/cbitmap.h"
#include "toolkit/cframe.h"
#include "toolkit/controls/ctextedit.h"

namespace VSTGUI {

// Draws a value as text over a bitmap or a filled box, and can open a text field over itself for
// typing. Both paths build the string alike, through the conversion routine or else with two
// decimals, so the field opens on the displayed text without its leading blanks. Style bits
// suppress all drawing or just the text, or add a frame or shadow.
CParamDisplay::CParamDisplay(const CRect &rect, CBitmap *background, int32_t s)
    : CControl(rect, nullptr, 0, background), style(s)
{
}

void CParamDisplay::setStringConvert(CParamDisplayConvert convert, void *data)
{
    stringConvert = convert;
    userData = data;
    setDirty(true);
}

void CParamDisplay::mouse(CDrawContext *, CPoint &, int32_t buttons)
{
    // A buttons value of -1 has all bits set and would pass both mask tests, so it is refused by
    // itself.
    if (textEntryTag < 0 || !listener || !frame || buttons == -1 || !(buttons & kLButton) ||
        !(buttons & kDoubleClick))
        return;
    char text[256] = {0};
    if (stringConvert)
        stringConvert(value, text, userData);
    else
        std::snprintf(text, sizeof(text), "%2.2f", double(value));
    // Leading blanks of a right-aligned number are no part of what the user edits.
    const char *start = text;
    while (*start == ' ')
        ++start;
    // The field gets this display's listener and the entry tag, so typed text reaches the listener
    // directly.
    CTextEdit *field = new CTextEdit(size, listener, textEntryTag, start);
    field->setFont(fontId);
    field->setFontColor(fontColor);
    field->setBackColor(backColor);
    frame->addView(field); // the frame owns it; it leaves the frame when it closes
    frame->setFocusView(field);
}

void CParamDisplay::draw(CDrawContext *context)
{
    if (style & kNoDrawStyle) {
        setDirty(false);
        return;
    }
    if (pBackground) {
        pBackground->draw(context, size, CPoint(0, 0));
    } else {
        context->setFillColor(backColor);
        context->fillRect(size);
        // The frame applies only without a bitmap. Its right and bottom lines sit one pixel
        // inside: a right edge of 60 puts the line at 59.
        if (style & kFrameStyle) {
            context->setFrameColor(frameColor);
            context->moveTo(CPoint(size.left, size.top));
            context->lineTo(CPoint(size.right - 1, size.top));
            context->lineTo(CPoint(size.right - 1, size.bottom - 1));
            context->lineTo(CPoint(size.left, size.bottom - 1));
            context->lineTo(CPoint(size.left, size.top));
        }
    }
    if (!(style & kNoTextStyle)) {
        char text[256] = {0};
        if (stringConvert)
            stringConvert(value, text, userData);
        else
            std::snprintf(text, sizeof(text), "%2.2f", double(value));
        drawText(context, text);
    }
    setDirty(false);
}

void CParamDisplay::drawText(CDrawContext *context, const char *string)
{
    context->setFont(fontId, 0, txtFace);
    // The shadow is drawn first, one pixel right and down, so the text lands on top of it.
    if (style & kShadowText) {
        CRect shadow = size;
        shadow.offset(1, 1);
        context->setFontColor(kBlackCColor);
        context->drawString(string, shadow, false, horiAlign);
    }
    context->setFontColor(fontColor);
    context->drawString(string, size, false, horiAlign);
}

} // namespace VSTGUI
