// The VST 3 bundle's editor as a VST 3 host opens it: an IPlugView embedded in a real window of
// the host (X11 under Xvfb, Win32 under Wine) at its fixed size, idled by the host's run-loop
// timer on Linux; real mouse gestures reaching the host's IComponentHandler as begin, perform
// and end edits across the timer's calls; open and close cycles with nothing left over; the
// view removed in the middle of a drag.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/parameter_table.h"
#include "core/plugin_info.h"
#include "tests/vst3/vst3_host.h"

#if defined(_WIN32)
#include "tests/support/win32_desktop.h"
#else
#include "tests/support/x11_desktop.h" // last: Xlib's macros
#endif

namespace {

using namespace vst3_host;
using clock_type = std::chrono::steady_clock;

module_file &bundle()
{
    static module_file file;
    static bool loaded = file.load(module_file::executableDir() +
                                   "../vst3/" TUBE_PLUGIN_NAME ".vst3/Contents/" TUBE_VST3_ARCH
                                   "/" TUBE_PLUGIN_NAME TUBE_VST3_SUFFIX);
    if (!loaded)
        ADD_FAILURE() << file.error();
    return file;
}

#if defined(_WIN32)
const char *const kPlatform = V3_VIEW_PLATFORM_TYPE_HWND;
const char *const kOtherPlatform = V3_VIEW_PLATFORM_TYPE_X11;

#else
const char *const kPlatform = V3_VIEW_PLATFORM_TYPE_X11;
const char *const kOtherPlatform = V3_VIEW_PLATFORM_TYPE_HWND;

#endif

const std::vector<std::pair<int, int>> kEditorSize = {
    {plugin_info::kEditorWidth, plugin_info::kEditorHeight}};

// One instance with the host's component handler, and its view.
struct editor_instance {
    editor_instance()
    {
        v3_plugin_factory **f = bundle().factory();
        v3_class_info info{};
        void *obj = nullptr;
        if (!f || v3_cpp_obj(f)->get_class_info(f, 0, &info) != V3_OK ||
            v3_cpp_obj(f)->create_instance(f, info.class_id, v3_edit_controller_iid, &obj) !=
                V3_OK) {
            ADD_FAILURE() << "no instance";
            return;
        }
        controller = static_cast<v3_edit_controller **>(obj);
        v3_cpp_obj_initialize(controller, nullptr);
        v3_cpp_obj(controller)->set_component_handler(controller, handler.host());
    }
    ~editor_instance()
    {
        release();
        if (controller) {
            v3_cpp_obj(controller)->set_component_handler(controller, nullptr);
            v3_cpp_obj_terminate(controller);
            v3_cpp_obj_unref(controller);
        }
    }
    editor_instance(const editor_instance &) = delete;
    editor_instance &operator=(const editor_instance &) = delete;

    v3_plugin_view **create()
    {
        view = v3_cpp_obj(controller)->create_view(controller, "editor");
        if (view)
            v3_cpp_obj(view)->set_frame(view, frame.host());
        return view;
    }
    v3_result attach(const test_support::host_window &w)
    {
        return v3_cpp_obj(view)->attached(view, w.parent(), kPlatform);
    }
    v3_result remove() { return v3_cpp_obj(view)->removed(view); }
    void release()
    {
        if (view)
            v3_cpp_obj_unref(view);
        view = nullptr;
    }
    double value(v3_param_id id)
    {
        return v3_cpp_obj(controller)->get_parameter_normalised(controller, id);
    }

    // The host's run loop for a while: its timers fire (Linux) or its window messages are
    // dispatched (Windows). Returns the longest single turn.
    std::chrono::milliseconds idle(int turns)
    {
        std::chrono::milliseconds longest{0};
        for (int i = 0; i < turns; ++i) {
            const auto start = clock_type::now();
#if defined(_WIN32)
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
#else
            frame.runTimers();
#endif
            longest = std::max(longest, std::chrono::duration_cast<std::chrono::milliseconds>(
                                            clock_type::now() - start));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return longest;
    }

    component_handler handler;
    plug_frame frame;
    v3_edit_controller **controller = nullptr;
    v3_plugin_view **view = nullptr;
};

TEST(Vst3Editor, OneViewEmbeddedInTheSystemsWindowsAtOneSize)
{
    editor_instance fx;
    ASSERT_NE(fx.controller, nullptr);
    EXPECT_EQ(v3_cpp_obj(fx.controller)->create_view(fx.controller, "other"), nullptr);
    EXPECT_EQ(v3_cpp_obj(fx.controller)->create_view(fx.controller, nullptr), nullptr);
    ASSERT_NE(fx.create(), nullptr);
    EXPECT_EQ(v3_cpp_obj(fx.controller)->create_view(fx.controller, "editor"), nullptr)
        << "a second view while the first lives";
    EXPECT_EQ(v3_cpp_obj(fx.view)->is_platform_type_supported(fx.view, kPlatform), V3_OK);
    EXPECT_NE(v3_cpp_obj(fx.view)->is_platform_type_supported(fx.view, kOtherPlatform), V3_OK);
    EXPECT_NE(v3_cpp_obj(fx.view)->is_platform_type_supported(fx.view, "NSView"), V3_OK);
    v3_view_rect r{};
    ASSERT_EQ(v3_cpp_obj(fx.view)->get_size(fx.view, &r), V3_OK);
    EXPECT_EQ(r.right - r.left, 490);
    EXPECT_EQ(r.bottom - r.top, 450);
    EXPECT_NE(v3_cpp_obj(fx.view)->can_resize(fx.view), V3_OK);
    v3_view_rect asked{0, 0, 800, 300};
    EXPECT_EQ(v3_cpp_obj(fx.view)->check_size_constraint(fx.view, &asked), V3_OK);
    EXPECT_EQ(asked.right, 490);
    EXPECT_EQ(asked.bottom, 450);
    // The view asks its frame for nothing: its size never changes.
    EXPECT_EQ(fx.frame.resizes, 0);
    fx.release();
    EXPECT_NE(fx.create(), nullptr) << "a new view once the old one is gone";
}

void openAndCloseCycles(bool runLoopKeepsHandlers);

TEST(Vst3Editor, OpenAndCloseCyclesLeaveNothingBehind)
{
    // Also with a run loop that keeps a reference to each timer handler it holds: the view's
    // release still closes the window and unregisters the timer.
    for (bool keeps : {false, true})
        openAndCloseCycles(keeps);
}

void openAndCloseCycles(bool runLoopKeepsHandlers)
{
    SCOPED_TRACE(runLoopKeepsHandlers ? "the run loop keeps its handlers" : "a plain run loop");
    test_support::host_window parent(600, 520);
    editor_instance fx;
    fx.frame.keepsHandlers = runLoopKeepsHandlers;
    ASSERT_NE(fx.controller, nullptr);
    for (int cycle = 0; cycle < 20; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        ASSERT_NE(fx.create(), nullptr);
        ASSERT_EQ(fx.attach(parent), V3_OK);
        EXPECT_NE(fx.attach(parent), V3_OK); // one window at a time
        fx.idle(3);
        EXPECT_EQ(parent.childSizes(), kEditorSize);
#if !defined(_WIN32)
        ASSERT_EQ(fx.frame.timers.size(), 1u);
        EXPECT_GT(fx.frame.timers[0].ms, 0u);
        EXPECT_LE(fx.frame.timers[0].ms, 60u); // at least as often as the meters move
#endif
        // A value from the host while the window is open.
        v3_cpp_obj(fx.controller)->set_parameter_normalised(fx.controller, kDrive, cycle / 20.0);
        fx.idle(2);
        // Every other cycle the host releases the view without removing it first.
        if (cycle % 2 == 0) {
            EXPECT_EQ(fx.remove(), V3_OK);
        }
        fx.release();
        EXPECT_TRUE(parent.childSizes().empty());
        EXPECT_TRUE(fx.frame.timers.empty());
        EXPECT_EQ(fx.frame.references, 0) << "the run loop or frame is still held";
    }
    EXPECT_TRUE(fx.handler.calls.empty()) << "no edits without a gesture";
}

#if !defined(_WIN32)
TEST(Vst3Editor, NoWindowWithoutTheHostsRunLoop)
{
    test_support::host_window parent(600, 520);
    editor_instance fx;
    ASSERT_NE(fx.controller, nullptr);
    fx.frame.offersRunLoop = false;
    ASSERT_NE(fx.create(), nullptr);
    EXPECT_NE(fx.attach(parent), V3_OK);
    EXPECT_TRUE(parent.childSizes().empty());
    EXPECT_NE(v3_cpp_obj(fx.view)->attached(fx.view, nullptr, kPlatform), V3_OK);
    EXPECT_NE(v3_cpp_obj(fx.view)->attached(fx.view, parent.parent(), kOtherPlatform), V3_OK);
}
#endif

// The drive slider of the layout (149,350 to 298,372), its handle 48 pixels wide: 101 pixels
// from 0 to 12 dB. The levelling key: 47,373 to 93,394.
constexpr int kDriveY = 361;
constexpr int kDriveGrab = 149 + 24;
constexpr int kLevelX = 70, kLevelY = 383;

// Real input from xdotool: the pointer to a point of the editor's window, the left button.
#if defined(_WIN32)
bool pointTo(const test_support::host_window &parent, int x, int y)
{
    POINT p = {x, y};
    ClientToScreen(GetWindow(parent.hwnd, GW_CHILD), &p);
    return test_support::moveTo(p, 2000);
}
// Wine gives no handle to wait for xdotool: the button's state is.
bool button(bool down)
{
    return test_support::xdotool(down ? "mousedown 1" : "mouseup 1") &&
           test_support::waitUntil(
               [down] {
                   test_support::pumpMessages();
                   return test_support::leftButtonDown() == down;
               },
               2000);
}
#else
bool pointTo(const test_support::host_window &parent, int x, int y)
{
    const std::vector<Window> children = parent.children();
    return test_support::xdotool("mousemove --window " +
                                 std::to_string(children.empty() ? 0 : children[0]) + " " +
                                 std::to_string(x) + " " + std::to_string(y)) == 0;
}
bool button(bool down)
{
    return test_support::xdotool(down ? "mousedown 1" : "mouseup 1") == 0;
}
#endif

// IPlugViewContentScaleSupport: the host's scale sets the view's size in pixels (980 x 900 at
// 2), the window opens at it, and a new scale while attached resizes it through the frame.
TEST(Vst3Editor, TheHostsContentScaleSizesTheView)
{
    test_support::host_window parent(1000, 920);
    editor_instance fx;
    ASSERT_NE(fx.create(), nullptr);
    v3_plugin_view_content_scale **scale = nullptr;
    ASSERT_EQ(v3_cpp_obj_query_interface(fx.view, v3_plugin_view_content_scale_iid, &scale), V3_OK);
    EXPECT_EQ(v3_cpp_obj(scale)->set_content_scale_factor(scale, 0.f), V3_INVALID_ARG);
    ASSERT_EQ(v3_cpp_obj(scale)->set_content_scale_factor(scale, 2.f), V3_OK);
    v3_view_rect r{};
    ASSERT_EQ(v3_cpp_obj(fx.view)->get_size(fx.view, &r), V3_OK);
    EXPECT_EQ(r.right - r.left, 980);
    EXPECT_EQ(r.bottom - r.top, 900);
    v3_view_rect asked{0, 0, 800, 300};
    EXPECT_EQ(v3_cpp_obj(fx.view)->check_size_constraint(fx.view, &asked), V3_OK);
    EXPECT_EQ(asked.right, 980);
    EXPECT_EQ(asked.bottom, 900);
    EXPECT_EQ(fx.frame.resizes, 0); // not attached: the host reads the size itself
    ASSERT_EQ(fx.attach(parent), V3_OK);
    fx.idle(3);
    EXPECT_EQ(parent.childSizes(), (std::vector<std::pair<int, int>>{{980, 900}}));
    ASSERT_EQ(v3_cpp_obj(scale)->set_content_scale_factor(scale, 1.5f), V3_OK);
    fx.idle(3);
    EXPECT_EQ(parent.childSizes(), (std::vector<std::pair<int, int>>{{735, 675}}));
    EXPECT_EQ(fx.frame.resizes, 1);
    EXPECT_EQ(fx.frame.lastResize.right - fx.frame.lastResize.left, 735);
    EXPECT_EQ(fx.frame.lastResize.bottom - fx.frame.lastResize.top, 675);
    v3_cpp_obj_unref(scale);
}

// At content scale 2 the window is drawn at its resolution, and a press lands on the control
// under it: the C key's middle, 283,313 in the editor's units, is 566,626 in pixels.
TEST(Vst3Editor, AtContentScaleTwoAClickLandsOnItsControl)
{
    test_support::host_window parent(1000, 920);
    editor_instance fx;
    ASSERT_NE(fx.create(), nullptr);
    v3_plugin_view_content_scale **scale = nullptr;
    ASSERT_EQ(v3_cpp_obj_query_interface(fx.view, v3_plugin_view_content_scale_iid, &scale), V3_OK);
    ASSERT_EQ(v3_cpp_obj(scale)->set_content_scale_factor(scale, 2.f), V3_OK);
    v3_cpp_obj_unref(scale);
    ASSERT_EQ(fx.attach(parent), V3_OK);
    fx.idle(5);
#if !defined(_WIN32)
    // Drawn at the window's resolution: the 2x artwork's lettering of the name has 2 x 2 blocks
    // of more than one colour, which a doubled 1x picture never has.
    const std::vector<Window> children = parent.children();
    ASSERT_EQ(children.size(), 1u);
    const std::vector<uint32_t> title =
        test_support::windowPixels(parent.display, children[0], 40, 20, 240, 70);
    ASSERT_EQ(title.size(), 16800u);
    int uneven = 0;
    for (int y = 0; y < 70; y += 2)
        for (int x = 0; x < 240; x += 2) {
            const uint32_t a = title[size_t(y) * 240 + x];
            uneven += title[size_t(y) * 240 + x + 1] != a || title[size_t(y + 1) * 240 + x] != a ||
                      title[size_t(y + 1) * 240 + x + 1] != a;
        }
    EXPECT_GT(uneven, 300);
#endif
    ASSERT_TRUE(pointTo(parent, 566, 626));
    ASSERT_TRUE(button(true));
    fx.idle(5);
    ASSERT_TRUE(button(false));
    fx.idle(10);
    const std::vector<std::string> expected = {"begin 3", "perform 3", "end 3"};
    EXPECT_EQ(fx.handler.calls, expected);
    EXPECT_GT(fx.value(kVoicing), 0.0); // C (V is 0)
}

struct gesture_case {
    const char *what;
    std::vector<std::pair<int, int>> path; // pressed at the first point, released at the last
    v3_param_id id;
    double low, high; // the value at the end
};

TEST(Vst3Editor, RealMouseGesturesReachTheHostAsEdits)
{
    const gesture_case cases[] = {
        {"a click on the levelling key", {{kLevelX, kLevelY}}, kLeveller, 1.0, 1.0},
        {"the drive handle dragged 50 pixels right",
         {{kDriveGrab, kDriveY}, {kDriveGrab + 25, kDriveY}, {kDriveGrab + 50, kDriveY}},
         kDrive,
         49.0 / 101,
         51.0 / 101},
        {"the drive handle dragged past the right end",
         {{kDriveGrab, kDriveY}, {kDriveGrab + 200, kDriveY}, {480, kDriveY}},
         kDrive,
         1.0,
         1.0},
    };
    for (const gesture_case &c : cases) {
        SCOPED_TRACE(c.what);
        test_support::host_window parent(600, 520);
        editor_instance fx;
        ASSERT_NE(fx.create(), nullptr);
        ASSERT_EQ(fx.attach(parent), V3_OK);
        fx.idle(5);
        std::chrono::milliseconds longest{0};
        ASSERT_TRUE(pointTo(parent, c.path[0].first, c.path[0].second))
            << "xdotool failed (is it installed?)";
        ASSERT_TRUE(button(true));
        longest = std::max(longest, fx.idle(5));
        for (size_t i = 1; i < c.path.size(); ++i) {
            EXPECT_TRUE(pointTo(parent, c.path[i].first, c.path[i].second));
            longest = std::max(longest, fx.idle(5));
        }
        EXPECT_TRUE(button(false));
        longest = std::max(longest, fx.idle(10));
        // The drag followed the pointer across the timer's calls: none of them held the host.
        EXPECT_LT(longest.count(), 250);
        const std::vector<std::string> &calls = fx.handler.calls;
        const std::string id = std::to_string(c.id);
        ASSERT_GE(calls.size(), 3u) << "the host saw no gesture";
        EXPECT_EQ(calls.front(), "begin " + id);
        EXPECT_EQ(calls.back(), "end " + id);
        for (size_t i = 1; i + 1 < calls.size(); ++i)
            EXPECT_EQ(calls[i], "perform " + id);
        ASSERT_FALSE(fx.handler.performed.empty());
        EXPECT_GE(fx.handler.performed.back(), c.low - 1e-6);
        EXPECT_LE(fx.handler.performed.back(), c.high + 1e-6);
        EXPECT_EQ(fx.value(c.id), fx.handler.performed.back()); // the model holds it too
    }
}

// A host that keeps the keyboard hands keys over with onKeyDown: the arrows step the slider
// the user touched last, as one edit; a key the editor has no use for is the host's.
TEST(Vst3Editor, KeysTheHostHandsOverStepTheSliderLastTouched)
{
    constexpr int16_t kRight = 13, kShiftKey = 1;
    test_support::host_window parent(600, 520);
    editor_instance fx;
    ASSERT_NE(fx.create(), nullptr);
    ASSERT_EQ(fx.attach(parent), V3_OK);
    fx.idle(5);
    const auto key = [&](int16_t character, int16_t virtualKey, int16_t modifiers = 0) {
        return v3_cpp_obj(fx.view)->on_key_down(fx.view, character, virtualKey, modifiers);
    };
    EXPECT_EQ(key('a', 0), V3_FALSE) << "a key of no use to the editor is the host's";
    EXPECT_EQ(key(0, kRight), V3_FALSE) << "no slider touched, none under the pointer";
    // A click on the drive handle touches it (and ends an edit that moved nothing).
    ASSERT_TRUE(pointTo(parent, kDriveGrab, kDriveY)) << "xdotool failed (is it installed?)";
    ASSERT_TRUE(button(true));
    fx.idle(5);
    ASSERT_TRUE(button(false));
    fx.idle(5);
    ASSERT_TRUE(pointTo(parent, 20, 430));
    fx.idle(5);
    fx.handler.calls.clear();
    fx.handler.performed.clear();
    EXPECT_EQ(key(0, kRight), V3_TRUE);
    EXPECT_EQ(key(0, kRight, kShiftKey), V3_TRUE);
    const std::string id = std::to_string(kDrive);
    ASSERT_GE(fx.handler.calls.size(), 3u);
    EXPECT_EQ(fx.handler.calls[0], "begin " + id);
    EXPECT_EQ(fx.handler.calls[1], "perform " + id);
    EXPECT_EQ(fx.handler.calls[2], "perform " + id);
    ASSERT_EQ(fx.handler.performed.size(), 2u);
    EXPECT_NEAR(fx.handler.performed.back(), 0.6 / 12, 1e-6); // 0.5 dB, then 0.1 dB
}

#if !defined(_WIN32)
// A value typed into the drive's box (a double click opens it): one gesture of the host's,
// performing the value the model's text input leaves.
TEST(Vst3Editor, AValueTypedIntoTheDrivesBoxReachesTheHostAsOneGesture)
{
    test_support::host_window parent(600, 520);
    editor_instance fx;
    ASSERT_NE(fx.create(), nullptr);
    ASSERT_EQ(fx.attach(parent), V3_OK);
    fx.idle(5);
    const std::vector<Window> children = parent.children();
    ASSERT_EQ(children.size(), 1u);
    const std::string window = std::to_string(children[0]);
    ASSERT_EQ(test_support::xdotool("mousemove --window " + window +
                                    " 328 357 click --repeat 2 --delay 120 1"),
              0)
        << "xdotool failed (is it installed?)";
    fx.idle(10);
    ASSERT_EQ(test_support::xdotool("key 6 space d B Return"), 0);
    fx.idle(10);
    const double sixDb = 6.0 / 12.0; // the drive's range is 0 to 12 dB
    EXPECT_EQ(fx.handler.calls, (std::vector<std::string>{"begin 1", "perform 1", "end 1"}));
    ASSERT_EQ(fx.handler.performed.size(), 1u);
    EXPECT_NEAR(fx.handler.performed[0], sixDb, 1e-6);
    EXPECT_NEAR(fx.value(kDrive), sixDb, 1e-6);
}
#endif

// The host removes the view while the button is down on the drive handle: the gesture ends at
// the host, the window goes, and the release that follows reaches nothing.
TEST(Vst3Editor, TheViewRemovedInTheMiddleOfADrag)
{
    for (bool released : {false, true}) {
        SCOPED_TRACE(released ? "released without removed()" : "removed()");
        test_support::host_window parent(600, 520);
        editor_instance fx;
        ASSERT_NE(fx.create(), nullptr);
        ASSERT_EQ(fx.attach(parent), V3_OK);
        fx.idle(5);
        ASSERT_TRUE(pointTo(parent, kDriveGrab, kDriveY));
        ASSERT_TRUE(button(true));
        fx.idle(5);
        EXPECT_TRUE(pointTo(parent, kDriveGrab + 30, kDriveY));
        fx.idle(5);
        if (released)
            fx.release();
        else
            EXPECT_EQ(fx.remove(), V3_OK);
        EXPECT_TRUE(parent.childSizes().empty());
        EXPECT_TRUE(fx.frame.timers.empty());
        EXPECT_TRUE(button(false));
        fx.idle(3);
        const std::vector<std::string> &calls = fx.handler.calls;
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.front(), "begin 1");
        EXPECT_EQ(calls.back(), "end 1");
        fx.release();
        EXPECT_EQ(fx.frame.references, 0);
    }
}

} // namespace
