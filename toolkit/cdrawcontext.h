// CDrawContext: what views draw with (lines, fills, text, bitmaps) and the mouse state.
// Threads: [ui] throughout.
#pragma once

#include <cstdint>

#include "toolkit/ccolor.h"
#include "toolkit/crect.h"

namespace VSTGUI {

class CFrame;

// Mouse buttons and modifier keys, as getMouseButtons reports them.
enum CButton : int32_t {
    kLButton = 1,
    kMButton = 2,
    kRButton = 4,
    kShift = 8,
    kControl = 16,
    kAlt = 32,
    kApple = 64,
    kDoubleClick = 128, // a press soon after a press at the same place (CFrame::mouse)
};

// Font ids: Arial 12 bold, 18, 14, 12, 11, 10, 9 pixels, and Symbol 13.
enum CFont : int32_t {
    kSystemFont = 0,
    kNormalFontVeryBig = 1,
    kNormalFontBig = 2,
    kNormalFont = 3,
    kNormalFontSmall = 4,
    kNormalFontSmaller = 5,
    kNormalFontVerySmall = 6,
    kSymbolFont = 7,
    kNumStandardFonts = 8,
};

enum CTxtFace : int32_t {
    kNormalFace = 0,
    kBoldFace = 1,
    kItalicFace = 2,
    kUnderlineFace = 4,
};

enum CHoriTxtAlign : int32_t {
    kLeftText = 0,
    kCenterText = 1,
    kRightText = 2,
};

class CDrawContext {
public:
    explicit CDrawContext(CFrame *frame = nullptr) : frame(frame) {}
    virtual ~CDrawContext() = default;
    CDrawContext(const CDrawContext &) = delete;
    CDrawContext &operator=(const CDrawContext &) = delete;

    // [ui] Buttons and modifiers held now (the frame's window, or the scripted state in tests).
    virtual int32_t getMouseButtons();
    // [ui] The pointer's position now, in frame coordinates.
    virtual void getMouseLocation(CPoint &point);

    void setFrameColor(const CColor &color) { frameColor = color; }
    CColor getFrameColor() const { return frameColor; }
    void setFillColor(const CColor &color) { fillColor = color; }
    CColor getFillColor() const { return fillColor; }
    void setFontColor(const CColor &color) { fontColor = color; }
    CColor getFontColor() const { return fontColor; }
    // size 0 takes the id's own size; face bits: 1 bold, 2 italic, 4 underline.
    void setFont(CFont fontId, int32_t size = 0, int32_t face = kNormalFace);
    CFont getFont() const { return fontId; }

    void moveTo(const CPoint &point) { penLoc = point; }
    // A 1-pixel solid line in the frame colour from the pen to point; the pen moves there.
    void lineTo(const CPoint &point);
    void fillRect(const CRect &rect);
    // One line of text, centred vertically; opaque fills the rectangle with the fill colour.
    void drawString(const char *string, const CRect &rect, bool opaque = false,
                    CHoriTxtAlign hAlign = kCenterText);

    CFrame *getFrame() const { return frame; }

    // How many of the context's pixels make one unit of the frame's coordinates (1: one
    // each; 2 at twice the resolution). Views draw in frame units whatever it is: the backend
    // draws lines, fills and text at the context's own resolution and bitmaps from their 2x
    // picture above 1 (CBitmap::hiRes).
    double getScale() const { return scale; }

    // Backend primitives, in frame coordinates.
    virtual void drawLine(const CPoint &from, const CPoint &to, const CColor &color) = 0;
    virtual void fillRectangle(const CRect &rect, const CColor &color) = 0;
    virtual void drawText(const char *string, const CRect &rect, const CColor &color,
                          int32_t fontSizePixels, bool symbolFace, int32_t face,
                          CHoriTxtAlign hAlign) = 0;
    // Copies rect-sized pixels from the bitmap at offset to rect; with transparentWhite,
    // pixels of pure white (255, 255, 255) are left out.
    virtual void drawBitmap(class CBitmap &bitmap, const CRect &rect, const CPoint &offset,
                            bool transparentWhite) = 0;

protected:
    CFrame *frame;
    CPoint penLoc;
    CColor frameColor = kBlackCColor;
    CColor fillColor = kWhiteCColor;
    CColor fontColor = kBlackCColor;
    CFont fontId = kNormalFont;
    int32_t fontSize = 12;
    int32_t fontFace = kNormalFace;
    double scale = 1.0; // set by the backend that makes the context
};

} // namespace VSTGUI
