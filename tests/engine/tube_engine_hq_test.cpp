// Tests of tube_engine_hq and its filters: pass band, stop band, latency, the sound in band
// against tube_engine, the aliasing left, ramps and crossfades, routing.
#include "engine/block_loop.h"
#include "engine/oversampler.h"
#include "engine/tube_engine.h"
#include "engine/tube_engine_hq.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRate = 44100;

std::string factorName(int32_t index)
{
    return std::to_string(tube_oversampling::factorOf(index)) + "x";
}

// The chain's impulse response, up and straight down again, lane 0.
std::vector<double> chainImpulse(int32_t index, int32_t frames)
{
    tube_oversampling::oversampler os;
    os.configure(index);
    std::vector<double> response;
    for (int32_t at = 0; at < frames; ++at) {
        os.input()[0] = at == 0 ? 1.0f : 0.0f;
        os.input()[1] = 0.0f;
        os.up(1);
        float low[2];
        os.down(os.high(), low, 1);
        response.push_back(low[0]);
    }
    return response;
}

// |H(f)| in dB of a response at the host rate.
double gainDb(const std::vector<double> &h, double freq)
{
    double re = 0, im = 0;
    for (size_t n = 0; n < h.size(); ++n) {
        re += h[n] * std::cos(2 * kPi * freq * n / kRate);
        im -= h[n] * std::sin(2 * kPi * freq * n / kRate);
    }
    return 10 * std::log10(re * re + im * im);
}

class chain_test : public ::testing::TestWithParam<int32_t> {};

// Up and down again is a pure delay of latency() host samples in band: the response is
// symmetric about it (linear phase, to the float samples the engine takes) and flat within 0.1 dB
// up to 20 kHz at 44.1 kHz.
TEST_P(chain_test, IsLinearPhaseAtItsLatencyAndFlatTo20kHz)
{
    const int32_t index = GetParam();
    const int32_t latency = tube_oversampling::latencyOf(index);
    const std::vector<double> h = chainImpulse(index, 2 * latency + 64);
    const auto peak = std::max_element(h.begin(), h.end()) - h.begin();
    EXPECT_EQ(peak, latency);
    for (int32_t k = 1; k <= latency; ++k)
        EXPECT_NEAR(h[latency - k], h[latency + k], 1e-7) << "at " << k;
    double worst = 0;
    for (double f = 0; f <= 20000; f += 250)
        worst = std::max(worst, std::fabs(gainDb(h, f)));
    EXPECT_LT(worst, 0.1) << "pass band deviation";
    EXPECT_LT(worst, 0.02); // as designed: about 0.01 dB through every stage both ways
}

// What folds into 0 to 20 kHz on the way down is at least 74 dB below what came in: sines at
// the high rate from 24.1 kHz to its half, measured after the filters have filled.
TEST_P(chain_test, StopsWhatWouldFoldIntoTheBand)
{
    const int32_t index = GetParam();
    tube_oversampling::oversampler os;
    os.configure(index);
    const int32_t factor = os.factor();
    const double highRate = static_cast<double>(kRate) * factor;
    std::vector<double> probes;
    for (double f = 24100; f < highRate / 2; f *= 1.37)
        probes.push_back(f);
    probes.push_back(highRate / 2 - 1000);
    probes.push_back(kRate - 1000.0);
    for (double f : probes) {
        os.reset();
        constexpr int32_t kFrames = 4096;
        float high[2 * tube_oversampling::kMaxFactor];
        double power = 0;
        for (int32_t at = 0; at < kFrames; ++at) {
            for (int32_t i = 0; i < factor; ++i)
                high[2 * i] = high[2 * i + 1] =
                    static_cast<float>(std::sin(2 * kPi * f * (at * factor + i) / highRate));
            float low[2];
            os.down(high, low, 1);
            if (at >= 1024)
                power += static_cast<double>(low[0]) * low[0];
        }
        const double db = 10 * std::log10(power / (kFrames - 1024) / 0.5);
        EXPECT_LT(db, -74.0) << factorName(index) << " at " << f << " Hz";
    }
}

// Each stage's own design: the pass band within 0.01 dB, the stop band under its figure.
TEST(HalfbandDesign, StagesMeetTheirFigures)
{
    const double stopDb[tube_oversampling::kMaxStages] = {-79.9, -89.0, -74.0, -60.0};
    for (int32_t k = 0; k < tube_oversampling::kMaxStages; ++k) {
        const tube_oversampling::halfband_design d = tube_oversampling::kStageDesigns[k];
        double a[tube_oversampling::kMaxBranch];
        tube_oversampling::halfbandCoefficients(d, a);
        const auto response = [&](double f) { // f relative to the stage's high rate
            double s = 0.5;
            for (int32_t j = 0; j <= d.m; ++j)
                s += 2 * a[j] * std::cos(2 * kPi * f * (2 * j + 1));
            return 20 * std::log10(std::fabs(s) + 1e-300);
        };
        const double passEdge = 20000.0 / (kRate * 2.0 * (1 << k));
        for (int i = 0; i <= 200; ++i) {
            EXPECT_NEAR(response(passEdge * i / 200), 0.0, 0.01) << "stage " << k + 1;
            const double f = (0.5 - passEdge) + passEdge * i / 200;
            EXPECT_LT(response(f), stopDb[k]) << "stage " << k + 1 << " at " << f;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Factors, chain_test, ::testing::Values(0, 1, 2, 3),
                         [](const ::testing::TestParamInfo<int32_t> &p) {
                             return factorName(p.param);
                         });

// The settings both processors take.
struct setting {
    float driveDb = 0;
    int32_t voicing = 0;
    int32_t leveller = 0;
    float inputDb = 0;
    float outputDb = 0;
};

template <class Engine> void apply(Engine &e, const setting &s, float rate)
{
    e.setSampleRate(rate);
    e.setInputGain(s.inputDb);
    e.setOutputGain(s.outputDb);
    e.setDrive(s.driveDb);
    e.setVoicing(s.voicing);
    e.setLeveller(s.leveller);
    e.setStereoInput(true);
    e.setStereoOutput(true);
}

// Runs a mono signal through both channels in 512-frame blocks; returns channel 1.
template <class Engine> std::vector<float> run(Engine &e, const std::vector<float> &in)
{
    std::vector<float> out(in.size()), out2(in.size());
    for (size_t at = 0; at < in.size(); at += 512) {
        const int32_t n = static_cast<int32_t>(std::min<size_t>(512, in.size() - at));
        float *ins[2] = {const_cast<float *>(in.data()) + at, const_cast<float *>(in.data()) + at};
        float *outs[2] = {out.data() + at, out2.data() + at};
        e.processBlock(ins, outs, n);
    }
    return out;
}

std::vector<float> sine(double freq, double peakDb, int32_t frames, int32_t rate = kRate)
{
    std::vector<float> x(frames);
    const double a = std::pow(10.0, peakDb / 20);
    for (int32_t n = 0; n < frames; ++n)
        x[n] = static_cast<float>(a * std::sin(2 * kPi * freq * n / rate));
    return x;
}

// Power of the component at an integer number of cycles per window (rectangular window over a
// whole number of periods: every component of a periodic signal falls on a bin).
double binPower(const std::vector<float> &x, size_t from, size_t count, double cycles)
{
    double re = 0, im = 0;
    for (size_t n = 0; n < count; ++n) {
        const double ph = 2 * kPi * cycles * n / count;
        re += x[from + n] * std::cos(ph);
        im += x[from + n] * std::sin(ph);
    }
    const double scale = cycles == 0 ? 1.0 : 2.0;
    return scale * (re * re + im * im) / (static_cast<double>(count) * count);
}

// Harmonic k relative to the fundamental, in dB, over the second second of a 1 kHz sine.
std::vector<double> harmonicsDb(const std::vector<float> &y, double freq)
{
    const double fundamental = binPower(y, kRate, kRate, freq);
    std::vector<double> db;
    for (int k = 2; k <= 5; ++k)
        db.push_back(10 * std::log10(binPower(y, kRate, kRate, k * freq) / fundamental));
    return db;
}

// What is not DC, the fundamental or a harmonic below half the rate, relative to the
// fundamental, in dB (Parseval over a whole number of periods).
double notHarmonicDb(const std::vector<float> &y, double freq)
{
    double total = 0;
    for (int n = kRate; n < 2 * kRate; ++n)
        total += static_cast<double>(y[n]) * y[n];
    total /= kRate;
    double harmonic = binPower(y, kRate, kRate, 0);
    for (int k = 1; k * freq < kRate / 2.0; ++k)
        harmonic += binPower(y, kRate, kRate, k * freq);
    const double fundamental = binPower(y, kRate, kRate, freq);
    return 10 * std::log10((total - harmonic) / fundamental);
}

class hq_factor_test : public ::testing::TestWithParam<int32_t> {};

// A 1 kHz sine at -12 dBFS, drive 6 dB: harmonics 2 to 5 within 0.5 dB of tube_engine's, in
// both voicings, with and without levelling.
TEST_P(hq_factor_test, HarmonicsMatchTheEngineInBand)
{
    const std::vector<float> x = sine(1000, -12, 2 * kRate);
    double worst = 0;
    for (const setting &s : {setting{6, 0, 0}, setting{6, 1, 0}, setting{6, 0, 1}}) {
        tube_engine plain;
        apply(plain, s, kRate);
        tube_engine_hq hq;
        apply(hq, s, kRate);
        hq.setOversampling(GetParam());
        const std::vector<double> want = harmonicsDb(run(plain, x), 1000);
        const std::vector<double> got = harmonicsDb(run(hq, x), 1000);
        for (size_t k = 0; k < want.size(); ++k) {
            if (want[k] < -100)
                continue; // below what either shows
            EXPECT_NEAR(got[k], want[k], 0.5) << "harmonic " << k + 2 << ", voicing " << s.voicing
                                              << ", levelling " << s.leveller;
            worst = std::max(worst, std::fabs(got[k] - want[k]));
        }
    }
    RecordProperty("worst_harmonic_difference_db", std::to_string(worst));
}

// With the shaper linear (drive 0, voicing V), the processor is the DC blocker delayed by the
// latency: a band-limited signal comes out as tube_engine's output latency() samples later, at
// each host rate (the DC blocker's corner follows tube_engine's at that rate).
TEST_P(hq_factor_test, OutputLinesUpWithTheEngineAfterTheLatency)
{
    for (const int rate : {44100, 48000, 96000, 192000}) {
        std::vector<float> x(rate / 2);
        for (size_t n = 0; n < x.size(); ++n) {
            double v = 0;
            for (const double f : {97.0, 1013.0, 5003.0, 15013.0})
                v += 0.1 * std::sin(2 * kPi * f * n / rate + f);
            x[n] = static_cast<float>(v);
        }
        tube_engine plain;
        apply(plain, setting{}, static_cast<float>(rate));
        tube_engine_hq hq;
        apply(hq, setting{}, static_cast<float>(rate));
        hq.setOversampling(GetParam());
        const int32_t latency = hq.latency();
        const std::vector<float> want = run(plain, x);
        const std::vector<float> got = run(hq, x);
        double worst = 0;
        for (size_t n = 2000; n + latency < x.size(); ++n)
            worst = std::max(worst, std::fabs(static_cast<double>(got[n + latency]) - want[n]));
        EXPECT_LT(worst, 1e-3) << rate << " Hz"; // a sample early or late: 0.2
    }
}

INSTANTIATE_TEST_SUITE_P(Factors, hq_factor_test, ::testing::Values(0, 1, 2, 3),
                         [](const ::testing::TestParamInfo<int32_t> &p) {
                             return factorName(p.param);
                         });

// At drive 12 dB, voicing C, -6 dBFS, 44.1 kHz, a 10 kHz sine: tube_engine leaves what is not a
// harmonic about 4 dB below the fundamental; the default factor leaves it at least 50 dB below.
TEST(HqAliasing, DefaultFactorLeavesAliasing50dBBelowA10kHzSine)
{
    const std::vector<float> x = sine(10000, -6, 2 * kRate);
    const setting hard{12, 1, 0};
    tube_engine plain;
    apply(plain, hard, kRate);
    const double plainDb = notHarmonicDb(run(plain, x), 10000);
    EXPECT_GT(plainDb, -6.0);
    tube_engine_hq hq;
    apply(hq, hard, kRate);
    EXPECT_EQ(hq.getOversampling(), tube_engine_hq::kDefaultOversampling);
    const double hqDb = notHarmonicDb(run(hq, x), 10000);
    EXPECT_LT(hqDb, -50.0) << "tube_engine: " << plainDb << " dB";
    RecordProperty("not_harmonic_db", std::to_string(hqDb));
}

// With the shaper linear, the whole processor (filters, the antiderivative's mean and the filter
// that flattens it) passes 20 Hz to 20 kHz as tube_engine does, within 0.05 dB.
TEST_P(hq_factor_test, LinearSettingIsFlatTo20kHz)
{
    for (const double f : {20.0, 1000.0, 5000.0, 10000.0, 15000.0, 18000.0, 20000.0}) {
        const std::vector<float> x = sine(f, -20, 2 * kRate);
        tube_engine plain;
        apply(plain, setting{}, kRate);
        tube_engine_hq hq;
        apply(hq, setting{}, kRate);
        hq.setOversampling(GetParam());
        const double want = binPower(run(plain, x), kRate, kRate, f);
        const double got = binPower(run(hq, x), kRate, kRate, f);
        EXPECT_NEAR(10 * std::log10(got / want), 0.0, 0.05) << f << " Hz";
    }
}

// The same setting at each factor: the antiderivative's mean takes each factor well past what
// the shaper alone leaves there (about 16, 32, 46 and 57 dB).
TEST(HqAliasing, EachFactorLeavesLessThanItsFigure)
{
    const std::vector<float> x = sine(10000, -6, 2 * kRate);
    const setting hard{12, 1, 0};
    const double mostDb[tube_oversampling::kFactorCount] = {-28, -54, -72, -87};
    for (int32_t index = 0; index < tube_oversampling::kFactorCount; ++index) {
        tube_engine_hq hq;
        apply(hq, hard, kRate);
        hq.setOversampling(index);
        EXPECT_LT(notHarmonicDb(run(hq, x), 10000), mostDb[index]) << factorName(index);
    }
}

// Every path of the engine loop (the base one and, where the processor has them, AVX2 and
// AVX-512) gives the same bits, with and without levelling, through a crossfade and a drive's
// ramp, in blocks of odd lengths, at each factor.
TEST(HqPaths, EveryPathGivesTheSameBits)
{
    std::vector<float> x = sine(997, -3, kRate / 2);
    for (size_t n = 0; n < x.size(); ++n)
        x[n] += static_cast<float>(0.3 * std::sin(2 * kPi * 7919.0 * n / kRate));
    const auto render = [&](int32_t index) {
        tube_engine_hq hq;
        apply(hq, setting{9, 1, 1}, kRate);
        hq.setOversampling(index);
        std::vector<float> out(x.size()), out2(x.size());
        size_t at = 0;
        for (const int32_t block : {1, 37, 512, 64, 3}) {
            for (int repeat = 0; repeat < 8 && at < x.size(); ++repeat) {
                const int32_t n = static_cast<int32_t>(std::min<size_t>(block, x.size() - at));
                float *ins[2] = {x.data() + at, x.data() + at};
                float *outs[2] = {out.data() + at, out2.data() + at};
                hq.processBlock(ins, outs, n);
                at += n;
            }
            hq.setLeveller(at % 2 == 0 ? 0 : 1);
            hq.setDrive(static_cast<float>(at % 12));
        }
        while (at < x.size()) {
            const int32_t n = static_cast<int32_t>(std::min<size_t>(256, x.size() - at));
            float *ins[2] = {x.data() + at, x.data() + at};
            float *outs[2] = {out.data() + at, out2.data() + at};
            hq.processBlock(ins, outs, n);
            at += n;
        }
        return out;
    };
    for (int32_t index = 0; index < tube_oversampling::kFactorCount; ++index) {
        ASSERT_TRUE(tube_block::use(tube_block::path::base));
        const std::vector<float> want = render(index);
        for (int p = 1; p < tube_block::kPaths; ++p) {
            const auto path = static_cast<tube_block::path>(p);
            if (!tube_block::use(path))
                continue;
            const std::vector<float> got = render(index);
            for (size_t n = 0; n < want.size(); ++n)
                ASSERT_EQ(got[n], want[n])
                    << tube_block::nameOf(path) << " at " << factorName(index) << ", frame " << n;
        }
    }
    tube_block::useAutomatic();
}

// Largest step between neighbouring output samples over a span.
double largestStep(const std::vector<float> &y, size_t from, size_t to)
{
    double worst = 0;
    for (size_t n = from + 1; n < to; ++n)
        worst = std::max(worst, std::fabs(static_cast<double>(y[n]) - y[n - 1]));
    return worst;
}

// A change while a 100 Hz sine plays moves the output no faster than the settled sine before
// and after it does: no click from a gain's step or a switch's jump.
TEST(HqSmoothing, ChangesMoveWithoutAClick)
{
    struct change {
        const char *name;
        void (*make)(tube_engine_hq &);
    };
    const change changes[] = {
        {"input gain +12 dB", [](tube_engine_hq &e) { e.setInputGain(12); }},
        {"output level -12 dB", [](tube_engine_hq &e) { e.setOutputGain(-12); }},
        {"drive 12 dB", [](tube_engine_hq &e) { e.setDrive(12); }},
        {"voicing C", [](tube_engine_hq &e) { e.setVoicing(1); }},
        {"levelling on", [](tube_engine_hq &e) { e.setLeveller(1); }},
    };
    const std::vector<float> x = sine(100, -12, kRate);
    for (const change &c : changes) {
        tube_engine_hq hq;
        apply(hq, setting{}, kRate);
        std::vector<float> y(x.size()), y2(x.size());
        const int32_t half = kRate / 2;
        for (int32_t at = 0; at < kRate; at += 512) {
            if (at == half - half % 512)
                c.make(hq);
            const int32_t n = std::min<int32_t>(512, kRate - at);
            float *ins[2] = {const_cast<float *>(x.data()) + at,
                             const_cast<float *>(x.data()) + at};
            float *outs[2] = {y.data() + at, y2.data() + at};
            hq.processBlock(ins, outs, n);
        }
        const size_t changeAt = half - half % 512;
        const double before = largestStep(y, changeAt - 4410, changeAt);
        const double after = largestStep(y, kRate - 4410, kRate);
        const double during = largestStep(y, changeAt, changeAt + 4410);
        EXPECT_LT(during, 1.25 * std::max(before, after)) << c.name;
    }
}

// An output buffer may be the input's memory, and each channel is processed on its own.
TEST(HqRouting, InPlaceAndChannelsApart)
{
    const std::vector<float> a = sine(440, -6, 4096), b = sine(3000, -3, 4096);
    tube_engine_hq separate, inPlace;
    apply(separate, setting{9, 1, 1}, kRate);
    apply(inPlace, setting{9, 1, 1}, kRate);
    std::vector<float> o1(4096), o2(4096), i1 = a, i2 = b;
    float *ins[2] = {const_cast<float *>(a.data()), const_cast<float *>(b.data())};
    float *outs[2] = {o1.data(), o2.data()};
    separate.processBlock(ins, outs, 4096);
    float *same[2] = {i1.data(), i2.data()};
    inPlace.processBlock(same, same, 4096);
    EXPECT_EQ(o1, i1);
    EXPECT_EQ(o2, i2);
    EXPECT_NE(o1, o2);
}

// An instance on the heap is aligned for its lanes and runs (32-bit MinGW's malloc gives 8).
TEST(HqRouting, HeapInstanceIsAlignedAndRuns)
{
    for (int i = 0; i < 8; ++i) {
        const auto hq = std::make_unique<tube_engine_hq>();
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(hq.get()) % alignof(tube_engine_hq), 0u);
        apply(*hq, setting{6, 1, 1}, kRate);
        const std::vector<float> y = run(*hq, sine(1000, -6, 4096));
        EXPECT_GT(*std::max_element(y.begin(), y.end()), 0.1f);
    }
}

// Silence stays silence, and a NaN or infinite input leaves the processor working.
TEST(HqFaults, SilenceAndAbsurdInputs)
{
    tube_engine_hq hq;
    apply(hq, setting{12, 1, 1, 12, 0}, kRate);
    std::vector<float> zeros(2048, 0.0f);
    for (float v : run(hq, zeros))
        ASSERT_EQ(v, 0.0f);
    std::vector<float> bad(2048, 0.0f);
    bad[10] = std::numeric_limits<float>::quiet_NaN();
    bad[20] = std::numeric_limits<float>::infinity();
    bad[30] = -std::numeric_limits<float>::infinity();
    for (float v : run(hq, bad))
        ASSERT_TRUE(std::fabs(v) <= 0.9999f);
    const std::vector<float> after = run(hq, sine(1000, -6, 8192));
    EXPECT_GT(*std::max_element(after.begin() + 4096, after.end()), 0.1f);
}

// A factor changed while a signal plays: the next block starts the filters afresh and the
// output lines up with tube_engine's again, at the new latency.
TEST(HqLatency, FactorChangedWhilePlayingRelocks)
{
    std::vector<float> x(kRate);
    for (size_t n = 0; n < x.size(); ++n)
        x[n] = static_cast<float>(0.3 * std::sin(2 * kPi * 1013.0 * n / kRate) +
                                  0.1 * std::sin(2 * kPi * 7919.0 * n / kRate));
    tube_engine plain;
    apply(plain, setting{}, kRate);
    const std::vector<float> want = run(plain, x);
    tube_engine_hq hq;
    apply(hq, setting{}, kRate);
    hq.setOversampling(0);
    std::vector<float> got(x.size()), got2(x.size());
    const int32_t half = kRate / 2 - (kRate / 2) % 512;
    for (int32_t at = 0; at < kRate; at += 512) {
        if (at == half)
            hq.setOversampling(3);
        const int32_t n = std::min<int32_t>(512, kRate - at);
        float *ins[2] = {x.data() + at, x.data() + at};
        float *outs[2] = {got.data() + at, got2.data() + at};
        hq.processBlock(ins, outs, n);
    }
    const int32_t latency = tube_engine_hq::latencyOf(3);
    ASSERT_EQ(hq.latency(), latency);
    double worst = 0;
    for (int32_t n = half + 2000; n + latency < kRate; ++n)
        worst = std::max(worst, std::fabs(static_cast<double>(got[n + latency]) - want[n]));
    EXPECT_LT(worst, 1e-3);
}

// The latency follows the factor set, for the host to read before the next block.
TEST(HqLatency, FollowsTheFactor)
{
    tube_engine_hq hq;
    EXPECT_EQ(hq.latency(), tube_engine_hq::latencyOf(tube_engine_hq::kDefaultOversampling));
    // The filters' delay, the antiderivative's half sample and the flattening filter's, padded
    // to whole host samples.
    const int32_t want[tube_oversampling::kFactorCount] = {59, 62, 63, 63};
    for (int32_t index = 0; index < tube_oversampling::kFactorCount; ++index) {
        hq.setOversampling(index);
        EXPECT_EQ(hq.latency(), want[index]) << factorName(index);
        EXPECT_EQ(hq.latency(), tube_engine_hq::latencyOf(index));
    }
    hq.setOversampling(99);
    EXPECT_EQ(hq.getOversampling(), tube_oversampling::kFactorCount - 1);
}

} // namespace
