// Concurrency stress test of the effect: one thread processes audio, one writes parameters and
// selects programs, one reads parameters, displays and peaks, all through the AEffect record
// as a host and an editor would. Built with ThreadSanitizer, which reports any data race; the
// program itself checks every output sample and every value it reads back.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/recording_host.h"
#include "vst2/app_effect.h"

namespace {

constexpr auto kRunTime = std::chrono::seconds(3);
constexpr int kMaxFrames = 256;
constexpr float kOutputLimit = 0.9999f;

// The first fault a thread saw, kept for the report; the count goes on.
struct fault_log {
    std::atomic<long> count{0};
    char first[160] = {};

    void report(const char *what, double value)
    {
        if (count.fetch_add(1) == 0)
            std::snprintf(first, sizeof first, "%s (%g)", what, value);
    }
};

// [audio] Blocks of varying length and level, some of them processed in place.
void audioThread(AEffect *e, const std::atomic<bool> &stop, fault_log &log, long &blocks)
{
    std::vector<float> in[2] = {std::vector<float>(kMaxFrames), std::vector<float>(kMaxFrames)};
    std::vector<float> out[2] = {std::vector<float>(kMaxFrames), std::vector<float>(kMaxFrames)};
    std::minstd_rand rng(1);
    std::uniform_real_distribution<float> noise(-1.f, 1.f);
    while (!stop.load(std::memory_order_relaxed)) {
        const int frames = static_cast<int>(rng() % kMaxFrames) + 1;
        const float level = static_cast<float>(rng() % 400) / 100.f; // up to 12 dB over full scale
        const bool inPlace = rng() % 4 == 0;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < frames; ++i)
                in[c][i] = level * noise(rng);
        // In place on channel 1 only: an output 2 that the engine leaves alone (mono output)
        // must not keep the input's samples.
        float *inputs[2] = {in[0].data(), in[1].data()};
        float *outputs[2] = {inPlace ? in[0].data() : out[0].data(), out[1].data()};
        e->processReplacing(e, inputs, outputs, frames);
        float *const *written = outputs;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < frames; ++i) {
                const float s = written[c][i];
                if (!std::isfinite(s) || std::fabs(s) > kOutputLimit)
                    log.report("output sample out of range", s);
            }
        ++blocks;
    }
}

// [any] Parameter writes, program changes, text input and channel reports, as a host's
// automation and an editor would send them.
void writerThread(AEffect *e, const std::atomic<bool> &stop, long &writes)
{
    static const char *const texts[] = {"20", "-3",  " -4.5 dB", "0.9995", "0",
                                        "1",  "abc", "nan",      "7.25",   "-12"};
    std::minstd_rand rng(2);
    std::uniform_real_distribution<float> value(-0.25f, 1.25f);
    while (!stop.load(std::memory_order_relaxed)) {
        const unsigned r = rng() % 100;
        if (r < 70) {
            e->setParameter(e, static_cast<VstInt32>(rng() % 7), value(rng));
        } else if (r < 82) {
            e->dispatcher(e, effSetProgram, 0, static_cast<VstIntPtr>(rng() % 12), nullptr, 0);
        } else if (r < 94) {
            std::string text = texts[rng() % (sizeof texts / sizeof texts[0])];
            e->dispatcher(e, effString2Parameter, static_cast<VstInt32>(rng() % 6), 0, &text[0], 0);
        } else if (r < 97) {
            e->dispatcher(e, rng() % 2 ? effConnectInput : effConnectOutput, 1, rng() % 2, nullptr,
                          0);
        } else {
            VstSpeakerArrangement in{}, out{};
            in.type = rng() % 2 ? kSpeakerArrStereo : kSpeakerArrMono;
            out.type = rng() % 2 ? kSpeakerArrStereo : kSpeakerArrMono;
            e->dispatcher(e, effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&in), &out,
                          0);
        }
        ++writes;
    }
}

bool oneOf(float v, float a, float b)
{
    return v == a || v == b;
}

// [ui] What a host's parameter view and the editor's idle calls read.
void readerThread(app_effect &fx, const std::atomic<bool> &stop, fault_log &log, long &reads)
{
    AEffect *e = fx.getAeffect();
    char text[64];
    while (!stop.load(std::memory_order_relaxed)) {
        for (VstInt32 i = 0; i < 7; ++i) {
            const float v = e->getParameter(e, i);
            if (!std::isfinite(v))
                log.report("parameter not finite", v);
            e->dispatcher(e, effGetParamDisplay, i, 0, text, 0);
            if (std::strlen(text) == 0)
                log.report("empty display", i);
        }
        // The writer sends values from -0.25 to 1.25: the switches can only read these.
        const float voicing = e->getParameter(e, kVoicing);
        if (!oneOf(voicing, 0.f, 0.5f))
            log.report("voicing read back", voicing);
        const float leveller = e->getParameter(e, kLeveller);
        if (!oneOf(leveller, 0.f, 1.f))
            log.report("levelling read back", leveller);
        const float clip = e->getParameter(e, kClipIndicator);
        if (!oneOf(clip, 0.f, 1.f))
            log.report("clip indicator read back", clip);

        double inPeak = 0, outPeak = 0;
        fx.readPeaks(inPeak, outPeak);
        if (!(inPeak >= 0) || !(outPeak >= 0) || !std::isfinite(inPeak) || !std::isfinite(outPeak))
            log.report("peak", std::isfinite(inPeak) ? outPeak : inPeak);

        const VstIntPtr program = e->dispatcher(e, effGetProgram, 0, 0, nullptr, 0);
        if (program < 0 || program >= kNumPrograms)
            log.report("current program", static_cast<double>(program));
        e->dispatcher(e, effGetProgramNameIndexed, static_cast<VstInt32>(program), 0, text, 0);
        ++reads;
    }
}

} // namespace

int main()
{
    app_effect fx(test_support::versionOnlyHost);
    AEffect *e = fx.getAeffect();
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0); // both pins connected: stereo

    std::atomic<bool> stop{false};
    fault_log audioLog, readerLog;
    long blocks = 0, writes = 0, reads = 0;
    std::thread audio(audioThread, e, std::cref(stop), std::ref(audioLog), std::ref(blocks));
    std::thread writer(writerThread, e, std::cref(stop), std::ref(writes));
    std::thread reader(readerThread, std::ref(fx), std::cref(stop), std::ref(readerLog),
                       std::ref(reads));
    std::this_thread::sleep_for(kRunTime);
    stop = true;
    audio.join();
    writer.join();
    reader.join();

    std::printf("stress: %ld blocks, %ld writes, %ld reads\n", blocks, writes, reads);
    bool ok = blocks > 0 && writes > 0 && reads > 0;
    for (const fault_log *log : {&audioLog, &readerLog})
        if (log->count > 0) {
            std::printf("stress: %ld faults, first: %s\n", log->count.load(), log->first);
            ok = false;
        }
    std::printf(ok ? "1 passed, 0 failed\n" : "0 passed, 1 failed\n");
    return ok ? 0 : 1;
}
