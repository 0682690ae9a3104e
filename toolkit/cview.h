// CView: a rectangle of the frame that draws itself and may take the mouse.
// Threads: [ui] throughout.
#pragma once

#include <cstdint>

#include "toolkit/crect.h"
#include "toolkit/creferencecounter.h"

namespace VSTGUI {

class CBitmap;
class CDrawContext;
class CFrame;

// The keys the editor takes besides characters.
enum CVirtualKey : int32_t {
    kKeyNone = 0, // a character
    kKeyLeft,
    kKeyRight,
    kKeyUp,
    kKeyDown,
    kKeyReturn,
    kKeyEscape,
    kKeyBackspace,
    kKeyDelete,
};

// One key press: a character (printable ASCII, 0 for none) or a named key, and the modifiers
// held (kShift ... bits of CButton).
struct CKeyCode {
    int32_t character = 0;
    CVirtualKey virt = kKeyNone;
    int32_t modifiers = 0;
};

class CView : public CReferenceCounter {
public:
    explicit CView(const CRect &size);
    ~CView() override; // releases the background bitmap

    // [ui] Draws the background bitmap, if any, then marks the view clean.
    virtual void draw(CDrawContext *context);
    // [ui] A press of a mouse button inside the mouseable area; buttons -1 means "read them".
    virtual void mouse(CDrawContext *context, CPoint &where, int32_t buttons = -1);
    // [ui] A key press while the view has the keyboard focus (CFrame::setFocusView); true when
    // the view used it.
    virtual bool onKeyDown(CDrawContext *context, const CKeyCode &key);
    // [ui] The view loses the keyboard focus (a press elsewhere, the frame closing).
    virtual void looseFocus(CDrawContext *context);

    virtual void setBackground(CBitmap *background); // remembers the new, forgets the old
    CBitmap *getBackground() const { return pBackground; }

    virtual CRect &getViewSize(CRect &rect) const;
    // Moves or resizes the view; the view is marked dirty and its old place redrawn.
    virtual void setViewSize(CRect &rect, bool invalid = true);
    virtual CRect &getMouseableArea(CRect &rect) const;
    virtual void setMouseableArea(const CRect &rect);

    virtual void setDirty(bool val = true) { dirty = val; }
    virtual bool isDirty() const { return dirty; }
    void setMouseEnabled(bool enabled) { mouseEnabled = enabled; }
    bool getMouseEnabled() const { return mouseEnabled; }

    virtual bool isTypeOf(const char *type) const;

    // The frame the view belongs to (set by CFrame::addView).
    CFrame *getFrame() const { return frame; }
    void setFrame(CFrame *f) { frame = f; }

    int32_t getWidth() const { return size.width(); }
    int32_t getHeight() const { return size.height(); }

protected:
    CRect size;
    CRect mouseableArea;
    CBitmap *pBackground = nullptr;
    CFrame *frame = nullptr;
    bool dirty = true;
    bool mouseEnabled = true;
};

} // namespace VSTGUI
