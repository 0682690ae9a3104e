// lv2_ui_test: the LV2 UI binary of the built bundle, found through lilv and opened with dlopen
// as a host opens it, instantiated into a real X window with the features a host offers, and
// driven by port events and by real mouse events (xdotool). Checks the window's pixels (against
// the VST 2 build's editor at the same settings) and what the UI writes and tells the host.
#include <dirent.h>
#include <dlfcn.h>

#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/parameters.h"
#include "lv2/lv2_ports.h"
#include "tests/lv2/published_ports.h"
#include "tests/support/polling.h"
#include "tests/support/recording_host.h"
#include "tests/window/editor_pictures.h"
#include "vst2/host/plugin_file.h"

// Last: Xlib defines macros (None, True, Status) that other headers use as names.
#include "tests/support/vanishing_window.h"
#include "tests/support/x11_desktop.h"

std::string editor_pictures::artworkPath(int number)
{
    return std::string(TUBE_BITMAP_DIR) + "/" + std::to_string(number) + ".bmp";
}

namespace {

using namespace editor_pictures;
using namespace lv2port;
using namespace published_port;

using clock_type = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kWidth = 490, kHeight = 450; // the panel
constexpr auto kIdleInterval = milliseconds(15);
constexpr auto kShowTimeout = milliseconds(5000);   // a paint after a change
constexpr auto kMouseTimeout = milliseconds(10000); // the UI answering a real mouse event
constexpr auto kLampTimeout = milliseconds(6000);   // the lamp going out after the level drops
constexpr auto kQuietSpan = milliseconds(250);      // several meter periods of nothing happening
constexpr float kDriveTop = 12.f;                   // dB
constexpr int kDriveHandleWidth = 48;
constexpr int kDriveTravel = 149 - kDriveHandleWidth; // pixels from drive 0 to drive 12 dB

using test_support::hostDisplay;
using test_support::vanish;
using test_support::xdotool;

long openFiles()
{
    long n = 0;
    if (DIR *dir = opendir("/proc/self/fd")) {
        while (readdir(dir))
            ++n;
        closedir(dir);
    }
    return n;
}

std::vector<Window> children(Window w)
{
    return test_support::childWindows(hostDisplay(), w);
}

picture shot(Window w)
{
    picture p;
    p.pixels = test_support::windowPixels(hostDisplay(), w, 0, 0, kWidth, kHeight);
    if (!p.pixels.empty()) {
        p.width = kWidth;
        p.height = kHeight;
    }
    return p;
}

// Two pictures of the whole panel are the same, or where they first differ.
testing::AssertionResult samePanel(const picture &seen, const picture &want)
{
    if (seen.pixels.empty() || want.pixels.empty())
        return testing::AssertionFailure() << "no picture of a window";
    long differing = 0;
    std::string first;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (seen.at(x, y) != want.at(x, y) && differing++ == 0)
                first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") " +
                        hex(seen.at(x, y)) + " instead of " + hex(want.at(x, y));
    if (differing == 0)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << differing << " pixels differ, first at " << first;
}

// ---- The UI binary, found as a host finds it ----

struct ui_binary {
    std::string error; // empty when found
    std::string bundlePath;
    bool isX11Ui = false;
    bool monoHasIt = false;
    const LV2UI_Descriptor *descriptor = nullptr;
};

// The plug-in's UI through lilv's discovery, its binary opened with dlopen and its descriptor
// taken from lv2ui_descriptor. The binary stays loaded for the rest of the run.
ui_binary findUi()
{
    ui_binary found;
    LilvWorld *world = lilv_world_new();
    lilv_world_load_all(world);
    LilvNode *bundle = lilv_new_file_uri(world, nullptr, TUBE_LV2_BUNDLE);
    lilv_world_load_bundle(world, bundle);
    lilv_node_free(bundle);
    LilvNode *uiUri = lilv_new_uri(world, kUiUri);
    LilvNode *x11Class = lilv_new_uri(world, LV2_UI__X11UI);
    const LilvPlugins *plugins = lilv_world_get_all_plugins(world);

    const auto uiOf = [&](const char *pluginUri, const LilvUI **ui) -> LilvUIs * {
        LilvNode *uri = lilv_new_uri(world, pluginUri);
        const LilvPlugin *plugin = lilv_plugins_get_by_uri(plugins, uri);
        lilv_node_free(uri);
        LilvUIs *uis = plugin ? lilv_plugin_get_uis(plugin) : nullptr;
        *ui = uis ? lilv_uis_get_by_uri(uis, uiUri) : nullptr;
        return uis;
    };
    const LilvUI *ui = nullptr, *monoUi = nullptr;
    LilvUIs *uis = uiOf(kStereoUri, &ui);
    LilvUIs *monoUis = uiOf(kMonoUri, &monoUi);
    found.monoHasIt = monoUi != nullptr;
    if (!ui) {
        found.error = std::string("the plug-in ") + kStereoUri + " lists no UI " + kUiUri;
    } else {
        found.isX11Ui = lilv_ui_is_a(ui, x11Class);
        char *binary = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
        char *dir = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_bundle_uri(ui)), nullptr);
        found.bundlePath = dir ? dir : "";
        void *library = binary ? dlopen(binary, RTLD_NOW | RTLD_LOCAL) : nullptr;
        const auto entry =
            library ? reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(library, "lv2ui_descriptor"))
                    : nullptr;
        for (uint32_t i = 0; entry && entry(i); ++i)
            if (std::strcmp(entry(i)->URI, kUiUri) == 0)
                found.descriptor = entry(i);
        if (!library)
            found.error = std::string("dlopen: ") + dlerror();
        else if (!entry)
            found.error = std::string(binary) + " has no lv2ui_descriptor";
        else if (!found.descriptor)
            found.error = std::string(binary) + " describes no UI " + kUiUri;
        lilv_free(binary);
        lilv_free(dir);
    }
    if (uis)
        lilv_uis_free(uis);
    if (monoUis)
        lilv_uis_free(monoUis);
    lilv_node_free(uiUri);
    lilv_node_free(x11Class);
    lilv_world_free(world);
    return found;
}

const ui_binary &uiBinary()
{
    static const ui_binary found = findUi();
    return found;
}

// ---- The host side: what the UI tells the host, from the UI's thread ----

// The features a host may offer besides ui:parent (which a test may also leave out).
enum feature_set : unsigned {
    kParent = 1,
    kMap = 2,
    kResize = 4,
    kTouch = 8,
    kEveryFeature = kParent | kMap | kResize | kTouch,
};

// What the UI called, in order, as text: "write 1 5.94", "touch 1 on", "resize 490 450".
class host_record {
public:
    struct write {
        uint32_t port, size, protocol;
        float value;
    };

    static void writeFunction(LV2UI_Controller controller, uint32_t port, uint32_t size,
                              uint32_t protocol, const void *buffer)
    {
        auto *r = static_cast<host_record *>(controller);
        float value = NAN;
        if (size == sizeof(float) && buffer)
            std::memcpy(&value, buffer, sizeof value);
        char text[64];
        std::snprintf(text, sizeof text, "write %u %g", unsigned(port), double(value));
        r->add(text, write{port, size, protocol, value});
        if (r->afterWrite)
            r->afterWrite();
    }
    static void touchFunction(LV2UI_Feature_Handle handle, uint32_t port, bool grabbed)
    {
        auto *r = static_cast<host_record *>(handle);
        r->add("touch " + std::to_string(port) + (grabbed ? " on" : " off"));
        if (r->afterTouch)
            r->afterTouch();
    }
    // What the host does next from inside its write function or touch feature (on the UI's
    // thread), as a host that removes the plug-in when a control changes.
    std::function<void()> afterWrite, afterTouch;
    static int resizeFunction(LV2UI_Feature_Handle handle, int width, int height)
    {
        static_cast<host_record *>(handle)->add("resize " + std::to_string(width) + " " +
                                                std::to_string(height));
        return 0;
    }

    std::vector<std::string> lines() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return log;
    }
    std::string text() const
    {
        std::string t;
        for (const std::string &line : lines())
            t += (t.empty() ? "" : ", ") + line;
        return t;
    }
    std::vector<write> writes() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return written;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex);
        log.clear();
        written.clear();
    }
    // Waits until the record satisfies the test; false after the timeout.
    bool waitFor(const std::function<bool(const std::vector<write> &, const std::string &)> &test,
                 milliseconds timeout)
    {
        const auto until = clock_type::now() + timeout;
        while (true) {
            if (test(writes(), text()))
                return true;
            std::unique_lock<std::mutex> lock(mutex);
            if (changed.wait_until(lock, until) == std::cv_status::timeout)
                break;
        }
        return test(writes(), text());
    }

private:
    void add(const std::string &line, const write *w = nullptr)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            log.push_back(line);
            if (w)
                written.push_back(*w);
        }
        changed.notify_all();
    }
    void add(const std::string &line, const write &w) { add(line, &w); }

    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> log;
    std::vector<write> written;
};

// urid:map as a host offers it: every URI its own number from 1 on.
struct urid_map {
    static LV2_URID map(LV2_URID_Map_Handle handle, const char *uri)
    {
        auto *self = static_cast<urid_map *>(handle);
        for (size_t i = 0; i < self->uris.size(); ++i)
            if (self->uris[i] == uri)
                return LV2_URID(i + 1);
        self->uris.push_back(uri);
        return LV2_URID(self->uris.size());
    }
    std::vector<std::string> uris;
    LV2_URID_Map feature{this, map};
};

// ---- The UI in a host's window ----

class hosted_ui {
public:
    // The host's window is width x height (the panel's size unless said).
    explicit hosted_ui(unsigned width = kWidth, unsigned height = kHeight) : window(width, height)
    {
    }
    ~hosted_ui() { close(); }
    hosted_ui(const hosted_ui &) = delete;
    hosted_ui &operator=(const hosted_ui &) = delete;

    // Instantiates the UI with the features of the set (the parent given, or this host's
    // window); the handle, null when the UI refused.
    LV2UI_Handle open(unsigned offered, Window parentWindow = 0,
                      LV2UI_Write_Function write = host_record::writeFunction)
    {
        const LV2UI_Descriptor *d = uiBinary().descriptor;
        std::vector<const LV2_Feature *> features;
        parentFeature = {LV2_UI__parent, reinterpret_cast<void *>(static_cast<uintptr_t>(
                                             parentWindow ? parentWindow : parent))};
        mapFeature = {LV2_URID__map, &map.feature};
        resize = {&record, host_record::resizeFunction};
        resizeFeature = {LV2_UI__resize, &resize};
        touch = {&record, host_record::touchFunction};
        touchFeature = {LV2_UI__touch, &touch};
        // The host's scale, when it gives one: ui:scaleFactor in the options feature.
        options[0] = {LV2_OPTIONS_INSTANCE,
                      0,
                      map.map(&map, LV2_UI__scaleFactor),
                      sizeof(float),
                      map.map(&map, LV2_ATOM__Float),
                      &scaleFactor};
        options[1] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
        optionsFeature = {LV2_OPTIONS__options, options};
        if (scaleFactor > 0)
            features.push_back(&optionsFeature);
        if (offered & kMap)
            features.push_back(&mapFeature);
        if (offered & kParent)
            features.push_back(&parentFeature);
        if (offered & kResize)
            features.push_back(&resizeFeature);
        if (offered & kTouch)
            features.push_back(&touchFeature);
        features.push_back(nullptr);
        widget = nullptr;
        handle = d->instantiate(d, kStereoUri, uiBinary().bundlePath.c_str(), write, &record,
                                &widget, features.data());
        const auto *idleInterface = handle && d->extension_data
                                        ? static_cast<const LV2UI_Idle_Interface *>(
                                              d->extension_data(LV2_UI__idleInterface))
                                        : nullptr;
        idleFunction = idleInterface ? idleInterface->idle : nullptr;
        return handle;
    }
    // Opens with every feature and waits for the panel's first paint.
    testing::AssertionResult openAndShow(unsigned offered = kEveryFeature)
    {
        if (!open(offered))
            return testing::AssertionFailure() << "instantiate gave no UI";
        if (!idleFunction)
            return testing::AssertionFailure() << "the UI has no idle interface";
        if (!pollUntil([&] { return showsBackground(shot(parent), kValve); }, kShowTimeout))
            return testing::AssertionFailure()
                   << "the UI did not paint: " << showsBackground(shot(parent), kValve).message();
        return testing::AssertionSuccess();
    }
    void close()
    {
        if (handle)
            uiBinary().descriptor->cleanup(handle);
        handle = nullptr;
        XSync(hostDisplay(), False);
    }

    // A port event as the host sends one: a float value, or any size and format.
    void portEvent(uint32_t port, float value, uint32_t size = sizeof(float), uint32_t format = 0)
    {
        float buffer[4] = {value, value, value, value};
        uiBinary().descriptor->port_event(handle, port, size, format, buffer);
    }

    // One round of the host's loop: its own events, then the UI's idle.
    void idle()
    {
        Display *d = hostDisplay();
        while (XPending(d) > 0) {
            XEvent event;
            XNextEvent(d, &event);
        }
        if (handle && idleFunction) {
            const clock_type::time_point start = clock_type::now();
            idleFunction(handle);
            const long took = static_cast<long>(
                std::chrono::duration_cast<milliseconds>(clock_type::now() - start).count());
            if (took > longestIdleMs)
                longestIdleMs = took;
            ++idleCalls;
        }
        std::this_thread::sleep_for(kIdleInterval);
    }
    // Idles until the condition holds; false when the timeout passes first.
    bool pollUntil(const std::function<bool()> &condition, milliseconds timeout)
    {
        return test_support::pollUntil(condition, timeout, [this] { idle(); });
    }
    // Runs the xdotool commands on a thread of their own while this host idles the UI, until the
    // record holds the line `count` times (0: for a moment in which nothing should reach it);
    // what went wrong, or nothing. A script that does not finish has its button and Shift
    // released.
    std::string inputUntil(const std::string &commands, const std::string &line, long count)
    {
        auto script = std::async(std::launch::async, [this, commands, line, count] {
            if (xdotool(commands) != 0)
                return std::string("xdotool failed (is it installed?)");
            if (count == 0) {
                std::this_thread::sleep_for(milliseconds(1200));
                return std::string();
            }
            return record.waitFor(
                       [&](const auto &, const std::string &) {
                           const std::vector<std::string> lines = record.lines();
                           return std::count(lines.begin(), lines.end(), line) >= count;
                       },
                       kMouseTimeout)
                       ? std::string()
                       : "\"" + line + "\" did not come";
        });
        if (!pollUntil(
                [&] { return script.wait_for(milliseconds(0)) == std::future_status::ready; },
                kMouseTimeout * 3)) {
            xdotool("mouseup 1 keyup shift");
            return "the input script did not finish";
        }
        return script.get();
    }
    void idleFor(milliseconds span)
    {
        pollUntil([] { return false; }, span);
    }
    // [any] The UI's idle calls so far, and the longest of them.
    long idles() const { return idleCalls; }
    milliseconds longestIdle() const { return milliseconds(longestIdleMs.load()); }
    void resetLongestIdle() { longestIdleMs = 0; }

    // The options interface the UI offers, or null.
    const LV2_Options_Interface *optionsInterface() const
    {
        const LV2UI_Descriptor *d = uiBinary().descriptor;
        return d->extension_data ? static_cast<const LV2_Options_Interface *>(
                                       d->extension_data(LV2_OPTIONS__interface))
                                 : nullptr;
    }
    LV2_URID urid(const char *uri) { return map.map(&map, uri); }

    const test_support::host_window window;
    const Window parent = window.xid;
    host_record record;
    float scaleFactor = 0; // offered as ui:scaleFactor when above 0
    LV2UI_Handle handle = nullptr;
    LV2UI_Widget widget = nullptr;

private:
    int (*idleFunction)(LV2UI_Handle) = nullptr;
    urid_map map;
    LV2UI_Resize resize{};
    LV2UI_Touch touch{};
    LV2_Options_Option options[2]{};
    LV2_Feature parentFeature{}, mapFeature{}, resizeFeature{}, touchFeature{}, optionsFeature{};
    std::atomic<long> idleCalls{0};
    std::atomic<long> longestIdleMs{0};
};

// ---- The VST 2 build's editor, the picture the UI must show at the same settings ----

class vst2_editor {
public:
    vst2_editor()
    {
        if (!file.load(plugin_file::executableDir() + plugin_file::moduleFileName("OrvelleTube")))
            return;
        effect = file.entry()(test_support::recording_host::callback);
        if (!effect)
            return;
        dispatch(effOpen);
        dispatch(effSetSampleRate, 0, nullptr, 44100.f);
        dispatch(effEditOpen, 0, reinterpret_cast<void *>(static_cast<uintptr_t>(parent)));
    }
    ~vst2_editor()
    {
        if (effect) {
            dispatch(effEditClose);
            dispatch(effClose);
        }
    }
    bool loaded() const { return effect != nullptr; }
    std::string error() const { return file.error(); }
    // The five controls as normalized parameters, as the DSP hands them to the effect.
    void set(const float (&normalized)[kNumControlInputs])
    {
        for (uint32_t p = 0; p < kNumControlInputs; ++p)
            effect->setParameter(effect, lv2PortParameter(p), normalized[p]);
    }
    void idle() { dispatch(effEditIdle); }

    const test_support::host_window window{kWidth, kHeight, kWidth + 10};
    const Window parent = window.xid;

private:
    VstIntPtr dispatch(VstInt32 opcode, VstIntPtr value = 0, void *ptr = nullptr, float opt = 0.f)
    {
        return effect->dispatcher(effect, opcode, 0, value, ptr, opt);
    }
    test_support::recording_host host;
    plugin_file file;
    AEffect *effect = nullptr;
};

class Lv2Ui : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(hostDisplay(), nullptr)
            << "no X display (the test runs under tests/window/run_in_xvfb)";
        ASSERT_EQ(uiBinary().error, "");
    }
};

// ---- Found and opened as a host does ----

TEST_F(Lv2Ui, BothPluginsListTheX11UiOfTheBundle)
{
    EXPECT_TRUE(uiBinary().isX11Ui) << kUiUri << " is not a ui:X11UI";
    EXPECT_TRUE(uiBinary().monoHasIt) << "the mono plug-in does not list " << kUiUri;
    EXPECT_NE(uiBinary().descriptor->extension_data, nullptr);
}

// The UI opens inside the host's window at the panel's size with whatever set of the optional
// features the host offers, tells ui:resize its size when offered, and leaves no window (and
// no X connection) behind when cleaned up.
TEST_F(Lv2Ui, OpensInTheParentAndCleansUpWithEachSetOfFeatures)
{
    const struct {
        const char *name;
        unsigned offered;
    } cases[] = {
        {"every feature", kEveryFeature},
        {"no ui:resize", kParent | kMap | kTouch},
        {"no ui:touch", kParent | kMap | kResize},
        {"ui:parent alone", kParent},
    };
    hosted_ui host;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const long filesBefore = openFiles();
        for (int cycle = 0; cycle < 3; ++cycle) {
            host.record.clear();
            ASSERT_TRUE(host.openAndShow(c.offered));
            const std::vector<Window> inside = children(host.parent);
            ASSERT_EQ(inside.size(), 1u) << "the UI should make one child window in the host's";
            EXPECT_EQ(inside[0], static_cast<Window>(reinterpret_cast<uintptr_t>(host.widget)))
                << "the widget is not the UI's window";
            XWindowAttributes a{};
            XGetWindowAttributes(hostDisplay(), inside[0], &a);
            EXPECT_EQ(a.width, kWidth);
            EXPECT_EQ(a.height, kHeight);
            EXPECT_EQ(a.map_state, IsViewable);
            EXPECT_EQ(host.record.text(), c.offered & kResize ? "resize 490 450" : "");
            host.close();
            EXPECT_EQ(children(host.parent).size(), 0u) << "cleanup left a window behind";
        }
        EXPECT_EQ(openFiles(), filesBefore) << "open files (X connections) left after cleanup";
    }
}

// The host's ui:scaleFactor sizes the window in pixels (980 x 900 at 2), told through
// ui:resize; a new scale through the options interface resizes it and tells the host again.
TEST_F(Lv2Ui, TheHostsScaleFactorSizesTheWindowInPixels)
{
    const struct {
        float scale;
        int width, height;
    } cases[] = {{1.f, 490, 450}, {1.5f, 735, 675}, {2.f, 980, 900}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scale);
        hosted_ui host;
        host.scaleFactor = c.scale;
        ASSERT_TRUE(host.open(kEveryFeature));
        const std::vector<Window> inside = children(host.parent);
        ASSERT_EQ(inside.size(), 1u);
        XWindowAttributes a{};
        XGetWindowAttributes(hostDisplay(), inside[0], &a);
        EXPECT_EQ(a.width, c.width);
        EXPECT_EQ(a.height, c.height);
        EXPECT_EQ(host.record.text(),
                  "resize " + std::to_string(c.width) + " " + std::to_string(c.height));
        const LV2_Options_Interface *options = host.optionsInterface();
        ASSERT_NE(options, nullptr);
        LV2_Options_Option asked[2] = {
            {LV2_OPTIONS_INSTANCE, 0, host.urid(LV2_UI__scaleFactor), 0, 0, nullptr},
            {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
        ASSERT_EQ(options->get(host.handle, asked), uint32_t(LV2_OPTIONS_SUCCESS));
        ASSERT_EQ(asked[0].size, sizeof(float));
        EXPECT_EQ(*static_cast<const float *>(asked[0].value), c.scale);
        // The host moves its window to a screen of another scale.
        host.record.clear();
        const float next = c.scale == 2.f ? 1.f : 2.f;
        const LV2_Options_Option set[2] = {{LV2_OPTIONS_INSTANCE, 0, host.urid(LV2_UI__scaleFactor),
                                            sizeof(float), host.urid(LV2_ATOM__Float), &next},
                                           {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
        EXPECT_EQ(options->set(host.handle, set), uint32_t(LV2_OPTIONS_SUCCESS));
        XSync(hostDisplay(), False);
        XGetWindowAttributes(hostDisplay(), inside[0], &a);
        const int w = next == 2.f ? 980 : 490, h = next == 2.f ? 900 : 450;
        EXPECT_EQ(a.width, w);
        EXPECT_EQ(a.height, h);
        EXPECT_EQ(host.record.text(), "resize " + std::to_string(w) + " " + std::to_string(h));
    }
}

// At ui:scaleFactor 2 a real click lands on the control under it: the C key's middle in the
// editor's units, doubled, in the 980 x 900 window.
TEST_F(Lv2Ui, AtScaleFactorTwoAClickLandsOnItsControl)
{
    hosted_ui host(1000, 920);
    host.scaleFactor = 2.f;
    ASSERT_TRUE(host.open(kEveryFeature));
    host.idleFor(milliseconds(100));
    host.record.clear();
    const std::string id = std::to_string(host.parent);
    const std::string expected = "touch 3 on, write 3 1, touch 3 off";
    const int x = kCKey.left + kCKey.right, y = kCKey.top + kCKey.bottom; // twice the middle
    auto script = std::async(std::launch::async, [&, id, x, y, expected] {
        if (xdotool("mousemove --window " + id + " " + std::to_string(x) + " " + std::to_string(y) +
                    " click 1") != 0)
            return std::string("xdotool failed (is it installed?)");
        return host.record.waitFor(
                   [&](const auto &, const std::string &text) { return text == expected; },
                   kMouseTimeout)
                   ? std::string()
                   : std::string("the click did not reach the host as expected");
    });
    ASSERT_TRUE(host.pollUntil(
        [&] { return script.wait_for(milliseconds(0)) == std::future_status::ready; },
        kMouseTimeout * 3));
    EXPECT_EQ(script.get(), "");
    EXPECT_EQ(host.record.text(), expected);
}

// A host that cannot give what the UI needs gets no UI, and nothing is left of the attempt.
TEST_F(Lv2Ui, InstantiateWithoutWhatItNeedsFailsCleanly)
{
    Display *d = hostDisplay();
    Window gone = 0;
    {
        const test_support::host_window window(kWidth, kHeight);
        gone = window.xid;
    }
    const struct {
        const char *name;
        unsigned offered;
        Window parent; // 0: the host's window
        LV2UI_Write_Function write;
    } cases[] = {
        {"no features at all", 0, 0, host_record::writeFunction},
        {"every feature but ui:parent", kEveryFeature & ~kParent, 0, host_record::writeFunction},
        {"a parent that is no window", kEveryFeature, gone, host_record::writeFunction},
        {"no write function", kEveryFeature, 0, nullptr},
    };
    hosted_ui host;
    const size_t rootWindows = children(DefaultRootWindow(d)).size();
    const long filesBefore = openFiles();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (int attempt = 0; attempt < 5; ++attempt) {
            EXPECT_EQ(host.open(c.offered, c.parent, c.write), nullptr);
            host.idleFor(milliseconds(0));
        }
        EXPECT_EQ(host.record.text(), "") << "a UI that failed told the host something";
        EXPECT_EQ(children(host.parent).size(), 0u);
        EXPECT_EQ(children(DefaultRootWindow(d)).size(), rootWindows);
        EXPECT_EQ(openFiles(), filesBefore) << "open files (X connections) left after failing";
    }
    // The same host still gets a UI once it offers a parent.
    EXPECT_TRUE(host.openAndShow());
}

// ---- Port events move the views ----

struct port_event {
    uint32_t port;
    float value;
    uint32_t size = sizeof(float);
    uint32_t format = 0;
};

// The UI shows the panel that the VST 2 editor shows for the values the DSP takes from the
// ports: gains clamped to their ranges, voicing C from 0.5 up, levelling on above 0.
TEST_F(Lv2Ui, PortEventsShowThePanelTheVst2EditorShowsForTheSameValues)
{
    const float unit = 1.f / 3.f; // input gain 0 dB
    const struct {
        const char *name;
        std::vector<port_event> events;
        float normalized[kNumControlInputs]; // input gain, drive, output, voicing, levelling
        int strip, frame;                    // the valve: V 4030, C 4020
    } cases[] = {
        {"before any event: the defaults", {}, {unit, 0, 1, 0, 0}, 4030, 0},
        {"drive 9 dB", {{kDrivePort, 9}}, {unit, 0.75f, 1, 0, 0}, 4030, 24},
        {"drive above its range", {{kDrivePort, 20}}, {unit, 1, 1, 0, 0}, 4030, 31},
        {"drive below its range", {{kDrivePort, 9}, {kDrivePort, -3}}, {unit, 0, 1, 0, 0}, 4030, 0},
        {"input and output at their ends",
         {{kInputGainPort, 12}, {kOutputPort, -12}},
         {1, 0, 0, 0, 0},
         4030,
         0},
        {"input -6 dB, output -6 dB",
         {{kInputGainPort, -6}, {kOutputPort, -6}},
         {0, 0, 0.5f, 0, 0},
         4030,
         0},
        {"voicing C, drive 6 dB",
         {{kVoicingPort, 1}, {kDrivePort, 6}},
         {unit, 0.5f, 1, 0.5f, 0},
         4020,
         16},
        {"voicing 0.7 as C", {{kVoicingPort, 0.7f}}, {unit, 0, 1, 0.5f, 0}, 4020, 0},
        {"voicing C and back to V",
         {{kVoicingPort, 1}, {kVoicingPort, 0}},
         {unit, 0, 1, 0, 0},
         4030,
         0},
        {"levelling on", {{kLevellingPort, 1}}, {unit, 0, 1, 0, 1}, 4030, 0},
        {"events the UI does not take",
         {{kDrivePort, 9},
          {kDrivePort, NAN},
          {kDrivePort, 3, 2 * sizeof(float)},
          {kDrivePort, 3, sizeof(float), 1}, // a protocol other than float
          {kFirstAudioPort, 3},
          {100, 3}},
         {unit, 0.75f, 1, 0, 0},
         4030,
         24},
    };
    vst2_editor reference;
    ASSERT_TRUE(reference.loaded()) << reference.error();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        hosted_ui host;
        ASSERT_TRUE(host.openAndShow());
        for (const port_event &e : c.events)
            host.portEvent(e.port, e.value, e.size, e.format);
        reference.set(c.normalized);
        picture want;
        const bool same = host.pollUntil(
            [&] {
                reference.idle();
                want = shot(reference.parent);
                return samePanel(shot(host.parent), want) &&
                       stripFrameShown(want, c.strip) == c.frame;
            },
            kShowTimeout);
        const picture seen = shot(host.parent);
        EXPECT_TRUE(same) << samePanel(seen, want) << "; the valve shows frame "
                          << stripFrameShown(seen, c.strip) << " of strip " << c.strip
                          << " (expected " << c.frame << ")";
        // A port event is the host's news, not a change of the user's: nothing goes back.
        EXPECT_EQ(host.record.text(), "resize 490 450");
    }
}

// ---- A user's changes reach the host ----

// A real drag on the drive handle writes drive in dB, within its range, to the drive port;
// a gesture is framed by ui:touch when the host offers it. The UI follows the pointer across
// the host's idle calls: no call holds the host's thread, and the meters go on taking the
// host's port events while the button is down.
TEST_F(Lv2Ui, DraggingTheDriveHandleWritesDriveInDecibels)
{
    const float step = kDriveTop / kDriveTravel; // dB per pixel
    const struct {
        const char *name;
        float startDb;   // sent as a port event before the drag
        int toX;         // where the pointer goes, relative to the grab point (or absolute)
        bool absolute;   // toX is a window coordinate
        bool touch;      // ui:touch offered
        float low, high; // the last value written, dB
    } cases[] = {
        {"50 pixels right from 0 dB", 0, 50, false, true, 49 * step, 51 * step},
        {"50 pixels right from 0 dB, without ui:touch", 0, 50, false, false, 49 * step, 51 * step},
        {"past the right end from 9 dB", 9, 480, true, true, kDriveTop, kDriveTop},
        {"past the left end from 9 dB", 9, 5, true, true, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        hosted_ui host;
        ASSERT_TRUE(host.openAndShow(c.touch ? kEveryFeature : kEveryFeature & ~kTouch));
        host.portEvent(kDrivePort, c.startDb);
        host.idleFor(milliseconds(100));
        host.record.clear();

        const int y = (kDriveSlider.top + kDriveSlider.bottom) / 2;
        const int grab = kDriveSlider.left + kDriveHandleWidth / 2 +
                         static_cast<int>(std::lround(c.startDb / step));
        const int to = c.absolute ? c.toX : grab + c.toX;
        const std::string id = std::to_string(host.parent);
        const float low = c.low, high = c.high;
        std::atomic<bool> buttonDown{false};
        host.resetLongestIdle();
        auto script = std::async(std::launch::async, [&, id, y, grab, to, low, high] {
            const long idlesBefore = host.idles();
            if (xdotool("mousemove --window " + id + " " + std::to_string(grab) + " " +
                        std::to_string(y) + " mousedown 1") != 0)
                return std::string("xdotool failed (is it installed?)");
            buttonDown = true;
            std::string complaint;
            // The press is read at the UI's next idle call; the calls go on meanwhile.
            const auto until = clock_type::now() + kMouseTimeout;
            while (host.idles() < idlesBefore + 5 && clock_type::now() < until)
                std::this_thread::sleep_for(milliseconds(10));
            if (host.idles() < idlesBefore + 5)
                complaint = "the host's idle calls stopped at the press";
            // Each step of the drag is followed by idle calls that return: a UI that held the
            // host's thread in one call until the release would stop the count here, however
            // fast or loaded the machine.
            for (int i = 1; i <= 5 && complaint.empty(); ++i) {
                xdotool("mousemove --window " + id + " " +
                        std::to_string(grab + (to - grab) * i / 5) + " " + std::to_string(y));
                const long idlesAtStep = host.idles();
                const auto stepUntil = clock_type::now() + kMouseTimeout;
                while (host.idles() < idlesAtStep + 3 && clock_type::now() < stepUntil)
                    std::this_thread::sleep_for(milliseconds(5));
                if (host.idles() < idlesAtStep + 3)
                    complaint = "the host's idle calls stopped during the drag (step " +
                                std::to_string(i) + ")";
            }
            // Released only once the slider has followed the pointer to the end of the drag.
            if (complaint.empty() &&
                !host.record.waitFor(
                    [&](const std::vector<host_record::write> &w, const std::string &) {
                        return !w.empty() && w.back().value >= low && w.back().value <= high;
                    },
                    kMouseTimeout))
                complaint = "the drag wrote no drive between " + std::to_string(low) + " and " +
                            std::to_string(high) + " dB";
            buttonDown = false;
            xdotool("mouseup 1");
            return complaint;
        });
        // Meanwhile the host goes on sending the levels of its audio.
        bool meterDuringDrag = false;
        const bool done = host.pollUntil(
            [&] {
                if (buttonDown) {
                    host.portEvent(kOutputLevelPort, 0.5f);
                    meterDuringDrag =
                        meterDuringDrag || !showsBackground(shot(host.parent), kOutputMeter);
                }
                return script.wait_for(milliseconds(0)) == std::future_status::ready;
            },
            kMouseTimeout * 3);
        if (!done)
            xdotool("mouseup 1");
        ASSERT_TRUE(done) << "the mouse script did not finish";
        ASSERT_EQ(script.get(), "") << "the host saw: " << host.record.text();
        EXPECT_TRUE(meterDuringDrag) << "the output meter stood still during the drag";
        host.idleFor(kQuietSpan); // the release, and anything after it

        const std::vector<std::string> lines = host.record.lines();
        const std::vector<host_record::write> writes = host.record.writes();
        ASSERT_FALSE(writes.empty());
        if (c.touch) {
            ASSERT_GE(lines.size(), 3u) << host.record.text();
            EXPECT_EQ(lines.front(), "touch 1 on") << host.record.text();
            EXPECT_EQ(lines.back(), "touch 1 off") << host.record.text();
            EXPECT_EQ(lines.size(), writes.size() + 2) << "one gesture: " << host.record.text();
        } else {
            EXPECT_EQ(lines.size(), writes.size()) << host.record.text();
        }
        float previous = c.startDb;
        for (const host_record::write &w : writes) {
            EXPECT_EQ(w.port, kDrivePort) << host.record.text();
            EXPECT_EQ(w.size, sizeof(float));
            EXPECT_EQ(w.protocol, 0u);
            EXPECT_TRUE(w.value >= 0.f && w.value <= kDriveTop) << w.value;
            // The handle follows the pointer one way only.
            EXPECT_TRUE(to > grab ? w.value >= previous : w.value <= previous)
                << host.record.text();
            previous = w.value;
        }
        const float last = writes.back().value;
        EXPECT_GE(last, c.low) << host.record.text();
        EXPECT_LE(last, c.high) << host.record.text();
        // The UI shows what it wrote.
        const int frame = expectedFrame(last / kDriveTop);
        EXPECT_TRUE(host.pollUntil(
            [&] { return stripFrameShown(shot(host.parent), 4030) == frame; }, kShowTimeout))
            << "drive " << last << " dB: the valve shows V frame "
            << stripFrameShown(shot(host.parent), 4030) << " instead of " << frame;
        std::printf("%s: %zu writes, the last %.4f dB, the longest idle call %lld ms\n", c.name,
                    writes.size(), double(last),
                    static_cast<long long>(host.longestIdle().count()));
    }
}

// A held handle writes nothing new: one write per value the handle takes, none while the
// pointer rests. The UI reads drive back from the port in decibels, a bit off the normalized
// value it sent at 37 and 45 pixels (not at 30): that is no change of the user's.
TEST_F(Lv2Ui, AHeldOrMovingDragWritesOnePortValuePerDistinctValue)
{
    const float step = kDriveTop / kDriveTravel; // dB per pixel
    const struct {
        const char *name;
        int steps;         // pointer moves along the slider, each after the pause
        int pixelsPerStep; // to the right
        milliseconds pause;
        // The pointer at rest at the end, the button still down, for this many of the UI's idle
        // calls: one drag step each, however loaded the machine (60 last longer than any of the
        // editor's own periods but the clip lamp's).
        long restIdles;
    } cases[] = {
        {"held still at 37 pixels", 1, 37, milliseconds(50), 60},
        {"held still at 30 pixels", 1, 30, milliseconds(50), 60},
        {"held still without moving", 0, 0, milliseconds(0), 60},
        {"moving 1 pixel at a time over 45 pixels", 45, 1, milliseconds(30), 0},
        {"moving 3 pixels at a time, then held at 45 pixels", 15, 3, milliseconds(30), 30},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        hosted_ui host;
        ASSERT_TRUE(host.openAndShow());
        host.idleFor(milliseconds(100));
        host.record.clear();

        const int pixels = c.steps * c.pixelsPerStep;
        const float low = float(pixels - 1) * step; // the end of the drag, less a pixel
        const int y = (kDriveSlider.top + kDriveSlider.bottom) / 2;
        const int grab = kDriveSlider.left + kDriveHandleWidth / 2; // the handle at 0 dB
        const std::string id = std::to_string(host.parent);
        std::atomic<long> atRest{-1}, afterHold{-1};
        const auto writesNow = [&] { return static_cast<long>(host.record.writes().size()); };
        auto script = std::async(std::launch::async, [&, id, y, grab, low] {
            if (xdotool("mousemove --window " + id + " " + std::to_string(grab) + " " +
                        std::to_string(y) + " mousedown 1") != 0)
                return std::string("xdotool failed (is it installed?)");
            if (!host.record.waitFor(
                    [](const auto &, const std::string &text) { return !text.empty(); },
                    kMouseTimeout))
                return std::string("the press on the handle began no gesture");
            for (int i = 1; i <= c.steps; ++i) {
                std::this_thread::sleep_for(c.pause);
                xdotool("mousemove --window " + id + " " +
                        std::to_string(grab + c.pixelsPerStep * i) + " " + std::to_string(y));
            }
            // The value for the pointer's last place has been written: from here on it rests.
            if (pixels > 0 &&
                !host.record.waitFor(
                    [&](const std::vector<host_record::write> &w, const std::string &) {
                        return !w.empty() && w.back().value >= low;
                    },
                    kMouseTimeout))
                return "the drag wrote no drive up to " + std::to_string(low) + " dB";
            // The idle calls' steps at that value.
            const auto idled = [&](long n) {
                const long since = host.idles();
                const auto until = clock_type::now() + kMouseTimeout;
                while (host.idles() < since + n && clock_type::now() < until)
                    std::this_thread::sleep_for(milliseconds(5));
                return host.idles() >= since + n;
            };
            if (!idled(5))
                return std::string("the host's idle calls stopped during the drag");
            atRest = writesNow();
            if (!idled(c.restIdles))
                return std::string("the host's idle calls stopped while the pointer rested");
            afterHold = writesNow();
            xdotool("mouseup 1");
            return std::string();
        });
        const bool done = host.pollUntil(
            [&] { return script.wait_for(milliseconds(0)) == std::future_status::ready; },
            kMouseTimeout * 3);
        if (!done)
            xdotool("mouseup 1");
        ASSERT_TRUE(done) << "the mouse script did not finish";
        const std::string complaint = script.get();
        std::string seen = host.record.text();
        if (seen.size() > 400)
            seen = seen.substr(0, 400) + "...";
        ASSERT_EQ(complaint, "") << "the host saw: " << seen;
        host.idleFor(kQuietSpan); // the release, and anything after it
        seen = host.record.text();
        if (seen.size() > 400)
            seen = seen.substr(0, 400) + "...";

        const std::vector<std::string> lines = host.record.lines();
        const std::vector<host_record::write> writes = host.record.writes();
        ASSERT_GE(lines.size(), 2u) << seen;
        EXPECT_EQ(lines.front(), "touch 1 on") << seen;
        EXPECT_EQ(lines.back(), "touch 1 off") << seen;
        EXPECT_EQ(lines.size(), writes.size() + 2) << "one gesture: " << seen;
        EXPECT_EQ(afterHold.load(), atRest.load()) << "writes while the pointer rested: " << seen;
        // Each pointer place gives at most one value, and no value comes twice in a row.
        EXPECT_LE(static_cast<long>(writes.size()), c.steps) << seen;
        long repeated = 0;
        for (size_t i = 1; i < writes.size(); ++i)
            repeated += writes[i].value == writes[i - 1].value;
        EXPECT_EQ(repeated, 0) << "writes that repeat the one before: " << seen;
        for (const host_record::write &w : writes)
            EXPECT_EQ(w.port, kDrivePort) << seen;
        std::printf("%s: %zu writes for %d pointer places, %ld while it rested %ld idle calls\n",
                    c.name, writes.size(), c.steps, afterHold.load() - atRest.load(), c.restIdles);
    }
}

// A click on a key writes its switch's real value (voicing 0 or 1, levelling 0 or 1) to its port.
TEST_F(Lv2Ui, ClickingAKeyWritesItsSwitchToItsPort)
{
    const struct {
        const char *name;
        std::vector<port_event> before;
        box key;
        bool touch;
        const char *record;
    } cases[] = {
        {"the C key", {}, kCKey, true, "touch 3 on, write 3 1, touch 3 off"},
        {"the C key without ui:touch", {}, kCKey, false, "write 3 1"},
        {"the V key at voicing C",
         {{kVoicingPort, 1}},
         kVKey,
         true,
         "touch 3 on, write 3 0, touch 3 off"},
        {"the levelling key", {}, kLevellingKey, true, "touch 4 on, write 4 1, touch 4 off"},
        {"the levelling key when on",
         {{kLevellingPort, 1}},
         kLevellingKey,
         true,
         "touch 4 on, write 4 0, touch 4 off"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        hosted_ui host;
        ASSERT_TRUE(host.openAndShow(c.touch ? kEveryFeature : kEveryFeature & ~kTouch));
        for (const port_event &e : c.before)
            host.portEvent(e.port, e.value);
        host.idleFor(milliseconds(100));
        host.record.clear();

        const std::string id = std::to_string(host.parent);
        const std::string expected = c.record;
        const int x = (c.key.left + c.key.right) / 2, y = (c.key.top + c.key.bottom) / 2;
        auto script = std::async(std::launch::async, [&, id, x, y, expected] {
            if (xdotool("mousemove --window " + id + " " + std::to_string(x) + " " +
                        std::to_string(y) + " click 1") != 0)
                return std::string("xdotool failed (is it installed?)");
            return host.record.waitFor(
                       [&](const auto &, const std::string &text) { return text == expected; },
                       kMouseTimeout)
                       ? std::string()
                       : std::string("the click did not reach the host as expected");
        });
        const bool done = host.pollUntil(
            [&] { return script.wait_for(milliseconds(0)) == std::future_status::ready; },
            kMouseTimeout * 3);
        ASSERT_TRUE(done) << "the mouse script did not finish";
        EXPECT_EQ(script.get(), "");
        host.idleFor(kQuietSpan);
        EXPECT_EQ(host.record.text(), c.record);
    }
}

// Each gesture of the editor through the UI: Shift's fine drag, the wheel, the arrow keys, a
// double click on a handle, a value typed into a value box. The host sees each as one touched
// gesture of port writes (one write per distinct value) ending at the value the gesture gives.
TEST_F(Lv2Ui, EachGestureWritesItsPortAsOneTouchedGesture)
{
    const float step = kDriveTop / kDriveTravel; // dB per pixel
    const int driveY = (kDriveSlider.top + kDriveSlider.bottom) / 2;
    const int grab = kDriveSlider.left + kDriveHandleWidth / 2; // the handle at 0 dB
    const int outputX = (kOutputSlider.left + kOutputSlider.right) / 2;
    const int outputY = (kOutputSlider.top + kOutputSlider.bottom) / 2;
    const auto at = [](int x, int y) {
        return "WINDOW " + std::to_string(x) + " " + std::to_string(y) + " ";
    };
    const auto inBox = [&](const box &b) {
        return at((b.left + b.right) / 2, (b.top + b.bottom) / 2);
    };
    const struct {
        const char *name;
        std::vector<port_event> before;
        uint32_t port;
        std::string commands; // WINDOW x y: the pointer to the UI's point
        long gestures;        // "touch port on ... off" pairs
        float want;           // dB or the switch, written last
        float tolerance;
    } cases[] = {
        {"a drag of 50 pixels with Shift held",
         {},
         kDrivePort,
         at(grab, driveY) + "keydown shift mousedown 1 sleep 0.2 " + at(grab + 50, driveY) +
             "sleep 0.3 mouseup 1 keyup shift",
         1,
         5 * step,
         0.02f * step},
        {"3 wheel notches up over the drive",
         {},
         kDrivePort,
         at(grab, driveY) + "sleep 0.2 click --repeat 3 --delay 80 4",
         1,
         1.5f,
         1e-5f},
        {"2 wheel notches down with Shift over the output",
         {},
         kOutputPort,
         at(outputX, outputY) + "sleep 0.2 keydown shift click --repeat 2 --delay 80 5 keyup shift",
         1,
         -0.2f,
         1e-5f},
        {"Right twice with the pointer over the drive",
         {},
         kDrivePort,
         at(20, 430) + "click 1 sleep 0.3 " + at(grab, driveY) +
             "sleep 0.2 key --delay 80 Right Right",
         1,
         1.f,
         1e-5f},
        {"a double click on the drive handle at 6 dB",
         {{kDrivePort, 6.f}},
         kDrivePort,
         at(grab + static_cast<int>(std::lround(6.f / step)), driveY) +
             "sleep 0.2 click --repeat 2 --delay 120 1",
         2,
         0.f,
         0.f},
        {"-3.5 typed into the output's value box",
         {},
         kOutputPort,
         inBox(kOutputReadout) +
             "sleep 0.2 click --repeat 2 --delay 120 1 sleep 0.4 key --delay 60 minus 3 period "
             "5 Return",
         1,
         -3.5f,
         0.f},
        {"20 typed into the drive's value box",
         {},
         kDrivePort,
         inBox(kDriveReadout) +
             "sleep 0.2 click --repeat 2 --delay 120 1 sleep 0.4 key --delay 60 2 0 KP_Enter",
         1,
         kDriveTop,
         0.f},
        {"2,75 typed into the drive's value box: a decimal comma",
         {},
         kDrivePort,
         inBox(kDriveReadout) + "sleep 0.2 click --repeat 2 --delay 120 1 sleep 0.4 key --delay "
                                "60 2 comma 7 5 Return",
         1,
         2.75f,
         0.f},
        {"4.5xyz typed into the drive's value box sets nothing; Escape closes it",
         {},
         kDrivePort,
         inBox(kDriveReadout) + "sleep 0.2 click --repeat 2 --delay 120 1 sleep 0.4 key --delay "
                                "60 4 period 5 x y z Return sleep 0.3 key Escape",
         0,
         0.f,
         0.f},
        {"9 typed into the drive's value box, then Escape",
         {},
         kDrivePort,
         inBox(kDriveReadout) +
             "sleep 0.2 click --repeat 2 --delay 120 1 sleep 0.4 key --delay 60 9 Escape",
         0,
         0.f,
         0.f},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        hosted_ui host;
        ASSERT_TRUE(host.openAndShow());
        for (const port_event &e : c.before)
            host.portEvent(e.port, e.value);
        host.idleFor(milliseconds(100));
        host.record.clear();

        std::string commands = c.commands;
        const std::string window = "mousemove --window " + std::to_string(host.parent);
        for (size_t at = commands.find("WINDOW"); at != std::string::npos;
             at = commands.find("WINDOW", at))
            commands.replace(at, 6, window);
        const std::string off = "touch " + std::to_string(c.port) + " off";
        ASSERT_EQ(host.inputUntil(commands, off, c.gestures), "")
            << "the host saw: " << host.record.text();
        host.idleFor(kQuietSpan);

        const std::vector<std::string> lines = host.record.lines();
        const std::vector<host_record::write> writes = host.record.writes();
        const std::string on = "touch " + std::to_string(c.port) + " on";
        EXPECT_EQ(std::count(lines.begin(), lines.end(), on), c.gestures) << host.record.text();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), off), c.gestures) << host.record.text();
        EXPECT_EQ(lines.size(), writes.size() + 2 * size_t(c.gestures)) << host.record.text();
        for (size_t i = 0; i < writes.size(); ++i) {
            EXPECT_EQ(writes[i].port, c.port) << host.record.text();
            if (i > 0) {
                EXPECT_NE(writes[i].value, writes[i - 1].value) << host.record.text();
            }
        }
        if (c.gestures > 0) {
            ASSERT_FALSE(writes.empty()) << host.record.text();
            EXPECT_NEAR(writes.back().value, c.want, c.tolerance) << host.record.text();
        }
        std::printf("%s: %s\n", c.name, host.record.text().c_str());
    }
}

// The text a readout shows, entered unchanged into its value box (a double click opens the box
// with that text; Return enters it), sets the port to a value shown as the same text: at the ends
// of each gain's range, between them, and where the text rounds the value ("-0.0" among them).
TEST_F(Lv2Ui, EachReadoutsTextReadsBackThroughItsValueBox)
{
    const struct {
        uint32_t port;
        box readout;
        std::vector<float> values;
    } rows[] = {
        {kInputGainPort, kInputReadout, {-6.f, -2.37f, 0.f, 7.25f, 12.f}},
        {kDrivePort, kDriveReadout, {0.f, 0.04f, 6.66f, 12.f}},
        {kOutputPort, kOutputReadout, {-12.f, -3.45f, -0.04f, 0.f}},
    };
    hosted_ui host;
    ASSERT_TRUE(host.openAndShow());
    const std::string window = "mousemove --window " + std::to_string(host.parent) + " ";
    for (const auto &row : rows) {
        const int32_t index = lv2PortParameter(row.port);
        const std::string at = std::to_string((row.readout.left + row.readout.right) / 2) + " " +
                               std::to_string((row.readout.top + row.readout.bottom) / 2);
        const std::string off = "touch " + std::to_string(row.port) + " off";
        for (float value : row.values) {
            char shown[64];
            displayText(index, value, shown);
            SCOPED_TRACE(std::string(row.readout.name) + " at " + std::to_string(value) +
                         ", shown as \"" + shown + "\"");
            host.portEvent(row.port, value);
            host.idleFor(milliseconds(100));
            host.record.clear();
            const std::string commands = window + at +
                                         " sleep 0.2 click --repeat 2 --delay 120 1 sleep 0.4 "
                                         "key Return";
            ASSERT_EQ(host.inputUntil(commands, off, 1), "")
                << "the host saw: " << host.record.text();
            host.idleFor(kQuietSpan);
            const std::vector<host_record::write> writes = host.record.writes();
            ASSERT_EQ(writes.size(), 1u) << "one entry, one write: " << host.record.text();
            EXPECT_EQ(writes[0].port, row.port) << host.record.text();
            const float written = writes[0].value;
            char again[64];
            displayText(index, written, again);
            EXPECT_STREQ(again, shown) << host.record.text();
            std::printf("%s at %g, \"%s\" entered: %s\n", row.readout.name, double(value), shown,
                        host.record.text().c_str());
            host.portEvent(row.port, written); // the host's echo of what the UI wrote
        }
    }
}

// ---- A hostile host ----

// A host that cleans the UI up from inside its write function or its touch feature (a host
// that removes the plug-in when a control changes): the UI touches nothing of itself after
// that call, and nothing more reaches the host once the cleanup is done.
TEST_F(Lv2Ui, CleanupFromInsideTheWriteFunctionOrTouchFreesNothingInUse)
{
    const int driveY = (kDriveSlider.top + kDriveSlider.bottom) / 2;
    const int driveX = kDriveSlider.left + kDriveHandleWidth / 2;
    const int keyX = (kLevellingKey.left + kLevellingKey.right) / 2;
    const int keyY = (kLevellingKey.top + kLevellingKey.bottom) / 2;
    const struct {
        const char *name;
        bool drag;         // a drag on the drive handle, or a click on the levelling key
        bool fromTouch;    // the cleanup from ui:touch, or from the write function
        const char *after; // what the host has heard at the end
    } cases[] = {
        {"a drag, cleaned up from the write function", true, false,
         "touch 1 on, write 1 *, touch 1 off"},
        {"a key click, cleaned up from the write function", false, false,
         "touch 4 on, write 4 1, touch 4 off"},
        {"a key click, cleaned up from ui:touch", false, true, "touch 4 on, touch 4 off"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        hosted_ui host;
        ASSERT_TRUE(host.openAndShow());
        host.idleFor(milliseconds(100));
        host.record.clear();
        std::atomic<bool> cleanedUp{false};
        const auto cleanUp = [&] {
            if (!host.handle)
                return;
            host.close();
            cleanedUp = true;
        };
        (c.fromTouch ? host.record.afterTouch : host.record.afterWrite) = cleanUp;
        // The mouse from a thread of its own: a UI that held the host's thread in a drag would
        // otherwise never see the release.
        const std::string id = std::to_string(host.parent);
        auto script = std::async(std::launch::async, [&, id] {
            const std::string at = "mousemove --window " + id + " ";
            if (!c.drag)
                return xdotool(at + std::to_string(keyX) + " " + std::to_string(keyY) + " click 1");
            const int status = xdotool(at + std::to_string(driveX) + " " + std::to_string(driveY) +
                                       " mousedown 1");
            std::this_thread::sleep_for(milliseconds(100));
            for (int i = 1; i <= 5 && !cleanedUp; ++i) {
                xdotool(at + std::to_string(driveX + 10 * i) + " " + std::to_string(driveY));
                std::this_thread::sleep_for(milliseconds(60));
            }
            xdotool("mouseup 1");
            return status;
        });
        const bool done = host.pollUntil(
            [&] { return script.wait_for(milliseconds(0)) == std::future_status::ready; },
            kMouseTimeout * 3);
        if (!done)
            xdotool("mouseup 1");
        ASSERT_TRUE(done) << "the mouse script did not finish";
        ASSERT_EQ(script.get(), 0) << "xdotool failed (is it installed?)";
        EXPECT_TRUE(host.pollUntil([&] { return cleanedUp.load(); }, kMouseTimeout))
            << "the host never got to clean up; it heard: " << host.record.text();
        host.idleFor(kQuietSpan);
        host.record.afterWrite = nullptr;
        host.record.afterTouch = nullptr;
        std::string heard = host.record.text();
        const std::string want = c.after;
        const std::string::size_type star = want.find('*');
        if (star != std::string::npos && heard.size() > star) {
            // The drag's value: whatever the first step wrote.
            const std::string::size_type end = heard.find(',', star);
            heard =
                heard.substr(0, star) + "*" + (end == std::string::npos ? "" : heard.substr(end));
        }
        EXPECT_EQ(heard, want);
        EXPECT_TRUE(children(host.parent).empty()) << "the UI's window stayed after cleanup";
    }
}

// A drag on the drive handle during which the host's window goes; the host idles the UI on,
// then cleans it up. What went wrong, or nothing.
std::string vanishDuringDrag(vanish how)
{
    hosted_ui host; // its own window first: the host's window for the UI goes on top of it
    test_support::vanishing_window parent(how, kWidth, kHeight);
    if (!host.open(kEveryFeature, parent.xid))
        return "instantiate gave no UI";
    host.idleFor(milliseconds(150));
    host.record.clear();
    // The window stands at the screen's corner: screen and window coordinates agree.
    const int y = (kDriveSlider.top + kDriveSlider.bottom) / 2;
    const int x = kDriveSlider.left + kDriveHandleWidth / 2;
    xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " mousedown 1");
    std::string complaint;
    if (!host.pollUntil([&] { return host.record.text() == "touch 1 on"; }, kMouseTimeout))
        complaint = "the press began no gesture: " + host.record.text();
    xdotool("mousemove " + std::to_string(x + 20) + " " + std::to_string(y));
    host.idleFor(milliseconds(100));
    parent.takeAway();
    for (int i = 1; i <= 5; ++i) {
        xdotool("mousemove " + std::to_string(x + 20 + 10 * i) + " " + std::to_string(y));
        host.idleFor(milliseconds(40));
    }
    xdotool("mouseup 1");
    host.idleFor(milliseconds(100));
    const std::vector<std::string> lines = host.record.lines();
    if (complaint.empty() && (lines.empty() || lines.back() != "touch 1 off"))
        complaint = "the gesture did not end with the window: " + host.record.text();
    host.close();
    return complaint;
}

// The host destroys its window, flushes, idles the UI with news on its ports and only then
// cleans it up, round after round.
std::string vanishBeforeIdle(int rounds)
{
    Display *d = hostDisplay();
    for (int round = 0; round < rounds; ++round) {
        const Window parent = test_support::topWindow(d, 0, 0, kWidth, kHeight);
        hosted_ui host;
        if (!host.open(kEveryFeature, parent))
            return "instantiate gave no UI in round " + std::to_string(round);
        host.idle();
        host.portEvent(kDrivePort, round % 2 ? 9.f : 3.f);
        XDestroyWindow(d, parent);
        XFlush(d);
        for (int i = 0; i < 3; ++i) {
            host.portEvent(kOutputLevelPort, 0.3f * float(i));
            host.idle();
        }
        host.close();
    }
    return "";
}

TEST_F(Lv2Ui, AWindowThatGoesAwayUnderTheUiEndsNothingButTheUi)
{
    test_support::expectEveryVanishingEndsOnlyTheEditor(
        vanishDuringDrag, [] { return vanishBeforeIdle(50); },
        "the host destroys its window and idles the UI before cleaning it up, 50 times");
}

// Three hundred UIs open at once (more than the X server has clients for) all open, on one
// connection of the process, closed with the last of them.
TEST_F(Lv2Ui, ThreeHundredUisOpenAtOnceShareOneXConnection)
{
    constexpr int kUis = 300;
    const long filesBefore = openFiles();
    const test_support::host_window window(kWidth, kHeight);
    const Window parent = window.xid;
    std::vector<std::unique_ptr<hosted_ui>> uis;
    long opened = 0;
    for (int i = 0; i < kUis; ++i) {
        uis.push_back(std::make_unique<hosted_ui>());
        opened += uis.back()->open(kParent, parent) != nullptr;
    }
    const long filesOpen = openFiles();
    for (auto &ui : uis)
        ui->idle();
    const size_t windows = children(parent).size();
    uis.clear();
    std::printf("open files: %ld before, %ld with %d UIs open (%ld opened), %ld after\n",
                filesBefore, filesOpen, kUis, opened, openFiles());
    EXPECT_EQ(opened, kUis);
    EXPECT_EQ(windows, size_t(kUis));
    EXPECT_LE(filesOpen - filesBefore, 1) << "the UIs opened X connections of their own";
    EXPECT_EQ(openFiles(), filesBefore) << "the connection stayed open after the last cleanup";
}

// ---- The clip lamp from the output level port ----

// An output level at or above the clip level (0.9, linear) lights the lamp; the meters show
// the levels; the input level lights no lamp.
TEST_F(Lv2Ui, TheOutputLevelLightsTheClipLampFromTheClipLevelOn)
{
    const struct {
        const char *name;
        uint32_t port;
        float level;
        bool lamp;
    } cases[] = {
        {"output at half scale", kOutputLevelPort, 0.5f, false},
        {"output just below the clip level", kOutputLevelPort, 0.89f, false},
        // 0.9f lies just below 0.9: the first float at or above it, as the DSP's peak would be.
        {"output at the clip level", kOutputLevelPort, std::nextafter(0.9f, 1.f), true},
        {"output at full scale", kOutputLevelPort, 1.f, true},
        {"output at the level port's top", kOutputLevelPort, kLevelMaximum, true},
        {"input at full scale", kInputLevelPort, 1.f, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        hosted_ui host;
        ASSERT_TRUE(host.openAndShow());
        const box &meter = c.port == kInputLevelPort ? kInputMeter : kOutputMeter;
        host.portEvent(c.port, c.level);
        EXPECT_TRUE(host.pollUntil([&] { return !showsBackground(shot(host.parent), meter); },
                                   kShowTimeout))
            << meter.name << " shows nothing of level " << c.level;
        if (c.lamp) {
            EXPECT_TRUE(host.pollUntil(
                [&] { return shows(shot(host.parent), kClipLamp, artwork(4040), 0, 0, ""); },
                kShowTimeout))
                << shows(shot(host.parent), kClipLamp, artwork(4040), 0, 0, "the lit lamp")
                       .message();
        } else {
            host.idleFor(kQuietSpan);
            EXPECT_TRUE(showsBackground(shot(host.parent), kClipLamp));
        }
    }
}

// The lamp stays lit while clipping levels keep coming, and goes out about 2 s after the last.
// As the UI of an LV2 host: a click and a drag leave the keyboard with the host (its shortcuts
// work the first time); the pointer resting on the drive slider shows a tooltip.
TEST_F(Lv2Ui, TheUiTakesNoKeyboardOnAClickAndShowsTooltipsAtRest)
{
    hosted_ui host;
    ASSERT_TRUE(host.openAndShow());
    Display *d = hostDisplay();
    XSetInputFocus(d, host.parent, RevertToParent, CurrentTime); // the host's window has it
    XSync(d, False);
    const auto focus = [&] {
        Window w = 0;
        int revert = 0;
        XGetInputFocus(d, &w, &revert);
        return w;
    };
    const std::string window = "mousemove --window " + std::to_string(host.parent) + " ";
    const int driveY = (kDriveSlider.top + kDriveSlider.bottom) / 2;
    const int grab = kDriveSlider.left + kDriveHandleWidth / 2;
    for (const std::string &gesture :
         {window + "20 430 click 1", window + std::to_string(grab) + " " + std::to_string(driveY) +
                                         " mousedown 1 sleep 0.1 " + window +
                                         std::to_string(grab + 20) + " " + std::to_string(driveY) +
                                         " sleep 0.1 mouseup 1"}) {
        SCOPED_TRACE(gesture);
        auto script = std::async(std::launch::async, [&] { return xdotool(gesture); });
        ASSERT_TRUE(host.pollUntil(
            [&] { return script.wait_for(milliseconds(0)) == std::future_status::ready; },
            kMouseTimeout));
        ASSERT_EQ(script.get(), 0) << "xdotool failed (is it installed?)";
        host.idleFor(milliseconds(200));
        EXPECT_EQ(focus(), host.parent) << "the click or drag took the host's keyboard";
    }

    // At rest on the drive slider: a pale box below and right of the pointer.
    ASSERT_EQ(xdotool(window + std::to_string(grab) + " " + std::to_string(driveY)), 0);
    const auto pale = [&] {
        const picture p = shot(host.parent);
        int count = 0;
        for (int y = driveY; y < driveY + 40 && y < kHeight; ++y)
            for (int x = grab + 10; x < grab + 130 && x < kWidth; ++x)
                count += (p.at(x, y) & 0xFFFFFF) == 0xFFFFE1;
        return count > 100;
    };
    EXPECT_TRUE(host.pollUntil(pale, kShowTimeout)) << "no tooltip after a rest";
    ASSERT_EQ(xdotool(window + "20 430"), 0);
    EXPECT_TRUE(host.pollUntil([&] { return !pale(); }, kShowTimeout)) << "the tooltip stayed";
}

TEST_F(Lv2Ui, TheClipLampGoesOutTwoSecondsAfterTheLastClippingLevel)
{
    hosted_ui host;
    ASSERT_TRUE(host.openAndShow());
    const auto lit = [&] { return shows(shot(host.parent), kClipLamp, artwork(4040), 0, 0, ""); };
    // Clipping for 0.8 s, a level every 100 ms as a host's UI updates bring them, then silence.
    const clock_type::time_point first = clock_type::now();
    clock_type::time_point last = first;
    bool litThroughout = true;
    for (int i = 0; i < 8; ++i) {
        host.portEvent(kOutputLevelPort, 1.f);
        last = clock_type::now();
        host.idleFor(milliseconds(100));
        if (i >= 3) // from the first meter update on
            litThroughout = litThroughout && lit();
    }
    host.portEvent(kOutputLevelPort, 0.f);
    EXPECT_TRUE(litThroughout) << "the lamp went out while the levels were clipping";
    ASSERT_TRUE(
        host.pollUntil([&] { return showsBackground(shot(host.parent), kClipLamp); }, kLampTimeout))
        << "the lamp did not go out: " << showsBackground(shot(host.parent), kClipLamp).message();
    const auto out = clock_type::now();
    const auto afterLast = std::chrono::duration_cast<milliseconds>(out - last).count();
    const auto afterFirst = std::chrono::duration_cast<milliseconds>(out - first).count();
    std::printf("the lamp went out %lld ms after the last clipping level (%lld ms after the "
                "first)\n",
                static_cast<long long>(afterLast), static_cast<long long>(afterFirst));
    // Not before 2 s after the last clipping level (tick counts are whole milliseconds).
    EXPECT_GE(afterLast, 1999);
    // And the lamp is out for good.
    host.idleFor(kQuietSpan);
    EXPECT_TRUE(showsBackground(shot(host.parent), kClipLamp));
    EXPECT_EQ(host.record.text(), "resize 490 450") << "the lamp wrote to a port";
}

} // namespace
