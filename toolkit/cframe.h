// CFrame: the editor's top view; owns every view and its child window in the host's window.
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/cview.h"

class gui_editor;

namespace VSTGUI {

class CControl;
class CDrawContext;

namespace platform {
struct window;
}

class CFrame : public CView {
public:
    // [ui] Makes the child window inside systemWindow (no window when it is null: views can
    // still be drawn into an off-screen context), at scale (see setScale).
    CFrame(const CRect &size, void *systemWindow, gui_editor *editor, double scale = 1.0);
    ~CFrame() override; // deletes every view, then the window

    // [ui] What the editor calls instead of deleting the frame: the window goes at once, the
    // editor is forgotten, and the frame lets go of its own reference; it is deleted now, or,
    // while a control's mouse loop runs (a host that closes from audioMasterIdle or from a
    // message pumped meanwhile), when the outermost loop returns. Every loop ends at its next
    // step once the frame is closed, and nothing it uses is freed before.
    void close();
    bool isClosed() const { return closed; }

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
    // [ui] Redraws into the given context what changed: the marked regions (background first)
    // and the dirty views, with every view that overlaps them; true when anything was drawn.
    bool drawDirty(CDrawContext *context);
    // Whether the next drawDirty has anything to draw.
    bool hasDirty() const;
    // [ui] The regions that the last draw or drawDirty drew, which the window shows anew.
    const std::vector<CRect> &getDrawnRects() const { return drawnRects; }
    // [ui] Gives a press to the last-added view whose mouse is enabled and whose mouseable
    // area, edges included, holds the point. A left press soon after one at the same place
    // (kDoubleClickMs, kDoubleClickSlop) carries kDoubleClick. A press first ends a run of
    // steps and takes the focus from a focused view elsewhere; the keyboard stays where it was.
    void mouse(CDrawContext *context, CPoint &where, int32_t buttons = -1) override;
    // [ui] The mouse wheel turned by `notches` (up or away from the user: positive) with the
    // pointer at `where` and the modifiers held: the control there steps (CControl::setSteps).
    // Notches in a row on one control are one edit, ended by a pause of kStepPauseMs, by the
    // pointer leaving the control, or by another gesture. True when a control took them.
    bool onWheel(const CPoint &where, int32_t notches, int32_t modifiers);
    // [ui] A key press: to the focused view first; otherwise the arrow keys step the control
    // under the pointer, or else the one last touched (up and right: up), framed as the
    // wheel's notches. True when the editor used the key.
    bool onKeyDown(const CKeyCode &key);
    // [ui] Whether onKeyDown would use the key (a window backend that sees a key meant for
    // another window asks before it hands the key over).
    bool takesKey(const CKeyCode &key) const;
    // [ui] The view that takes the keys before the arrows do (a text field); null for none.
    // The frame holds a reference to it; the one it replaces loses the focus. The window takes
    // the keyboard while there is one and gives it back when there is none.
    void setFocusView(CView *view);
    CView *getFocusView() const { return focusView; }

    // [ui] The pointer moved to `where` over the window (the backends' motion events), or left
    // it: a tooltip shown goes, and one shows once the pointer rests kTooltipDelayMs on a view
    // whose editor gives it a text (gui_editor::tooltipText), checked at each idle.
    void onMouseMoved(const CPoint &where);
    void onMouseExited();
    // The tooltip shown now (a view of the frame's, on top of the others), or null.
    CView *getTooltip() const { return tooltip; }

    static constexpr uint32_t kTooltipDelayMs = 700;
    static constexpr uint32_t kDoubleClickMs = 400;
    static constexpr int32_t kDoubleClickSlop = 4; // pixels either way
    static constexpr uint32_t kStepPauseMs = 750;  // longer than the keyboard's repeat delay
    // Marks a region for redrawing (an old place of a moved view).
    void invalidRect(const CRect &rect);

    // [ui] Whether a drag is followed across idle calls, one CControl::dragStep per idle,
    // instead of in a control's mouse loop: the editor's choice (gui_editor::followsDragsByIdle;
    // a frame without an editor keeps the loop). The host's thread is then never held.
    bool followsDragsByIdle() const;
    // [ui] Takes over the drag that the control's press began: each idle steps it (after the
    // window's events, before the paint) until a step ends it or the frame closes. Presses
    // meanwhile are dropped, as during a mouse loop.
    void beginDrag(CControl *control);
    bool isDragging() const { return dragging != nullptr; }

    gui_editor *getEditor() const { return editor; }
    void *getSystemWindow() const { return systemWindow; }
    platform::window *getPlatformWindow() const { return window; }
    bool isOpen() const { return window != nullptr; }

    // [ui] The scale the frame is shown at: its window and back buffer have scaledLength of
    // its size in pixels, and every view draws at that resolution in the frame's own units,
    // which its events are given in as well. kMinScale to kMaxScale (others are brought
    // into it); a change resizes the window and redraws everything.
    void setScale(double scale);
    double getScale() const { return scale; }
    // [ui] The window backend's notice that the system's scale for the window changed
    // (Windows: WM_DPICHANGED): to the editor (gui_editor::systemScaleChanged), which decides.
    void systemScaleChanged(double systemScale);
    static constexpr double kMinScale = 1.0;
    static constexpr double kMaxScale = 4.0;
    static double boundScale(double scale);
    // Pixels of a length in the frame's units at scale (the whole pixels it covers).
    static int32_t scaledLength(int32_t units, double scale);
    // [ui] A point of the window's pixels in the frame's units, and a region in the frame's
    // units as the whole pixels of the window that show it (the window backends' mapping).
    CPoint unitsAt(int32_t x, int32_t y) const;
    CRect pixelsCovering(const CRect &units) const;
    int32_t getPixelWidth() const { return scaledLength(size.width(), scale); }
    int32_t getPixelHeight() const { return scaledLength(size.height(), scale); }

    // [ui] The frame's own off-screen context (the window's back buffer), made on first use
    // through platform::createOffscreenContext and owned by the frame: do not delete it.
    CDrawContext *createDrawContext();
    // The frame's drawing area in its own coordinates: (0, 0, width, height).
    CRect getDrawArea() const { return CRect(0, 0, size.width(), size.height()); }

private:
    gui_editor *editor;
    void *systemWindow;
    double scale = 1.0;
    double pendingScale = 0; // asked for while a press was being handled, or 0
    platform::window *window = nullptr;
    std::vector<CView *> views;
    std::vector<CRect> invalidRects; // regions to repaint besides the dirty views
    std::vector<CRect> drawnRects;   // what the last drawing drew
    CDrawContext *context = nullptr; // the back buffer
    int32_t mouseDepth = 0;          // presses being handled (nested presses are dropped)
    CControl *dragging = nullptr;    // the drag followed by idle, held by the frame
    void stepDrag();
    void endDrag();

    // The run of wheel notches or arrow keys under way (its control held, its edit open).
    CControl *stepping = nullptr;
    bool steppingByWheel = false; // ends when the pointer leaves the control
    uint32_t lastStepTicks = 0;
    CControl *lastTouched = nullptr; // held: the arrows' control when none is under the pointer
    CView *focusView = nullptr;      // held
    uint32_t lastPressTicks = 0;     // the last left press, for double clicks
    CPoint lastPressAt;
    bool pressedBefore = false;
    // [ui] The control under the point that takes steps, or null.
    CControl *stepControlAt(const CPoint &where) const;
    // [ui] One run of steps on the control: begins its edit unless this run is under way.
    void step(CControl *control, int32_t count, int32_t modifiers, bool byWheel);
    // [ui] Ends the run of steps under way (its edit with it); `told`: the host hears the end.
    void endSteps(bool told = true);
    // [ui] Ends a run that paused long enough or whose pointer left its control.
    void checkSteps();
    void touch(CControl *control);
    bool closed = false; // close() was called: no window, no editor, going away

    // The pointer over the window, for tooltips: where it rests, since when, and the tooltip.
    bool pointerInside = false;
    bool tooltipDone = false; // shown (or found none) for this rest: wait for the next move
    CPoint restingAt;
    uint32_t restingSince = 0;
    CView *tooltip = nullptr; // in the frame's views, held by them
    void checkTooltip();
    void hideTooltip();
};

} // namespace VSTGUI
