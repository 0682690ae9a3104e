// editor_desktop: what the window tests need of the system a host runs on, so that one set of
// scenarios (editor_window_test.cpp) drives the editor of the built plug-in file on X11 and on
// Windows: the host's window, one round of its loop, the window's pixels, its child windows and
// real mouse input. Each system has its driver (editor_desktop_x11.cpp, editor_desktop_win32.cpp).
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "tests/window/editor_pictures.h"

namespace editor_desktop {

using std::chrono::milliseconds;

class desktop {
public:
    virtual ~desktop() = default;

    // [ui] The system's name, for messages.
    virtual const char *name() const = 0;

    // [ui] A top-level host window whose inside is width x height, shown and empty; what is
    // wrong, or "".
    virtual std::string openWindow(int width, int height) = 0;
    // [ui] The host is done with the window (the driver may keep it for the next case).
    virtual void closeWindow() = 0;
    // [ui] The window as the parent pointer that effEditOpen takes.
    virtual void *parent() const = 0;
    // [ui] The windows inside the host's window (the editor's).
    virtual int children() = 0;
    // [ui] The inside of the host's window, the editor's window included; empty when unreadable.
    virtual editor_pictures::picture shot() = 0;

    // [ui] One round of the host's loop: its own events or messages, editorIdle (effEditIdle),
    // then its events until the next idle is due.
    virtual void idleRound(const std::function<void()> &editorIdle) = 0;

    // Real mouse input. [any] The calls below run on the mouse script's thread while the ui
    // thread goes on with the host's loop (a control's mouse loop keeps it inside the editor).
    // Why the system's input tool cannot be used, or "".
    virtual std::string inputMissing() const = 0;
    // [any] The pointer to the window point; true once the system has it there.
    virtual bool pointTo(int x, int y) = 0;
    // [any] The left button pressed, released, clicked where the pointer is; false when the
    // input tool did not start. The effect shows in the host's calls, not in the answer.
    virtual bool press() = 0;
    virtual bool release() = 0;
    virtual bool click() = 0;
    // [ui] Whether the left button is held (a script that gave up leaves it so).
    virtual bool buttonHeld() = 0;
    // [any] Runs the input tool (xdotool) with these commands, in order, as one run: the wheel
    // (click 4, click 5), keys (key, keydown, keyup, type), pauses (sleep), moves written by
    // `at`; false when the tool did not start. The effect shows in the host's calls.
    virtual bool input(const std::string &commands) = 0;
    // The input tool's words that move the pointer to the window point.
    virtual std::string at(int x, int y) = 0;
    // [ui] Whether the keyboard focus is on a window inside the host's (the editor's).
    virtual bool keyboardInEditor() = 0;

    // [ui] What the system counts of the objects the process holds that an editor makes and
    // must give back (GDI objects, open files and X connections), or -1 when it counts none.
    virtual long objectsInUse() = 0;
    // What objectsInUse counts, for messages.
    virtual const char *objectsName() const = 0;
};

// The driver of the system this program was built for.
desktop &theDesktop();

} // namespace editor_desktop
