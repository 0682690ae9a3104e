// AEffEditor: the base of a plug-in's editor as the host's dispatcher sees it.
#pragma once

#include "vst2/aeffect.h"

class AudioEffect;

struct VstKeyCode {
    VstInt32 character;
    unsigned char virt;
    unsigned char modifier;
};

class AEffEditor {
public:
    // [ui] Made with its effect, ended by it.
    explicit AEffEditor(AudioEffect *effect = nullptr) : effect(effect) {}
    virtual ~AEffEditor() = default;

    // [any] The effect it edits.
    virtual AudioEffect *getEffect() { return effect; }
    // [ui] The editor's size; false while it has none to give.
    virtual bool getRect(ERect **rect)
    {
        *rect = nullptr;
        return false;
    }
    // [ui & !open] Opens the editor into the host's parent window.
    virtual bool open(void *ptr)
    {
        systemWindow = ptr;
        return false;
    }
    // [ui & open] Takes the window down.
    virtual void close() { systemWindow = nullptr; }
    virtual bool isOpen() { return systemWindow != nullptr; } // [ui]
    // [ui & open] Called repeatedly by the host while the window is open.
    virtual void idle() {}
    // [ui & open] Keys and the wheel that the host passes on; true when taken.
    virtual bool onKeyDown(VstKeyCode &) { return false; }
    virtual bool onKeyUp(VstKeyCode &) { return false; }
    virtual bool onWheel(float) { return false; }
    // [ui] How knobs follow the mouse (CKnobMode).
    virtual bool setKnobMode(VstInt32) { return false; }

protected:
    AudioEffect *effect;
    void *systemWindow = nullptr;
};
