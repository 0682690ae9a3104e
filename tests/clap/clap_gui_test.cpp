// The CLAP file's editor as a CLAP host opens it: embedded in a real window of the host (X11
// under Xvfb, Win32 under Wine), at its fixed size, idled by the host's timer on Linux, and a
// real click on the levelling key reaching the host as a gesture and a value event. The same
// cases run over the HQ file (TUBE_CLAP_VARIANT=hq: the one editor over the other variant's
// model), with the HQ factor set by the host while the window is open.
#include <gtest/gtest.h>

#include <clap/events.h>
#include <clap/ext/gui.h>
#include <clap/ext/params.h>
#include <clap/ext/timer-support.h>
#include <clap/plugin-factory.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "clap/host/clap_file.h"
#include "core/parameter_table.h"
#include "core/plugin_info.h"

#if defined(_WIN32)
#include "tests/support/win32_desktop.h"
#else
#include "tests/support/x11_desktop.h" // last: Xlib's macros
#endif

namespace {

// Whether the HQ file is under test (TUBE_CLAP_VARIANT=hq).
bool hqVariant()
{
    const char *variant = std::getenv("TUBE_CLAP_VARIANT");
    return variant && std::strcmp(variant, "hq") == 0;
}

std::string pluginPath()
{
    const char *env = std::getenv("TUBE_CLAP_FILE");
    if (env && *env)
        return env;
    return clap_file::executableDir() +
           (hqVariant() ? "../clap/OrvelleTubeHQ.clap" : "../clap/OrvelleTube.clap");
}

// The HQ plug-in's id, kept forever as OrvelleTube's.
const char *pluginId()
{
    return hqVariant() ? "org.orvelle.tube-hq" : plugin_info::kClapId;
}

// The file is loaded and initialised on the first call, and later calls return the same pointer. A
// failed load is remembered too: the failure is reported once, in whichever test called first, and
// the others then see a null factory and stop at their check of gui.
const clap_plugin_factory_t *factory()
{
    // Static, so the library's object outlives the call; the factory pointer handed out below
    // comes from it.
    static clap_file file;
    static const clap_plugin_factory_t *f = [] {
        // The order matters: entry() is used only once load() has succeeded, because || stops at
        // the first failure.
        if (!file.load(pluginPath()) || !file.entry()->init(pluginPath().c_str())) {
            ADD_FAILURE() << file.error();
            return static_cast<const clap_plugin_factory_t *>(nullptr);
        }
        return static_cast<const clap_plugin_factory_t *>(
            file.entry()->get_factory(CLAP_PLUGIN_FACTORY_ID));
    }();
    return f;
}

// A host with timers (when offered) and a parameter extension that counts flush requests.
struct gui_host {
    explicit gui_host(bool withTimers) : withTimers(withTimers)
    {
        host.host_data = this;
        host.get_extension = [](const clap_host_t *h, const char *id) -> const void * {
            auto *self = static_cast<gui_host *>(h->host_data);
            if (std::strcmp(id, CLAP_EXT_PARAMS) == 0)
                return &self->params;
            if (self->withTimers && std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0)
                return &self->timerSupport;
            if (std::strcmp(id, CLAP_EXT_GUI) == 0)
                return &self->gui;
            return nullptr;
        };
        gui.resize_hints_changed = [](const clap_host_t *) {};
        gui.request_resize = [](const clap_host_t *h, uint32_t width, uint32_t height) {
            static_cast<gui_host *>(h->host_data)->resizes.push_back({int(width), int(height)});
            return true;
        };
        gui.request_show = gui.request_hide = [](const clap_host_t *) { return true; };
        gui.closed = [](const clap_host_t *, bool) {};
        host.request_restart = host.request_process =
            host.request_callback = [](const clap_host_t *) {};
        params.rescan = [](const clap_host_t *, clap_param_rescan_flags) {};
        params.clear = [](const clap_host_t *, clap_id, clap_param_clear_flags) {};
        params.request_flush = [](const clap_host_t *h) {
            ++static_cast<gui_host *>(h->host_data)->flushRequests;
        };
        timerSupport.register_timer = [](const clap_host_t *h, uint32_t period, clap_id *id) {
            auto *self = static_cast<gui_host *>(h->host_data);
            self->periods.push_back(period);
            *id = static_cast<clap_id>(self->periods.size());
            self->timers.push_back(*id);
            return true;
        };
        timerSupport.unregister_timer = [](const clap_host_t *h, clap_id id) {
            auto &t = static_cast<gui_host *>(h->host_data)->timers;
            for (size_t i = 0; i < t.size(); ++i)
                if (t[i] == id) {
                    t.erase(t.begin() + static_cast<long>(i));
                    return true;
                }
            return false;
        };
    }
    clap_host_t host{CLAP_VERSION_INIT, nullptr, "clap_gui_test", "Orvelle", "", "1",
                     nullptr,           nullptr, nullptr,         nullptr};
    clap_host_params_t params{};
    clap_host_timer_support_t timerSupport{};
    clap_host_gui_t gui{};
    std::vector<std::pair<int, int>> resizes; // request_resize's sizes
    bool withTimers;
    int flushRequests = 0;
    std::vector<uint32_t> periods;
    std::vector<clap_id> timers;
};

struct gui_instance {
    explicit gui_instance(bool withTimers = true) : host(withTimers)
    {
        plugin = factory() ? factory()->create_plugin(factory(), &host.host, pluginId()) : nullptr;
        if (plugin && plugin->init(plugin))
            gui =
                static_cast<const clap_plugin_gui_t *>(plugin->get_extension(plugin, CLAP_EXT_GUI));
    }
    ~gui_instance()
    {
        if (plugin)
            plugin->destroy(plugin);
    }
    // The host's idle: its timers fire, its window events are taken.
    void idle(int times)
    {
        const auto *timer = static_cast<const clap_plugin_timer_support_t *>(
            plugin->get_extension(plugin, CLAP_EXT_TIMER_SUPPORT));
        for (int i = 0; i < times; ++i) {
#if defined(_WIN32)
            (void)timer;
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
#else
            for (clap_id id : std::vector<clap_id>(host.timers))
                timer->on_timer(plugin, id);
#endif
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    gui_host host;
    const clap_plugin_t *plugin = nullptr;
    const clap_plugin_gui_t *gui = nullptr;
};

// Events the plug-in sends to the host.
struct out_list {
    std::vector<std::pair<uint16_t, clap_id>> events; // type, parameter
    std::vector<double> values;
    // The list carries this object's address as its context, so an out_list must not be copied or
    // moved while in use.
    clap_output_events_t list{
        this, [](const clap_output_events_t *l, const clap_event_header_t *e) {
            auto *self = static_cast<out_list *>(l->ctx);
            // Gesture and value events both have param_id directly after the header, so this one
            // cast reads the id for either. The value itself is read only once the type is known.
            const auto *g = reinterpret_cast<const clap_event_param_gesture_t *>(e);
            self->events.push_back({e->type, g->param_id});
            if (e->type == CLAP_EVENT_PARAM_VALUE)
                self->values.push_back(
                    reinterpret_cast<const clap_event_param_value_t *>(e)->value);
            return true;
        }};
};

#if defined(_WIN32)
const char *const kApi = CLAP_WINDOW_API_WIN32;
const char *const kOtherApi = CLAP_WINDOW_API_X11;

clap_window_t clapWindow(const test_support::host_window &parent)
{
    clap_window_t w{};
    w.api = kApi;
    w.win32 = parent.hwnd;
    return w;
}

#else
const char *const kApi = CLAP_WINDOW_API_X11;
const char *const kOtherApi = CLAP_WINDOW_API_WIN32;

clap_window_t clapWindow(const test_support::host_window &parent)
{
    clap_window_t w{};
    w.api = kApi;
    w.x11 = parent.xid;
    return w;
}

#endif

// A list of one, so comparing it with children() checks both that there is exactly one child
// window and that it has the editor's size.
const std::vector<std::pair<int, int>> kEditorSize = {
    {plugin_info::kEditorWidth, plugin_info::kEditorHeight}};

TEST(ClapGui, EmbeddedOnlyInTheSystemsWindowsAtOneSize)
{
    gui_instance fx;
    ASSERT_NE(fx.gui, nullptr);
    EXPECT_TRUE(fx.gui->is_api_supported(fx.plugin, kApi, false));
    EXPECT_FALSE(fx.gui->is_api_supported(fx.plugin, kApi, true));
    EXPECT_FALSE(fx.gui->is_api_supported(fx.plugin, kOtherApi, false));
    // Both start at the opposite of the expected answer, so the test passes only if the plug-in
    // writes them.
    const char *api = nullptr;
    bool floating = true;
    ASSERT_TRUE(fx.gui->get_preferred_api(fx.plugin, &api, &floating));
    EXPECT_STREQ(api, kApi);
    EXPECT_FALSE(floating);
    EXPECT_FALSE(fx.gui->create(fx.plugin, kApi, true));
    ASSERT_TRUE(fx.gui->create(fx.plugin, kApi, false));
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(fx.gui->get_size(fx.plugin, &w, &h));
    // The size is spelled out here instead of taken from plugin_info, so a change to those
    // constants shows up as a failure.
    EXPECT_EQ(w, 490u);
    EXPECT_EQ(h, 450u);
    EXPECT_FALSE(fx.gui->can_resize(fx.plugin));
    // A fixed-size editor still accepts its own size; a width of 600 is refused.
    EXPECT_TRUE(fx.gui->set_size(fx.plugin, 490, 450));
    EXPECT_FALSE(fx.gui->set_size(fx.plugin, 600, 450));
    fx.gui->destroy(fx.plugin);
}

// Both window APIs size the editor in pixels: set_scale's scale sets get_size (980 x 900 at 2),
// the window opens at it, and a new scale while open resizes it and asks the host.
TEST(ClapGui, TheHostsScaleSizesTheWindowInPixels)
{
    const struct {
        double scale;
        int width, height;
    } cases[] = {{1.0, 490, 450}, {1.5, 735, 675}, {2.0, 980, 900}, {1.25, 612, 562}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scale);
        test_support::host_window parent(1000, 920);
        gui_instance fx;
        ASSERT_NE(fx.gui, nullptr);
        ASSERT_TRUE(fx.gui->create(fx.plugin, kApi, false));
        EXPECT_TRUE(fx.gui->set_scale(fx.plugin, c.scale));
        uint32_t w = 0, h = 0;
        ASSERT_TRUE(fx.gui->get_size(fx.plugin, &w, &h));
        EXPECT_EQ(int(w), c.width);
        EXPECT_EQ(int(h), c.height);
        EXPECT_TRUE(fx.gui->set_size(fx.plugin, w, h));
        EXPECT_FALSE(fx.gui->set_size(fx.plugin, 490 + 1, 450));
        const clap_window_t window = clapWindow(parent);
        ASSERT_TRUE(fx.gui->set_parent(fx.plugin, &window));
        fx.idle(3);
        EXPECT_EQ(parent.childSizes(), (std::vector<std::pair<int, int>>{{c.width, c.height}}));
        EXPECT_TRUE(fx.host.resizes.empty()); // the host asked, and knows
        // The host's new scale while open (its window moved to another screen).
        EXPECT_TRUE(fx.gui->set_scale(fx.plugin, c.scale == 2.0 ? 1.0 : 2.0));
        fx.idle(3);
        const std::pair<int, int> now =
            c.scale == 2.0 ? std::make_pair(490, 450) : std::make_pair(980, 900);
        EXPECT_EQ(parent.childSizes(), (std::vector<std::pair<int, int>>{now}));
        EXPECT_EQ(fx.host.resizes, (std::vector<std::pair<int, int>>{now}));
        fx.gui->destroy(fx.plugin);
    }
    gui_instance fx;
    ASSERT_TRUE(fx.gui->create(fx.plugin, kApi, false));
    EXPECT_FALSE(fx.gui->set_scale(fx.plugin, 0.0));
    EXPECT_FALSE(fx.gui->set_scale(fx.plugin, -2.0));
    EXPECT_FALSE(fx.gui->set_scale(fx.plugin, std::nan("")));
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(fx.gui->get_size(fx.plugin, &w, &h));
    EXPECT_EQ(w, 490u);
    fx.gui->destroy(fx.plugin);
}

TEST(ClapGui, TheWindowOpensInTheHostsAndGoesWithDestroy)
{
    test_support::host_window parent(600, 520);
    gui_instance fx;
    ASSERT_NE(fx.gui, nullptr);
    ASSERT_TRUE(fx.gui->create(fx.plugin, kApi, false));
    const clap_window_t window = clapWindow(parent);
    ASSERT_TRUE(fx.gui->set_parent(fx.plugin, &window));
    EXPECT_FALSE(fx.gui->set_parent(fx.plugin, &window)); // one window at a time
    EXPECT_TRUE(fx.gui->show(fx.plugin));
    fx.idle(5);
    EXPECT_EQ(parent.childSizes(), kEditorSize);
#if !defined(_WIN32)
    ASSERT_EQ(fx.host.timers.size(), 1u);
    EXPECT_GT(fx.host.periods[0], 0u);
    EXPECT_LE(fx.host.periods[0], 60u); // at least as often as the meters move
#endif
    // A value from the host while the window is open.
    const auto *params = static_cast<const clap_plugin_params_t *>(
        fx.plugin->get_extension(fx.plugin, CLAP_EXT_PARAMS));
    clap_event_param_value_t e{};
    e.header = {sizeof e, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    e.param_id = kDrive;
    e.value = 12;
    clap_input_events_t in{
        &e, [](const clap_input_events_t *) -> uint32_t { return 1; },
        [](const clap_input_events_t *l, uint32_t) {
            return &static_cast<const clap_event_param_value_t *>(l->ctx)->header;
        }};
    params->flush(fx.plugin, &in, nullptr);
    fx.idle(5);
    EXPECT_TRUE(fx.gui->hide(fx.plugin));
    fx.gui->destroy(fx.plugin);
    EXPECT_TRUE(parent.childSizes().empty());
    EXPECT_TRUE(fx.host.timers.empty());
    // And again, in the same instance.
    ASSERT_TRUE(fx.gui->create(fx.plugin, kApi, false));
    ASSERT_TRUE(fx.gui->set_parent(fx.plugin, &window));
    fx.idle(2);
    EXPECT_EQ(parent.childSizes(), kEditorSize);
    // Destroyed with the instance while open.
}

// HQ's seventh parameter, the factor, has no view: the host sets it while the window is open,
// and the window and the six controls carry on.
TEST(ClapGui, TheHqFactorFollowsTheHostWithTheWindowOpen)
{
    // OrvelleTube has no factor: its run leaves this case out (tests/clap/CMakeLists.txt).
    ASSERT_TRUE(hqVariant()) << "a case of the HQ file (TUBE_CLAP_VARIANT=hq)";
    test_support::host_window parent(600, 520);
    gui_instance fx;
    ASSERT_NE(fx.gui, nullptr);
    ASSERT_TRUE(fx.gui->create(fx.plugin, kApi, false));
    const clap_window_t window = clapWindow(parent);
    ASSERT_TRUE(fx.gui->set_parent(fx.plugin, &window));
    fx.idle(5);
    const auto *params = static_cast<const clap_plugin_params_t *>(
        fx.plugin->get_extension(fx.plugin, CLAP_EXT_PARAMS));
    ASSERT_EQ(params->count(fx.plugin), 8u); // the six, the factor, the bypass
    for (double position : {0.0, 2.0, 3.0}) {
        SCOPED_TRACE(position);
        clap_event_param_value_t e{};
        e.header = {sizeof e, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
        e.param_id = kOversampling;
        e.value = position;
        clap_input_events_t in{
            &e, [](const clap_input_events_t *) -> uint32_t { return 1; },
            [](const clap_input_events_t *l, uint32_t) {
                return &static_cast<const clap_event_param_value_t *>(l->ctx)->header;
            }};
        params->flush(fx.plugin, &in, nullptr);
        fx.idle(3);
        double value = -1;
        ASSERT_TRUE(params->get_value(fx.plugin, kOversampling, &value));
        EXPECT_EQ(value, position);
        EXPECT_EQ(parent.childSizes(), kEditorSize);
    }
    fx.gui->destroy(fx.plugin);
}

TEST(ClapGui, NoWindowWithoutAParent)
{
    gui_instance fx;
    ASSERT_NE(fx.gui, nullptr);
    // Names the right API but has a zero window handle, so the refusals below come from the
    // missing window and not from the API.
    clap_window_t none{};
    none.api = kApi;
    EXPECT_FALSE(fx.gui->set_parent(fx.plugin, &none)); // not created yet
    ASSERT_TRUE(fx.gui->create(fx.plugin, kApi, false));
    EXPECT_FALSE(fx.gui->set_parent(fx.plugin, &none));
    EXPECT_FALSE(fx.gui->set_parent(fx.plugin, nullptr));
    fx.gui->destroy(fx.plugin);
}

#if !defined(_WIN32)
TEST(ClapGui, NoWindowForAHostWithoutTimersOnLinux)
{
    // The false withholds timer support. The refusal is expected from create already, before a
    // parent is given.
    gui_instance fx(false);
    ASSERT_NE(fx.gui, nullptr);
    EXPECT_FALSE(fx.gui->create(fx.plugin, kApi, false));
}

// A real click on the levelling key (the layout's rectangle 47,373 to 93,394) switches it on:
// the host gets the gesture and the value at its next flush, and reads it from get_value.
TEST(ClapGui, AClickOnTheLevellingKeyReachesTheHost)
{
    test_support::host_window parent(600, 520);
    gui_instance fx;
    ASSERT_NE(fx.gui, nullptr);
    ASSERT_TRUE(fx.gui->create(fx.plugin, kApi, false));
    const clap_window_t window = clapWindow(parent);
    ASSERT_TRUE(fx.gui->set_parent(fx.plugin, &window));
    fx.idle(5);
    const std::vector<Window> children = parent.children();
    ASSERT_EQ(children.size(), 1u);
    ASSERT_EQ(test_support::xdotool("mousemove --window " + std::to_string(children[0]) +
                                    " 70 383 click 1"),
              0);
    fx.idle(10);
    const auto *params = static_cast<const clap_plugin_params_t *>(
        fx.plugin->get_extension(fx.plugin, CLAP_EXT_PARAMS));
    out_list out;
    params->flush(fx.plugin, nullptr, &out.list);
    double value = 0;
    ASSERT_TRUE(params->get_value(fx.plugin, kLeveller, &value));
    EXPECT_EQ(value, 1.0);
    const std::vector<std::pair<uint16_t, clap_id>> expected = {
        {CLAP_EVENT_PARAM_GESTURE_BEGIN, kLeveller},
        {CLAP_EVENT_PARAM_VALUE, kLeveller},
        {CLAP_EVENT_PARAM_GESTURE_END, kLeveller}};
    EXPECT_EQ(out.events, expected);
    EXPECT_EQ(out.values, std::vector<double>{1.0});
    EXPECT_GE(fx.host.flushRequests, 1);
    fx.gui->destroy(fx.plugin);
}

// The 2 x 2 blocks of a region (pixels of width columns) that are not of one colour: none in a
// 1x picture doubled, many in one drawn at 2x.
int unevenBlocks(const std::vector<uint32_t> &p, int width)
{
    int uneven = 0;
    const int height = int(p.size()) / width;
    for (int y = 0; y + 1 < height; y += 2)
        for (int x = 0; x + 1 < width; x += 2) {
            const uint32_t a = p[size_t(y) * width + x];
            uneven += p[size_t(y) * width + x + 1] != a || p[size_t(y + 1) * width + x] != a ||
                      p[size_t(y + 1) * width + x + 1] != a;
        }
    return uneven;
}

// At scale 2 a click lands on the control under it (the C key's middle, 283,313 in the
// editor's units, is 566,626 in pixels), and the window is drawn at its resolution: the
// readouts' text and the background's artwork (the 2x picture's lettering of the name) have
// 2 x 2 blocks of more than one colour, which a doubled 1x picture never has.
TEST(ClapGui, AtScaleTwoAClickLandsOnItsControlAndTheWindowIsSharp)
{
    test_support::host_window parent(1000, 920);
    gui_instance fx;
    ASSERT_NE(fx.gui, nullptr);
    ASSERT_TRUE(fx.gui->create(fx.plugin, kApi, false));
    ASSERT_TRUE(fx.gui->set_scale(fx.plugin, 2.0));
    const clap_window_t window = clapWindow(parent);
    ASSERT_TRUE(fx.gui->set_parent(fx.plugin, &window));
    fx.idle(5);
    const std::vector<Window> children = parent.children();
    ASSERT_EQ(children.size(), 1u);
    const std::vector<uint32_t> readout =
        test_support::windowPixels(parent.display, children[0], 88, 270, 100, 30);
    ASSERT_EQ(readout.size(), 3000u);
    EXPECT_GT(unevenBlocks(readout, 100), 10) << "the input readout's text";
    const std::vector<uint32_t> title =
        test_support::windowPixels(parent.display, children[0], 40, 20, 240, 70);
    ASSERT_EQ(title.size(), 16800u);
    EXPECT_GT(unevenBlocks(title, 240), 300) << "the name in the background";
    ASSERT_EQ(test_support::xdotool("mousemove --window " + std::to_string(children[0]) +
                                    " 566 626 click 1"),
              0);
    fx.idle(10);
    const auto *params = static_cast<const clap_plugin_params_t *>(
        fx.plugin->get_extension(fx.plugin, CLAP_EXT_PARAMS));
    double value = 0;
    ASSERT_TRUE(params->get_value(fx.plugin, kVoicing, &value));
    EXPECT_EQ(value, 1.0); // C
    fx.gui->destroy(fx.plugin);
}

// The editor's gestures through the CLAP file: two wheel notches over the drive, a value typed
// into the drive's box. Each is one gesture of the host's, ending at the value it gives.
TEST(ClapGui, TheWheelAndATypedValueReachTheHostAsOneGesture)
{
    const struct {
        const char *name;
        std::vector<std::string> steps; // xdotool runs, the editor idled after each
        double want;                    // drive in dB
    } cases[] = {
        {"two wheel notches up over the drive",
         {"mousemove --window W 175 361 click --repeat 2 4"},
         1.0},
        {"6 dB typed into the drive's box",
         {"mousemove --window W 328 357 click --repeat 2 --delay 120 1", "key 6 space d B Return"},
         6.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        test_support::host_window parent(600, 520);
        gui_instance fx;
        ASSERT_NE(fx.gui, nullptr);
        ASSERT_TRUE(fx.gui->create(fx.plugin, kApi, false));
        const clap_window_t window = clapWindow(parent);
        ASSERT_TRUE(fx.gui->set_parent(fx.plugin, &window));
        fx.idle(5);
        const std::vector<Window> children = parent.children();
        ASSERT_EQ(children.size(), 1u);
        for (std::string step : c.steps) {
            const size_t w = step.find(" W ");
            if (w != std::string::npos)
                step.replace(w + 1, 1, std::to_string(children[0]));
            ASSERT_EQ(test_support::xdotool(step), 0) << step;
            fx.idle(10);
        }
        fx.idle(50); // past the wheel's pause, which ends its gesture
        const auto *params = static_cast<const clap_plugin_params_t *>(
            fx.plugin->get_extension(fx.plugin, CLAP_EXT_PARAMS));
        out_list out;
        params->flush(fx.plugin, nullptr, &out.list);
        double value = 0;
        ASSERT_TRUE(params->get_value(fx.plugin, kDrive, &value));
        EXPECT_NEAR(value, c.want, 1e-5);
        const std::vector<std::pair<uint16_t, clap_id>> expected = {
            {CLAP_EVENT_PARAM_GESTURE_BEGIN, kDrive},
            {CLAP_EVENT_PARAM_VALUE, kDrive},
            {CLAP_EVENT_PARAM_GESTURE_END, kDrive}};
        EXPECT_EQ(out.events, expected);
        ASSERT_EQ(out.values.size(), 1u);
        EXPECT_NEAR(out.values[0], c.want, 1e-5);
        fx.gui->destroy(fx.plugin);
    }
}
#endif

} // namespace
