// engine_timing: ns per frame of the engine's block loop against the floors that its two
// recursions set, without a benchmark library. Built natively and for Windows (under Wine).
//
// Every figure comes from the same run: each round times every case once, in turn, so that a
// busy machine slows all of them alike; the fastest round is the figure and the spread over the
// rounds is printed beside it. Pin the program to one core (taskset -c N) for steady figures.
#include "bench/bench_setup.h"
#include "engine/block_loop.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRounds = 9;  // each case is timed once per round
constexpr int kRepeats = 8; // seconds of audio per timing
const int32_t kBlockSizes[] = {1, 16, 64, 512, 4096};

using clock_type = std::chrono::steady_clock;

struct figures {
    std::vector<double> rounds;
    double best() const { return *std::min_element(rounds.begin(), rounds.end()); }
    double median() const
    {
        std::vector<double> v = rounds;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
    double worst() const { return *std::max_element(rounds.begin(), rounds.end()); }
};

double checksum = 0;

// ---- The floors: the engine's two recursions alone, on values that are already at hand ----
//
// Per frame and channel, the DC blocker's chain is y = d + y * pole (d the input difference) and
// the envelope's is e = a > e ? a (1 - attack) + e attack : a (1 - release) + e release. Each
// floor runs its chains for both channels as the engine does, reading its operands from and
// writing its results to memory; nothing else is computed. No loop that computes these values
// frame after frame in the same instruction set can be faster.
typedef double d2 __attribute__((vector_size(16)));
typedef long long i2 __attribute__((vector_size(16)));

struct floor_data {
    std::vector<double> a[2], d[2], e[2], y[2];
    explicit floor_data(const bench::stereo_signal &s)
    {
        for (int c = 0; c < 2; ++c) {
            const std::vector<float> &v = c ? s.right : s.left;
            a[c].resize(v.size());
            d[c].resize(v.size());
            e[c].resize(v.size());
            y[c].resize(v.size());
            for (size_t i = 0; i < v.size(); ++i) {
                a[c][i] = v[i] < 0 ? -v[i] : v[i];
                d[c][i] = i ? v[i] - v[i - 1] : v[i];
            }
        }
    }
};

inline __attribute__((always_inline)) void dcChains(floor_data &f, int32_t frames, int channels)
{
    const double pole = tube_engine::kDcCoeff;
    double y0 = f.y[0][0], y1 = f.y[1][0];
    const double *d0 = f.d[0].data(), *d1 = f.d[1].data();
    double *out0 = f.y[0].data(), *out1 = f.y[1].data();
    if (channels == 2) {
        for (int32_t i = 0; i < frames; ++i) {
            y0 = d0[i] + y0 * pole;
            out0[i] = y0;
            y1 = d1[i] + y1 * pole;
            out1[i] = y1;
        }
    } else {
        for (int32_t i = 0; i < frames; ++i) {
            y0 = d0[i] + y0 * pole;
            out0[i] = y0;
        }
    }
}

inline __attribute__((always_inline)) void bothChains(floor_data &f, int32_t frames, int channels)
{
    const double attack = 0.2, release = 0.9998, pole = tube_engine::kDcCoeff;
    const d2 at = {attack, attack}, atc = {1 - attack, 1 - attack};
    const d2 re = {release, release}, rec = {1 - release, 1 - release};
    const d2 p = {pole, pole};
    d2 e = {f.e[0][0], f.e[1][0]}, y = {f.y[0][0], f.y[1][0]};
    const double *a0 = f.a[0].data(), *a1 = f.a[channels - 1].data();
    const double *d0 = f.d[0].data(), *d1 = f.d[channels - 1].data();
    for (int32_t i = 0; i < frames; ++i) {
        const d2 a = {a0[i], a1[i]}, d = {d0[i], d1[i]};
        const i2 rising = (i2)(a > e);
        const d2 up = a * atc + e * at, down = a * rec + e * re;
        e = (d2)((rising & (i2)up) | (~rising & (i2)down));
        y = d + y * p;
        f.e[0][i] = e[0];
        f.y[0][i] = y[0];
        if (channels == 2) {
            f.e[1][i] = e[1];
            f.y[1][i] = y[1];
        }
    }
}

// Each floor as the baseline code (SSE2 on x86) and, where the processor has it, as AVX2 code,
// where a select is one instruction rather than three and the envelope's chain is shorter: the
// wide paths of the block loop are measured against that one.
void dcFloor(floor_data &f, int32_t frames, int channels)
{
    dcChains(f, frames, channels);
}
void bothFloor(floor_data &f, int32_t frames, int channels)
{
    bothChains(f, frames, channels);
}
#if defined(__x86_64__) || defined(__i386__)
constexpr bool kWideFloors = true;
__attribute__((target("avx2"))) void dcFloorWide(floor_data &f, int32_t frames, int channels)
{
    dcChains(f, frames, channels);
}
__attribute__((target("avx2"))) void bothFloorWide(floor_data &f, int32_t frames, int channels)
{
    bothChains(f, frames, channels);
}
bool wideFloorsRun()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
#else
constexpr bool kWideFloors = false;
void dcFloorWide(floor_data &f, int32_t frames, int channels)
{
    dcChains(f, frames, channels);
}
void bothFloorWide(floor_data &f, int32_t frames, int channels)
{
    bothChains(f, frames, channels);
}
bool wideFloorsRun()
{
    return false;
}
#endif

// ---- The cases ----

struct engine_case {
    std::string name;
    int kind; // 0 engine, 1 DC floor, 2 both chains' floor, 3 reference loop
    bool levelling;
    int channels;
    int32_t block;
    tube_block::path path;
    figures ns;
    bool automatic = false;
    bool wide = false; // a floor: its AVX2 code
};

struct bench_state {
    const bench::stereo_signal signal{false};
    std::vector<float> outL, outR;
    floor_data floors{signal};
    bench_state() : outL(signal.left.size()), outR(signal.right.size()) {}
};

// One timing of a case: kRepeats seconds of audio in the case's blocks; ns per frame.
double timeCase(bench_state &b, engine_case &c)
{
    const int32_t total = static_cast<int32_t>(b.signal.left.size());
    tube_engine e;
    bench::configure(e);
    e.setLeveller(c.levelling ? 1 : 0);
    e.setStereoInput(c.channels == 2);
    e.setStereoOutput(c.channels == 2);
    tube_engine_reference::state ref = tube_engine_reference::stateOf(e);
    const tube_engine_reference::settings refSettings = tube_engine_reference::settingsOf(e);
    if (c.kind == 0 && c.automatic)
        tube_block::useAutomatic();
    else if (c.kind == 0)
        tube_block::use(c.path);
    const clock_type::time_point start = clock_type::now();
    for (int r = 0; r < kRepeats; ++r) {
        if (c.kind == 1 || c.kind == 2) {
            // The floors run one block of the whole signal: no block can cost them less.
            if (c.kind == 1)
                (c.wide ? dcFloorWide : dcFloor)(b.floors, total, c.channels);
            else
                (c.wide ? bothFloorWide : bothFloor)(b.floors, total, c.channels);
            continue;
        }
        for (int32_t at = 0; at < total; at += c.block) {
            const int32_t n = std::min(c.block, total - at);
            float *ins[2] = {const_cast<float *>(b.signal.left.data()) + at,
                             const_cast<float *>(b.signal.right.data()) + at};
            float *outs[2] = {b.outL.data() + at, b.outR.data() + at};
            if (c.kind == 0)
                e.processBlock(ins, outs, n);
            else
                tube_engine_reference::processBlock(refSettings, ref, ins, outs, n);
        }
    }
    const std::chrono::duration<double, std::nano> took = clock_type::now() - start;
    checksum += b.outL[7] + b.outR[total - 9] + b.floors.y[0][total - 1] + b.floors.e[1][5];
    return took.count() / (static_cast<double>(kRepeats) * total);
}

} // namespace

int main()
{
    bench_state b;
    std::vector<engine_case> cases;
    const bool wide = kWideFloors && wideFloorsRun();
    for (bool w : {false, true}) {
        if (w && !wide)
            continue;
        for (int ch : {2, 1}) {
            const std::string layout =
                std::string(ch == 2 ? "stereo" : "mono") + (w ? ", AVX2" : "");
            engine_case dc{"floor: DC chain, " + layout, 1, false, ch, 0, {}, {}};
            engine_case both{"floor: both chains, " + layout, 2, true, ch, 0, {}, {}};
            dc.wide = both.wide = w;
            cases.push_back(dc);
            cases.push_back(both);
        }
    }
    // -1: the engine as the plug-ins run it (the choice per block); then each path forced.
    for (int p = -1; p < tube_block::kPaths; ++p) {
        const tube_block::path path = static_cast<tube_block::path>(p < 0 ? 0 : p);
        if (p >= 0 && !tube_block::supported(path))
            continue;
        for (bool levelling : {false, true})
            for (int ch : {2, 1})
                for (int32_t block : kBlockSizes) {
                    char name[96];
                    std::snprintf(name, sizeof name, "%-6s levelling %-3s %-6s block %4d",
                                  p < 0 ? "engine" : tube_block::nameOf(path),
                                  levelling ? "on" : "off", ch == 2 ? "stereo" : "mono",
                                  static_cast<int>(block));
                    engine_case c{name, 0, levelling, ch, block, path, {}};
                    c.automatic = p < 0;
                    cases.push_back(c);
                }
    }
    cases.push_back({"reference loop, levelling on, stereo, block 512", 3, true, 2, 512, {}, {}});

    for (engine_case &c : cases) // a first pass warms caches and clocks up
        timeCase(b, c);
    for (int round = 0; round < kRounds; ++round)
        for (engine_case &c : cases)
            c.ns.rounds.push_back(timeCase(b, c));
    tube_block::useAutomatic();

    auto floorOf = [&](bool both, int ch, bool w = false) {
        for (const engine_case &c : cases)
            if (c.kind == (both ? 2 : 1) && c.channels == ch && c.wide == w)
                return c.ns.best();
        return 0.0;
    };
    auto engine = [&](bool levelling, int ch, int32_t block) {
        for (const engine_case &c : cases)
            if (c.kind == 0 && c.automatic && c.levelling == levelling && c.channels == ch &&
                c.block == block)
                return c.ns.best();
        return 0.0;
    };

    std::printf("engine block loop, 44.1 kHz, drive 6 dB, voicing C, unity gains; ns per frame,\n"
                "fastest of %d interleaved rounds of %d s of audio each (median and slowest "
                "beside it); /floor: against the DC chain (levelling off) or both chains (on),\n"
                "/AVX2: against the same floor in AVX2 code\n\n",
                kRounds, kRepeats);
    std::printf("%-46s %8s %8s %8s %8s %8s\n", "case", "best", "median", "slowest", "/floor",
                wide ? "/AVX2" : "");
    for (const engine_case &c : cases) {
        std::printf("%-46s %8.3f %8.3f %8.3f", c.name.c_str(), c.ns.best(), c.ns.median(),
                    c.ns.worst());
        if (c.kind == 0) {
            std::printf(" %8.2fx", c.ns.best() / floorOf(c.levelling, c.channels));
            if (wide)
                std::printf(" %8.2fx", c.ns.best() / floorOf(c.levelling, c.channels, true));
        }
        std::printf("\n");
    }

    std::printf("\nthe engine as the plug-ins run it (automatic path, widest %s):\n",
                tube_block::nameOf(tube_block::active()));
    std::printf("%-12s %16s %16s %16s %16s %14s %14s\n", "block", "off / DC chain", "on / both",
                "off / AVX2 DC", "on / AVX2 both", "mono/st. off", "mono/st. on");
    for (int32_t block : kBlockSizes) {
        std::printf("%-12d %15.2fx %15.2fx", static_cast<int>(block),
                    engine(false, 2, block) / floorOf(false, 2),
                    engine(true, 2, block) / floorOf(true, 2));
        if (wide)
            std::printf(" %15.2fx %15.2fx", engine(false, 2, block) / floorOf(false, 2, true),
                        engine(true, 2, block) / floorOf(true, 2, true));
        else
            std::printf(" %16s %16s", "-", "-");
        std::printf(" %13.2fx %13.2fx\n", engine(false, 1, block) / engine(false, 2, block),
                    engine(true, 1, block) / engine(true, 2, block));
    }
    // Stereo runs its two channels' chains in the two lanes of one register, at the latency of
    // one: mono's floor is stereo's, and so is the least that mono can cost against stereo.
    std::printf("floors, mono / stereo: DC chain %.2fx, both chains %.2fx (the least mono can cost "
                "against stereo while the chains set the pace)\n",
                floorOf(false, 1) / floorOf(false, 2), floorOf(true, 1) / floorOf(true, 2));
    std::printf("(checksum %g)\n", checksum);
    return 0;
}
