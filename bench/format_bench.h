// What the format benchmarks share: the signal, the timing, and the VST 2 file's figure that each
// format is measured against (drive 6 dB, voicing C, levelling on; 512-frame blocks at 44.1 kHz
// unless the program's argument names another block size, such as 16 for hosts that split
// blocks at automation points), and the bare engine (the model's block, called directly) that
// tells what each format adds per call.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/plugin_info.h"
#include "core/tube_model.h"
#include "vst2/host/plugin_file.h"

namespace format_bench {

constexpr double kRate = 44100.0;
constexpr int32_t kBlock = 512;
constexpr int64_t kFrames = 60 * 44100; // 60 s
constexpr int kRounds = 5;              // the best of five, as the machine allows

// The block size of this run: kBlock, or the program's first argument (1 to kBlock).
inline int32_t blockFrames = kBlock;
inline bool readBlockArgument(int argc, char **argv)
{
    if (argc < 2)
        return true;
    const long n = std::strtol(argv[1], nullptr, 10);
    if (n < 1 || n > kBlock) {
        std::fprintf(stderr, "%s: the block size is 1 to %d frames\n", argv[0], kBlock);
        return false;
    }
    blockFrames = static_cast<int32_t>(n);
    return true;
}

// The signal: two sines and a slow swell, so the leveller and the shaper both work.
inline void makeSignal(std::vector<float> (&in)[2])
{
    in[0].resize(kFrames);
    in[1].resize(kFrames);
    const double twoPi = 6.283185307179586;
    for (int64_t i = 0; i < kFrames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double swell = 0.25 + 0.25 * std::sin(twoPi * 0.2 * t);
        in[0][i] = static_cast<float>(swell * std::sin(twoPi * 220.0 * t));
        in[1][i] = static_cast<float>(swell * std::sin(twoPi * 331.0 * t + 1.0));
    }
}

// Runs the whole signal through block(inputs, outputs, frames); the best round's ns per frame.
template <typename Block>
double timeRounds(const std::vector<float> (&in)[2], std::vector<float> (&out)[2], Block block)
{
    using clock_type = std::chrono::steady_clock;
    out[0].resize(kFrames);
    out[1].resize(kFrames);
    double best = 1e300;
    for (int r = 0; r < kRounds; ++r) {
        const clock_type::time_point start = clock_type::now();
        for (int64_t pos = 0; pos < kFrames; pos += blockFrames) {
            const int32_t n = static_cast<int32_t>(std::min<int64_t>(blockFrames, kFrames - pos));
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

inline VstIntPtr VSTCALLBACK vstHost(AEffect *, VstInt32 opcode, VstInt32, VstIntPtr, void *, float)
{
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

// The VST 2 file at the settings (normalized: drive 0.5, voicing 0.5, levelling 1), stereo: its
// ns per frame, and out holding its last round; a negative figure, said on standard error by
// program, when it does not load.
inline double timeVst2(const char *program, const std::string &path,
                       const std::vector<float> (&in)[2], std::vector<float> (&out)[2])
{
    plugin_file file;
    if (!file.load(path)) {
        std::fprintf(stderr, "%s: %s\n", program, file.error().c_str());
        return -1;
    }
    AEffect *fx = file.entry()(vstHost);
    if (!fx) {
        std::fprintf(stderr, "%s: %s made no instance\n", program, path.c_str());
        return -1;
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
    const double ns = timeRounds(
        in, out, [fx](float **i, float **o, int32_t n) { fx->processReplacing(fx, i, o, n); });
    fx->dispatcher(fx, effMainsChanged, 0, 0, nullptr, 0.f);
    fx->dispatcher(fx, effClose, 0, 0, nullptr, 0.f);
    return ns;
}

// The model's block at the same settings, called directly with no format around it: its ns per
// frame, and out holding its last round.
inline double timeBareEngine(const std::vector<float> (&in)[2], std::vector<float> (&out)[2])
{
    tube_model model;
    model.setSampleRate(kRate);
    model.setStereoIO(true, true);
    model.setNormalized(1, 0.5f);
    model.setNormalized(3, 0.5f);
    model.setNormalized(4, 1.f);
    return timeRounds(in, out,
                      [&model](float **i, float **o, int32_t n) { model.processBlock(i, o, n); });
}

// A figure in ns per frame as ns per call at this run's block size.
inline double perCall(double nsPerFrame)
{
    const int64_t calls = (kFrames + blockFrames - 1) / blockFrames;
    return nsPerFrame * static_cast<double>(kFrames) / static_cast<double>(calls);
}

// One line: what the VST 2 file and the format add per call over the bare engine.
inline void printPerCall(const char *format, double formatNs, double vstNs, double bareNs)
{
    std::printf("per call, %d-frame blocks: bare engine %.1f ns; over it VST 2 %+.1f ns, %s %+.1f "
                "ns\n",
                blockFrames, perCall(bareNs), perCall(vstNs) - perCall(bareNs), format,
                perCall(formatNs) - perCall(bareNs));
}

// One program's run: the VST 2 file beside the program, the signal, the VST 2 file's figure and
// output; out then holds the format's last round.
struct run {
    std::string dir; // the program's folder
    std::string vstPath;
    std::vector<float> in[2], out[2];
    double vstNs = -1;
    std::vector<float> vstLeft; // the VST 2 file's left output
};

// What every format's program does first: the block size argument, the signal and the VST 2
// file's figure. 0 when the run goes on, else the exit status: 2 for a wrong argument, 1 when
// the VST 2 file does not run.
inline int startRun(const char *program, int argc, char **argv, run &r)
{
    if (!readBlockArgument(argc, argv))
        return 2;
    r.dir = plugin_file::executableDir();
    r.vstPath = r.dir + plugin_file::moduleFileName(plugin_info::kName);
    makeSignal(r.in);
    // VST 2: drive 6 dB (normalized 0.5), voicing C (0.5), levelling on (1).
    r.vstNs = timeVst2(program, r.vstPath, r.in, r.out);
    if (r.vstNs < 0)
        return 1;
    r.vstLeft = r.out[0];
    return 0;
}

// What every format's program does last, once the format's figure is in: the bare engine, the
// check that all three outputs agree, and the figures: the two files' paths in pathWidth
// columns, the ratio by ratioLine (a printf format of the ratio and "equal sample for sample"
// or "DIFFER"), the per-call line. The exit status: 0 when the outputs agree, else 1.
inline int finishRun(run &r, const char *format, const std::string &path, int pathWidth,
                     double formatNs, const char *ratioLine)
{
    std::vector<float> bareOut[2];
    const double bareNs = timeBareEngine(r.in, bareOut);

    // All ran the same settings from the first sample: their last rounds must agree.
    const size_t bytes = kFrames * sizeof(float);
    const bool same = std::memcmp(r.vstLeft.data(), r.out[0].data(), bytes) == 0 &&
                      std::memcmp(r.vstLeft.data(), bareOut[0].data(), bytes) == 0;
    std::printf("bench: 60 s stereo, %.0f Hz, %d-frame blocks, drive 6 dB, voicing C, levelling "
                "on; best of %d rounds\n",
                kRate, blockFrames, kRounds);
    std::printf("VST 2 %-*s %8.2f ns/frame\n", pathWidth, r.vstPath.c_str(), r.vstNs);
    std::printf("%-5s %-*s %8.2f ns/frame\n", format, pathWidth, path.c_str(), formatNs);
    std::printf(ratioLine, formatNs / r.vstNs, same ? "equal sample for sample" : "DIFFER");
    printPerCall(format, formatNs, r.vstNs, bareNs);
    return same ? 0 : 1;
}

} // namespace format_bench
