// cmd_edit: "tubehost edit": the plug-in's editor in a window, idled 30 times a second, while
// the demo signal plays through the plug-in in real time.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <thread>

#include "host/commands.h"
#include "host/demo_signal.h"
#include "host/edit_window.h"
#include "host/host_error.h"
#include "host/host_plugin.h"
#include "host/output_file.h"
#include "host/parameter_setup.h"
#include "host/realtime_player.h"

namespace {

constexpr int kBlockFrames = 512;
constexpr auto kIdleInterval = std::chrono::microseconds(1000000 / 30);
constexpr int kDefaultAfterMs = 1000;
const char *const kWindowTitle = TUBE_PLUGIN_NAME;

volatile std::sig_atomic_t interrupted = 0;

extern "C" void onEditInterrupt(int)
{
    interrupted = 1;
}

// Counts the calls the editor makes when the user moves a control, and with --verbose logs
// each one. The editor makes them on its own thread, the player's thread may make others.
class edit_log : public host_listener {
public:
    explicit edit_log(bool verbose) : verbose(verbose) {}

    // [any]
    void pluginCalled(VstInt32 opcode, VstInt32 index, VstIntPtr, float opt) override
    {
        switch (opcode) {
        case audioMasterAutomate:
            automations.fetch_add(1, std::memory_order_relaxed);
            if (verbose)
                std::fprintf(stderr, "tubehost: automate parameter %d to %.6f\n", int(index),
                             double(opt));
            break;
        case audioMasterBeginEdit:
            beginEdits.fetch_add(1, std::memory_order_relaxed);
            if (verbose)
                std::fprintf(stderr, "tubehost: begin edit of parameter %d\n", int(index));
            break;
        case audioMasterEndEdit:
            endEdits.fetch_add(1, std::memory_order_relaxed);
            if (verbose)
                std::fprintf(stderr, "tubehost: end edit of parameter %d\n", int(index));
            break;
        default:
            break;
        }
    }

    void summary() const
    {
        std::fprintf(stderr,
                     "tubehost: the editor sent %ld automations, %ld begin-edits and %ld "
                     "end-edits\n",
                     automations.load(), beginEdits.load(), endEdits.load());
    }

private:
    bool verbose;
    std::atomic<long> automations{0}, beginEdits{0}, endEdits{0};
};

VstIntPtr dispatch(host_plugin &plugin, VstInt32 opcode, VstIntPtr value = 0, void *ptr = nullptr)
{
    AEffect &e = plugin.record();
    return e.dispatcher(&e, opcode, 0, value, ptr, 0.f);
}

// The editor's size as effEditGetRect reports it; throws host_error when there is none.
void editorSize(host_plugin &plugin, int &width, int &height)
{
    if (!(plugin.record().flags & effFlagsHasEditor))
        throw host_error(plugin.path() + ": the plug-in has no editor");
    ERect *rect = nullptr;
    dispatch(plugin, effEditGetRect, 0, &rect);
    if (!rect)
        throw host_error(plugin.path() + ": the plug-in gave no editor size (effEditGetRect)");
    width = rect->right - rect->left;
    height = rect->bottom - rect->top;
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192)
        throw host_error(plugin.path() + ": the plug-in gave an editor size of " +
                         std::to_string(width) + " x " + std::to_string(height));
}

// The editor open in a window: effEditClose when it ends, however the command ends.
class open_editor {
public:
    open_editor(host_plugin &plugin, edit_window &window) : plugin(plugin)
    {
        if (dispatch(plugin, effEditOpen, 0, window.parentHandle()) == 0)
            throw host_error(plugin.path() + ": the plug-in could not open its editor");
    }
    ~open_editor() { dispatch(plugin, effEditClose); }
    open_editor(const open_editor &) = delete;
    open_editor &operator=(const open_editor &) = delete;

private:
    host_plugin &plugin;
};

// The interrupt handlers for the time of the command, restored when it ends.
class interrupt_guard {
public:
    interrupt_guard()
    {
        interrupted = 0;
        previousInt = std::signal(SIGINT, onEditInterrupt);
        previousTerm = std::signal(SIGTERM, onEditInterrupt);
    }
    ~interrupt_guard()
    {
        std::signal(SIGINT, previousInt);
        std::signal(SIGTERM, previousTerm);
    }

private:
    void (*previousInt)(int);
    void (*previousTerm)(int);
};

} // namespace

int runEdit(const command_line &cl)
{
    if (!cl.screenshotPath.empty())
        output_file::check(cl.screenshotPath);
    edit_log log(cl.verbose);
    int width = 0, height = 0;
    // The log hears the plug-in from before it is configured; an editor is looked for first.
    const std::unique_ptr<host_plugin> loaded = openConfigured(
        pluginSetup(cl), demo_signal::kSampleRate, kBlockFrames, [&](host_plugin &p) {
            p.setListener(&log);
            editorSize(p, width, height);
        });
    host_plugin &plugin = *loaded;
    struct listener_reset {
        host_plugin &p;
        ~listener_reset() { p.setListener(nullptr); }
    } resetListener{plugin};

    edit_window window(width, height, kWindowTitle);
    plugin.start(demo_signal::kChannels);
    interrupt_guard interrupts;
    using clock = std::chrono::steady_clock;
    bool shotTaken = false;
    {
        realtime_player player(plugin, demo_signal::make(), demo_signal::kSampleRate, kBlockFrames);
        open_editor editor(plugin, window);
        window.show();
        player.start();
        const bool screenshot = !cl.screenshotPath.empty();
        const auto shotAt = clock::now() + std::chrono::milliseconds(
                                               cl.afterMs >= 0 ? cl.afterMs : kDefaultAfterMs);
        if (!screenshot)
            std::printf("editing with %s in a %d x %d window; close it or press Ctrl+C to end\n",
                        plugin.path().c_str(), width, height);
        std::fflush(stdout);

        clock::time_point next = clock::now();
        while (!interrupted && window.processEvents()) {
            dispatch(plugin, effEditIdle);
            if (screenshot && clock::now() >= shotAt) {
                window.saveScreenshot(cl.screenshotPath);
                std::printf("wrote %s: %d x %d pixels after %d ms, %lld blocks played\n",
                            cl.screenshotPath.c_str(), width, height,
                            cl.afterMs >= 0 ? cl.afterMs : kDefaultAfterMs, player.blocks());
                shotTaken = true;
                break;
            }
            next += kIdleInterval;
            const clock::time_point now = clock::now();
            if (next < now)
                next = now; // an idle call took long (a control held the mouse): no burst after it
            std::this_thread::sleep_until(next);
        }
        // Leaving the block: effEditClose, then the player stops.
    }
    plugin.stop();
    if (cl.verbose)
        log.summary();
    if (!cl.screenshotPath.empty() && !shotTaken)
        throw host_error(interrupted ? "interrupted; no screenshot written"
                                     : "the window was closed; no screenshot written");
    return 0;
}
