// gui_editor: the editor base of every plug-in format: holds the frame, paces the idle and passes
// the begin and end of edits on. A format's binding holds the editor and adds what its host sees
// (AEffGUIEditor for VST 2: vst2/aeffguieditor.h; the CLAP and VST 3 views).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "toolkit/cframe.h"
#include "toolkit/crect.h"

enum CKnobMode : int32_t { kCircularMode = 0, kRelativCircularMode = 1, kLinearMode = 2 };

class gui_editor {
public:
    gui_editor() = default;
    virtual ~gui_editor(); // closes the frame if one is left
    gui_editor(const gui_editor &) = delete;
    gui_editor &operator=(const gui_editor &) = delete;

    // [ui & !open] Stores the parent window.
    virtual bool open(void *ptr);
    // [ui & open] Closes the frame if one is left (CFrame::close: deleted at once, or when a
    // control's mouse loop returns), ends an edit that a control left open, forgets the parent.
    virtual void close();
    // [ui & open] The frame redraws what is dirty.
    virtual void idle();
    // [ui] How knobs follow the mouse (CKnobMode).
    virtual bool setKnobMode(int32_t val);
    // [ui] Whether the frame follows a drag across idle calls (the default: the formats whose
    // hosts drive the UI by idle or timer calls, LV2, CLAP, VST 3) or in a control's mouse loop
    // that holds the thread and gives the host its idle through doIdleStuff (followDragsInLoop).
    virtual bool followsDragsByIdle() const { return !mouseLoop; }
    // [ui] The frame's drag option for a host that expects the mouse loop (VST 2's binding): a
    // drag holds the thread in the control's loop, and doIdleStuff gives the host its idle
    // through hostIdle after the editor's own.
    void followDragsInLoop(std::function<void()> hostIdle);

    // [any] The effect reports a parameter change.
    virtual void setParameter(int32_t index, float value);
    // [ui] Tell the host that a parameter is being edited.
    virtual void beginEdit(int32_t index);
    virtual void endEdit(int32_t index);
    // [ui] Runs idle, lets paint messages through and gives the host idle time; paced, so a
    // control may loop on it while it holds the mouse.
    virtual void doIdleStuff();

    // [ui] The text of the tooltip of a view the pointer rests on (CFrame::kTooltipDelayMs), into
    // `text` of `room` bytes; false for none (nothing here).
    virtual bool tooltipText(VSTGUI::CView *view, char *text, size_t room);

    // [ui] The scale the window is shown at (CFrame::setScale): the host's when it gives one
    // (setHostScale: a VST 3 content scale, CLAP's set_scale, LV2's ui:scaleFactor), the
    // system's otherwise (platform::systemScale, asked when the scale is first read, and
    // followed while open: systemScaleChanged). Read before the window opens,
    // it is what the host is told.
    double getScale();
    // [ui] The host sets the scale (from now on the system's is not followed); an open window
    // takes it at once. A change tells the binding (sizeChanged).
    void setHostScale(double scale);
    bool hasHostScale() const { return hostScaled; }
    // [ui] The system's scale changed under the open window (Windows: the window moved to a
    // monitor of another DPI): followed unless the host gives the scale.
    void systemScaleChanged(double scale);
    // [ui] The window's size in pixels at the scale: what the host is told.
    int32_t getPixelWidth();
    int32_t getPixelHeight();
    // [ui] Where a change of the size in pixels goes (the frame has taken it already): the
    // binding tells its host (a VST 3 frame's resize_view, CLAP's request_resize, LV2's
    // ui:resize, VST 2's audioMasterSizeWindow), given the new width and height.
    void setSizeListener(std::function<void(int32_t width, int32_t height)> listener);

    // [ui] The frame, null while closed; the knob mode the host last set.
    VSTGUI::CFrame *getFrame() const { return frame; }
    static int32_t getKnobMode() { return knobMode; }

protected:
    // [ui] Closes and forgets the frame (CFrame::close).
    void closeFrame();
    // [ui] Where the begin and end of an edit go: nowhere here; a format's binding sends them
    // to its host, an editor with an effect link to that link.
    virtual void sendBeginEdit(int32_t index);
    virtual void sendEndEdit(int32_t index);
    // [ui] Sets the scale (bounded as CFrame::boundScale) and the frame's; sizeChanged when the
    // pixels change.
    void applyScale(double scale);
    // [ui] The host's idle time that doIdleStuff gives after the editor's idle: the function
    // followDragsInLoop was given, if any.
    virtual void hostIdle();
    // [ui] The frame's idle; false when the frame was closed meanwhile (a host that closed, or
    // even deleted, the editor from a control's mouse loop): the caller then touches nothing
    // of this editor any more.
    bool idleFrame();

    VSTGUI::CRect rect; // the editor's size
    VSTGUI::CFrame *frame = nullptr;
    void *systemWindow = nullptr; // the host's parent window while open
    static int32_t knobMode;
    uint32_t lastIdleTicks = 0; // when doIdleStuff last ran idle
    bool idleStarted = false;
    int32_t openEdit = -1; // the parameter a control has begun and not yet ended an edit of

public:
    // [ui] The editor's size, as its binding reports it to the host.
    const VSTGUI::CRect &getEditorRect() const { return rect; }

private:
    double scale = 1.0;
    bool hostScaled = false;        // the host gave the scale
    bool systemAsked = false;       // the system's scale was read
    bool mouseLoop = false;         // drags in the control's mouse loop (followDragsInLoop)
    std::function<void()> loopIdle; // the host's idle a mouse loop gives
    std::function<void(int32_t, int32_t)> sizeListener;
};
