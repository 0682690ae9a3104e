// engine_timing: ns per stereo frame of the engine's block loop, without a benchmark library.
// Built natively and for Windows, where it runs under Wine.
#include "bench/bench_setup.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

constexpr int kSeconds = 10; // of audio per timed pass
constexpr int kPasses = 7;   // the fastest pass is reported

// The fastest of several passes over ten seconds of 512-frame stereo blocks, per frame.
template <class Loop> double nsPerFrame(bool silent, double &checksum)
{
    const bench::stereo_signal signal(silent);
    std::vector<float> outL(signal.left.size()), outR(signal.right.size());
    Loop loop;
    double best = 1e300;
    for (int pass = 0; pass <= kPasses; ++pass) { // pass 0 warms up
        const auto start = std::chrono::steady_clock::now();
        for (int second = 0; second < kSeconds; ++second) {
            if (silent)
                loop.seed();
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
    const double fastSignal = nsPerFrame<bench::fast_loop>(false, checksum);
    const double fastSilence = nsPerFrame<bench::fast_loop>(true, checksum);
    const double refSignal = nsPerFrame<bench::reference_loop>(false, checksum);
    const double refSilence = nsPerFrame<bench::reference_loop>(true, checksum);
    std::printf("engine block loop, stereo 44.1 kHz, 512-frame blocks, drive 6 dB, voicing C, "
                "levelling on\n");
    std::printf("%-10s %8s %8s   (ns per stereo frame, fastest of %d passes of %d s)\n", "loop",
                "signal", "silence", kPasses, kSeconds);
    std::printf("%-10s %8.2f %8.2f\n", "fast", fastSignal, fastSilence);
    std::printf("%-10s %8.2f %8.2f\n", "reference", refSignal, refSilence);
    std::printf("(checksum %g)\n", checksum);
    return 0;
}
