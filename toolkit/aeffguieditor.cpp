// AEffGUIEditor: the editor base between the effect, the host and the frame.
#include "toolkit/aeffguieditor.h"

#include "toolkit/platform/platform.h"
#include "vst2/audioeffect.h"

using namespace VSTGUI;

namespace {

// doIdleStuff runs the editor's idle and the host's idle at most this often.
constexpr uint32_t kIdleIntervalMs = 15;
// Pause between two polls of a control's mouse loop.
constexpr uint32_t kPollPauseMs = 1;

} // namespace

VstInt32 AEffGUIEditor::knobMode = kCircularMode;

AEffGUIEditor::AEffGUIEditor(AudioEffect *effect) : AEffEditor(effect)
{
    if (effect)
        effect->setEditor(this);
}

AEffGUIEditor::~AEffGUIEditor()
{
    closeFrame();
}

void AEffGUIEditor::closeFrame()
{
    if (!frame)
        return;
    CFrame *closing = frame;
    frame = nullptr;
    closing->close();
}

bool AEffGUIEditor::getRect(ERect **r)
{
    *r = &rect;
    return true;
}

bool AEffGUIEditor::open(void *ptr)
{
    AEffEditor::open(ptr);
    return true;
}

void AEffGUIEditor::close()
{
    closeFrame();
    // A control whose loop the close ended sends no end of its edit: the host gets it here.
    if (openEdit >= 0) {
        const VstInt32 index = openEdit;
        openEdit = -1;
        sendEndEdit(index);
    }
    AEffEditor::close();
}

void AEffGUIEditor::idle()
{
    idleFrame();
}

bool AEffGUIEditor::idleFrame()
{
    CFrame *held = frame;
    if (!held)
        return true;
    // Held for the call: the host may close the editor, and delete it, from within.
    held->remember();
    held->idle();
    const bool closed = held->isClosed();
    held->forget();
    return !closed;
}

bool AEffGUIEditor::setKnobMode(VstInt32 val)
{
    knobMode = val;
    return true;
}

void AEffGUIEditor::setParameter(VstInt32, float) {}

void AEffGUIEditor::beginEdit(VstInt32 index)
{
    openEdit = index;
    sendBeginEdit(index);
}

void AEffGUIEditor::endEdit(VstInt32 index)
{
    if (openEdit == index)
        openEdit = -1;
    sendEndEdit(index);
}

void AEffGUIEditor::sendBeginEdit(VstInt32 index)
{
    if (effect)
        effect->beginEdit(index);
}

void AEffGUIEditor::sendEndEdit(VstInt32 index)
{
    if (effect)
        effect->endEdit(index);
}

void AEffGUIEditor::doIdleStuff()
{
    // The control's loop holds the frame; the host may close it, and delete this editor,
    // from the messages that idle pumps or from its idle call: nothing of this editor is used
    // after either once the frame is closed.
    CFrame *held = frame;
    const uint32_t now = platform::tickCount();
    if (!idleStarted || now - lastIdleTicks >= kIdleIntervalMs) {
        idleStarted = true;
        lastIdleTicks = now;
        idle();
        if (held && held->isClosed())
            return;
        if (effect)
            effect->masterIdle();
    }
    platform::pause(kPollPauseMs);
}
