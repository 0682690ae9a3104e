// gui_editor: the editor base between the frame and whatever host its format's binding serves.
#include "toolkit/gui_editor.h"

#include <utility>

#include "toolkit/platform/platform.h"

using namespace VSTGUI;

namespace {

// doIdleStuff runs the editor's idle and the host's idle at most this often.
constexpr uint32_t kIdleIntervalMs = 15;
// Pause between two polls of a control's mouse loop.
constexpr uint32_t kPollPauseMs = 1;

} // namespace

int32_t gui_editor::knobMode = kCircularMode;

gui_editor::~gui_editor()
{
    closeFrame();
}

void gui_editor::closeFrame()
{
    if (!frame)
        return;
    CFrame *closing = frame;
    frame = nullptr;
    closing->close();
}

bool gui_editor::open(void *ptr)
{
    systemWindow = ptr;
    return true;
}

double gui_editor::getScale()
{
    if (!hostScaled && !systemAsked) {
        systemAsked = true;
        scale = CFrame::boundScale(platform::systemScale(systemWindow));
    }
    return scale;
}

void gui_editor::setHostScale(double s)
{
    hostScaled = true;
    applyScale(s);
}

void gui_editor::systemScaleChanged(double s)
{
    if (!hostScaled)
        applyScale(s);
}

void gui_editor::applyScale(double wanted)
{
    const double s = CFrame::boundScale(wanted);
    systemAsked = true; // what the system says from now on comes through systemScaleChanged
    const int32_t oldWidth = CFrame::scaledLength(rect.width(), scale);
    const int32_t oldHeight = CFrame::scaledLength(rect.height(), scale);
    scale = s;
    if (frame)
        frame->setScale(s);
    if (CFrame::scaledLength(rect.width(), s) != oldWidth ||
        CFrame::scaledLength(rect.height(), s) != oldHeight)
        if (sizeListener)
            sizeListener(getPixelWidth(), getPixelHeight());
}

void gui_editor::setSizeListener(std::function<void(int32_t, int32_t)> listener)
{
    sizeListener = std::move(listener);
}

int32_t gui_editor::getPixelWidth()
{
    return CFrame::scaledLength(rect.width(), getScale());
}

int32_t gui_editor::getPixelHeight()
{
    return CFrame::scaledLength(rect.height(), getScale());
}

void gui_editor::close()
{
    closeFrame();
    // A control whose loop the close ended sends no end of its edit: the host gets it here.
    if (openEdit >= 0) {
        const int32_t index = openEdit;
        openEdit = -1;
        sendEndEdit(index);
    }
    systemWindow = nullptr;
}

void gui_editor::idle()
{
    idleFrame();
}

bool gui_editor::idleFrame()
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

bool gui_editor::setKnobMode(int32_t val)
{
    knobMode = val;
    return true;
}

void gui_editor::setParameter(int32_t, float) {}

void gui_editor::beginEdit(int32_t index)
{
    openEdit = index;
    sendBeginEdit(index);
}

void gui_editor::endEdit(int32_t index)
{
    if (openEdit == index)
        openEdit = -1;
    sendEndEdit(index);
}

void gui_editor::sendBeginEdit(int32_t) {}

void gui_editor::sendEndEdit(int32_t) {}

bool gui_editor::tooltipText(CView *, char *, size_t)
{
    return false;
}

void gui_editor::followDragsInLoop(std::function<void()> hostIdle)
{
    mouseLoop = true;
    loopIdle = std::move(hostIdle);
}

void gui_editor::hostIdle()
{
    if (loopIdle)
        loopIdle();
}

void gui_editor::doIdleStuff()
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
        hostIdle();
    }
    platform::pause(kPollPauseMs);
}
