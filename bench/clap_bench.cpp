// clap_bench: the CLAP file against the VST 2 file on the same signal and settings (drive 6 dB,
// voicing C, levelling on; 512-frame blocks at 44.1 kHz): nanoseconds per stereo frame of each and
// their ratio. A program that prints figures, not a test.
#include <clap/entry.h>
#include <clap/events.h>
#include <clap/host.h>
#include <clap/plugin-factory.h>
#include <clap/plugin.h>
#include <clap/process.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "clap/host/clap_file.h"
#include "core/plugin_info.h"
#include "vst2/host/plugin_file.h"

namespace {

constexpr double kRate = 44100.0;
constexpr uint32_t kBlock = 512;
constexpr int64_t kFrames = 60 * 44100; // 60 s
constexpr int kRounds = 5;              // the best of five, as the machine allows

// The signal: two sines and a slow swell, so the leveller and the shaper both work.
void makeSignal(std::vector<float> &left, std::vector<float> &right)
{
    left.resize(kFrames);
    right.resize(kFrames);
    const double twoPi = 6.283185307179586;
    for (int64_t i = 0; i < kFrames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double swell = 0.25 + 0.25 * std::sin(twoPi * 0.2 * t);
        left[i] = static_cast<float>(swell * std::sin(twoPi * 220.0 * t));
        right[i] = static_cast<float>(swell * std::sin(twoPi * 331.0 * t + 1.0));
    }
}

using clock_type = std::chrono::steady_clock;

// Runs the whole signal through a block function; the best round's ns per frame.
template <typename Block>
double timeRounds(const std::vector<float> (&in)[2], std::vector<float> (&out)[2], Block block)
{
    double best = 1e300;
    for (int r = 0; r < kRounds; ++r) {
        const clock_type::time_point start = clock_type::now();
        for (int64_t pos = 0; pos < kFrames; pos += kBlock) {
            const uint32_t n = static_cast<uint32_t>(std::min<int64_t>(kBlock, kFrames - pos));
            float *ins[2] = {const_cast<float *>(in[0].data() + pos),
                             const_cast<float *>(in[1].data() + pos)};
            float *outs[2] = {out[0].data() + pos, out[1].data() + pos};
            block(ins, outs, n);
        }
        const double ns =
            std::chrono::duration<double, std::nano>(clock_type::now() - start).count();
        best = std::min(best, ns / static_cast<double>(kFrames));
    }
    return best;
}

VstIntPtr VSTCALLBACK vstHost(AEffect *, VstInt32 opcode, VstInt32, VstIntPtr, void *, float)
{
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

// ---- The CLAP side: a host that offers nothing ----

const clap_host_t kClapHost = {
    CLAP_VERSION_INIT,
    nullptr,
    "clap_bench",
    "Orvelle",
    "",
    "1",
    [](const clap_host_t *, const char *) -> const void * { return nullptr; },
    [](const clap_host_t *) {},
    [](const clap_host_t *) {},
    [](const clap_host_t *) {}};

struct param_events {
    std::vector<clap_event_param_value_t> events;
    clap_input_events_t list{
        this,
        [](const clap_input_events_t *l) {
            return static_cast<uint32_t>(static_cast<param_events *>(l->ctx)->events.size());
        },
        [](const clap_input_events_t *l, uint32_t i) -> const clap_event_header_t * {
            return &static_cast<param_events *>(l->ctx)->events[i].header;
        }};
    void add(clap_id id, double value)
    {
        clap_event_param_value_t e{};
        e.header.size = sizeof e;
        e.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
        e.header.type = CLAP_EVENT_PARAM_VALUE;
        e.param_id = id;
        e.note_id = -1;
        e.port_index = e.channel = e.key = -1;
        e.value = value;
        events.push_back(e);
    }
};

const clap_output_events_t kNoOutput = {
    nullptr, [](const clap_output_events_t *, const clap_event_header_t *) { return true; }};

} // namespace

int main()
{
    const std::string dir = plugin_file::executableDir();
    const std::string vstPath = dir + plugin_file::moduleFileName(plugin_info::kName);
    const std::string clapPath = dir + "../clap/" + plugin_info::kName + ".clap";

    std::vector<float> in[2], out[2];
    makeSignal(in[0], in[1]);
    out[0].resize(kFrames);
    out[1].resize(kFrames);

    // VST 2: drive 6 dB (normalized 0.5), voicing C (0.5), levelling on (1).
    plugin_file vstFile;
    if (!vstFile.load(vstPath)) {
        std::fprintf(stderr, "clap_bench: %s\n", vstFile.error().c_str());
        return 1;
    }
    AEffect *fx = vstFile.entry()(vstHost);
    if (!fx) {
        std::fprintf(stderr, "clap_bench: %s made no instance\n", vstPath.c_str());
        return 1;
    }
    fx->dispatcher(fx, effOpen, 0, 0, nullptr, 0.f);
    fx->dispatcher(fx, effSetSampleRate, 0, 0, nullptr, static_cast<float>(kRate));
    fx->dispatcher(fx, effSetBlockSize, 0, kBlock, nullptr, 0.f);
    fx->setParameter(fx, 1, 0.5f);
    fx->setParameter(fx, 3, 0.5f);
    fx->setParameter(fx, 4, 1.f);
    VstSpeakerArrangement stereo{};
    stereo.type = kSpeakerArrStereo;
    stereo.numChannels = 2;
    fx->dispatcher(fx, effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&stereo), &stereo,
                   0.f);
    fx->dispatcher(fx, effMainsChanged, 0, 1, nullptr, 0.f);
    const double vstNs = timeRounds(in, out, [fx](float **i, float **o, uint32_t n) {
        fx->processReplacing(fx, i, o, static_cast<VstInt32>(n));
    });
    const std::vector<float> vstLeft = out[0];
    fx->dispatcher(fx, effMainsChanged, 0, 0, nullptr, 0.f);
    fx->dispatcher(fx, effClose, 0, 0, nullptr, 0.f);

    // CLAP: the same settings in real units, given with the first block.
    clap_file clapFile;
    if (!clapFile.load(clapPath) || !clapFile.entry()->init(clapPath.c_str())) {
        std::fprintf(stderr, "clap_bench: %s\n", clapFile.error().c_str());
        return 1;
    }
    const auto *factory = static_cast<const clap_plugin_factory_t *>(
        clapFile.entry()->get_factory(CLAP_PLUGIN_FACTORY_ID));
    const clap_plugin_t *plugin =
        factory ? factory->create_plugin(factory, &kClapHost, plugin_info::kClapId) : nullptr;
    if (!plugin || !plugin->init(plugin) || !plugin->activate(plugin, kRate, 1, kBlock) ||
        !plugin->start_processing(plugin)) {
        std::fprintf(stderr, "clap_bench: %s made no running instance\n", clapPath.c_str());
        return 1;
    }
    param_events settings;
    settings.add(1, 6.0);
    settings.add(3, 1.0);
    settings.add(4, 1.0);
    param_events none;
    bool first = true;
    const double clapNs = timeRounds(in, out, [&](float **i, float **o, uint32_t n) {
        clap_audio_buffer_t input{i, nullptr, 2, 0, 0};
        clap_audio_buffer_t output{o, nullptr, 2, 0, 0};
        clap_process_t p{};
        p.frames_count = n;
        p.steady_time = -1;
        p.audio_inputs = &input;
        p.audio_outputs = &output;
        p.audio_inputs_count = 1;
        p.audio_outputs_count = 1;
        p.in_events = first ? &settings.list : &none.list;
        p.out_events = &kNoOutput;
        first = false;
        plugin->process(plugin, &p);
    });
    plugin->stop_processing(plugin);
    plugin->deactivate(plugin);
    plugin->destroy(plugin);
    clapFile.entry()->deinit();

    // Both ran the same settings from the first sample: their last rounds must agree.
    const bool same = std::memcmp(vstLeft.data(), out[0].data(), kFrames * sizeof(float)) == 0;
    std::printf("bench: 60 s stereo, %.0f Hz, %u-frame blocks, drive 6 dB, voicing C, levelling "
                "on; best of %d rounds\n",
                kRate, kBlock, kRounds);
    std::printf("VST 2 %-40s %8.2f ns/frame\n", vstPath.c_str(), vstNs);
    std::printf("CLAP  %-40s %8.2f ns/frame\n", clapPath.c_str(), clapNs);
    std::printf("CLAP / VST 2: %.3fx; outputs %s\n", clapNs / vstNs,
                same ? "equal sample for sample" : "DIFFER");
    return same ? 0 : 1;
}
