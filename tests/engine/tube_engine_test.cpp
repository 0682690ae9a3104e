// Tests of tube_engine: settings, signal chain, routing, peaks, levelling, faults, fast loop.
#include "engine/block_loop.h"
#include "engine/float_guards.h"
#include "engine/tube_engine.h"
#include "engine/tube_engine_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// Infinity as a double stands for the expected input peak of infinite samples and, put into the
// reference's settings as its levelled limit, switches that limit off, since min(x, infinity) is
// x.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = 3.14159265358979323846;
constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();
constexpr float kInff = std::numeric_limits<float>::infinity();

// The defaults are neutral: voicing 0 at 0 dB drive gives a shaper slope and a makeup gain of
// exactly 1, and levelling is off. A test therefore sets only the fields it is about, and whatever
// else it measures comes from the DC blocker and the clips.
struct setup {
    int32_t voicing = 0;
    float driveDb = 0;
    float inputDb = 0;
    float outputDb = 0;
    int32_t leveller = 0;
    float sampleRate = 44100;
    bool stereoIn = false;
    bool stereoOut = false;
};

// Settings only. Tests that need a particular channel state seed it with setChannelState after
// this call, and one test applies a second setup to an engine that has already run to show that
// nothing of the first lingers.
void apply(tube_engine &e, const setup &s)
{
    e.setSampleRate(s.sampleRate);
    e.setInputGain(s.inputDb);
    e.setOutputGain(s.outputDb);
    e.setVoicing(s.voicing);
    e.setDrive(s.driveDb);
    e.setLeveller(s.leveller);
    e.setStereoInput(s.stereoIn);
    e.setStereoOutput(s.stereoOut);
}

// Runs one mono block (input 1 to output 1) and returns the output.
std::vector<float> runMono(tube_engine &e, std::vector<float> in)
{
    // The fill value lies far outside the output range of about -1 to 1, so a frame the engine
    // failed to write would stand out in any comparison.
    std::vector<float> out(in.size(), -7.0f);
    // The second entries are null, so the engine must have both stereo flags off when this helper
    // is used.
    float *ins[2] = {in.data(), nullptr};
    float *outs[2] = {out.data(), nullptr};
    e.processBlock(ins, outs, static_cast<int32_t>(in.size()));
    return out;
}

// The shaper curve as the processor defines it: p(p(x)) above 0, max(-1, x h^2) otherwise.
double shape(double h, double x)
{
    // With p(x) = x (h - (h - 1) x), p(0) = 0 and p(1) = 1 for every h. For h = 1.99526 and x =
    // 0.25 the first pass gives 0.436612 and the second 0.681428. Past x = h / (h - 1) p turns
    // negative, which is the fold the levelling tests look for.
    if (x > 0) {
        x = x * (h - (h - 1.0) * x);
        return x * (h - (h - 1.0) * x);
    }
    // The slope h^2 equals that of p(p(x)) at zero, so the two halves meet without a kink. At h =
    // 1.99526 an input of -0.25 becomes -0.995268, just short of the floor at -1.
    x = x * (h * h);
    return x < -1.0 ? -1.0 : x;
}

// Stricter than ==: +0 and -0 differ here, while two NaNs with the same bits agree. The
// comparisons with a {0, 0, 0} state therefore demand positive zeros.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Compares field by field, so a difference in the levelling envelope counts even when the two DC
// blocker values agree.
bool sameState(const tube_engine::channel_state &a, const tube_engine::channel_state &b)
{
    return sameBits(a.dcPrevIn, b.dcPrevIn) && sameBits(a.dcPrevOut, b.dcPrevOut) &&
           sameBits(a.envelope, b.envelope);
}

// Checked ahead of the comparison with a zero state, so that a leftover infinity or NaN is
// reported as such rather than as a mere mismatch.
bool allFinite(const tube_engine::channel_state &s)
{
    return std::isfinite(s.dcPrevIn) && std::isfinite(s.dcPrevOut) && std::isfinite(s.envelope);
}

// ---------------------------------------------------------------------------------------------
// Settings and derived values

TEST(EngineSettings, ShaperSlopeAndMakeupFollowDriveAndVoicing)
{
    struct row {
        int32_t voicing;
        float driveDb;
        double shaperGain;
        double makeupGain;
    };
    // The rows follow slope = 10^(dB / 40), with 12 dB added for any voicing but 0, and makeup =
    // slope^-0.3. Voicing 1 at 6 dB counts as 18 dB: 10^0.45 = 2.81838, and 2.81838^-0.3 =
    // 0.732825. The divisor is 40 and not 20 because the shaper applies its curve twice, so a
    // small signal sees the slope squared.
    const row rows[] = {
        {0, 0, 1.0, 1.0},
        {0, 6, 1.41254, 0.901571},
        {0, 12, 1.99526, 0.812831},
        {1, 0, 1.99526, 0.812831},
        {1, 6, 2.81838, 0.732825},
        {1, 12, 3.98107, 0.660693},
        {-3, 12, 3.98107, 0.660693}, // any voicing but 0 is C
    };
    for (const row &r : rows) {
        SCOPED_TRACE("voicing " + std::to_string(r.voicing) + ", drive " +
                     std::to_string(r.driveDb));
        // Each setter recomputes both derived values, whichever of the two comes last.
        tube_engine driveLast, voicingLast;
        driveLast.setVoicing(r.voicing);
        driveLast.setDrive(r.driveDb);
        voicingLast.setDrive(r.driveDb);
        voicingLast.setVoicing(r.voicing);
        for (const tube_engine *e : {&driveLast, &voicingLast}) {
            // The tolerances are half a unit of the table's last digit: five decimals for the
            // slope, six for the makeup gain.
            EXPECT_NEAR(e->getShaperGain(), r.shaperGain, 5e-6);
            EXPECT_NEAR(e->getMakeupGain(), r.makeupGain, 5e-7);
        }
    }
}

// Unlike the rounded table, this compares the two settings to within a few units in the last
// place, so the 12 dB offset has to enter before both derived values are computed.
TEST(EngineSettings, VoicingCIsVoicingVWithTwelveDbMoreDrive)
{
    tube_engine c, v;
    c.setVoicing(1);
    c.setDrive(0);
    v.setVoicing(0);
    v.setDrive(12);
    EXPECT_DOUBLE_EQ(c.getShaperGain(), v.getShaperGain());
    EXPECT_DOUBLE_EQ(c.getMakeupGain(), v.getMakeupGain());
}

TEST(EngineSettings, EnvelopeCoefficientsAt44100)
{
    tube_engine e;
    e.setSampleRate(44100);
    // The coefficient is 0.5^(1 / samples in the half time). 10 us at 44.1 kHz are 0.441 samples,
    // so the attack is 0.5^2.2676 = 0.207679. The release spans 4410 samples, which gives
    // 0.999843.
    EXPECT_NEAR(e.getAttackCoeff(), 0.207679, 1e-6);
    EXPECT_NEAR(e.getReleaseCoeff(), 0.999843, 1e-6);
    // Half of the gap closes every 10 us while rising and every 0.1 s while falling.
    e.setSampleRate(96000);
    // Raising the coefficient to the number of samples in the half time must give one half again.
    // At 96 kHz the exponents are 0.96 for the attack and 9600 for the release, which shows that
    // both follow the sample rate.
    EXPECT_NEAR(std::pow(e.getAttackCoeff(), 96000 * 0.00001), 0.5, 1e-12);
    EXPECT_NEAR(std::pow(e.getReleaseCoeff(), 96000 * 0.1), 0.5, 1e-12);
}

TEST(EngineSettings, GainsAreLinearAndLevellingLimitsAreReciprocal)
{
    tube_engine e;
    e.setInputGain(12);
    e.setOutputGain(-12);
    // Gains use 10^(dB / 20), so 12 dB gives 3.981072 and -12 dB gives 0.251189.
    EXPECT_NEAR(e.getInputGain(), 3.981072, 1e-6);
    EXPECT_NEAR(e.getOutputGain(), 0.251189, 1e-6);
    // The floor is 10^-1.8, or -36 dB, and the largest gain is 10^1.8. Their product has to be 1
    // so that the gain 1 / envelope reaches its cap exactly where the envelope meets the floor,
    // without a jump.
    EXPECT_NEAR(e.getLevelFloor(), 0.0158489, 1e-7);
    EXPECT_NEAR(e.getMaxLevelGain(), 63.0957, 1e-4);
    EXPECT_NEAR(e.getLevelFloor() * e.getMaxLevelGain(), 1.0, 1e-15);
}

// ---------------------------------------------------------------------------------------------
// The signal chain

// The DC blocker's previous input after the first sample of a fresh engine is the shaper's output.
TEST(EngineChain, ShaperCurves)
{
    struct row {
        int32_t voicing;
        float input;
        double shaped;
    };
    // The curve is not monotonic at high slopes. For h = 3.98107 an input of 0.5 leaves the first
    // pass at 1.245, beyond 1, and the second pass folds it down to 0.334776, while 1.0 still maps
    // to 1.0. The bound -0.0630957 quoted below is -1 / h^2, which is why -0.064 is clamped and
    // -0.06 is not.
    const row rows[] = {
        // h = 1.99526 (voicing V, 12 dB)
        {0, 0.25f, 0.681428},
        {0, 0.5f, 0.936015},
        {0, 1.0f, 1.0},
        {0, -0.25f, -0.995268},
        {0, -0.5f, -1.0},
        // h = 3.98107 (voicing C, 12 dB): below -0.0630957 everything is -1
        {1, 0.5f, 0.334776},
        {1, 1.0f, 1.0},
        {1, -0.064f, -1.0},
        {1, -0.5f, -1.0},
        {1, -1.0f, -1.0},
        {1, -0.06f, -0.950936},
    };
    for (const row &r : rows) {
        SCOPED_TRACE("voicing " + std::to_string(r.voicing) + ", x " + std::to_string(r.input));
        tube_engine e;
        setup s;
        s.voicing = r.voicing;
        s.driveDb = 12;
        apply(e, s);
        // One sample on a fresh engine is essential here: the DC blocker's state is still zero, so
        // it passes the shaped value unchanged, and its stored previous input can be read as the
        // shaper's output.
        const std::vector<float> out = runMono(e, {r.input});
        EXPECT_NEAR(e.getChannelState(0).dcPrevIn, r.shaped, 1e-6);
        // The output level is 0 dB and the products stay below the output clip, so makeup is the
        // one factor left between the shaped value and the output.
        EXPECT_NEAR(out[0], r.shaped * e.getMakeupGain(), 2e-6);
    }
}

TEST(EngineChain, NeutralSettingsGiveTheDcBlockerStepResponse)
{
    tube_engine e;
    apply(e, setup{});
    // Leading silence must leave the DC blocker at rest, so the step in the next block starts from
    // a zero state even though the engine has already run.
    runMono(e, std::vector<float>(64, 0.0f));
    const std::vector<float> out = runMono(e, std::vector<float>(1000, 0.5f));
    // The recurrence is y = x - previous x + 0.99829175 * previous y. The first output is the
    // whole step of 0.5. After that the input difference is zero and the pole alone acts: 0.5 *
    // 0.99829175 = 0.499145875.
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_FLOAT_EQ(out[1], 0.499145875f);
    EXPECT_FLOAT_EQ(out[2], 0.498293209f);
    // Each output is the previous one times the pole, down to about 0.0906 after 1000 samples.
    EXPECT_NEAR(out[999], 0.5 * std::pow(0.99829175, 999), 1e-6);
}

TEST(EngineChain, SilenceGivesExactZerosForEverySetting)
{
    std::vector<setup> setups;
    for (int32_t voicing : {0, 1})
        for (float drive : {0.0f, 6.0f, 12.0f})
            for (float inDb : {-6.0f, 0.0f, 12.0f})
                for (int32_t leveller : {0, 1, 2}) {
                    // The loops give 2 * 3 * 3 * 3 = 54 setups, including leveller mode 2, which
                    // does not level. Output gain stays at -6 dB because a finite gain cannot turn
                    // zero into anything else.
                    setup s;
                    s.voicing = voicing;
                    s.driveDb = drive;
                    s.inputDb = inDb;
                    s.outputDb = -6;
                    s.leveller = leveller;
                    setups.push_back(s);
                }
    // The decibel values overflow to infinite gains, and infinity times zero is NaN. Exact zeros
    // therefore depend on the engine treating NaN as silence, and not just on multiplying zeros.
    setup extreme; // infinite input gain and shaper slope, levelling on
    extreme.inputDb = 1e30f;
    extreme.driveDb = 1e30f;
    extreme.outputDb = 1e30f;
    extreme.leveller = 1;
    setups.push_back(extreme);

    for (const setup &s : setups) {
        SCOPED_TRACE("voicing " + std::to_string(s.voicing) + ", drive " +
                     std::to_string(s.driveDb) + ", input " + std::to_string(s.inputDb) +
                     ", leveller " + std::to_string(s.leveller));
        tube_engine e;
        apply(e, s);
        // Three blocks show that no residue builds up in the state from one block to the next. 257
        // is one more than a power of two, so a loop that works in groups of 2, 4 or 8 frames has
        // one frame left over.
        for (int block = 0; block < 3; ++block) {
            for (float v : runMono(e, std::vector<float>(257, 0.0f)))
                ASSERT_EQ(v, 0.0f);
        }
        // Starting from -1 proves that the read-out writes both values, since a peak of zero would
        // otherwise look the same as an untouched variable.
        double in = -1, out = -1;
        e.readPeaks(in, out);
        EXPECT_EQ(in, 0.0);
        EXPECT_EQ(out, 0.0);
    }
}

TEST(EngineChain, InputPeakIsTakenBeforeTheInputClip)
{
    struct row {
        float input;
        double peak;
        double shaperInput; // with h = 1 the shaper passes its input
    };
    // The sample 2.0 is the telling one: with h = 1 the shaper would pass it as 2.0, so a stored
    // value of 1.0 must come from the input clip. For -3.0 the shaper's own floor would give -1 as
    // well. All values are exact in binary and the gains are 1, which allows exact comparison.
    for (const row &r : {row{2.0f, 2.0, 1.0}, row{-3.0f, 3.0, -1.0}, row{0.75f, 0.75, 0.75}}) {
        SCOPED_TRACE(r.input);
        tube_engine e;
        apply(e, setup{});
        runMono(e, {r.input});
        EXPECT_EQ(e.getChannelState(0).dcPrevIn, r.shaperInput);
        double in = 0, out = 0;
        e.readPeaks(in, out);
        EXPECT_EQ(in, r.peak);
    }
}

TEST(EngineChain, OutputPeakIsTakenBeforeTheSafetyClip)
{
    // A full-scale first sample leaves the DC blocker as is; the output level makes it 1.2.
    for (float sign : {1.0f, -1.0f}) {
        tube_engine e;
        setup s;
        // 20 log10(1.2) is about 1.58 dB. The setting is a float, so the gain it yields is 1.2
        // only to within rounding, hence the tolerance on the peak below.
        s.outputDb = static_cast<float>(20.0 * std::log10(1.2));
        apply(e, s);
        const std::vector<float> out = runMono(e, {sign});
        // The clip stops at 0.99989998 rather than at full scale, with the same magnitude for both
        // signs, while the peak still reports the 1.2 from before it.
        EXPECT_EQ(out[0], sign * 0.99989998f);
        double in = 0, peak = 0;
        e.readPeaks(in, peak);
        EXPECT_NEAR(peak, 1.2, 1e-6);
    }
}

// ---------------------------------------------------------------------------------------------
// Channel layouts and buffers

TEST(EngineRouting, ChannelLayouts)
{
    const int n = 300;
    std::vector<float> left(n), right(n);
    for (int i = 0; i < n; ++i) {
        left[i] = 0.8f * std::sin(0.05f * i);
        right[i] = 0.3f * std::cos(0.11f * i);
    }
    // Channel 2 starts with distinct non-zero values so that a change, a swap of fields or a reset
    // to zero would all be visible. They are powers of two and therefore exact.
    const tube_engine::channel_state before2 = {0.25, 0.125, 0.5};
    setup stereo;
    stereo.driveDb = 6;
    stereo.leveller = 1;
    stereo.stereoIn = stereo.stereoOut = true;
    // The full stereo run is the yardstick. Its outputs, channel 2 state and peaks are what the
    // other layouts are compared with, so it gets the same seeded state as they do.
    tube_engine full;
    apply(full, stereo);
    full.setChannelState(1, before2);
    std::vector<float> expect1(n), expect2(n);
    {
        float *ins[2] = {left.data(), right.data()};
        float *outs[2] = {expect1.data(), expect2.data()};
        full.processBlock(ins, outs, n);
    }
    const std::vector<float> untouched(n, 9.0f);

    struct row {
        const char *name;
        bool stereoIn, stereoOut;
    };
    // The four rows cover all combinations of the two flags. With one input and two outputs, the
    // second output must be a copy of the first, not a separate run of channel 2.
    for (const row &r : {row{"stereo", true, true}, row{"mono in, two outputs", false, true},
                         row{"two inputs, one output", true, false}, row{"mono", false, false}}) {
        SCOPED_TRACE(r.name);
        tube_engine e;
        setup s = stereo;
        s.stereoIn = r.stereoIn;
        s.stereoOut = r.stereoOut;
        apply(e, s);
        e.setChannelState(1, before2);
        std::vector<float> out1(untouched), out2(untouched);
        // Entries that are not read are null pointers.
        float *ins[2] = {left.data(), r.stereoIn ? right.data() : nullptr};
        float *outs[2] = {out1.data(), r.stereoOut ? out2.data() : nullptr};
        e.processBlock(ins, outs, n);

        // Channel 1 never depends on channel 2.
        EXPECT_EQ(out1, expect1);
        if (!r.stereoOut)
            EXPECT_EQ(out2, untouched);
        else if (r.stereoIn)
            EXPECT_EQ(out2, expect2);
        else
            EXPECT_EQ(out2, out1);
        // Channel 2's state only moves while its input is present.
        EXPECT_EQ(sameState(e.getChannelState(1), before2), !r.stereoIn);
        // Holds for "two inputs, one output" too: channel 2 is processed in full, and its state
        // and peaks match the stereo run even though its result is written nowhere.
        if (r.stereoIn) {
            EXPECT_TRUE(sameState(e.getChannelState(1), full.getChannelState(1)));
        }
        // The peaks cover every channel that is processed.
        double in = 0, out = 0;
        e.readPeaks(in, out);
        if (r.stereoIn) {
            EXPECT_EQ(in, full.getInputPeak());
            EXPECT_EQ(out, full.getOutputPeak());
        } else {
            // With one input the peak has to be the largest magnitude of the left signal alone.
            // Equality is exact because the input gain is 1 and a float widens to double without
            // rounding.
            double highest = 0;
            for (float v : left)
                highest = std::max(highest, std::fabs(static_cast<double>(v)));
            EXPECT_EQ(in, highest);
        }
    }
}

TEST(EngineRouting, StereoChannelsAreIndependent)
{
    const int n = 200;
    std::vector<float> left(n), right(n);
    for (int i = 0; i < n; ++i) {
        left[i] = 0.9f * std::sin(0.03f * i);
        right[i] = 0.2f * std::sin(0.07f * i + 1);
    }
    setup s;
    s.voicing = 1;
    s.driveDb = 9;
    s.leveller = 1;
    tube_engine monoL, monoR, both;
    apply(monoL, s);
    apply(monoR, s);
    // The stereo flags are set after the two mono engines have been configured, since runMono
    // hands those engines null second channels.
    s.stereoIn = s.stereoOut = true;
    apply(both, s);
    std::vector<float> outL(n), outR(n);
    float *ins[2] = {left.data(), right.data()};
    float *outs[2] = {outL.data(), outR.data()};
    both.processBlock(ins, outs, n);
    // The levels differ widely, 0.9 against 0.2, so an envelope shared between the channels would
    // change the levelling gain and with it the output of at least one side.
    EXPECT_EQ(outL, runMono(monoL, left));
    EXPECT_EQ(outR, runMono(monoR, right));
}

TEST(EngineRouting, InPlaceProcessingMatchesSeparateBuffers)
{
    const int n = 333;
    std::vector<float> left(n), right(n);
    for (int i = 0; i < n; ++i) {
        // The 1.3 amplitude drives the left channel into the input clip, so clipping is covered
        // for shared buffers as well.
        left[i] = 1.3f * std::sin(0.02f * i);
        right[i] = 0.6f * std::sin(0.09f * i);
    }
    setup s;
    s.driveDb = 12;
    s.leveller = 1;
    s.stereoIn = s.stereoOut = true;
    tube_engine separate, inPlace;
    apply(separate, s);
    apply(inPlace, s);
    std::vector<float> outL(n), outR(n);
    float *ins[2] = {left.data(), right.data()};
    float *outs[2] = {outL.data(), outR.data()};
    // This run must come first, because the in-place run overwrites left and right, which are its
    // inputs. That run works only if the engine has read a frame before it writes the same frame.
    separate.processBlock(ins, outs, n);
    inPlace.processBlock(ins, ins, n);
    EXPECT_EQ(left, outL);
    EXPECT_EQ(right, outR);
}

// ---------------------------------------------------------------------------------------------
// Peaks

TEST(EnginePeaks, ReadOutLeavesTheClearingToTheNextBlock)
{
    tube_engine e;
    apply(e, setup{});
    runMono(e, {0.5f, -0.9f, 0.1f});
    double in = 0, out = 0;
    e.readPeaks(in, out);
    EXPECT_FLOAT_EQ(in, 0.9f);
    // The output peak exceeds the input's because the DC blocker adds to the swing: after 0.5, the
    // sample -0.9 gives -0.9 - 0.5 + 0.99829 * 0.5 = -0.90085.
    EXPECT_GT(out, 0.9);
    // The read-out itself clears nothing.
    double in2 = 0, out2 = 0;
    e.readPeaks(in2, out2);
    EXPECT_EQ(in2, in);
    EXPECT_EQ(out2, out);
    // An empty block carries out the pending reset.
    float *none[2] = {nullptr, nullptr};
    // With zero frames neither buffer is touched, so null pointers are allowed, yet the block
    // still has to carry out the reset that the read-out requested.
    e.processBlock(none, none, 0);
    e.readPeaks(in, out);
    EXPECT_EQ(in, 0.0);
    EXPECT_EQ(out, 0.0);
}

TEST(EnginePeaks, AccumulateAcrossBlocksUntilReadOut)
{
    tube_engine e;
    apply(e, setup{});
    runMono(e, {0.7f});
    runMono(e, {0.2f});
    double in = 0, out = 0;
    e.readPeaks(in, out);
    EXPECT_FLOAT_EQ(in, 0.7f);
    // The reset must happen before this block's sample is counted. If it were missing the peak
    // would stay at 0.7, and if it came after the sample the peak would be 0 instead of 0.2.
    runMono(e, {0.2f});
    e.readPeaks(in, out);
    EXPECT_FLOAT_EQ(in, 0.2f);
}

// ---------------------------------------------------------------------------------------------
// Levelling

TEST(EngineLevelling, QuietEnvelopeGetsTheLargestGainAndItsInverse)
{
    tube_engine e;
    setup s;
    s.driveDb = 12;
    s.leveller = 1;
    apply(e, s);
    // The envelope rises from 0 to 0.001 * (1 - 0.207679) = 0.000792, far below the floor of
    // 0.0158, so the gain is capped at 63.0957 instead of being 1 / envelope.
    runMono(e, {0.001f});
    const tube_engine::channel_state st = e.getChannelState(0);
    const double x = static_cast<double>(0.001f);
    EXPECT_LE(st.envelope, e.getLevelFloor());
    EXPECT_NEAR(st.envelope, x * (1 - e.getAttackCoeff()), 1e-15);
    const double h = e.getShaperGain(), g = e.getMaxLevelGain();
    // The sample is raised to 0.0631, shaped to about 0.2285 and divided by the same gain, giving
    // about 0.00362. Undoing the gain after the shaper is what makes levelling change the amount
    // of drive and not the loudness.
    EXPECT_NEAR(st.dcPrevIn, shape(h, x * g) / g, 1e-12);
}

// The rates hosts run at; the envelope's coefficients, and so its onsets, depend on the rate.
const float kRates[] = {44100, 48000, 88200, 96000, 176400, 192000};

TEST(EngineLevelling, EnvelopeRisesFastFallsSlowlyAndSetsTheGain)
{
    struct row {
        const char *name;
        double envelope;
        float input;
        bool rising;
    };
    // All three envelopes stay above the levelling floor, so the gain is 1 / envelope with no cap.
    // In the "holding" row input and envelope are equal, and the envelope stays at 0.25 whichever
    // coefficient is applied.
    for (float rate : kRates)
        for (const row &r : {row{"rising", 0.1, 0.8f, true}, row{"falling", 0.5, 0.25f, false},
                             row{"holding", 0.25, 0.25f, false}}) {
            SCOPED_TRACE(std::string(r.name) + " at " + std::to_string(rate));
            tube_engine e;
            setup s;
            s.voicing = 1;
            s.driveDb = 3;
            s.leveller = 1;
            s.sampleRate = rate;
            apply(e, s);
            // Zero DC blocker values keep the stored previous input equal to the shaper's output
            // after one sample; the seeded envelope sets where the movement starts.
            e.setChannelState(0, {0, 0, r.envelope});
            runMono(e, {r.input});
            const double k = r.rising ? e.getAttackCoeff() : e.getReleaseCoeff();
            const double a = r.input;
            // Rising at 44.1 kHz: 0.8 * 0.792321 + 0.1 * 0.207679 = 0.654625. The new envelope,
            // not the old one, sets the gain for the same sample.
            const double env = a * (1 - k) + r.envelope * k;
            // Continuing that example, 0.8 / 0.654625 = 1.222 stays under the limit. At 192 kHz
            // the attack coefficient is about 0.697, the envelope reaches just 0.312, and the
            // quotient of 2.56 is cut back.
            const double levelled = std::min(a / env, tube_engine::kLevelledLimit);
            const tube_engine::channel_state st = e.getChannelState(0);
            EXPECT_NEAR(st.envelope, env, 1e-12);
            EXPECT_NEAR(st.dcPrevIn, shape(e.getShaperGain(), levelled) * env, 1e-9);
        }
}

// The lowest output over frames [from, to) of a mono signal, levelling on.
float lowestOutput(const setup &s, const std::vector<float> &in, size_t from, size_t to)
{
    // The whole signal runs through a fresh engine as one block, so frames before the range still
    // shape the envelope and the DC blocker. The range must not be empty and must end within the
    // signal, because the result of the search is dereferenced.
    tube_engine e;
    apply(e, s);
    const std::vector<float> out = runMono(e, in);
    return *std::min_element(out.begin() + static_cast<std::ptrdiff_t>(from),
                             out.begin() + static_cast<std::ptrdiff_t>(to));
}

TEST(EngineLevelling, OnsetsNeverFoldTheShaperAtAnyRate)
{
    // At the onset the envelope has closed only part of the step (less the higher the rate), so
    // the levelled signal overshoots; past the shaper's turn it folds to a full-scale negative
    // click (-0.9999 at 96 kHz for a step to -20 dBFS, drive 12 dB, voicing C, without the
    // levelled limit). A rising step from silence never goes below zero, and a kick that starts
    // at its peak stays near zero in its first millisecond (voicing C at 12 dB dips to -0.004 at
    // 44.1 kHz and -0.05 at 192 kHz; a fold reaches -0.17 and more).
    struct voicing_drive {
        int32_t voicing;
        float driveDb;
    };
    const voicing_drive settings[] = {{0, 0}, {0, 6}, {0, 12}, {1, 0}, {1, 6}, {1, 12}};
    for (float rate : kRates)
        for (const voicing_drive &vd : settings) {
            SCOPED_TRACE("rate " + std::to_string(rate) + ", voicing " +
                         std::to_string(vd.voicing) + ", drive " + std::to_string(vd.driveDb));
            setup s;
            s.voicing = vd.voicing;
            s.driveDb = vd.driveDb;
            s.leveller = 1;
            s.sampleRate = rate;
            // 10 ms of silence followed by 30 ms of signal, or 441 of 1764 frames at 44.1 kHz. The
            // silence keeps the envelope at zero, which is the hardest starting point for an
            // onset.
            const size_t start = static_cast<size_t>(rate / 100), frames = 4 * start;
            // The lowest level, 0.01, lies below the levelling floor, so its gain is capped. The
            // other levels reach the region where the gain follows the envelope.
            for (float level : {0.01f, 0.1f, 0.3f, 1.0f}) {
                SCOPED_TRACE(level);
                std::vector<float> step(frames, 0.0f);
                std::fill(step.begin() + static_cast<std::ptrdiff_t>(start), step.end(), level);
                EXPECT_GE(lowestOutput(s, step, 0, frames), 0.0f);
            }
            // A 60 Hz kick falling from 0.9, its pitch sweeping down from 180 Hz.
            std::vector<float> kick(frames, 0.0f);
            // Time counts from the onset, so the cosine starts at 1 and the kick jumps from
            // silence straight to 0.9, its largest value.
            for (size_t i = start; i < frames; ++i) {
                const double t = static_cast<double>(i - start) / rate;
                kick[i] =
                    static_cast<float>(0.9 * std::exp(-30 * t) *
                                       std::cos(2 * kPi * 60 * t * (1 + 2 * std::exp(-40 * t))));
            }
            // Just the first millisecond is examined, 44 frames at 44.1 kHz, because the kick's
            // cosine later goes negative by itself and a low output would then be no sign of a
            // fold.
            EXPECT_GT(lowestOutput(s, kick, start, start + static_cast<size_t>(rate / 1000)),
                      -0.1f);
        }
}

TEST(EngineLevelling, LimitActsOnlyAboveFortyEightKilohertz)
{
    // The worst case is a full-scale step from silence: the levelled signal reaches
    // 1 / (1 - attack), below the limit at 44.1 and 48 kHz. There the engine equals the loop
    // without the limit bit for bit, for every step size and the musical signal as well; above,
    // the limit acts on the step.
    struct rate_case {
        float rate;
        bool limitActs;
    };
    // From a zero envelope the levelled value of a step is a / (a (1 - k)), independent of its
    // height once the envelope clears the floor. That is 1.262 at 44.1 kHz, 1.309 at 48 kHz and
    // 1.837 at 88.2 kHz, so the limit must lie between the last two.
    const rate_case cases[] = {{44100, false}, {48000, false}, {88200, true},
                               {96000, true},  {176400, true}, {192000, true}};
    const int n = 2048;
    std::vector<std::vector<float>> signals;
    // The full-scale step has to stay first, because the check after the loop takes its verdict
    // from signal 0.
    for (float level : {1.0f, 0.5f, 0.1f, 0.01f}) {
        std::vector<float> step(n, 0.0f);
        std::fill(step.begin() + n / 2, step.end(), level);
        signals.push_back(step);
    }
    std::vector<float> music(n);
    for (int i = 0; i < n; ++i)
        music[i] = 0.7f * std::sin(0.0313f * i) + 0.2f * std::sin(0.41f * i);
    signals.push_back(music);
    for (const rate_case &rc : cases)
        for (int32_t voicing : {0, 1}) {
            SCOPED_TRACE("rate " + std::to_string(rc.rate) + ", voicing " +
                         std::to_string(voicing));
            setup s;
            s.voicing = voicing;
            s.driveDb = 12;
            s.leveller = 1;
            s.sampleRate = rc.rate;
            bool anyDiffers = false;
            for (size_t i = 0; i < signals.size(); ++i) {
                tube_engine e;
                apply(e, s);
                tube_engine_reference::settings unlimited = tube_engine_reference::settingsOf(e);
                // The reference takes over every other setting from the engine, so the limit is
                // the single difference between the two runs.
                unlimited.levelledLimit = kInf;
                // The starting state must be copied before the engine processes its block, or the
                // reference would begin from a state that has already moved.
                tube_engine_reference::state st = tube_engine_reference::stateOf(e);
                std::vector<float> in = signals[i], ref(in.size());
                float *ins[2] = {in.data(), nullptr};
                float *refOuts[2] = {ref.data(), nullptr};
                tube_engine_reference::processBlock(unlimited, st, ins, refOuts, n);
                const std::vector<float> out = runMono(e, signals[i]);
                // A byte comparison is needed for the claim that the limit leaves no trace below
                // its threshold; even a difference in the sign of a zero would show.
                const bool differs = std::memcmp(out.data(), ref.data(), n * sizeof(float)) != 0;
                // Above 48 kHz the other signals may or may not reach the limit, so nothing is
                // demanded of them there. The full-scale step is checked in both directions after
                // the loop.
                if (!rc.limitActs) {
                    EXPECT_FALSE(differs) << "signal " << i;
                }
                if (i == 0)
                    anyDiffers = differs;
            }
            EXPECT_EQ(anyDiffers, rc.limitActs) << "full-scale step";
        }
}

TEST(EngineLevelling, OnlyModeOneLevels)
{
    for (int32_t mode : {0, 2, -1, 7}) {
        SCOPED_TRACE(mode);
        setup s;
        s.driveDb = 6;
        s.leveller = mode;
        tube_engine e, off;
        apply(e, s);
        s.leveller = 0;
        apply(off, s);
        // A non-zero envelope makes the test meaningful: a mode that wrongly updated the envelope,
        // or derived a gain from it, would show up in the state or in the output. The same seed
        // goes into both engines.
        e.setChannelState(0, {0, 0, 0.3});
        off.setChannelState(0, {0, 0, 0.3});
        const std::vector<float> in = {0.01f, 0.5f, -0.5f, 0.02f};
        EXPECT_EQ(runMono(e, in), runMono(off, in));
        EXPECT_EQ(e.getChannelState(0).envelope, 0.3);
    }
}

TEST(EngineLevelling, EnvelopeSurvivesSwitchingOffAndOn)
{
    tube_engine e;
    setup s;
    s.leveller = 1;
    apply(e, s);
    runMono(e, std::vector<float>(100, 0.6f));
    // After 100 samples of 0.6 the fast attack has brought the envelope practically up to 0.6,
    // well above the 0.1 that follows.
    const double env = e.getChannelState(0).envelope;
    e.setLeveller(0);
    runMono(e, std::vector<float>(100, 0.1f));
    EXPECT_EQ(e.getChannelState(0).envelope, env);
    e.setLeveller(1);
    // Once levelling is back on, the first sample must continue from the stored envelope. Since
    // 0.1 lies below it, the release coefficient applies and the envelope moves by less than
    // 0.0001.
    runMono(e, {0.1f});
    EXPECT_NEAR(e.getChannelState(0).envelope,
                0.1f * (1 - e.getReleaseCoeff()) + env * e.getReleaseCoeff(), 1e-12);
}

// ---------------------------------------------------------------------------------------------
// Faults: non-finite samples and settings, subnormals, the caller's control word

TEST(EngineFaults, NaNSampleCountsAsSilence)
{
    setup s;
    s.voicing = 1;
    s.driveDb = 6;
    s.leveller = 1;
    std::vector<float> withNaN(64), withZero(64);
    for (int i = 0; i < 64; ++i)
        withNaN[i] = withZero[i] = 0.7f * std::sin(0.2f * i);
    // The twin gets a zero at the same frame, so identical output and state show that the NaN
    // reached neither the envelope nor the DC blocker.
    withNaN[5] = kNaNf;
    withZero[5] = 0.0f;
    tube_engine e, twin;
    apply(e, s);
    apply(twin, s);
    const std::vector<float> out = runMono(e, withNaN);
    for (float v : out)
        ASSERT_TRUE(std::isfinite(v));
    EXPECT_EQ(out, runMono(twin, withZero));
    EXPECT_TRUE(sameState(e.getChannelState(0), twin.getChannelState(0)));
    // The next block is unaffected as well.
    EXPECT_EQ(runMono(e, withZero), runMono(twin, withZero));
}

TEST(EngineFaults, InfiniteSamplesAndGains)
{
    struct row {
        const char *name;
        float inputDb;
        float sample;
        double inputPeak;
        double shaperInput;
    };
    // The peak is taken before the clip, so it may be infinite while the shaper sees 1.0 at most.
    // The silent row is different: its NaN becomes zero before the peak is measured, so the peak
    // stays 0.
    const row rows[] = {
        {"infinite sample", 0, kInff, kInf, 1.0},
        {"negative infinite sample", 0, -kInff, kInf, -1.0},
        {"silent sample, infinite gain", 1e30f, 0.0f, 0.0, 0.0}, // inf * 0 is NaN: silence
        {"small sample, infinite gain", 1e30f, 1e-3f, kInf, 1.0},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        tube_engine e;
        setup s;
        s.inputDb = r.inputDb;
        apply(e, s);
        // The trailing zero sample shows that the engine recovers at once: the stored previous
        // input is back to 0 after it, with nothing infinite left behind.
        const std::vector<float> out = runMono(e, {r.sample, 0.0f});
        EXPECT_TRUE(std::isfinite(out[0]) && std::isfinite(out[1]));
        EXPECT_EQ(e.getChannelState(0).dcPrevIn, 0.0); // the second sample
        // The tolerance covers the safety clip, which turns a shaped value of 1.0 into 0.9999.
        EXPECT_NEAR(out[0], r.shaperInput, 2e-4);
        double in = 0, outPeak = 0;
        e.readPeaks(in, outPeak);
        EXPECT_EQ(in, r.inputPeak);
    }
}

TEST(EngineFaults, NonFiniteStateStartsAfresh)
{
    struct row {
        const char *name;
        setup extreme;
    };
    std::vector<row> rows;
    {
        row r{"infinite shaper slope", {}};
        r.extreme.driveDb = 1e30f;
        rows.push_back(r);
        r = {"infinite slope, levelling", {}};
        r.extreme.driveDb = 1e30f;
        r.extreme.voicing = 1;
        r.extreme.leveller = 1;
        rows.push_back(r);
        r = {"envelope coefficients beyond 1", {}};
        // A negative rate makes the exponent negative: 0.5^(-1 / 0.441) is about 4.8. The envelope
        // then runs away from the input instead of approaching it.
        r.extreme.sampleRate = -44100;
        r.extreme.leveller = 1;
        rows.push_back(r);
    }
    // Long enough for an envelope that grows by 4.8 per sample to overflow.
    const int kFrames = 1024;
    std::vector<float> left(kFrames), right(kFrames);
    for (int i = 0; i < kFrames; ++i) {
        left[i] = 0.5f * std::sin(0.1f * i);
        right[i] = 0.5f * std::cos(0.1f * i);
    }
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        setup s = r.extreme;
        s.stereoIn = s.stereoOut = true;
        tube_engine e;
        apply(e, s);
        std::vector<float> outL(kFrames), outR(kFrames);
        float *ins[2] = {left.data(), right.data()};
        float *outs[2] = {outL.data(), outR.data()};
        e.processBlock(ins, outs, kFrames);
        for (int i = 0; i < kFrames; ++i)
            ASSERT_TRUE(std::isfinite(outL[i]) && std::isfinite(outR[i]));
        for (int c = 0; c < 2; ++c) {
            EXPECT_TRUE(allFinite(e.getChannelState(c)));
            // A state that has become non-finite is expected to be cleared entirely by the end of
            // the block, including fields that were still finite, so that the next block starts
            // like a new engine.
            EXPECT_TRUE(sameState(e.getChannelState(c), {0, 0, 0}));
        }

        // Back at sane settings the engine sounds exactly like a new one.
        setup sane;
        sane.stereoIn = sane.stereoOut = true;
        // Levelling is on so that the comparison with the fresh engine also covers the envelope
        // and not just the DC blocker.
        sane.leveller = 1;
        apply(e, sane);
        tube_engine fresh;
        apply(fresh, sane);
        std::vector<float> freshL(kFrames), freshR(kFrames);
        float *freshOuts[2] = {freshL.data(), freshR.data()};
        // Reuses outL and outR, whose contents from the extreme block have been checked by now.
        e.processBlock(ins, outs, kFrames);
        fresh.processBlock(ins, freshOuts, kFrames);
        EXPECT_EQ(outL, freshL);
        EXPECT_EQ(outR, freshR);
    }
}

// Rejects subnormals as well as infinities and NaN. It relies on the engine having restored the
// caller's control word: if subnormals still counted as zero here, the first comparison would
// accept them.
bool zeroOrNormal(double v)
{
    return v == 0.0 || std::fpclassify(v) == FP_NORMAL;
}

TEST(EngineFaults, LongSilenceDecaysToExactZeroInsteadOfSubnormals)
{
    // The DC blocker falls by 0.998 and the envelope by 0.99984 per sample; without flushing,
    // both would settle on a subnormal value that the pole no longer moves.
    tube_engine e;
    setup s;
    s.leveller = 1;
    s.stereoIn = s.stereoOut = true;
    apply(e, s);
    std::vector<float> loud(512, 0.9f), silent(8192, 0.0f), outL(8192), outR(8192);
    float *loudIns[2] = {loud.data(), loud.data()};
    float *silentIns[2] = {silent.data(), silent.data()};
    float *outs[2] = {outL.data(), outR.data()};
    e.processBlock(loudIns, outs, 512);
    // The envelope halves every 4410 samples, so it needs about 1022 * 4410 = 4.5 million samples
    // to fall below the smallest normal double. The 700 blocks give 5.7 million. The DC blocker
    // halves about every 405 samples and gets there much sooner.
    for (int block = 0; block < 700; ++block) { // 5.7 million samples, 130 s at 44.1 kHz
        e.processBlock(silentIns, outs, 8192);
        for (int c = 0; c < 2; ++c) {
            const tube_engine::channel_state st = e.getChannelState(c);
            ASSERT_TRUE(zeroOrNormal(st.dcPrevIn) && zeroOrNormal(st.dcPrevOut) &&
                        zeroOrNormal(st.envelope))
                << "block " << block;
        }
    }
    // Each value must have reached zero exactly, and the envelope has the longest way to go, so
    // this fails if the number of blocks is reduced too far.
    for (int c = 0; c < 2; ++c)
        EXPECT_TRUE(sameState(e.getChannelState(c), {0, 0, 0}));
    EXPECT_EQ(outL.back(), 0.0f);
}

TEST(EngineFaults, SubnormalInputsCountAsZero)
{
    tube_engine e, twin;
    setup s;
    s.leveller = 1;
    apply(e, s);
    apply(twin, s);
    // About 1.4e-42: subnormal as a float, but an ordinary normal number once widened to double.
    // It therefore has to be dropped no later than the conversion, since the double arithmetic
    // would not see it as subnormal.
    const float tiny = std::numeric_limits<float>::denorm_min() * 1000;
    // Guards the test itself: if this thread were already flushing subnormals, the product could
    // be zero and the rest would prove nothing.
    ASSERT_EQ(std::fpclassify(tiny), FP_SUBNORMAL);
    EXPECT_EQ(runMono(e, {tiny, -tiny, tiny}), runMono(twin, {0.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(sameState(e.getChannelState(0), {0, 0, 0}));
}

// Control words a host may have set when it calls the engine, on this processor.
#if defined(__aarch64__)
// FPCR: the default, flushing already on, round toward zero, default NaN mode.
const tube_float::control_word kCallersWords[] = {0, 1ull << 24, 3ull << 22, 1ull << 25};
#else
const tube_float::control_word kCallersWords[] = {
    0x1F80u,           // the default: all exceptions masked, nearest, no flushing
    0x1F80u | 0x8040u, // flushing already on
    0x1F80u | 0x6000u, // round toward zero
    0x1F80u | 0x0001u, // a sticky invalid-operation flag
};
#endif

TEST(EngineFaults, CallersControlWordIsRestored)
{
    // Kept so that the thread returns to its own mode after each word; otherwise the rounding and
    // flushing under test would leak into the test framework and into later tests.
    const tube_float::control_word original = tube_float::controlWord();
    // The NaN, subnormal and infinite samples, together with the infinite drive below, make the
    // block raise floating-point exceptions, so a processor that keeps the flags in its control
    // word would show them if the engine did not put the old word back.
    std::vector<float> in = {kNaNf, 0.5f, 1e-40f, kInff, 0.0f};
    for (tube_float::control_word word : kCallersWords) {
        SCOPED_TRACE(word);
        tube_engine e;
        setup s;
        s.leveller = 1;
        s.driveDb = 1e30f; // NaN arithmetic inside the block
        apply(e, s);
        tube_float::setControlWord(word);
        std::vector<float> out(in.size());
        float *ins[2] = {in.data(), nullptr};
        float *outs[2] = {out.data(), nullptr};
        e.processBlock(ins, outs, static_cast<int32_t>(in.size()));
        // Read straight after the block and before any assertion, and the original is put back
        // before the comparison, so that the framework's own arithmetic runs in the normal mode.
        const tube_float::control_word after = tube_float::controlWord();
        tube_float::setControlWord(original);
        // Demands the whole word: flushing and rounding modes as the caller had them, flags raised
        // inside the block gone, and a flag that was set beforehand still set.
        EXPECT_EQ(after, word);
    }
}

// ---------------------------------------------------------------------------------------------
// The fast loop against the sample-by-sample reference

struct layout {
    bool stereoIn, stereoOut;
};

// Runs body once on every instruction set this processor has, then with the choice per block.
template <class Body> void onEveryPath(Body body)
{
    for (int p = 0; p < tube_block::kPaths; ++p) {
        const tube_block::path path = static_cast<tube_block::path>(p);
        // A false result means this processor lacks the instruction set, so the path is skipped
        // and not reported as a failure.
        if (!tube_block::use(path))
            continue;
        SCOPED_TRACE(std::string("path ") + tube_block::nameOf(path));
        body();
    }
    // Besides starting the last run, this ends the forced choice, so tests that run afterwards are
    // not tied to the last path tried.
    tube_block::useAutomatic();
    SCOPED_TRACE("automatic choice per block");
    body();
}

// Runs one block on the engine and on the reference with the same buffers' contents and checks
// that outputs, state, peaks and the pending reset agree bit for bit.
void expectSameBlock(tube_engine &e, tube_engine_reference::state &ref,
                     const std::vector<float> &left, const std::vector<float> &right,
                     int32_t frames, const std::string &what)
{
    // Taken anew for every block, because the random test changes settings between blocks. The
    // reference state, in contrast, belongs to the caller and carries on from block to block.
    const tube_engine_reference::settings k = tube_engine_reference::settingsOf(e);
    // A negative frame count becomes an empty buffer here, but the original count still goes to
    // both sides, so their handling of it is compared too.
    const size_t n = static_cast<size_t>(frames > 0 ? frames : 0);
    std::vector<float> in1(left.begin(), left.begin() + n), in2(right.begin(), right.begin() + n);
    // Both sides start with the same fill value, so out2 and ref2 can be compared even when the
    // second output is off and neither has been written.
    std::vector<float> out1(n, 3.0f), out2(n, 3.0f), ref1(n, 3.0f), ref2(n, 3.0f);
    float *ins[2] = {in1.data(), k.secondInput ? in2.data() : nullptr};
    float *outs[2] = {out1.data(), k.secondOutput ? out2.data() : nullptr};
    float *refOuts[2] = {ref1.data(), k.secondOutput ? ref2.data() : nullptr};
    e.processBlock(ins, outs, frames);
    tube_engine_reference::processBlock(k, ref, ins, refOuts, frames);

    // An empty vector's data() may be null, which memcmp must not see.
    if (n > 0) {
        ASSERT_EQ(std::memcmp(out1.data(), ref1.data(), n * sizeof(float)), 0) << what;
        ASSERT_EQ(std::memcmp(out2.data(), ref2.data(), n * sizeof(float)), 0) << what;
    }
    for (int c = 0; c < 2; ++c)
        ASSERT_TRUE(sameState(e.getChannelState(c), ref.channel[c])) << what << ", channel " << c;
    // These getters look at the peaks without requesting a reset, unlike readPeaks, so checking
    // does not disturb the sequence under test.
    ASSERT_TRUE(sameBits(e.getInputPeak(), ref.inputPeak)) << what;
    ASSERT_TRUE(sameBits(e.getOutputPeak(), ref.outputPeak)) << what;
    ASSERT_EQ(e.getPeakResetPending(), ref.peakResetPending) << what;
}

TEST(EngineFastLoop, MatchesTheReferenceForMusicalSignals)
{
    const int n = 4096;
    std::vector<float> left(n), right(n);
    for (int i = 0; i < n; ++i) {
        left[i] = 0.7f * std::sin(0.0313f * i) + 0.2f * std::sin(0.41f * i);
        // The slow factor starts at zero and crosses zero again near frame 3490, so the right
        // channel moves through quiet passages, where the levelling gain is capped, as well as
        // loud ones.
        right[i] = 0.9f * std::sin(0.0471f * i + 0.5f) * std::sin(0.0009f * i);
    }
    onEveryPath([&] {
        for (int32_t voicing : {0, 1})
            for (float drive : {0.0f, 6.0f, 12.0f})
                for (int32_t leveller : {0, 1})
                    for (layout l : {layout{true, true}, layout{false, true}, layout{true, false},
                                     layout{false, false}}) {
                        tube_engine e;
                        setup s;
                        s.voicing = voicing;
                        s.driveDb = drive;
                        // 3 dB of input gain lifts peaks near 0.9 to about 1.27, so the input clip
                        // takes part in the comparison.
                        s.inputDb = 3;
                        s.outputDb = -2;
                        s.leveller = leveller;
                        s.stereoIn = l.stereoIn;
                        s.stereoOut = l.stereoOut;
                        apply(e, s);
                        // Copied once, before the first block. Over the three blocks the two
                        // states then advance separately, so a small deviation in one block would
                        // carry over into the next.
                        tube_engine_reference::state ref = tube_engine_reference::stateOf(e);
                        const std::string what = "voicing " + std::to_string(voicing) + " drive " +
                                                 std::to_string(drive) + " leveller " +
                                                 std::to_string(leveller);
                        for (int block = 0; block < 3; ++block)
                            expectSameBlock(e, ref, left, right, n, what);
                    }
    });
}

TEST(EngineFastLoop, MatchesTheReferenceForRandomSignalsSettingsAndBlocks)
{
    std::mt19937 rng(20240611);
    auto uniform = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(rng);
    };
    // Returns 0 to count - 1, so pick(n) == 0 means a chance of one in n.
    auto pick = [&](int count) { return std::uniform_int_distribution<int>(0, count - 1)(rng); };
    // The sizes include empty blocks, blocks shorter than a typical vector, and both a power of
    // two and its neighbour. The list has 11 entries, which the draw at the end of the block loop
    // depends on, and its largest must not exceed maxFrames.
    const int32_t blockSizes[] = {0, 1, 2, 3, 5, 17, 64, 511, 512, 1000, 4095};
    const int maxFrames = 4095;
    // The order matters: the first four values are the non-finite ones and are drawn by themselves
    // for the lone sample in silence. The full draw counts on 14 entries.
    const float oddValues[] = {kNaNf,   -kNaNf, kInff, -kInff, 0.0f,   -0.0f, 1e-40f,
                               -1e-40f, 1.0f,   -1.0f, 1e30f,  -1e30f, 2.5f,  -3.0f};

    // One signal kind per block and channel: noise, loud noise, sine, silence, or oddValues.
    auto signal = [&](std::vector<float> &v) {
        // Kinds 4 and 5 both land in the default branch, so a third of the signals are noise in
        // which one sample in eight is an odd value.
        const int kind = pick(6);
        const double freq = uniform(0.001, 0.5), amp = uniform(0.0, 2.0);
        for (int i = 0; i < maxFrames; ++i) {
            switch (kind) {
            case 0:
                v[i] = static_cast<float>(uniform(-1, 1));
                break;
            case 1:
                v[i] = static_cast<float>(uniform(-4, 4));
                break;
            case 2:
                v[i] = static_cast<float>(amp * std::sin(freq * i));
                break;
            case 3:
                v[i] = 0.0f;
                break;
            default:
                v[i] = pick(8) == 0 ? oddValues[pick(14)] : static_cast<float>(uniform(-1.5, 1.5));
            }
        }
        if (kind == 3 && pick(2) == 0)
            v[pick(maxFrames)] = oddValues[pick(4)]; // a lone non-finite sample in silence
    };

    std::vector<float> left(maxFrames), right(maxFrames);
    onEveryPath([&] {
        // Reseeding gives every path the same settings, signals and block sizes, so a failure on
        // one path alone points to that path and not to different data.
        rng.seed(20240611);
        for (int trial = 0; trial < 60; ++trial) {
            tube_engine e;
            setup s;
            apply(e, s);
            tube_engine_reference::state ref = tube_engine_reference::stateOf(e);
            for (int block = 0; block < 25; ++block) {
                // Change some settings between blocks, now and then to extreme values.
                switch (pick(4)) {
                case 0:
                    // Half of the draws give voicing 0 and the rest 1 to 3, which must all behave
                    // alike.
                    e.setVoicing(pick(2) ? 0 : 1 + pick(3));
                    e.setDrive(static_cast<float>(uniform(0, 12)));
                    break;
                case 1:
                    e.setInputGain(static_cast<float>(uniform(-6, 12)));
                    e.setOutputGain(static_cast<float>(uniform(-12, 0)));
                    break;
                case 2:
                    e.setLeveller(pick(3));
                    break;
                default:
                    break;
                }
                // 400 dB is a huge but finite slope of 10^10, while 1e30 overflows to infinity. An
                // extreme value stays in force over the following blocks until another draw
                // replaces it.
                if (pick(40) == 0)
                    e.setDrive(pick(2) ? 1e30f : 400.0f);
                if (pick(40) == 0)
                    e.setInputGain(pick(2) ? 1e30f : 200.0f);
                if (pick(10) == 0)
                    e.setSampleRate(pick(2) ? 96000.0f : 22050.0f);
                // The two low bits select one of the four channel layouts. Switching between
                // blocks means that channel 2's state has to rest and resume correctly.
                const int l = pick(4);
                e.setStereoInput(l & 1);
                e.setStereoOutput(l & 2);
                if (pick(5) == 0) { // a read-out between blocks
                    double in, out;
                    e.readPeaks(in, out);
                    // readPeaks makes the engine clear its peaks in the next block; the reference
                    // has no read-out call here, so its flag is set by hand to keep the two in
                    // step.
                    ref.peakResetPending = true;
                }
                signal(left);
                signal(right);
                // One block in twelve has a negative length, which must act on state, peaks and
                // the pending reset exactly as it does in the reference.
                const int32_t frames = pick(12) == 0 ? -3 : blockSizes[pick(11)];
                expectSameBlock(e, ref, left, right, frames,
                                "trial " + std::to_string(trial) + " block " +
                                    std::to_string(block));
            }
        }
    });
}

} // namespace
