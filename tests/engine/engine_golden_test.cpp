// engine_golden: the engine's output and double-precision state for a table of settings,
// against the figures that the x86-64 build wrote (engine_golden.txt). Every build of the engine,
// whatever the processor, and every instruction set of its block loop that the processor has,
// must give the same bits: a saved project sounds the same everywhere.
//
//   engine_golden FILE            compares with FILE; exit status 0 when every bit agrees
//   engine_golden --write FILE    writes the figures of this build to FILE
//   engine_golden --dump FOLDER   writes each case's raw float output (CASE.f32) to FOLDER
#include "engine/block_loop.h"
#include "engine/tube_engine.h"

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct golden_case {
    const char *name;
    int32_t voicing;
    float driveDb;
    float inputDb;
    float outputDb;
    int32_t leveller;
    float sampleRate;
    bool stereoIn;
    bool stereoOut;
    int frames;
};

// The signal's length; the silence after it lasts to the end of each case.
constexpr int kFrames = 12000;
// Long enough for the DC blocker's state, falling by its pole per sample, to pass the smallest
// normal double: without the flush of subnormals, it would stay on a subnormal value.
constexpr int kDecayFrames = 480000;

// Each row is one use the engine sees: the defaults, drive across its range in both voicings,
// levelling (whose envelope and divisions are the longest chain), every channel layout, the
// rates hosts run at, and gains that push NaN and infinity through the loop.
const golden_case kCases[] = {
    {"defaults_44k1", 0, 0, 0, 0, 0, 44100, true, true, kFrames},
    {"v_drive6_48k", 0, 6, 0, 0, 0, 48000, true, true, kFrames},
    {"c_drive12_44k1", 1, 12, 0, 0, 0, 44100, true, true, kFrames},
    {"c_drive24_hot_96k", 1, 24, 6, -3, 0, 96000, true, true, kFrames},
    {"v_level_44k1", 0, 12, 0, 0, 1, 44100, true, true, kFrames},
    {"c_level_48k", 1, 12, -6, 0, 1, 48000, true, true, kFrames},
    {"c_level_88k2", 1, 12, 0, 0, 1, 88200, true, true, kFrames},
    {"c_level_96k", 1, 12, 0, 0, 1, 96000, true, true, kFrames},
    {"v_level_176k4", 0, 12, 0, 0, 1, 176400, true, true, kFrames},
    {"c_level_192k", 1, 6, 0, 0, 1, 192000, true, true, kFrames},
    {"mono_in_stereo_out_44k1", 1, 9, 0, 0, 1, 44100, false, true, kFrames},
    {"stereo_in_mono_out_48k", 0, 3, 0, 0, 1, 48000, true, false, kFrames},
    {"mono_48k", 1, 18, 0, 0, 0, 48000, false, false, kFrames},
    {"leveller_mode2_96k", 0, 12, 0, 0, 2, 96000, true, true, kFrames},
    {"huge_drive_44k1", 1, 1e30f, 0, 0, 1, 44100, true, true, kFrames},
    {"decay_to_silence_44k1", 1, 12, 0, 0, 0, 44100, true, true, kDecayFrames},
    {"infinite_input_gain_48k", 0, 6, std::numeric_limits<float>::infinity(), 0, 1, 48000, true,
     true, kFrames},
};

// Block sizes a host may use, the engine's 64-frame chunk and its neighbours among them.
const int kBlocks[] = {1, 63, 64, 65, 127, 512, 1000, 2048};

// The test signal, made by integer arithmetic and exact float steps only, so it is the same on
// every processor: a noise burst, a tone from a rotation, a step up and down, then silence with
// single NaN, infinite and subnormal samples in it.
std::vector<float> signal(uint32_t seed, float tilt, int frames)
{
    std::vector<float> v(static_cast<size_t>(frames), 0.0f);
    uint32_t s = seed;
    double c = 1.0, d = 0.0;
    const double cosStep = 0.99802672842827156, sinStep = 0.062790519529313374; // 2 pi / 100
    for (int i = 0; i < kFrames; ++i) {
        s = s * 1664525u + 1013904223u;
        const float noise = static_cast<float>(s >> 8) / 8388608.0f - 1.0f;
        const double nc = c * cosStep - d * sinStep;
        d = c * sinStep + d * cosStep;
        c = nc;
        if (i < 2000)
            v[i] = 0.8f * noise;
        else if (i < 5000)
            v[i] = static_cast<float>(0.9 * d) + 0.05f * noise * tilt;
        else if (i < 6000)
            v[i] = i < 5500 ? 0.1f : -0.7f;
        else if (i < 6500)
            v[i] = 0.003f * noise;
        // 6500 to 12000 stays silent but for the single samples below.
    }
    v[2100] = std::numeric_limits<float>::quiet_NaN();
    v[3300] = std::numeric_limits<float>::infinity();
    v[3301] = -std::numeric_limits<float>::infinity();
    v[7000] = std::numeric_limits<float>::denorm_min() * 77;
    v[9000] = 1.0f;
    return v;
}

uint64_t bitsOf(double v)
{
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// FNV-1a over the bytes of the float samples.
uint64_t hashOf(const std::vector<float> &v)
{
    uint64_t h = 14695981039346656037ull;
    for (float f : v) {
        uint32_t b;
        std::memcpy(&b, &f, sizeof b);
        for (int i = 0; i < 4; ++i) {
            h ^= (b >> (8 * i)) & 0xffu;
            h *= 1099511628211ull;
        }
    }
    return h;
}

struct case_result {
    std::vector<float> out1, out2;
    std::vector<uint64_t> settings; // derived settings, bit patterns
    std::vector<uint64_t> state;    // both channels' state and the two peaks, bit patterns
};

case_result run(const golden_case &g)
{
    tube_engine e;
    e.setSampleRate(g.sampleRate);
    e.setInputGain(g.inputDb);
    e.setOutputGain(g.outputDb);
    e.setVoicing(g.voicing);
    e.setDrive(g.driveDb);
    e.setLeveller(g.leveller);
    e.setStereoInput(g.stereoIn);
    e.setStereoOutput(g.stereoOut);

    std::vector<float> in1 = signal(12345u, 1.0f, g.frames), in2 = signal(777u, -0.5f, g.frames);
    case_result r;
    r.out1.assign(in1.size(), 0.0f);
    r.out2.assign(in1.size(), 0.0f);
    int at = 0, block = 0;
    while (at < g.frames) {
        const int n =
            std::min(kBlocks[block++ % (sizeof kBlocks / sizeof kBlocks[0])], g.frames - at);
        float *ins[2] = {in1.data() + at, g.stereoIn ? in2.data() + at : nullptr};
        float *outs[2] = {r.out1.data() + at, g.stereoOut ? r.out2.data() + at : nullptr};
        e.processBlock(ins, outs, n);
        at += n;
    }
    if (!g.stereoOut)
        r.out2.clear();

    for (double v : {e.getInputGain(), e.getOutputGain(), e.getAttackCoeff(), e.getReleaseCoeff(),
                     e.getShaperGain(), e.getMakeupGain(), e.getLevelFloor(), e.getMaxLevelGain()})
        r.settings.push_back(bitsOf(v));
    for (int c = 0; c < 2; ++c) {
        const tube_engine::channel_state s = e.getChannelState(c);
        for (double v : {s.dcPrevIn, s.dcPrevOut, s.envelope})
            r.state.push_back(bitsOf(v));
    }
    r.state.push_back(bitsOf(e.getInputPeak()));
    r.state.push_back(bitsOf(e.getOutputPeak()));
    return r;
}

std::string hex(uint64_t v)
{
    char text[24];
    std::snprintf(text, sizeof text, "%016" PRIx64, v);
    return text;
}

// One line per case: name, output hashes, settings and state as bit patterns.
std::string lineOf(const golden_case &g, const case_result &r)
{
    std::string line = g.name;
    line += " out " + hex(hashOf(r.out1)) + " " + hex(hashOf(r.out2)) + " settings";
    for (uint64_t v : r.settings)
        line += " " + hex(v);
    line += " state";
    for (uint64_t v : r.state)
        line += " " + hex(v);
    return line;
}

int write(const char *path)
{
    std::ofstream f(path);
    f << "# engine_golden: per case, the hashes of both outputs (FNV-1a of the float bits), the\n"
         "# derived settings and the state (channel 1 and 2: DC in, DC out, envelope; input and\n"
         "# output peak), each double as its bit pattern. Written by the x86-64 build.\n";
    for (const golden_case &g : kCases)
        f << lineOf(g, run(g)) << "\n";
    return f ? 0 : 1;
}

int dump(const std::string &folder)
{
    for (const golden_case &g : kCases) {
        const case_result r = run(g);
        std::ofstream f(folder + "/" + g.name + ".f32", std::ios::binary);
        for (const std::vector<float> *v : {&r.out1, &r.out2})
            f.write(reinterpret_cast<const char *>(v->data()),
                    static_cast<std::streamsize>(v->size() * sizeof(float)));
        if (!f)
            return 1;
    }
    return 0;
}

int compare(const char *path)
{
    std::ifstream f(path);
    if (!f) {
        std::cerr << "engine_golden: cannot read " << path << "\n";
        return 1;
    }
    std::map<std::string, std::string> expected;
    for (std::string line; std::getline(f, line);)
        if (!line.empty() && line[0] != '#')
            expected[line.substr(0, line.find(' '))] = line;
    int faults = 0, paths = 0;
    for (int p = -1; p < tube_block::kPaths; ++p) {
        // -1: the choice per block that the plug-ins make.
        const tube_block::path loop = static_cast<tube_block::path>(p < 0 ? 0 : p);
        if (p < 0)
            tube_block::useAutomatic();
        else if (!tube_block::use(loop))
            continue;
        ++paths;
        const char *name = p < 0 ? "auto" : tube_block::nameOf(loop);
        for (const golden_case &g : kCases) {
            const std::string got = lineOf(g, run(g));
            const auto want = expected.find(g.name);
            if (want == expected.end()) {
                std::cerr << g.name << ": not in " << path << "\n";
                ++faults;
            } else if (want->second != got) {
                std::cerr << name << " " << g.name << " differs from the x86-64 build\n  want "
                          << want->second << "\n  got  " << got << "\n";
                ++faults;
            } else {
                std::cout << name << " " << g.name << ": same bits\n";
            }
        }
    }
    if (paths == 0) {
        std::cerr << "engine_golden: no path of the block loop ran\n";
        ++faults;
    }
    if (expected.size() != sizeof kCases / sizeof kCases[0]) {
        std::cerr << path << " holds other cases than this program\n";
        ++faults;
    }
    return faults == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--write") == 0)
        return write(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--dump") == 0)
        return dump(argv[2]);
    if (argc == 2)
        return compare(argv[1]);
    std::cerr << "usage: engine_golden FILE | --write FILE | --dump FOLDER\n";
    return 2;
}
