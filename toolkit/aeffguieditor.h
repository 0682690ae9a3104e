// AEffGUIEditor: the editor base that holds the frame and links it to the effect.
#pragma once

#include "toolkit/cframe.h"
#include "vst2/aeffeditor.h"

enum CKnobMode : int32_t { kCircularMode = 0, kRelativCircularMode = 1, kLinearMode = 2 };

class AEffGUIEditor : public AEffEditor {
public:
    // [ui] Becomes the effect's editor (setEditor).
    explicit AEffGUIEditor(AudioEffect *effect);
    ~AEffGUIEditor() override;

    // [ui] The editor's size.
    bool getRect(ERect **rect) override;
    // [ui & !open] Stores the parent window.
    bool open(void *ptr) override;
    // [ui & open] Closes the frame if one is left (CFrame::close: deleted at once, or when a
    // control's mouse loop returns), ends an edit that a control left open, forgets the parent.
    void close() override;
    // [ui & open] The frame redraws what is dirty.
    void idle() override;
    // [ui] How knobs follow the mouse (CKnobMode).
    bool setKnobMode(VstInt32 val) override;

    // [any] The effect reports a parameter change.
    virtual void setParameter(VstInt32 index, float value);
    // [ui] Tell the host that a parameter is being edited.
    virtual void beginEdit(VstInt32 index);
    virtual void endEdit(VstInt32 index);
    // [ui] Runs idle, lets paint messages through and gives the host idle time; paced, so a
    // control may loop on it while it holds the mouse.
    virtual void doIdleStuff();

    // [ui] The frame, null while closed; the knob mode the host last set.
    VSTGUI::CFrame *getFrame() const { return frame; }
    static VstInt32 getKnobMode() { return knobMode; }

protected:
    // [ui] Closes and forgets the frame (CFrame::close).
    void closeFrame();
    // [ui] Where the begin and end of an edit go: the effect's beginEdit and endEdit. An editor
    // that reaches its effect otherwise (no VST 2 effect object behind it) sends them its way.
    virtual void sendBeginEdit(VstInt32 index);
    virtual void sendEndEdit(VstInt32 index);
    // [ui] The frame's idle; false when the frame was closed meanwhile (a host that closed, or
    // even deleted, the editor from a control's mouse loop): the caller then touches nothing
    // of this editor any more.
    bool idleFrame();

    ERect rect = {0, 0, 0, 0};
    VSTGUI::CFrame *frame = nullptr;
    static VstInt32 knobMode;
    uint32_t lastIdleTicks = 0; // when doIdleStuff last ran idle
    bool idleStarted = false;
    VstInt32 openEdit = -1; // the parameter a control has begun and not yet ended an edit of
};
