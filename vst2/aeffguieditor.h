// AEffGUIEditor: the VST 2 binding of the editor: the AEffEditor the dispatcher sees, holding the
// format-neutral editor (a gui_editor) and linked to its effect.
#pragma once

#include <memory>

#include "toolkit/gui_editor.h"
#include "vst2/aeffeditor.h"

class AEffGUIEditor : public AEffEditor {
public:
    // [ui] Becomes the effect's editor (setEditor) and holds `editor`, whose drags follow the
    // control's mouse loop: VST 2 hosts expect the thread held, with their idle given through
    // doIdleStuff (audioMasterIdle).
    AEffGUIEditor(AudioEffect *effect, std::unique_ptr<gui_editor> editor);
    ~AEffGUIEditor() override;

    // [ui] The editor's size in pixels, from the editor it holds at its scale (the system's).
    bool getRect(ERect **rect) override;
    // [ui & !open] Opens the editor into the host's parent window.
    bool open(void *ptr) override;
    // [ui & open] Closes the editor's frame if one is left, ends an edit that a control left
    // open, forgets the parent.
    void close() override;
    // [ui & open] The editor's idle: the frame redraws what is dirty.
    void idle() override;
    // [ui] How knobs follow the mouse (CKnobMode), as the editor takes it.
    bool setKnobMode(VstInt32 val) override;
    // [ui & open] A key the host hands over (effEditKeyDown, when its own window has the
    // keyboard): to the frame as the window's own keys go; true when the editor used it. Key
    // releases are of no use to it.
    bool onKeyDown(VstKeyCode &key) override;

    // [any] The editor it holds.
    gui_editor &held() const { return *editor; }

private:
    std::unique_ptr<gui_editor> editor;
    ERect vstRect = {0, 0, 0, 0}; // the rect as getRect hands it to the host
};
