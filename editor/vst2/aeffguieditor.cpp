// AEffGUIEditor: the editor base between the VST 2 effect, its host and the frame.
#include "editor/vst2/aeffguieditor.h"

#include "vst2/audioeffect.h"

// Passes calls both ways: the host's open, close, idle and knob mode go on to gui_editor, while
// edit gestures and idle requests go out to the effect, and are dropped when it is null.
AEffGUIEditor::AEffGUIEditor(AudioEffect *effect) : AEffEditor(effect)
{
    if (effect)
        effect->setEditor(this);
}

AEffGUIEditor::~AEffGUIEditor() = default;

bool AEffGUIEditor::getRect(ERect **r)
{
    // The caller gets a pointer to vstRect, not a copy, so each call refreshes what earlier
    // callers still hold.
    vstRect.top = static_cast<VstInt16>(rect.top);
    vstRect.left = static_cast<VstInt16>(rect.left);
    vstRect.bottom = static_cast<VstInt16>(rect.bottom);
    vstRect.right = static_cast<VstInt16>(rect.right);
    *r = &vstRect;
    return true;
}

bool AEffGUIEditor::open(void *ptr)
{
    AEffEditor::open(ptr);
    return gui_editor::open(ptr);
}

void AEffGUIEditor::close()
{
    // Reverse order of open(): gui_editor closes before the AEffEditor base.
    gui_editor::close();
    AEffEditor::close();
}

void AEffGUIEditor::idle()
{
    gui_editor::idle();
}

bool AEffGUIEditor::setKnobMode(VstInt32 val)
{
    return gui_editor::setKnobMode(val);
}

void AEffGUIEditor::sendBeginEdit(int32_t index)
{
    if (effect)
        effect->beginEdit(index);
}

void AEffGUIEditor::sendEndEdit(int32_t index)
{
    if (effect)
        effect->endEdit(index);
}

void AEffGUIEditor::hostIdle()
{
    if (effect)
        effect->masterIdle();
}
