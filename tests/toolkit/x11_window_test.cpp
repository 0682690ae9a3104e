// The X11 backend in a real window: the frame as a child of a host's top-level window, painted,
// dragged with real mouse events (xdotool) and closed without leaving a window behind.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/polling.h"
#include "tests/support/recording_host.h"
#include "toolkit/cbitmap.h"
#include "toolkit/controls/conoffbutton.h"
#include "toolkit/controls/cslider.h"
#include "toolkit/platform/platform.h"
#include "vst2/aeffguieditor.h"
#include "vst2/audioeffect.h"

// Last: Xlib defines macros (None, True, Status) that other headers use as names.
#include "tests/support/x11_desktop.h"
#include <X11/Xatom.h>

using namespace VSTGUI;

namespace {

constexpr uint32_t kBackground = 0x336699;
constexpr uint32_t kBody = 0x203040;
constexpr uint32_t kHandle = 0xC8C8C8;
constexpr int32_t kSliderLeft = 40, kSliderTop = 10; // 27 x 168, handle 27 x 50
constexpr int32_t kTravel = 168 - 50;

struct Record {
    std::vector<std::string> host; // "begin 0", "end 0"
    std::vector<float> changes;    // values given to valueChanged
};

class Effect : private test_support::host_first, public AudioEffect {
public:
    explicit Effect(Record &r)
        : AudioEffect(test_support::recording_host::callback, 1, 2), record(r)
    {
        host.logEditsTo(r.host);
    }
    void processReplacing(float **, float **, VstInt32) override {}
    Record &record;
};

CBitmap *solid(int32_t w, int32_t h, uint32_t rgb)
{
    return new CBitmap(w, h, std::vector<uint32_t>(size_t(w) * size_t(h), rgb));
}

// An editor with a background, a vertical slider and an on/off button.
// Held by the VST 2 binding, as the plug-in's editor is: the effect deletes it.
class Editor : public gui_editor, public CControlListener {
public:
    Editor(Effect *effect) : record(effect->record), effect(effect)
    {
        new AEffGUIEditor(effect, std::unique_ptr<gui_editor>(this));
        rect.right = 120;
        rect.bottom = 200;
    }
    bool open(void *parent) override
    {
        gui_editor::open(parent);
        frame = new CFrame(CRect(0, 0, rect.right, rect.bottom), parent, this, getScale());
        CBitmap *bg = solid(rect.right, rect.bottom, kBackground);
        frame->setBackground(bg);
        bg->forget();
        CBitmap *body = solid(27, 168, kBody), *handle = solid(27, 50, kHandle);
        slider =
            new CVerticalSlider(CRect(kSliderLeft, kSliderTop, kSliderLeft + 27, kSliderTop + 168),
                                this, 0, CPoint(0, 0), 168, handle, body);
        body->forget();
        handle->forget();
        slider->setFreeClick(false);
        frame->addView(slider);
        CBitmap *key = solid(20, 20, 0x808080);
        frame->addView(new COnOffButton(CRect(90, 10, 110, 20), this, 1, key));
        key->forget();
        return true;
    }
    void close() override
    {
        delete frame;
        frame = nullptr;
        slider = nullptr;
        gui_editor::close();
    }
    void valueChanged(CDrawContext *, CControl *control) override
    {
        record.changes.push_back(control->getValue());
    }
    Record &record;
    CSlider *slider = nullptr;

protected:
    // The edits reach the effect's host, as the plug-in's editor sends them.
    void sendBeginEdit(int32_t index) override { effect->beginEdit(index); }
    void sendEndEdit(int32_t index) override { effect->endEdit(index); }

private:
    Effect *const effect;
};

// Polls until done() or the time is up, running step between polls.
bool waitFor(const std::function<bool()> &done, const std::function<void()> &step,
             double seconds = 10.0)
{
    return test_support::pollUntil(done, std::chrono::milliseconds(long(seconds * 1000)), [&] {
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
}

using test_support::childWindows;

// The window's pixel at x, y as 0x00RRGGBB (24-bit TrueColor, as Xvfb gives it).
uint32_t screenPixel(Display *d, Window w, int x, int y)
{
    return test_support::windowPixel(d, w, x, y);
}

class X11WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(test_support::hostDisplay(), nullptr)
            << "needs an X server (run under tests/window/run_in_xvfb)";
        host = std::make_unique<test_support::host_window>(160, 220);
        display = host->display;
        top = host->xid;
    }
    void TearDown() override { host.reset(); }
    std::unique_ptr<test_support::host_window> host;
    Display *display = nullptr;
    Window top = 0;
};

} // namespace

// The desktop's scale as X11 gives it where the host gives none (VST 2): GDK_SCALE, a whole
// number, first; else the Xft.dpi resource over 96, in quarters; nothing below 1.
TEST_F(X11WindowTest, WithoutAHostsScaleTheSystemsIsGdkScaleOrXftDpi)
{
    const auto setResources = [&](const char *text) {
        const Window root = DefaultRootWindow(display);
        if (text)
            XChangeProperty(display, root, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(text),
                            static_cast<int>(std::strlen(text)));
        else
            XDeleteProperty(display, root, XA_RESOURCE_MANAGER);
        XSync(display, False);
    };
    const struct {
        const char *gdkScale; // null: unset
        const char *resources;
        double scale;
    } cases[] = {
        {nullptr, nullptr, 1.0},
        {nullptr, "Xft.antialias:\t1\nXft.dpi:\t144\n", 1.5},
        {nullptr, "Xft.dpi: 192\n", 2.0},
        {nullptr, "Xft.dpi: 120\n", 1.25},
        {nullptr, "Xft.dpi: 96\n", 1.0},
        {nullptr, "Xft.dpi: 48\n", 1.0},
        {"2", "Xft.dpi: 144\n", 2.0},
        {"2x", "Xft.dpi: 144\n", 1.5}, // not a whole number: Xft.dpi
        {"1", nullptr, 1.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.gdkScale ? c.gdkScale : "-") + " " +
                     (c.resources ? c.resources : "-"));
        if (c.gdkScale)
            setenv("GDK_SCALE", c.gdkScale, 1);
        else
            unsetenv("GDK_SCALE");
        setResources(c.resources);
        EXPECT_EQ(platform::systemScale(nullptr), c.scale);
    }
    unsetenv("GDK_SCALE");

    // A VST 2 editor on a desktop at Xft.dpi 192: the host is told twice the size, the window
    // has it, and a real click at twice the on/off button's place switches it.
    setResources("Xft.dpi: 192\n");
    host = std::make_unique<test_support::host_window>(260, 420);
    top = host->xid;
    Record record;
    Effect effect(record);
    auto *editor = new Editor(&effect); // the effect deletes it
    ERect *r = nullptr;
    ASSERT_TRUE(effect.getEditor()->getRect(&r));
    EXPECT_EQ(r->right - r->left, 240);
    EXPECT_EQ(r->bottom - r->top, 400);
    ASSERT_TRUE(editor->open(reinterpret_cast<void *>(uintptr_t(top))));
    setResources(nullptr);
    XSync(display, False);
    const std::vector<Window> kids = childWindows(display, top);
    ASSERT_EQ(kids.size(), 1u);
    XWindowAttributes a{};
    XGetWindowAttributes(display, kids[0], &a);
    EXPECT_EQ(a.width, 240);
    EXPECT_EQ(a.height, 400);
    auto idle = [&] { editor->idle(); };
    EXPECT_TRUE(
        waitFor([&] { return screenPixel(display, kids[0], 230, 390) == kBackground; }, idle));
    ASSERT_EQ(
        test_support::xdotool("mousemove --window " + std::to_string(kids[0]) + " 200 30 click 1"),
        0);
    EXPECT_TRUE(waitFor([&] { return !record.changes.empty(); }, idle))
        << "the click at 2x did not reach the button";
    editor->close();
}

TEST_F(X11WindowTest, PaintsFollowsARealDragAndClosesCleanly)
{
    Record record;
    Effect effect(record);
    auto *editor = new Editor(&effect); // the effect deletes it
    ASSERT_TRUE(editor->open(reinterpret_cast<void *>(uintptr_t(top))));
    ASSERT_TRUE(editor->getFrame()->isOpen());
    XSync(display, False);
    const std::vector<Window> kids = childWindows(display, top);
    ASSERT_EQ(kids.size(), 1u) << "the frame's window inside the host's";
    const Window child = kids[0];
    auto idle = [&] { editor->idle(); };

    // Painted: the background, the slider's body and its handle at the bottom (value 0).
    EXPECT_TRUE(waitFor([&] { return screenPixel(display, child, 5, 5) == kBackground; }, idle))
        << std::hex << screenPixel(display, child, 5, 5);
    EXPECT_EQ(screenPixel(display, child, kSliderLeft + 5, kSliderTop + 20), kBody);
    EXPECT_EQ(screenPixel(display, child, kSliderLeft + 5, kSliderTop + 150), kHandle);

    // A real drag: press on the handle, move up 59 pixels in steps, release. xdotool runs in
    // the background while the editor's idle keeps handling events (and the slider's loop).
    int x = 0, y = 0;
    Window unused;
    XTranslateCoordinates(display, child, DefaultRootWindow(display), kSliderLeft + 13,
                          kSliderTop + 143, &x, &y, &unused);
    const auto to = [&](int toY) {
        return "mousemove " + std::to_string(x) + " " + std::to_string(toY);
    };
    ASSERT_TRUE(test_support::xdotoolInBackground(
        to(y) + " sleep 0.3 mousedown 1 sleep 0.3 " + to(y - 20) + " sleep 0.2 " + to(y - 40) +
        " sleep 0.2 " + to(y - 59) + " sleep 0.3 mouseup 1"));
    ASSERT_TRUE(
        waitFor([&] { return !record.host.empty() && record.host.back() == "end 0"; }, idle, 20.0))
        << "the drag did not finish";
    EXPECT_EQ(record.host.front(), "begin 0");
    ASSERT_FALSE(record.changes.empty());
    EXPECT_NEAR(editor->slider->getValue(), 59.f / kTravel, 0.5f / kTravel);
    EXPECT_FLOAT_EQ(record.changes.back(), editor->slider->getValue());

    // Repainted: the handle moved up by 59 pixels.
    const int32_t newTop = kSliderTop + kTravel - 59;
    EXPECT_TRUE(waitFor(
        [&] {
            return screenPixel(display, child, kSliderLeft + 5, newTop + 2) == kHandle &&
                   screenPixel(display, child, kSliderLeft + 5, kSliderTop + 160) == kBody;
        },
        idle));

    editor->close();
    XSync(display, False);
    EXPECT_TRUE(childWindows(display, top).empty()) << "no window left behind";
}
