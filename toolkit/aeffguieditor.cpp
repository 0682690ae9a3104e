// AEffGUIEditor: the editor base between the effect, the host and the frame.
#include "toolkit/aeffguieditor.h"

#include "toolkit/platform/platform.h"
#include "vst2/audioeffect.h"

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
    delete frame;
    frame = nullptr;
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
    delete frame;
    frame = nullptr;
    AEffEditor::close();
}

void AEffGUIEditor::idle()
{
    if (frame)
        frame->idle();
}

bool AEffGUIEditor::setKnobMode(VstInt32 val)
{
    knobMode = val;
    return true;
}

void AEffGUIEditor::setParameter(VstInt32, float) {}

void AEffGUIEditor::beginEdit(VstInt32 index)
{
    if (effect)
        effect->beginEdit(index);
}

void AEffGUIEditor::endEdit(VstInt32 index)
{
    if (effect)
        effect->endEdit(index);
}

void AEffGUIEditor::doIdleStuff()
{
    const uint32_t now = platform::tickCount();
    if (!idleStarted || now - lastIdleTicks >= kIdleIntervalMs) {
        idleStarted = true;
        lastIdleTicks = now;
        idle();
        if (effect)
            effect->masterIdle();
    }
    platform::pause(kPollPauseMs);
}
