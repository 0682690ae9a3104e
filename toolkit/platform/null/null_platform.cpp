// The null window backend: no window; a manual clock and a scripted mouse drive the frame.
#include "toolkit/platform/null/null_platform.h"

#include <deque>
#include <functional>
#include <utility>

#include "toolkit/cframe.h"
#include "toolkit/platform/platform.h"

namespace VSTGUI {

namespace {

// Stands in for a window system with one shared State, which the null_platform calls set up and
// the platform functions read and change. Posted presses wait in a queue until processEvents hands
// them to the frame; while the frame handles one, mouseButtons steps through the script and
// mousePosition answers from the same reading. Time moves only through pause and the clock
// setters, so nothing here really waits. The state has no lock.
struct Press {
    CPoint where;
    int32_t buttons;
};

struct State {
    uint32_t ticks = 0;
    std::vector<null_platform::MouseState> script;
    size_t polls = 0;
    std::deque<Press> presses;
    int32_t windows = 0;
    int32_t paints = 0;
    std::function<void(int32_t)> pollObserver;
};

State &state()
{
    static State s;
    return s;
}

const null_platform::MouseState *current()
{
    const State &s = state();
    if (s.script.empty())
        return nullptr;
    // polls is one ahead of the reading last taken, and before the first poll the first state
    // serves. In a script of 3, polls 2 gives index 1 and polls 5 gives 4, held at 2.
    size_t index = s.polls == 0 ? 0 : s.polls - 1;
    if (index >= s.script.size())
        index = s.script.size() - 1;
    return &s.script[index];
}

} // namespace

namespace platform {

struct window {
    CFrame *frame;
};

} // namespace platform

namespace platform {

window *createWindow(CFrame *frame, void *, int32_t, int32_t)
{
    ++state().windows;
    return new window{frame};
}

void destroyWindow(window *w)
{
    if (!w)
        return;
    --state().windows;
    delete w;
}

void invalidateRect(window *, const CRect &) {}

void resizeWindow(window *, int32_t, int32_t) {}

double systemScale(void *)
{
    return 1.0;
}

void paintNow(window *w)
{
    if (!w || !w->frame->hasDirty())
        return;
    w->frame->drawDirty(w->frame->createDrawContext());
    ++state().paints;
}

void processEvents(window *w)
{
    State &s = state();
    while (w && !s.presses.empty()) {
        Press press = s.presses.front();
        // Removed before the call, so that a nested processEvents cannot deliver the same press
        // again.
        s.presses.pop_front();
        w->frame->mouse(w->frame->createDrawContext(), press.where, press.buttons);
    }
}

void takeKeyboardFocus(window *) {}

void releaseKeyboardFocus(window *) {}

int32_t mouseButtons(window *)
{
    State &s = state();
    int32_t buttons = 0;
    if (!s.script.empty()) {
        // Counted before the read, so current gives the reading this poll takes; polls without a
        // script are not counted.
        ++s.polls;
        buttons = current()->buttons;
    }
    if (s.pollObserver)
        s.pollObserver(buttons);
    return buttons;
}

CPoint mousePosition(window *)
{
    const null_platform::MouseState *m = current();
    return m ? m->where : CPoint(0, 0);
}

uint32_t tickCount()
{
    return state().ticks;
}

void pause(uint32_t milliseconds)
{
    state().ticks += milliseconds;
}

} // namespace platform

namespace null_platform {

void setTickCount(uint32_t ms)
{
    state().ticks = ms;
}
void advanceTicks(uint32_t ms)
{
    state().ticks += ms;
}

void setMouseScript(const std::vector<MouseState> &states)
{
    state().script = states;
    state().polls = 0;
}

void setMousePollObserver(std::function<void(int32_t buttons)> observer)
{
    state().pollObserver = std::move(observer);
}

size_t mousePolls()
{
    return state().polls;
}

void postMousePress(const CPoint &where, int32_t buttons)
{
    state().presses.push_back(Press{where, buttons});
}

int32_t openWindowCount()
{
    return state().windows;
}
int32_t paintCount()
{
    return state().paints;
}

void reset()
{
    State &s = state();
    // Windows still open are counted down when destroyed later, so clearing this count would take
    // it below zero.
    const int32_t windows = s.windows;
    s = State();
    s.windows = windows;
}

} // namespace null_platform
} // namespace VSTGUI
