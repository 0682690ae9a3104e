// AEffGUIEditor: the VST 2 binding between the effect, its host and the editor it holds.
#include "vst2/aeffguieditor.h"

#include <utility>

#include "toolkit/cdrawcontext.h"
#include "vst2/audioeffect.h"
#include "vst2/audioeffectx.h"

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

AEffGUIEditor::AEffGUIEditor(AudioEffect *effect, std::unique_ptr<gui_editor> held)
    : AEffEditor(effect), editor(std::move(held))
{
    editor->followDragsInLoop([this] {
        if (this->effect)
            this->effect->masterIdle();
    });
    // The system's scale changed under the open window (Windows: another monitor's DPI): the
    // host sizes its window anew.
    editor->setSizeListener([this](int32_t width, int32_t height) {
        if (auto *x = dynamic_cast<AudioEffectX *>(this->effect))
            x->sizeWindow(width, height);
    });
    if (effect)
        effect->setEditor(this);
}

AEffGUIEditor::~AEffGUIEditor() = default;

bool AEffGUIEditor::getRect(ERect **r)
{
    // In pixels at the editor's scale: VST 2 gives none, so the system's (gui_editor::getScale).
    const VSTGUI::CRect &rect = editor->getEditorRect();
    vstRect.top = static_cast<VstInt16>(rect.top);
    vstRect.left = static_cast<VstInt16>(rect.left);
    vstRect.bottom = static_cast<VstInt16>(rect.top + editor->getPixelHeight());
    vstRect.right = static_cast<VstInt16>(rect.left + editor->getPixelWidth());
    *r = &vstRect;
    return true;
}

bool AEffGUIEditor::open(void *ptr)
{
    AEffEditor::open(ptr);
    if (editor->open(ptr))
        return true;
    AEffEditor::close(); // nothing opened: the host sees a closed editor
    return false;
}

void AEffGUIEditor::close()
{
    editor->close();
    AEffEditor::close();
}

void AEffGUIEditor::idle()
{
    editor->idle();
}

bool AEffGUIEditor::onKeyDown(VstKeyCode &key)
{
    VSTGUI::CFrame *frame = editor->getFrame();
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
    return editor->setKnobMode(val);
}
