// CFrame: the editor's top view; owns every view and its child window in the host's window.
#pragma once

#include <cstdint>
#include <vector>

#include "cview.h"

class AEffGUIEditor;

namespace VSTGUI {

class CDrawContext;

namespace platform {
struct window;
}

class CFrame : public CView {
public:
    // [ui] Makes the child window inside systemWindow (no window when it is null: views can
    // still be drawn into an off-screen context).
    CFrame(const CRect &size, void *systemWindow, AEffGUIEditor *editor);
    ~CFrame() override; // deletes every view, then the window

    bool addView(CView *view); // the frame owns the view from now on
    bool removeView(CView *view, bool withForget = true);
    void removeAll(bool withForget = true);
    int32_t getNbViews() const { return static_cast<int32_t>(views.size()); }
    CView *getView(int32_t index) const;

    // true marks every view, so that the next idle redraws everything.
    void setDirty(bool val = true) override;
    // [ui] Redraws the dirty views (into an off-screen buffer, then to the window).
    void idle();
    // [ui] Draws the background and every view, into the given context.
    void draw(CDrawContext *context) override;
    // [ui] Redraws only the dirty views into the given context.
    void drawDirty(CDrawContext *context);
    // [ui] Gives a press to the last-added view whose mouse is enabled and whose mouseable
    // area, edges included, holds the point.
    void mouse(CDrawContext *context, CPoint &where, int32_t buttons = -1) override;
    // Marks a region for redrawing (an old place of a moved view).
    void invalidRect(const CRect &rect);

    AEffGUIEditor *getEditor() const { return editor; }
    void *getSystemWindow() const { return systemWindow; }
    platform::window *getPlatformWindow() const { return window; }
    bool isOpen() const { return window != nullptr; }

    // [ui] The frame's own draw context (of its window, or off screen without one).
    CDrawContext *createDrawContext();

private:
    AEffGUIEditor *editor;
    void *systemWindow;
    platform::window *window = nullptr;
    std::vector<CView *> views;
    CRect invalid; // region to repaint besides the dirty views
};

} // namespace VSTGUI
