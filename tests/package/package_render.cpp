// package_render: loads a VST 2 plug-in file from wherever it was installed, as a host does, and
// writes what it makes of the test signal: for each sample rate given, two channels of 32-bit
// floats (little-endian, interleaved) at drive 9 dB, voicing C, then at the defaults. The checks
// of the packages run it natively against the Linux file and under Wine against the installed
// DLLs and compare the bytes.
// Usage: package_render PLUGIN OUTPUT RATE...
// Threads: [ui] throughout (processReplacing is called from the same thread, as a host may).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/signals.h"
#include "vst2/aeffect.h"
#include "vst2/host/plugin_file.h"

namespace {

VstIntPtr VSTCALLBACK hostCallback(AEffect *, VstInt32 opcode, VstInt32, VstIntPtr, void *, float)
{
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

// The settings rendered in turn: the table's indices and normalized values.
struct setting {
    VstInt32 index;
    float value;
};
const std::vector<std::vector<setting>> kSettings = {
    {{1, 0.75f}, {3, 1.0f}}, // drive 9 dB, voicing C
    {},                      // the defaults
};

constexpr int kFrames = 8192;
constexpr int kBlock = 512;

bool render(AEffect *fx, float rate, const std::vector<setting> &settings, std::FILE *out)
{
    fx->dispatcher(fx, effSetSampleRate, 0, 0, nullptr, rate);
    fx->dispatcher(fx, effSetBlockSize, 0, kBlock, nullptr, 0.0f);
    for (const setting &s : settings)
        fx->setParameter(fx, s.index, s.value);
    fx->dispatcher(fx, effMainsChanged, 0, 1, nullptr, 0.0f);
    const std::vector<float> left = test_support::testSignal(7u, 1.5f, kFrames);
    const std::vector<float> right = test_support::testSignal(11u, 0.5f, kFrames);
    std::vector<float> outLeft(kBlock), outRight(kBlock), frames(2 * kBlock);
    for (int at = 0; at < kFrames; at += kBlock) {
        float *inputs[2] = {const_cast<float *>(left.data() + at),
                            const_cast<float *>(right.data() + at)};
        float *outputs[2] = {outLeft.data(), outRight.data()};
        fx->processReplacing(fx, inputs, outputs, kBlock);
        for (int i = 0; i < kBlock; ++i) {
            frames[2 * i] = outLeft[i];
            frames[2 * i + 1] = outRight[i];
        }
        // Little-endian on every system these builds run on (x86, x86_64, arm64).
        if (std::fwrite(frames.data(), sizeof(float), frames.size(), out) != frames.size())
            return false;
    }
    fx->dispatcher(fx, effMainsChanged, 0, 0, nullptr, 0.0f);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: package_render PLUGIN OUTPUT RATE...\n");
        return 2;
    }
    plugin_file file;
    if (!file.load(argv[1])) {
        std::fprintf(stderr, "package_render: %s\n", file.error().c_str());
        return 1;
    }
    std::FILE *out = std::fopen(argv[2], "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "package_render: cannot write %s\n", argv[2]);
        return 1;
    }
    // A new instance for each rate and setting, as a host makes one per track.
    bool ok = true;
    for (int i = 3; i < argc && ok; ++i) {
        const float rate = static_cast<float>(std::atof(argv[i]));
        for (const std::vector<setting> &s : kSettings) {
            AEffect *fx = file.entry()(hostCallback);
            if (fx == nullptr || fx->magic != kEffectMagic) {
                std::fprintf(stderr, "package_render: %s made no effect\n", argv[1]);
                std::fclose(out);
                return 1;
            }
            fx->dispatcher(fx, effOpen, 0, 0, nullptr, 0.0f);
            ok = render(fx, rate, s, out);
            fx->dispatcher(fx, effClose, 0, 0, nullptr, 0.0f);
        }
    }
    ok = std::fclose(out) == 0 && ok;
    if (!ok)
        std::fprintf(stderr, "package_render: writing %s failed\n", argv[2]);
    return ok ? 0 : 1;
}
