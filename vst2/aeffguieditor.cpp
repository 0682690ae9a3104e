// AEffGUIEditor: the editor base between the VST 2 effect, its host and the frame.
#include "editor/vst2/aeffguieditor.h"

#include "toolkit/cdrawcontext.h"
#include "vst2/audioeffect.h"

namespace {

// The VST 2 interface's numbers of the keys and modifiers a host sends with effEditKeyDown.
enum vst2_key : unsigned char {
    kVst2Back = 1,
    kVst2Return = 4,
    kVst2Escape = 6,
    kVst2Left = 11,
    kVst2Up = 12,
    kVst2Right = 13,
    kVst2Down = 14,
    kVst2Enter = 19,
    kVst2Delete = 22,
};
enum vst2_modifier : unsigned char {
    kVst2Shift = 1,
    kVst2Alternate = 2,
    kVst2Command = 4,
    kVst2Control = 8,
};

VSTGUI::CVirtualKey toolkitKey(unsigned char virt)
{
    switch (virt) {
    case kVst2Back:
        return VSTGUI::kKeyBackspace;
    case kVst2Return:
    case kVst2Enter:
        return VSTGUI::kKeyReturn;
    case kVst2Escape:
        return VSTGUI::kKeyEscape;
    case kVst2Left:
        return VSTGUI::kKeyLeft;
    case kVst2Up:
        return VSTGUI::kKeyUp;
    case kVst2Right:
        return VSTGUI::kKeyRight;
    case kVst2Down:
        return VSTGUI::kKeyDown;
    case kVst2Delete:
        return VSTGUI::kKeyDelete;
    default:
        return VSTGUI::kKeyNone;
    }
}

} // namespace

AEffGUIEditor::AEffGUIEditor(AudioEffect *effect) : AEffEditor(effect)
{
    if (effect)
        effect->setEditor(this);
}

AEffGUIEditor::~AEffGUIEditor() = default;

bool AEffGUIEditor::getRect(ERect **r)
{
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
    gui_editor::close();
    AEffEditor::close();
}

void AEffGUIEditor::idle()
{
    gui_editor::idle();
}

bool AEffGUIEditor::onKeyDown(VstKeyCode &key)
{
    if (!frame)
        return false;
    VSTGUI::CKeyCode code;
    code.virt = toolkitKey(key.virt);
    if (code.virt == VSTGUI::kKeyNone) {
        if (key.virt != 0 || key.character < 0x20 || key.character >= 0x7f)
            return false;
        code.character = key.character;
    }
    if (key.modifier & kVst2Shift)
        code.modifiers |= VSTGUI::kShift;
    if (key.modifier & (kVst2Control | kVst2Command))
        code.modifiers |= VSTGUI::kControl;
    if (key.modifier & kVst2Alternate)
        code.modifiers |= VSTGUI::kAlt;
    // The host may close the editor from the automation call the key leads to.
    VSTGUI::CFrame *held = frame;
    held->remember();
    const bool used = held->onKeyDown(code);
    held->forget();
    return used;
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
