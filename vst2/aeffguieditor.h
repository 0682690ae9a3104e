// AEffGUIEditor: the editor base of the VST 2 binding: the toolkit's editor base (frame, idle
// pacing, knob mode, edits) as the VST 2 dispatcher sees an editor, linked to its effect.
#pragma once

#include "toolkit/gui_editor.h"
#include "vst2/aeffeditor.h"

class AEffGUIEditor : public AEffEditor, public gui_editor {
public:
    // [ui] Becomes the effect's editor (setEditor).
    explicit AEffGUIEditor(AudioEffect *effect);
    ~AEffGUIEditor() override;

    // [ui] The editor's size.
    bool getRect(ERect **rect) override;
    // [ui & !open] Stores the parent window.
    bool open(void *ptr) override;
    // [ui & open] Closes the frame if one is left, ends an edit that a control left open,
    // forgets the parent (gui_editor::close).
    void close() override;
    // [ui & open] The frame redraws what is dirty.
    void idle() override;
    // [ui] How knobs follow the mouse (CKnobMode).
    bool setKnobMode(VstInt32 val) override;
    // [ui & open] A key the host hands over (effEditKeyDown, when its own window has the
    // keyboard): to the frame as the window's own keys go; true when the editor used it. Key
    // releases are of no use to it.
    bool onKeyDown(VstKeyCode &key) override;
    // [ui] A drag keeps the control's mouse loop, which gives the host its idle through
    // doIdleStuff (audioMasterIdle), as VST 2 hosts expect.
    bool followsDragsByIdle() const override { return false; }

protected:
    // [ui] The begin and end of an edit go to the effect's beginEdit and endEdit. An editor
    // that reaches its effect otherwise sends them its way.
    void sendBeginEdit(int32_t index) override;
    void sendEndEdit(int32_t index) override;
    // [ui] The host's idle time: the effect's masterIdle.
    void hostIdle() override;

    // The parent window as the editor keeps it (AEffEditor keeps its own copy for isOpen).
    using gui_editor::systemWindow;

private:
    ERect vstRect = {0, 0, 0, 0}; // the rect as getRect hands it to the host
};
