// Test helpers for the editor: an effect with its editor, a recording editor, a scripted context.
#pragma once

#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/app_effect.h"
#include "editor/app_editor.h"
#include "tests/support/recording_host.h"
#include "toolkit/aeffguieditor.h"
#include "toolkit/cbitmap.h"
#include "toolkit/cdrawcontext.h"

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
    app_editor &editor() { return *static_cast<app_editor *>(effect.getEditor()); }
};

// An editor base that logs the edits its controls report and takes the listener's part.
class recording_editor : public AEffGUIEditor, public VSTGUI::CControlListener {
public:
    recording_editor() : AEffGUIEditor(nullptr) {}
    void beginEdit(VstInt32 index) override { log.push_back(event("begin", index)); }
    void endEdit(VstInt32 index) override { log.push_back(event("end", index)); }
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

// A drawing context whose mouse readings come from a script (the last one repeats) and which
// logs readings and bitmap draws into a log shared with the editor above.
class scripted_context : public VSTGUI::CDrawContext {
public:
    explicit scripted_context(std::vector<std::string> &log) : log(log) {}

    int32_t getMouseButtons() override
    {
        int32_t buttons = 0;
        if (!script.empty()) {
            buttons = script.front();
            if (script.size() > 1)
                script.pop_front();
        }
        log.push_back("read " + std::to_string(buttons));
        if (onRead)
            onRead();
        return buttons;
    }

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

    std::deque<int32_t> script;
    std::function<void()> onRead; // runs at each reading, after it is logged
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
