// engine_hq_timing: ns per stereo frame of the oversampled processor at each factor, beside the
// engine's own block loop, without a benchmark library, and what each leaves of aliasing.
// Built natively and for Windows.
#include "bench/bench_setup.h"
#include "engine/block_loop.h"
#include "engine/tube_engine_hq.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

constexpr int kSeconds = 4; // of audio per timed pass
constexpr int kPasses = 5;  // the fastest pass is reported

// The oversampled processor with the benchmarks' settings, at one factor.
struct hq_loop {
    std::unique_ptr<tube_engine_hq> engine = std::make_unique<tube_engine_hq>();
    hq_loop(int32_t index, int32_t leveller)
    {
        tube_engine_hq &e = *engine;
        e.setSampleRate(bench::kSampleRate);
        e.setInputGain(0);
        e.setOutputGain(0);
        e.setVoicing(1);
        e.setDrive(6);
        e.setLeveller(leveller);
        e.setStereoInput(true);
        e.setStereoOutput(true);
        e.setOversampling(index);
    }
    void run(float **in, float **out, int32_t frames) { engine->processBlock(in, out, frames); }
};

struct plain_loop {
    bench::fast_loop loop;
    plain_loop(int32_t, int32_t leveller) { loop.engine.setLeveller(leveller); }
    void run(float **in, float **out, int32_t frames) { loop.run(in, out, frames); }
};

// The fastest of several passes over 512-frame stereo blocks of the signal, per frame.
template <class Loop> double nsPerFrame(int32_t index, int32_t leveller, double &checksum)
{
    const bench::stereo_signal signal(false);
    std::vector<float> outL(signal.left.size()), outR(signal.right.size());
    Loop loop(index, leveller);
    double best = 1e300;
    for (int pass = 0; pass <= kPasses; ++pass) { // pass 0 warms up
        const auto start = std::chrono::steady_clock::now();
        for (int second = 0; second < kSeconds; ++second) {
            for (int32_t block = 0; block < bench::kSignalBlocks; ++block) {
                const size_t at = static_cast<size_t>(block) * bench::kBlockFrames;
                float *ins[2] = {const_cast<float *>(signal.left.data()) + at,
                                 const_cast<float *>(signal.right.data()) + at};
                float *outs[2] = {outL.data() + at, outR.data() + at};
                loop.run(ins, outs, bench::kBlockFrames);
            }
        }
        const std::chrono::duration<double, std::nano> took =
            std::chrono::steady_clock::now() - start;
        if (pass > 0)
            best = std::min(best, took.count());
        checksum += outL[pass] + outR[outR.size() - 1 - pass];
    }
    return best / (static_cast<double>(kSeconds) * bench::kSignalBlocks * bench::kBlockFrames);
}

// What is not DC or a harmonic below half the rate, relative to the fundamental, in dB: a sine
// of freq (whole cycles per second) at -6 dBFS through drive 12 dB, voicing C, 44.1 kHz; the
// second second, by Parseval and single DFT bins (every component falls on a bin).
template <class Engine> double notHarmonicDb(Engine &e, double freq)
{
    const int rate = 44100;
    const double pi = 3.14159265358979323846;
    e.setSampleRate(static_cast<float>(rate));
    e.setInputGain(0);
    e.setOutputGain(0);
    e.setVoicing(1);
    e.setDrive(12);
    e.setLeveller(0);
    e.setStereoInput(false);
    e.setStereoOutput(false);
    std::vector<float> x(2 * rate), y(2 * rate);
    for (int n = 0; n < 2 * rate; ++n)
        x[n] = static_cast<float>(std::pow(10.0, -6.0 / 20) * std::sin(2 * pi * freq * n / rate));
    for (int at = 0; at < 2 * rate; at += bench::kBlockFrames) {
        const int32_t count = std::min<int32_t>(bench::kBlockFrames, 2 * rate - at);
        float *ins[2] = {x.data() + at, nullptr};
        float *outs[2] = {y.data() + at, nullptr};
        e.processBlock(ins, outs, count);
    }
    const auto bin = [&](double cycles) {
        double re = 0, im = 0;
        for (int n = 0; n < rate; ++n) {
            re += y[rate + n] * std::cos(2 * pi * cycles * n / rate);
            im += y[rate + n] * std::sin(2 * pi * cycles * n / rate);
        }
        return (cycles == 0 ? 1.0 : 2.0) * (re * re + im * im) / (static_cast<double>(rate) * rate);
    };
    double total = 0;
    for (int n = rate; n < 2 * rate; ++n)
        total += static_cast<double>(y[n]) * y[n];
    total /= rate;
    double harmonic = bin(0);
    for (int k = 1; k * freq < rate / 2.0; ++k)
        harmonic += bin(k * freq);
    return 10 * std::log10((total - harmonic) / bin(freq));
}

} // namespace

int main()
{
    double checksum = 0;
    std::printf("stereo 44.1 kHz, 512-frame blocks, drive 6 dB, voicing C; aliasing: drive 12 dB, "
                "voicing C, -6 dBFS\n");
    std::printf("%-28s %9s %9s %8s %9s %9s\n", "processor", "lev. on", "lev. off", "latency",
                "5 kHz", "10 kHz");
    {
        tube_engine e;
        const double a5 = notHarmonicDb(e, 5000);
        tube_engine f;
        const double a10 = notHarmonicDb(f, 10000);
        std::printf("%-28s %9.2f %9.2f %8d %9.1f %9.1f\n", "OrvelleTube",
                    nsPerFrame<plain_loop>(0, 1, checksum), nsPerFrame<plain_loop>(0, 0, checksum),
                    0, a5, a10);
    }
    // Each factor on the path a block takes by default (the widest), then on the others.
    for (int32_t index = 0; index < tube_oversampling::kFactorCount; ++index) {
        char name[40];
        std::snprintf(name, sizeof name, "OrvelleTube HQ %2dx%s %s",
                      tube_oversampling::factorOf(index),
                      index == tube_engine_hq::kDefaultOversampling ? "*" : "",
                      tube_block::nameOf(tube_block::active()));
        const auto e5 = std::make_unique<tube_engine_hq>();
        e5->setOversampling(index);
        const double a5 = notHarmonicDb(*e5, 5000);
        const auto e10 = std::make_unique<tube_engine_hq>();
        e10->setOversampling(index);
        const double a10 = notHarmonicDb(*e10, 10000);
        std::printf(
            "%-28s %9.2f %9.2f %8d %9.1f %9.1f\n", name, nsPerFrame<hq_loop>(index, 1, checksum),
            nsPerFrame<hq_loop>(index, 0, checksum), tube_engine_hq::latencyOf(index), a5, a10);
        for (int p = tube_block::kPaths - 1; p >= 0; --p) {
            const auto path = static_cast<tube_block::path>(p);
            if (path != tube_block::active() && tube_block::supported(path)) {
                tube_block::use(path);
                char other[40];
                std::snprintf(other, sizeof other, "  %s", tube_block::nameOf(path));
                std::printf("%-28s %9.2f %9.2f\n", other, nsPerFrame<hq_loop>(index, 1, checksum),
                            nsPerFrame<hq_loop>(index, 0, checksum));
                tube_block::useAutomatic();
            }
        }
    }
    std::printf("(ns per stereo frame, fastest of %d passes of %d s, levelling on and off; latency "
                "in host samples; aliasing: what is not harmonic, dB below the fundamental; "
                "* the default; checksum %g)\n",
                kPasses, kSeconds, checksum);
    return 0;
}
