// engine_hq_timing: ns per stereo frame of the oversampled processor at each factor, beside the
// engine's own block loop, without a benchmark library. Built natively and for Windows.
#include "bench/bench_setup.h"
#include "engine/tube_engine_hq.h"

#include <algorithm>
#include <chrono>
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

} // namespace

int main()
{
    double checksum = 0;
    std::printf("stereo 44.1 kHz, 512-frame blocks, drive 6 dB, voicing C\n");
    std::printf("%-22s %9s %9s %8s   (ns per stereo frame, fastest of %d passes of %d s)\n",
                "processor", "lev. on", "lev. off", "latency", kPasses, kSeconds);
    std::printf("%-22s %9.2f %9.2f %8d\n", "OrvelleTube", nsPerFrame<plain_loop>(0, 1, checksum),
                nsPerFrame<plain_loop>(0, 0, checksum), 0);
    for (int32_t index = 0; index < tube_oversampling::kFactorCount; ++index) {
        char name[40];
        std::snprintf(name, sizeof name, "OrvelleTube HQ %2dx%s",
                      tube_oversampling::factorOf(index),
                      index == tube_engine_hq::kDefaultOversampling ? "*" : "");
        std::printf("%-22s %9.2f %9.2f %8d\n", name, nsPerFrame<hq_loop>(index, 1, checksum),
                    nsPerFrame<hq_loop>(index, 0, checksum), tube_engine_hq::latencyOf(index));
    }
    std::printf("(* the default; latency in host samples; checksum %g)\n", checksum);
    return 0;
}
