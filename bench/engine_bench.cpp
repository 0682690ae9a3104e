// engine_bench: Google Benchmark figures of the engine's block loop, in ns per stereo frame.
#include "bench/bench_setup.h"

#include <benchmark/benchmark.h>

namespace {

// Processes 512-frame stereo blocks, one per iteration, cycling through one second of audio.
template <class Loop> void processBlocks(benchmark::State &state, bool silent)
{
    const bench::stereo_signal signal(silent);
    std::vector<float> outL(signal.left.size()), outR(signal.right.size());
    Loop loop;
    int32_t block = 0;
    for (auto _ : state) {
        if (block == 0 && silent)
            loop.seed();
        const size_t at = static_cast<size_t>(block) * bench::kBlockFrames;
        float *ins[2] = {const_cast<float *>(signal.left.data()) + at,
                         const_cast<float *>(signal.right.data()) + at};
        float *outs[2] = {outL.data() + at, outR.data() + at};
        loop.run(ins, outs, bench::kBlockFrames);
        benchmark::DoNotOptimize(outL[at]);
        benchmark::ClobberMemory();
        block = block + 1 == bench::kSignalBlocks ? 0 : block + 1;
    }
    // Time per stereo frame: the inverse of the frame rate.
    state.counters["per_frame"] =
        benchmark::Counter(bench::kBlockFrames, benchmark::Counter::kIsIterationInvariantRate |
                                                    benchmark::Counter::kInvert);
}

void fastSignal(benchmark::State &s)
{
    processBlocks<bench::fast_loop>(s, false);
}
void fastSilence(benchmark::State &s)
{
    processBlocks<bench::fast_loop>(s, true);
}
void referenceSignal(benchmark::State &s)
{
    processBlocks<bench::reference_loop>(s, false);
}
void referenceSilence(benchmark::State &s)
{
    processBlocks<bench::reference_loop>(s, true);
}

BENCHMARK(fastSignal);
BENCHMARK(fastSilence);
BENCHMARK(referenceSignal);
BENCHMARK(referenceSilence);

} // namespace

BENCHMARK_MAIN();
