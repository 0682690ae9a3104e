// cmd_bench: "tubehost bench": times the plug-in on 60 s of signal and 30 s of silence.
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "host/commands.h"
#include "host/demo_signal.h"
#include "host/host_plugin.h"
#include "host/parameter_setup.h"

namespace {

constexpr int kRate = 44100;
constexpr int kSignalSeconds = 60;
constexpr int kSilenceSlices = 6;
constexpr int kSliceSeconds = 5;

struct timing {
    double nsPerFrame;
    double realTime; // seconds of audio per second of processing
};

// Processes frames from the two input arrays (frames long) in blocks, timed with a steady clock.
timing run(host_plugin &plugin, const float *left, const float *right, bool advance, int64_t frames,
           int block, std::vector<float> (&out)[2])
{
    float *outputs[2] = {out[0].data(), out[1].data()};
    using clock = std::chrono::steady_clock;
    const clock::time_point start = clock::now();
    for (int64_t pos = 0; pos < frames; pos += block) {
        const int n = static_cast<int>(std::min<int64_t>(block, frames - pos));
        const int64_t at = advance ? pos : 0;
        float *inputs[2] = {const_cast<float *>(left + at), const_cast<float *>(right + at)};
        plugin.process(inputs, outputs, n);
    }
    const double ns = std::chrono::duration<double, std::nano>(clock::now() - start).count();
    return {ns / static_cast<double>(frames), static_cast<double>(frames) / kRate / (ns * 1e-9)};
}

void report(const char *what, const timing &t)
{
    std::printf("%-18s %9.2f ns/frame %10.1fx real time\n", what, t.nsPerFrame, t.realTime);
}

} // namespace

int runBench(const command_line &cl)
{
    const int block = cl.blockSize;
    // Settings that exercise every stage of our plug-in, before those of --set: drive 6 dB,
    // voicing C, levelling on. Another plug-in gets those of its parameters that have these
    // names, which is none unless it is ours.
    const char *const builtIn[][2] = {
        {"Drive gain", "6"}, {"Dadezo Zurere btn", "1n"}, {"Reru Dize button", "1n"}};
    plugin_setup setup = pluginSetup(cl);
    const std::vector<std::string> given = setup.settings;
    setup.settings.clear();
    const std::unique_ptr<host_plugin> loaded = openConfigured(setup, kRate, block);
    host_plugin &plugin = *loaded;
    int builtInApplied = 0;
    for (const auto &b : builtIn)
        for (int i = 0; i < plugin.numParams(); ++i)
            if (plugin.parameterName(i) == b[0]) {
                applySetting(plugin, std::to_string(i) + "=" + b[1]);
                ++builtInApplied;
                break;
            }
    for (const std::string &s : given)
        applySetting(plugin, s);
    plugin.start(2);

    // The demo signal, looped to 60 s, one array per channel.
    const std::vector<float> demo = demo_signal::make();
    const int64_t demoFrames = static_cast<int64_t>(demo.size()) / 2;
    const int64_t signalFrames = static_cast<int64_t>(kSignalSeconds) * kRate;
    std::vector<float> left(signalFrames), right(signalFrames);
    for (int64_t i = 0; i < signalFrames; ++i) {
        left[i] = demo[2 * (i % demoFrames)];
        right[i] = demo[2 * (i % demoFrames) + 1];
    }
    std::vector<float> silence(block, 0.f);
    std::vector<float> out[2] = {std::vector<float>(block), std::vector<float>(block)};

    std::printf("bench of %s: stereo, %d Hz, %d-frame blocks, %s settings:\n",
                plugin.path().c_str(), kRate, block,
                builtInApplied > 0 ? "drive 6 dB, voicing C and levelling, then --set"
                                   : "the plug-in's own and --set");
    printParameterTable(plugin, stdout);
    std::fflush(stdout);

    report("signal 0-60 s", run(plugin, left.data(), right.data(), true, signalFrames, block, out));
    for (int s = 0; s < kSilenceSlices; ++s) {
        char what[32];
        std::snprintf(what, sizeof what, "silence %d-%d s", s * kSliceSeconds,
                      (s + 1) * kSliceSeconds);
        report(what, run(plugin, silence.data(), silence.data(), false,
                         static_cast<int64_t>(kSliceSeconds) * kRate, block, out));
    }
    plugin.stop();
    return 0;
}
