// Test doubles for the toolkit tests: a recording effect and listener, bitmaps, the scripted mouse.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/recording_host.h"
#include "toolkit/cbitmap.h"
#include "toolkit/ccontrol.h"
#include "toolkit/cframe.h"
#include "toolkit/gui_editor.h"
#include "toolkit/platform/null/null_platform.h"
#include "vst2/aeffguieditor.h"
#include "vst2/audioeffect.h"

namespace toolkit_test {

using VSTGUI::CFrame;
using VSTGUI::CPoint;
using VSTGUI::CRect;
using Mouse = VSTGUI::null_platform::MouseState;

// What the host and the listener were told, in order: "begin 3", "changed 3 0.5", "end 3".
using EventLog = std::vector<std::string>;

// An effect on a recording host that writes the edit calls into a log.
class RecordingEffect : private test_support::host_first, public AudioEffect {
public:
    explicit RecordingEffect(EventLog &log);
    void processReplacing(float **, float **, VstInt32) override {}
    int hostIdles() const { return int(host.count(audioMasterIdle)); }
};

// An editor whose frame the test builds, held by the VST 2 binding as the plug-in's is (so its
// drags follow the mouse loop, and the effect deletes it); its edits go to the effect; counts its
// idle calls.
class TestEditor : public gui_editor {
public:
    explicit TestEditor(AudioEffect *effect)
        : effect(effect), binding(new AEffGUIEditor(effect, std::unique_ptr<gui_editor>(this)))
    {
    }
    // Makes the frame (without a window unless parent is given).
    CFrame *makeFrame(const CRect &size, void *parent = nullptr);
    void idle() override
    {
        ++idleCalls;
        gui_editor::idle();
    }
    void setFrame(CFrame *f) { frame = f; }
    int idleCalls = 0;
    AudioEffect *const effect;
    AEffGUIEditor *const binding; // the AEffEditor the effect holds

protected:
    void sendBeginEdit(int32_t index) override { effect->beginEdit(index); }
    void sendEndEdit(int32_t index) override { effect->endEdit(index); }
};

// A listener that logs each change with the control's tag and value.
class RecordingListener : public VSTGUI::CControlListener {
public:
    explicit RecordingListener(EventLog &log) : log(log) {}
    void valueChanged(VSTGUI::CDrawContext *, VSTGUI::CControl *control) override;
    int32_t controlModifierClicked(VSTGUI::CDrawContext *, VSTGUI::CControl *,
                                   int32_t buttons) override
    {
        modifierClicks.push_back(buttons);
        return takesModifierClicks ? 1 : 0;
    }
    EventLog &log;
    std::vector<float> values;
    std::vector<int32_t> modifierClicks;
    bool takesModifierClicks = false;
};

// An effect, its editor and a frame without a window, with a listener: what a control needs.
struct Rig {
    explicit Rig(const CRect &frameSize = CRect(0, 0, 200, 200));
    ~Rig();
    EventLog log;
    std::unique_ptr<RecordingEffect> effect;
    TestEditor *editor; // owned by the effect
    CFrame *frame;      // owned by the editor
    RecordingListener listener;
    VSTGUI::CDrawContext *context() { return frame->createDrawContext(); }
};

// A bitmap of one colour, or of frames stacked top to bottom, one colour each.
VSTGUI::CBitmap *solidBitmap(int32_t width, int32_t height, uint32_t rgb);
VSTGUI::CBitmap *framesBitmap(int32_t width, int32_t frameHeight,
                              const std::vector<uint32_t> &colors);

// The bytes of a 24-bit BMP file (or a bare DIB without the file header) of these pixels.
std::vector<unsigned char> makeBmp(int32_t width, int32_t height,
                                   const std::vector<uint32_t> &pixels, bool fileHeader = true);

// Bitmap numbers of the test module's embedded table (see fake_bitmaps.cpp).
enum : int32_t {
    kBitmapBackground = 9001, // 120 x 80, colour kBackgroundColor, a kMarkColor pixel at (5, 7)
    kBitmapTwoFrames = 9002,  // 20 x 40: kOffColor over kOnColor
    kBitmapTruncated = 9003,  // a file cut short: does not load
};
constexpr uint32_t kBackgroundColor = 0x336699;
constexpr uint32_t kMarkColor = 0xFF8000;
constexpr uint32_t kOffColor = 0x808080;
constexpr uint32_t kOnColor = 0x2060E0;

void script(const std::vector<Mouse> &states);
uint32_t pixel(VSTGUI::CDrawContext *context, int32_t x, int32_t y);

} // namespace toolkit_test
