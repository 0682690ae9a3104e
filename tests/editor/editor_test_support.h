// Test helpers for the editor: an effect with its editor, a recording editor, the scripted
// mouse, a logging context.
#pragma once

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "editor/app_editor.h"
#include "tests/support/recording_host.h"
#include "toolkit/cbitmap.h"
#include "toolkit/cdrawcontext.h"
#include "toolkit/platform/null/null_platform.h"
#include "vst2/aeffguieditor.h"
#include "vst2/app_effect.h"

namespace editor_test {

inline std::string event(const char *what, int index, float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%s %d %g", what, index, static_cast<double>(value));
    return text;
}

inline std::string event(const char *what, int index)
{
    return std::string(what) + " " + std::to_string(index);
}

// A real effect with its real editor on a recording host; host.editLog() holds the edits it
// told the host: "begin 3", "automate 3 1", "end 3".
struct effect_with_editor {
    test_support::recording_host host;
    app_effect effect{test_support::recording_host::callback};
    AEffGUIEditor &binding() { return *static_cast<AEffGUIEditor *>(effect.getEditor()); }
    app_editor &editor() { return static_cast<app_editor &>(binding().held()); }
};

// An editor base that logs the edits its controls report and takes the listener's part.
// Its drags follow the control's mouse loop, as in the VST 2 binding.
class recording_editor : public gui_editor, public VSTGUI::CControlListener {
public:
    recording_editor() { followDragsInLoop({}); }
    void beginEdit(int32_t index) override { log.push_back(event("begin", index)); }
    void endEdit(int32_t index) override { log.push_back(event("end", index)); }
    void doIdleStuff() override { log.push_back("idle"); }
    void valueChanged(VSTGUI::CDrawContext *, VSTGUI::CControl *control) override
    {
        log.push_back(event("changed", control->getTag(), control->getValue()));
    }
    int32_t controlModifierClicked(VSTGUI::CDrawContext *, VSTGUI::CControl *control,
                                   int32_t buttons) override
    {
        log.push_back(event("modifier", control->getTag(), static_cast<float>(buttons)));
        return takesModifiedClicks ? 1 : 0;
    }

    std::vector<std::string> log;
    bool takesModifiedClicks = false;
};

// The toolkit's scripted mouse (the null window's, the last state repeats), each reading of
// the buttons logged as "read N" into a log shared with the editor above; onRead runs after.
class scripted_mouse {
public:
    explicit scripted_mouse(std::vector<std::string> &log) : log(log)
    {
        VSTGUI::null_platform::reset();
        VSTGUI::null_platform::setMousePollObserver([this](int32_t buttons) {
            this->log.push_back("read " + std::to_string(buttons));
            if (onRead)
                onRead();
        });
    }
    ~scripted_mouse() { VSTGUI::null_platform::reset(); }
    scripted_mouse(const scripted_mouse &) = delete;
    scripted_mouse &operator=(const scripted_mouse &) = delete;

    // The button states that successive readings take.
    void script(const std::vector<int32_t> &readings)
    {
        std::vector<VSTGUI::null_platform::MouseState> states;
        for (int32_t buttons : readings)
            states.push_back({buttons, {}});
        VSTGUI::null_platform::setMouseScript(states);
    }

    std::function<void()> onRead; // runs at each reading, after it is logged

private:
    std::vector<std::string> &log;
};

// A drawing context that logs its lines, fills, texts and bitmap draws into a log shared with
// the editor above (its mouse is the toolkit's: see scripted_mouse).
class logging_context : public VSTGUI::CDrawContext {
public:
    explicit logging_context(std::vector<std::string> &log) : log(log) {}

    void drawLine(const VSTGUI::CPoint &from, const VSTGUI::CPoint &to,
                  const VSTGUI::CColor &color) override
    {
        char text[96];
        std::snprintf(text, sizeof text, "line %d,%d-%d,%d %d", from.h, from.v, to.h, to.v,
                      color.red);
        log.push_back(text);
    }
    void fillRectangle(const VSTGUI::CRect &, const VSTGUI::CColor &) override
    {
        log.push_back("fill");
    }
    void drawText(const char *string, const VSTGUI::CRect &, const VSTGUI::CColor &color,
                  int32_t size, bool, int32_t face, VSTGUI::CHoriTxtAlign align) override
    {
        char text[300];
        std::snprintf(text, sizeof text, "text '%s' size %d face %d align %d colour %d", string,
                      size, face, static_cast<int>(align), color.red);
        log.push_back(text);
    }
    void drawBitmap(VSTGUI::CBitmap &bitmap, const VSTGUI::CRect &rect,
                    const VSTGUI::CPoint &offset, bool) override
    {
        auto name = names.find(&bitmap);
        char text[160];
        std::snprintf(text, sizeof text, "draw %s at %d,%d from %d,%d",
                      name != names.end() ? name->second.c_str() : "?", rect.left, rect.top,
                      offset.h, offset.v);
        log.push_back(text);
    }

    std::map<const VSTGUI::CBitmap *, std::string> names;
    std::vector<std::string> &log;
};

// A bitmap of one colour, for controls tested without the module's resources.
inline VSTGUI::CBitmap *plainBitmap(int32_t width, int32_t height, uint32_t colour = 0x336699)
{
    return new VSTGUI::CBitmap(width, height,
                               std::vector<uint32_t>(size_t(width) * size_t(height), colour));
}

} // namespace editor_test
