// CDrawContext's backend-neutral part: fonts, pen, strings and the mouse state.
#include "toolkit/cdrawcontext.h"

#include <cstring>
#include <string>

#include "toolkit/cframe.h"
#include "toolkit/platform/platform.h"

namespace VSTGUI {

namespace {

// Pixel sizes of the font ids 0 to 7 (id 0 is bold, id 7 the symbol face).
constexpr int32_t kFontSizes[kNumStandardFonts] = {12, 18, 14, 12, 11, 10, 9, 13};

platform::window *windowOf(CFrame *frame)
{
    return frame ? frame->getPlatformWindow() : nullptr;
}

} // namespace

int32_t CDrawContext::getMouseButtons()
{
    // A closed frame has no mouse: a control's loop sees every button up.
    if (frame && frame->isClosed())
        return 0;
    return platform::mouseButtons(windowOf(frame));
}

void CDrawContext::getMouseLocation(CPoint &point)
{
    point = platform::mousePosition(windowOf(frame));
}

void CDrawContext::setFont(CFont id, int32_t size, int32_t face)
{
    if (id < 0 || id >= kNumStandardFonts)
        id = kNormalFont;
    fontId = id;
    fontSize = size > 0 ? size : kFontSizes[id];
    fontFace = face;
}

void CDrawContext::lineTo(const CPoint &point)
{
    drawLine(penLoc, point, frameColor);
    penLoc = point;
}

void CDrawContext::fillRect(const CRect &rect)
{
    fillRectangle(rect, fillColor);
}

void CDrawContext::drawString(const char *string, const CRect &rect, bool opaque,
                              CHoriTxtAlign hAlign)
{
    if (opaque)
        fillRectangle(rect, fillColor);
    if (!string || !*string)
        return;
    int32_t face = fontFace;
    if (fontId == kSystemFont)
        face |= kBoldFace;
    // One line: the text ends at its first line break.
    const char *end = std::strpbrk(string, "\r\n");
    if (end) {
        std::string line(string, end);
        drawText(line.c_str(), rect, fontColor, fontSize, fontId == kSymbolFont, face, hAlign);
        return;
    }
    drawText(string, rect, fontColor, fontSize, fontId == kSymbolFont, face, hAlign);
}

} // namespace VSTGUI
