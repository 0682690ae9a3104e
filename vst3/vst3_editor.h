// The VST 3 plug-in's editor: app_editor (on the neutral gui_editor) beside the plug-in's model,
// shown through an IPlugView in the host's window (X11EmbedWindowID on Linux, HWND on Windows)
// at the size of the identity header times the host's content scale
// (IPlugViewContentScaleSupport; the system's without one); idled by the host's IRunLoop timer on
// Linux and by a window timer on Windows, never by a thread of its own. The editor's gestures and
// changes reach the host's IComponentHandler as begin, perform and end edits.
#pragma once

#include <cstdint>

#include "core/editor_effect.h"
#include "editor/app_editor.h"
#include "vst3/vst3_interface.h"

namespace vst3_tube {

class plugin;
class plug_view;

class vst3_editor : public editor_effect {
public:
    // [ui] Closed, with no view; the plug-in must outlive it.
    explicit vst3_editor(plugin &owner);
    ~vst3_editor() override;
    vst3_editor(const vst3_editor &) = delete;
    vst3_editor &operator=(const vst3_editor &) = delete;

    // [any] The model reports a change: the views follow (at the next idle from another
    // thread).
    void parameterChanged(int32_t index, float value) { editor.setParameter(index, value); }

    // [ui] A new view with one reference for the host ("editor" only, one at a time), or
    // nullptr.
    void *createView(const char *name);

    // ---- editor_effect ----
    float getParameter(int32_t index) override;                      // [ui]
    void setParameterAutomated(int32_t index, float value) override; // [ui]
    bool beginEdit(int32_t index) override;                          // [ui]
    bool endEdit(int32_t index) override;                            // [ui]
    void getParameterDisplay(int32_t index, char *text) override;    // [ui]
    // [ui] A value typed into the editor's field: the model's text input, then the host's
    // perform_edit with the value it left (inside the gesture the editor opens around it).
    bool setParameterFromText(int32_t index, const char *text) override;
    float parameterDefault(int32_t index) override;                             // [any]
    bool readTypedNumber(int32_t index, const char *text, float &out) override; // [ui]
    void readPeaks(double &inPeak, double &outPeak) override;                   // [ui]
    void setClipIndicator(bool on) override;                                    // [ui]

    // ---- What the view does with the window [ui] ----
    bool open(void *parent, v3_run_loop **loop, void *timer);
    void close();
    void idle();
    // A key the host hands over (IPlugView::onKeyDown: a UTF-16 character, a VirtualKeyCodes
    // number, KeyModifier bits); true when the editor used it, false to leave it to the host.
    bool keyDown(int16_t character, int16_t virtualKey, int16_t modifiers);
    plugin &owner() { return effectOwner; }
    // The host's content scale (1 to 4, others brought into it), and the window's pixels at
    // the editor's scale: the host's, or the system's while it gives none.
    void setScale(double scale);
    int32_t pixelWidth();
    int32_t pixelHeight();
    // The view goes away: a later createView makes another.
    void viewGone() { view = nullptr; }

private:
    plugin &effectOwner;
    app_editor editor;
    plug_view *view = nullptr;
    // Linux: the host's run loop and the timer handler registered with it.
    v3_run_loop **runLoop = nullptr;
    void *timerHandler = nullptr;
    // Windows: the window the timer runs on.
    void *timerWindow = nullptr;
};

} // namespace vst3_tube
