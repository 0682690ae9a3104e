// Tests of the effect object: identity, audio path, channel configuration, parameter model,
// text input and programs, driven in-process with a recording host callback.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/parameters.h"
#include "tests/support/recording_host.h"
#include "tests/support/signals.h"
#include "vst2/app_effect.h"

namespace {

using test_support::dcBlockerReference;
using test_support::recording_host;
using test_support::testSignal;

// The reference's DC blocker is the engine's.
static_assert(test_support::kDcBlockerPole == tube_engine::kDcCoeff, "one DC blocker");

// Serves as an input value and not as an expected one, because EXPECT_EQ on a NaN fails even
// against the same NaN.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Comparing a whole buffer with this non-zero value tells a channel that was not written from one
// that was written with silence.
constexpr float kSentinel = 7.0f; // what an output buffer holds before a block
constexpr int kFrames = 64;       // test_support::testSignal's length

// The tests compare this result with the engine's gain bit for bit, so it has to stay in double: a
// float argument is widened before the division. 20 dB gives 10, -6 dB gives about 0.501.
double dbToLinear(double db)
{
    return std::pow(10.0, db / 20.0);
}

// A fresh effect on a recording host, with the helpers the tests read it through; a table's
// row makes its own.
struct effect_bench {
    effect_bench() : fx(std::make_unique<app_effect>(recording_host::callback)) {}

    // The buffer is filled with '#' first, so text written without its terminator drags '#'
    // characters along and does not end at a chance zero byte.
    std::string display(VstInt32 index)
    {
        char buf[128];
        std::memset(buf, '#', sizeof buf);
        fx->getParameterDisplay(index, buf);
        return buf;
    }

    std::string name(VstInt32 index)
    {
        char buf[128];
        std::memset(buf, '#', sizeof buf);
        fx->getParameterName(index, buf);
        return buf;
    }

    // The entry point takes a mutable char pointer, so the literal is copied first. An empty text
    // stays valid, since &copy[0] then points at the terminator. Null is passed through as null
    // because it is a case of its own in the text tests.
    bool string2parameter(VstInt32 index, const char *text)
    {
        if (!text)
            return fx->string2parameter(index, nullptr);
        std::string copy(text);
        return fx->string2parameter(index, &copy[0]);
    }

    // Reads the bank directly, in normalized form. getParameter answers from the real values
    // instead, so the two can differ: a voicing written as 0.75 is stored as 0.75 but reads back
    // as 0.5.
    float stored(VstInt32 program, VstInt32 index)
    {
        return fx->state().programBank[program].values[index].load();
    }

    // The engine holds exactly what the effect's five real values give.
    void expectEngineFollows()
    {
        // The comparisons are exact on purpose. Input and output gain reach the engine as linear
        // factors, so 12 dB must appear as about 3.981, while drive is handed over in dB and 6 dB
        // must appear as 6.0. The clip indicator has no line here because its table row has no
        // engine setter.
        const tube_engine &e = *fx->state().engine;
        EXPECT_EQ(e.getInputGain(), dbToLinear(fx->state().inputGainDb.load()));
        EXPECT_EQ(e.getDrive(), static_cast<double>(fx->state().driveDb.load()));
        EXPECT_EQ(e.getOutputGain(), dbToLinear(fx->state().outputDb.load()));
        EXPECT_EQ(e.getVoicing(), fx->state().voicing.load());
        EXPECT_EQ(e.getLevellerMode(), fx->state().leveller.load());
    }

    // One block with two input and two output channels; inputs[1] may be left out.
    void process(const std::vector<float> &in1, const std::vector<float> *in2,
                 std::vector<float> &out1, std::vector<float> &out2)
    {
        // Both outputs are sized to the input and reset to the sentinel on each call, so nothing
        // from an earlier block can satisfy an expectation.
        out1.assign(in1.size(), kSentinel);
        out2.assign(in1.size(), kSentinel);
        // The casts only satisfy the non-const signature. Callers reuse their input vectors across
        // table rows, so an effect that wrote to its inputs here would spoil the rows that follow.
        // A missing second input becomes a null pointer, which crashes the test if it is read.
        float *inputs[2] = {const_cast<float *>(in1.data()),
                            in2 ? const_cast<float *>(in2->data()) : nullptr};
        float *outputs[2] = {out1.data(), out2.data()};
        fx->processReplacing(inputs, outputs, static_cast<VstInt32>(in1.size()));
    }

    // Declared before fx, so it is constructed first and destroyed last: the host exists during
    // the whole life of the effect that may call it. Swapping the two members would break that
    // order.
    recording_host host;
    std::unique_ptr<app_effect> fx;
};

// Each TEST_F body is a class derived from this one, so protected inheritance lets it use fx, host
// and the helpers directly. GoogleTest builds a new fixture for each test, so no effect state
// passes from one test to the next.
class EffectTest : public ::testing::Test, protected effect_bench {};

// ---- Construction and identity ----

TEST_F(EffectTest, DeclaresItsIdentityToTheHost)
{
    const AEffect &r = *fx->getAeffect();
    EXPECT_EQ(r.magic, kEffectMagic);
    EXPECT_EQ(r.numInputs, 2);
    EXPECT_EQ(r.numOutputs, 2);
    EXPECT_EQ(r.numPrograms, 10);
    EXPECT_EQ(r.numParams, 6);
    EXPECT_EQ(r.uniqueID, 0x4F725473); // "OrTs", first character in the top byte
    EXPECT_EQ(r.version, 1);
    EXPECT_EQ(r.flags, effFlagsCanMono | effFlagsCanReplacing); // no VU, no editor yet
    EXPECT_EQ(fx->getVendorVersion(), 3020);
    EXPECT_EQ(fx->getPlugCategory(), kPlugCategEffect);
    EXPECT_EQ(fx->getVstVersion(), 2400);
    // One byte more than the longest vendor string, for the terminator.
    char vendor[kVstMaxVendorStrLen + 1];
    EXPECT_TRUE(fx->getVendorString(vendor));
    EXPECT_STREQ(vendor, "Orvelle");
    // Later tests rely on this too: they compare the complete call list with an exact size, and a
    // call made during construction would shift their counts.
    EXPECT_TRUE(host.calls().empty()) << "construction asks the host nothing";
}

TEST_F(EffectTest, StartsAtTheRealFormsOfTheDefaults)
{
    // 18 * float(1/3) - 6 in double, stored as a float.
    const float third = 1.0f / 3.0f;
    // The double arithmetic matters. The float nearest 1/3 is about 1e-8 too large, so 18 times it
    // minus 6 leaves about 1.79e-7. In float, the product would round to exactly 6 and the result
    // would be 0.
    EXPECT_EQ(fx->state().inputGainDb.load(), static_cast<float>(18.0 * third - 6.0));
    EXPECT_NEAR(fx->state().inputGainDb.load(), 1.7881393e-7f, 1e-13f);
    EXPECT_EQ(fx->state().driveDb.load(), 0.f);
    EXPECT_EQ(fx->state().outputDb.load(), 0.f);
    EXPECT_EQ(fx->state().voicing.load(), 0);
    EXPECT_EQ(fx->state().leveller.load(), 0);
    EXPECT_FALSE(fx->state().clipIndicator.load());
    EXPECT_FALSE(fx->state().secondInputConnected.load());
    EXPECT_FALSE(fx->state().secondOutputConnected.load());
    EXPECT_FALSE(fx->ioConfigured.load());

    const tube_engine &e = *fx->state().engine;
    // The same small residue seen as a gain: 1.788e-7 dB divided by 20 and multiplied by ln 10 is
    // about 2.06e-8 above 1. This is why the audio tests ask the engine for its input gain and do
    // not assume 1.
    EXPECT_NEAR(e.getInputGain(), 1.0 + 2.06e-8, 1e-10);
    EXPECT_EQ(e.getShaperGain(), 1.0);
    EXPECT_EQ(e.getMakeupGain(), 1.0);
    EXPECT_EQ(e.getOutputGain(), 1.0);
    EXPECT_FALSE(e.getStereoInput());
    EXPECT_FALSE(e.getStereoOutput());
    // A coefficient of this form halves a value over the given time. For 0.00001 s at 44100 Hz
    // that is 0.441 samples, giving about 0.208 per sample; for the release's 0.1 s it is 4410
    // samples, giving about 0.99984.
    EXPECT_EQ(e.getAttackCoeff(), std::pow(0.5, 1.0 / (44100.0 * 0.00001)));
    EXPECT_EQ(e.getReleaseCoeff(), std::pow(0.5, 1.0 / (44100.0 * 0.1)));
    EXPECT_EQ(fx->getSampleRate(), 44100.f);
    expectEngineFollows();

    const float defaults[kNumParams] = {third, 0, 1, 0, 0, 0};
    for (VstInt32 i = 0; i < kNumParams; ++i)
        EXPECT_EQ(fx->getParameter(i), defaults[i]) << "parameter " << i;
}

// ---- Audio path and channel configuration ----

TEST_F(EffectTest, ProcessesMonoUntilTheHostReportsItsChannels)
{
    const std::vector<float> in1 = testSignal(1, 0.8f);
    std::vector<float> out1, out2;
    process(in1, nullptr, out1, out2); // input 2 absent: it must not be read
    // The comparison is exact: with the default settings, input gain followed by the DC blocker
    // accounts for the whole output, so the shaper, leveller and output gain must leave the
    // samples unchanged.
    EXPECT_EQ(out1, dcBlockerReference(in1, fx->state().engine->getInputGain()));
    EXPECT_EQ(out2, std::vector<float>(kFrames, kSentinel)) << "output 2 is left alone";
}

TEST_F(EffectTest, ProcessesInPlace)
{
    std::vector<float> buf = testSignal(2, 0.9f);
    // Computed before the block runs, because processing overwrites buf with the output.
    const std::vector<float> expected = dcBlockerReference(buf, fx->state().engine->getInputGain());
    // The same array serves as inputs and outputs, so channel 1 reads and writes one buffer. The
    // null second entry is acceptable only because a new effect treats both sides as mono.
    float *io[2] = {buf.data(), nullptr};
    fx->processReplacing(io, io, kFrames);
    EXPECT_EQ(buf, expected);
}

// Marks a table row whose pointer is to be null. It has to differ from the real arrangement types,
// since kSpeakerArrEmpty is a value a host can send and is tested as one.
constexpr VstInt32 kNoArrangement = std::numeric_limits<VstInt32>::min(); // a null pointer

struct arrangement_case {
    VstInt32 inType, outType;
    // The flags before the call. They are chosen so that a null side has something to keep and a
    // reported side often has something to change.
    bool startIn, startOut;
    bool secondIn, secondOut;
};

TEST_F(EffectTest, SpeakerArrangementsSetTheChannelFlags)
{
    // In these rows empty and mono mean one channel, while stereo, user-defined and 5 mean two. A
    // null side keeps the flag it had: with null in, stereo out and a start of (true, false), the
    // input stays true and the output turns true. With both null, (true, false) is left as it was.
    const arrangement_case cases[] = {
        {kSpeakerArrMono, kSpeakerArrStereo, false, false, false, true},
        {kSpeakerArrStereo, kSpeakerArrStereo, false, false, true, true},
        {kSpeakerArrEmpty, kSpeakerArrMono, true, true, false, false},
        {kSpeakerArrUserDefined, 5, false, false, true, true}, // user-defined, wider than stereo
        {kNoArrangement, kSpeakerArrStereo, true, false, true, true},
        {kNoArrangement, kSpeakerArrMono, false, true, false, false},
        {kSpeakerArrStereo, kNoArrangement, false, true, true, true},
        {kSpeakerArrMono, kNoArrangement, true, false, false, false},
        {kNoArrangement, kNoArrangement, true, false, true, false},
    };
    for (const arrangement_case &c : cases) {
        // A row needs its own effect, because the flags and the configured mark left by one row
        // would decide the outcome of the next.
        effect_bench row;
        row.fx->setStereoIO(c.startIn, c.startOut);
        VstSpeakerArrangement in{}, out{};
        in.type = c.inType;
        out.type = c.outType;
        const bool result =
            row.fx->setSpeakerArrangement(c.inType == kNoArrangement ? nullptr : &in,
                                          c.outType == kNoArrangement ? nullptr : &out);
        SCOPED_TRACE(testing::Message() << "in " << c.inType << ", out " << c.outType);
        EXPECT_TRUE(result);
        EXPECT_EQ(row.fx->state().secondInputConnected.load(), c.secondIn);
        EXPECT_EQ(row.fx->state().secondOutputConnected.load(), c.secondOut);
        // The flag exists twice, in the effect's state and in the engine. Both are checked, since
        // the audio path would go wrong if an update reached only one of them.
        EXPECT_EQ(row.fx->state().engine->getStereoInput(), c.secondIn);
        EXPECT_EQ(row.fx->state().engine->getStereoOutput(), c.secondOut);
        // Expected for the row with two null pointers as well: the call itself counts as the
        // host's report, whatever it carried.
        EXPECT_TRUE(row.fx->ioConfigured.load());
    }
}

struct routing_case {
    VstInt32 inType, outType;
    // What the second output buffer must hold after the block: the first output again, its own
    // processed channel, or the sentinel.
    enum { copyOfOutput1, channel2, untouched } output2;
};

TEST_F(EffectTest, SecondOutputFollowsTheConfiguration)
{
    const routing_case cases[] = {
        {kSpeakerArrMono, kSpeakerArrStereo, routing_case::copyOfOutput1},
        {kSpeakerArrStereo, kSpeakerArrStereo, routing_case::channel2},
        {kSpeakerArrStereo, kSpeakerArrMono, routing_case::untouched},
    };
    // The two signals differ, so a copy of output 1 cannot be mistaken for a processed second
    // channel.
    const std::vector<float> in1 = testSignal(3, 0.7f), in2 = testSignal(4, 0.4f);
    for (const routing_case &c : cases) {
        effect_bench row;
        VstSpeakerArrangement in{}, out{};
        in.type = c.inType;
        out.type = c.outType;
        row.fx->setSpeakerArrangement(&in, &out);
        std::vector<float> out1, out2;
        // Input 2 is supplied in each row, even where the configuration is mono. In the
        // mono-to-stereo row its content must therefore be ignored and output 2 must equal output
        // 1.
        row.process(in1, &in2, out1, out2);
        SCOPED_TRACE(testing::Message() << "in " << c.inType << ", out " << c.outType);
        const double g = row.fx->state().engine->getInputGain();
        EXPECT_EQ(out1, dcBlockerReference(in1, g));
        switch (c.output2) {
        case routing_case::copyOfOutput1:
            EXPECT_EQ(out2, out1);
            break;
        case routing_case::channel2:
            EXPECT_EQ(out2, dcBlockerReference(in2, g));
            break;
        case routing_case::untouched:
            // Output 2 is a valid buffer here, yet a mono output configuration must leave it alone
            // even though two input channels are present.
            EXPECT_EQ(out2, std::vector<float>(kFrames, kSentinel));
            break;
        }
    }
}

struct pin_case {
    // Selects which of the two notice methods the row calls.
    bool output; // outputConnected, else inputConnected
    VstInt32 index;
    bool state;
    bool startIn, startOut;
    bool secondIn, secondOut, configured;
};

TEST_F(EffectTest, PinNoticesForPinOneSetTheChannelFlags)
{
    // A notice for pin 1 changes the flag of its own direction and leaves the other: from (true,
    // true), an input notice with false gives (false, true). Pins 0, 2 and -1 change neither flag
    // and do not count as configuration, even when the notice reports pin 0 as disconnected.
    const pin_case cases[] = {
        {false, 1, true, false, false, true, false, true},
        {true, 1, true, false, false, false, true, true},
        {false, 1, false, true, true, false, true, true},
        {true, 1, false, true, true, true, false, true},
        {false, 0, true, false, false, false, false, false},
        {true, 0, true, false, false, false, false, false},
        {false, 0, false, true, true, true, true, false},
        {true, 2, true, false, false, false, false, false},
        {false, -1, true, false, false, false, false, false},
    };
    for (const pin_case &c : cases) {
        effect_bench row;
        // Presets the flags without marking the effect as configured; the rows that expect
        // configured to be false depend on that.
        row.fx->setStereoIO(c.startIn, c.startOut);
        if (c.output)
            row.fx->outputConnected(c.index, c.state);
        else
            row.fx->inputConnected(c.index, c.state);
        SCOPED_TRACE(testing::Message()
                     << (c.output ? "output " : "input ") << c.index << " " << c.state);
        EXPECT_EQ(row.fx->state().secondInputConnected.load(), c.secondIn);
        EXPECT_EQ(row.fx->state().secondOutputConnected.load(), c.secondOut);
        EXPECT_EQ(row.fx->state().engine->getStereoInput(), c.secondIn);
        EXPECT_EQ(row.fx->state().engine->getStereoOutput(), c.secondOut);
        EXPECT_EQ(row.fx->ioConfigured.load(), c.configured);
    }
}

struct resume_case {
    // The raw values the host returns. Zero stands for connected, so the expected flags are the
    // inverse of the answers.
    VstIntPtr inputAnswer, outputAnswer;
    bool secondIn, secondOut;
};

TEST_F(EffectTest, ResumeAsksTheHostAboutPinOneWhileUnconfigured)
{
    const resume_case cases[] = {
        {0, 0, true, true},   {1, 0, false, true},   {0, 1, true, false},
        {1, 1, false, false}, {-1, 2, false, false}, // any answer but 0 means not connected
    };
    for (const resume_case &c : cases) {
        effect_bench row;
        // Entry 0 answers for the input pin and entry 1 for the output pin, matching the value
        // that the question carries.
        row.host.pinAnswer[0] = c.inputAnswer;
        row.host.pinAnswer[1] = c.outputAnswer;
        row.fx->resume();
        SCOPED_TRACE(testing::Message() << "answers " << c.inputAnswer << ", " << c.outputAnswer);
        // An assertion and not an expectation, because the loop below indexes both calls and would
        // run past the end of a shorter list.
        ASSERT_EQ(row.host.calls().size(), 2u);
        for (size_t k = 0; k < 2; ++k) {
            EXPECT_EQ(row.host.calls()[k].effect, row.fx->getAeffect());
            EXPECT_EQ(row.host.calls()[k].opcode, audioMasterPinConnected);
            EXPECT_EQ(row.host.calls()[k].index, 1);
        }
        // One question about input pin 1 (value 0), one about output pin 1 (value 1).
        EXPECT_EQ(row.host.calls()[0].value + row.host.calls()[1].value, 1);
        // The checks leave the order of the two questions open: input first or output first both
        // pass.
        EXPECT_NE(row.host.calls()[0].value, row.host.calls()[1].value);
        EXPECT_EQ(row.fx->state().secondInputConnected.load(), c.secondIn);
        EXPECT_EQ(row.fx->state().secondOutputConnected.load(), c.secondOut);
        EXPECT_EQ(row.fx->state().engine->getStereoInput(), c.secondIn);
        EXPECT_EQ(row.fx->state().engine->getStereoOutput(), c.secondOut);
        EXPECT_FALSE(row.fx->ioConfigured.load()) << "an answer is not a report";
        row.fx->resume();
        // The count is cumulative, two questions per resume. The second pair appears because the
        // answers to the first did not set ioConfigured.
        EXPECT_EQ(row.host.count(audioMasterPinConnected), 4u) << "every resume asks again";
    }
}

TEST_F(EffectTest, ResumeStopsAskingOnceTheHostHasReported)
{
    VstSpeakerArrangement stereo{};
    stereo.type = kSpeakerArrStereo;
    // Each row is one way for a host to report its channels. The lambdas capture nothing, so they
    // convert to plain function pointers. The output notice passes false on purpose: a report of a
    // missing connection is still a report.
    const struct {
        const char *how;
        void (*report)(app_effect &, VstSpeakerArrangement &);
    } reports[] = {
        {"arrangement",
         [](app_effect &e, VstSpeakerArrangement &a) { e.setSpeakerArrangement(&a, nullptr); }},
        {"null arrangements",
         [](app_effect &e, VstSpeakerArrangement &) { e.setSpeakerArrangement(nullptr, nullptr); }},
        {"input notice", [](app_effect &e, VstSpeakerArrangement &) { e.inputConnected(1, true); }},
        {"output notice",
         [](app_effect &e, VstSpeakerArrangement &) { e.outputConnected(1, false); }},
    };
    for (const auto &r : reports) {
        effect_bench row;
        SCOPED_TRACE(r.how);
        r.report(*row.fx, stereo);
        // Taken after the report, so the comparison below covers only what suspend and resume do.
        const bool in = row.fx->state().secondInputConnected.load(),
                   out = row.fx->state().secondOutputConnected.load();
        // If resume did ask, both flags would become true, and the rows with a flag at false would
        // show it. The output notice leaves both at false, for example.
        row.host.pinAnswer[0] = row.host.pinAnswer[1] = 0; // would report both connected
        // Suspending must not clear the configured mark, or the next resume would ask again and
        // overwrite what the host reported.
        row.fx->suspend();
        row.fx->resume();
        row.fx->resume();
        EXPECT_EQ(row.host.count(audioMasterPinConnected), 0u);
        EXPECT_EQ(row.fx->state().secondInputConnected.load(), in);
        EXPECT_EQ(row.fx->state().secondOutputConnected.load(), out);
    }

    // A notice for pin 0 is no report: the next resume still asks.
    effect_bench fresh;
    fresh.fx->inputConnected(0, true);
    fresh.fx->resume();
    EXPECT_EQ(fresh.host.count(audioMasterPinConnected), 2u);
}

// Uses TEST and not the fixture, because the fixture always installs a callback. With nobody to
// ask, the result equals that of a host that answers 0 to both questions.
TEST(EffectWithoutHost, ResumeCountsEveryPinAsConnected)
{
    app_effect fx(nullptr);
    fx.resume();
    EXPECT_TRUE(fx.state().secondInputConnected.load());
    EXPECT_TRUE(fx.state().secondOutputConnected.load());
}

TEST_F(EffectTest, SampleRateZeroKeepsTheEngineCoefficients)
{
    const double attack48 = std::pow(0.5, 1.0 / (48000.0 * 0.00001));
    const double release48 = std::pow(0.5, 1.0 / (48000.0 * 0.1));
    // Moves away from the initial 44100 Hz, so that the check after rate 0 can tell coefficients
    // that were kept from ones that went back to their first values.
    fx->setSampleRate(48000.f);
    EXPECT_EQ(fx->state().engine->getAttackCoeff(), attack48);
    EXPECT_EQ(fx->state().engine->getReleaseCoeff(), release48);
    // Used in the formula, a rate of 0 would give an infinite exponent and coefficients of 0. The
    // engine must therefore skip the update and stay at its 48000 Hz values, although
    // getSampleRate then reports 0.
    fx->setSampleRate(0.f);
    EXPECT_EQ(fx->getSampleRate(), 0.f) << "the base keeps the rate it was given";
    EXPECT_EQ(fx->state().engine->getAttackCoeff(), attack48);
    EXPECT_EQ(fx->state().engine->getReleaseCoeff(), release48);
}

TEST_F(EffectTest, SuspendAndResumeKeepTheEngineState)
{
    // The two notices switch on both channels and also mark the effect as configured, so the
    // resume below asks the host nothing and cannot change the channels.
    fx->inputConnected(1, true);
    fx->outputConnected(1, true);
    // The leveller is on so that the block moves the envelopes; the check for a non-zero envelope
    // below depends on it.
    fx->setParameter(kLeveller, 1.f);
    // The first signal is made louder than full scale so that the input peak read at the end lies
    // above 1.
    const std::vector<float> in1 = testSignal(5, 1.5f), in2 = testSignal(6, 0.3f);
    std::vector<float> out1, out2;
    process(in1, &in2, out1, out2);
    const tube_engine::channel_state before[2] = {fx->state().engine->getChannelState(0),
                                                  fx->state().engine->getChannelState(1)};
    fx->suspend();
    fx->resume();
    for (int c = 0; c < 2; ++c) {
        const tube_engine::channel_state after = fx->state().engine->getChannelState(c);
        EXPECT_EQ(after.dcPrevIn, before[c].dcPrevIn);
        EXPECT_EQ(after.dcPrevOut, before[c].dcPrevOut);
        EXPECT_EQ(after.envelope, before[c].envelope);
        // Guards the comparisons above against passing for nothing: a state that was still zero
        // before suspend would also be unchanged after it.
        EXPECT_NE(after.envelope, 0.0);
    }
    double inPeak = 0, outPeak = 0;
    fx->readPeaks(inPeak, outPeak);
    EXPECT_GT(inPeak, 1.0) << "the block's peaks survive";
    EXPECT_GT(outPeak, 0.0);
}

TEST_F(EffectTest, ReadPeaksHandsOverTheEnginePeaks)
{
    std::vector<float> in1(kFrames, 0.f);
    // A single negative sample in silence. The peak must be its magnitude, so the expected input
    // peak is positive: 0.5 times the input gain. The output is also largest at frame 10, since
    // the DC blocker leaves only a small remainder after the pulse.
    in1[10] = -0.5f;
    std::vector<float> out1, out2;
    process(in1, nullptr, out1, out2);
    double inPeak = 0, outPeak = 0;
    fx->readPeaks(inPeak, outPeak);
    EXPECT_EQ(inPeak, 0.5 * fx->state().engine->getInputGain());
    EXPECT_EQ(static_cast<float>(outPeak), std::fabs(out1[10])); // the peak is taken in double
    // The read-out clears both at the start of the next block, even an empty one.
    float *none[2] = {nullptr, nullptr};
    // With zero frames the null channel pointers must not be followed, but the block must still
    // carry out the clearing that the read-out requested.
    fx->processReplacing(none, none, 0);
    fx->readPeaks(inPeak, outPeak);
    EXPECT_EQ(inPeak, 0.0);
    EXPECT_EQ(outPeak, 0.0);
}

// ---- Mapping between normalized and real values ----

struct mapping_case {
    // The same struct feeds both directions of the mapping: normalized is the input in the first
    // test and the expected result in the second.
    int32_t index;
    float normalized;
    float real;
};

TEST(ParameterMapping, NormalizedToReal)
{
    // Input gain is 18n - 6, drive is 12n and output is 12n - 12, so 0.75 on the output gives -3
    // dB. Nothing is clamped: 1.5 on the input gives 21 dB. For the voicing, 0.75 gives 1.5, while
    // 1 doubles to 2 and so reads 1. Indices 4 and 5, and those outside the model, return the
    // value unchanged.
    const mapping_case cases[] = {
        {0, 0.f, -6.f},
        {0, 1.f, 12.f},
        {0, 0.5f, 3.f},
        {0, 1.5f, 21.f},
        {0, -0.5f, -15.f},
        {0, 1.f / 3.f, static_cast<float>(18.0 * (1.0f / 3.0f) - 6.0)},
        {1, 0.f, 0.f},
        {1, 0.5f, 6.f},
        {1, 1.f, 12.f},
        {1, 0.25f, 3.f},
        {2, 0.f, -12.f},
        {2, 1.f, 0.f},
        {2, 0.75f, -3.f},
        {2, 0.5f, -6.f},
        // The voicing doubles, then reads 1 from 2 upward.
        {3, 0.f, 0.f},
        {3, 0.49f, 0.98f},
        {3, 0.5f, 1.f},
        {3, 0.75f, 1.5f},
        {3, 1.f, 1.f},
        {3, 0.99999994f, 1.99999988f},
        {3, 7.f, 1.f},
        {3, -0.25f, -0.5f},
        {4, 0.99f, 0.99f},
        {4, 1.f, 1.f},
        {5, 0.25f, 0.25f},
        {6, 0.7f, 0.7f},
        {-1, 0.3f, 0.3f},
        {100, 2.f, 2.f},
    };
    for (const mapping_case &c : cases)
        EXPECT_EQ(normalizedToReal(c.index, c.normalized), c.real)
            << "index " << c.index << ", n " << c.normalized;
}

TEST(ParameterMapping, RealToNormalized)
{
    // The inverse of the lines above: -4.5 dB of output gives (-4.5 + 12) / 12 = 0.625. For the
    // voicing it does not undo every input, since a normalized 1 maps to real 1, which comes back
    // as 0.5.
    const mapping_case cases[] = {
        {0, 1.f / 3.f, 0.f},
        {0, 0.f, -6.f},
        {0, 1.f, 12.f},
        {0, 0.5f, 3.f},
        {1, 0.f, 0.f},
        {1, 0.5f, 6.f},
        {1, 1.f, 12.f},
        {2, 0.f, -12.f},
        {2, 1.f, 0.f},
        {2, 0.625f, -4.5f},
        // The voicing reads back 0.5 for C, not 1.
        {3, 0.f, 0.f},
        {3, 0.5f, 1.f},
        {4, 1.f, 1.f},
        {4, 0.f, 0.f},
        {5, 1.f, 1.f},
        {6, 0.7f, 0.7f},
        {-1, 4.f, 4.f},
    };
    for (const mapping_case &c : cases)
        EXPECT_EQ(realToNormalized(c.index, c.real), c.normalized)
            << "index " << c.index << ", r " << c.real;
}

// A row without its engine setter would never reach the sound (or call through a null pointer);
// one with a second setter would be ambiguous.
TEST(ParameterTable, EveryRowHasTheEngineSetterOfItsKindAndNoOther)
{
    for (const param_descriptor &d : kParameterTable) {
        // The row's kind decides which pointer must be set. Continuous gains use setGain, switches
        // and choices use setPosition, and the indicator uses neither.
        const bool gain = d.setGain != nullptr, position = d.setPosition != nullptr;
        switch (d.kind) {
        case param_kind::gain_db:
            EXPECT_TRUE(gain && !position) << d.name;
            break;
        case param_kind::switch_:
        case param_kind::choice:
            EXPECT_TRUE(position && !gain) << d.name;
            break;
        case param_kind::indicator:
            EXPECT_TRUE(!gain && !position) << d.name;
            break;
        }
    }
}

TEST(ParameterMapping, DefaultsAreTheNormalizedFormsOfRealZero)
{
    const float third = 0x1.555556p-2f; // the float nearest 1/3: 0 dB of the input's -6..12 dB
    const float expected[] = {third, 0.f, 1.f, 0.f, 0.f, 0.f};
    for (int32_t i = 0; i < kNumParams; ++i) {
        EXPECT_EQ(defaultNormalized(i), expected[i]) << "parameter " << i;
        // Ties the defaults to the mapping, so that a changed range cannot leave a default
        // pointing at something other than real zero. The output's default is 1 because 0 dB is
        // the top of its -12..0 range.
        EXPECT_EQ(defaultNormalized(i), realToNormalized(i, 0.f)) << "parameter " << i;
    }
    // Indices outside the model have a defined answer of 0 on either side of the range.
    EXPECT_EQ(defaultNormalized(6), 0.f);
    EXPECT_EQ(defaultNormalized(-1), 0.f);
}

TEST(ParameterMapping, SwitchValuesTruncateTowardZero)
{
    // Truncation differs from rounding and from flooring: 1.99999988, the largest float below 2,
    // gives 1, and -0.5 gives 0. NaN gives 0 and values beyond int32_t saturate. These need
    // handling before the conversion, because casting such a float to an integer is undefined in
    // C++.
    const struct {
        float real;
        int32_t value;
    } cases[] = {
        {0.f, 0},
        {0.98f, 0},
        {1.f, 1},
        {1.99999988f, 1},
        {1.5f, 1},
        {2.f, 2},
        {-0.5f, 0},
        {-1.2f, -1},
        {kNaN, 0},
        {1e10f, INT32_MAX},
        {-1e10f, INT32_MIN},
        {std::numeric_limits<float>::infinity(), INT32_MAX},
        {-std::numeric_limits<float>::infinity(), INT32_MIN},
    };
    for (const auto &c : cases)
        EXPECT_EQ(switchValue(c.real), c.value) << "real " << c.real;
}

// ---- Setting parameters, display texts ----

struct set_case {
    VstInt32 index;
    float n;
    const char *display;
    // What getParameter answers afterwards. It is derived from the real value, so it differs from
    // n wherever the parameter has discrete positions.
    float readBack;
};

TEST_F(EffectTest, SetParameterMovesTheRealValueTheEngineAndTheDisplay)
{
    // For the voicing, 0.49 doubles to 0.98, truncates to 0 and shows "V"; 0.75 doubles to 1.5,
    // truncates to 1, shows "C" and reads back as 0.5. The leveller also truncates, so 0.99 is
    // still "Off". The indicator reads 0 after a write of 1 as well as of 0, because a write
    // clears it and does not set it.
    const set_case cases[] = {
        {0, 0.f, "-6.0", 0.f},
        {0, 1.f, "12.0", 1.f},
        {0, 0.5f, "3.0", 0.5f},
        {0, 1.5f, "21.0", 1.5f}, // nothing is clamped
        {1, 0.5f, "6.0", 0.5f},
        {1, 1.f, "12.0", 1.f},
        {1, 0.f, "0.0", 0.f},
        {2, 0.f, "-12.0", 0.f},
        {2, 0.75f, "-3.0", 0.75f},
        {2, 1.f, "0.0", 1.f},
        {3, 0.49f, "V", 0.f},
        {3, 0.5f, "C", 0.5f},
        {3, 0.75f, "C", 0.5f},
        {3, 1.f, "C", 0.5f},
        {3, 1.7f, "C", 0.5f},
        {3, kNaN, "V", 0.f},
        {4, 0.99f, "Off", 0.f},
        {4, 1.f, "On", 1.f},
        {4, 0.5f, "Off", 0.f},
        {4, kNaN, "Off", 0.f},
        // A leveller value of 2 reads "On" yet the engine runs its stage only at exactly 1.
        {4, 2.f, "On", 2.f},
        {5, 1.f, "  0", 0.f},
        {5, 0.f, "  0", 0.f},
    };
    for (const set_case &c : cases) {
        effect_bench row;
        // Lit before the write, so that the rows for parameter 5 show it being cleared and the
        // other rows show it being left alone.
        row.fx->setClipIndicator(true); // as the editor sets it
        row.fx->setParameter(c.index, c.n);
        SCOPED_TRACE(testing::Message() << "index " << c.index << ", n " << c.n);
        EXPECT_EQ(row.display(c.index), c.display);
        EXPECT_EQ(row.fx->getParameter(c.index), c.readBack);
        row.expectEngineFollows();
        if (c.index != kClipIndicator) {
            EXPECT_TRUE(row.fx->state().clipIndicator.load())
                << "only parameter 5 clears the indicator";
        }
    }
}

TEST_F(EffectTest, EngineFollowsDriveVoicingAndLevelling)
{
    fx->setParameter(kDrive, 1.f);
    // 1.99526 is a gain of 6 dB, reached with 12 dB of drive while the voicing is still V.
    EXPECT_NEAR(fx->state().engine->getShaperGain(), 1.99526, 1e-5);
    fx->setParameter(kVoicing, 0.5f);
    // 3.98107 is 12 dB and the makeup of 0.660693 is -3.6 dB. Drive was not written again, so
    // changing the voicing has to recompute both gains from the drive the engine already holds.
    EXPECT_NEAR(fx->state().engine->getShaperGain(), 3.98107, 1e-5);
    EXPECT_NEAR(fx->state().engine->getMakeupGain(), 0.660693, 1e-6);
    fx->setParameter(kLeveller, 1.f);
    EXPECT_EQ(fx->state().engine->getLevellerMode(), 1);
    // setParameter has no tolerance near 1: 0.999 truncates to 0 and switches the stage off. Text
    // input behaves differently and takes "0.999" as on.
    fx->setParameter(kLeveller, 0.999f);
    EXPECT_EQ(fx->state().engine->getLevellerMode(), 0);
}

TEST_F(EffectTest, NamesLabelsAndDefaultDisplays)
{
    const struct {
        const char *name, *label, *display;
    } expected[] = {
        {"Input gain", "dB", "0.0"},         {"Drive gain", "dB", "0.0"},
        {"Output Attenuation", "dB", "0.0"}, {"Dadezo Zurere btn", " ", "V"},
        {"Reru Dize button", " ", "Off"},    {"Clip 2", " ", "  0"},
    };
    static_assert(sizeof expected / sizeof expected[0] == kNumParams, "one row per parameter");
    for (VstInt32 i = 0; i < kNumParams; ++i) {
        char label[32];
        fx->getParameterLabel(i, label);
        EXPECT_EQ(name(i), expected[i].name);
        EXPECT_STREQ(label, expected[i].label);
        // The input gain's real default is not quite zero, about 1.79e-7 dB, and must still be
        // shown as "0.0".
        EXPECT_EQ(display(i), expected[i].display);
    }
    fx->setClipIndicator(true);
    EXPECT_EQ(display(kClipIndicator), "  1");
    EXPECT_EQ(fx->getParameter(kClipIndicator), 1.f);
}

TEST_F(EffectTest, OnlyTheClipIndicatorCannotBeAutomated)
{
    // Indices outside the model are answered with true as well; the answer depends only on whether
    // the index is the clip indicator's.
    for (VstInt32 i : {-1, 0, 1, 2, 3, 4, 5, 6, 1000})
        EXPECT_EQ(fx->canParameterBeAutomated(i), i != kClipIndicator) << "index " << i;
}

TEST_F(EffectTest, AutomatedChangesAreToldToTheHost)
{
    // Unlike a plain write, this both applies the value and notifies the host. The notice carries
    // the normalized 0.5, while the effect holds the real value 0.5 * 12 = 6 dB.
    fx->setParameterAutomated(kDrive, 0.5f);
    EXPECT_EQ(fx->state().driveDb.load(), 6.f);
    ASSERT_EQ(host.calls().size(), 1u);
    EXPECT_EQ(host.calls()[0].opcode, audioMasterAutomate);
    EXPECT_EQ(host.calls()[0].index, kDrive);
    EXPECT_EQ(host.calls()[0].opt, 0.5f);
}

TEST_F(EffectTest, IndicesOutsideTheModelAreAnsweredWithFixedTexts)
{
    // Moves one parameter off its default, so that a stray reset to the defaults would be noticed
    // as well as a stray write.
    fx->setParameter(kDrive, 0.25f);
    const float realBefore[5] = {fx->state().inputGainDb, fx->state().driveDb, fx->state().outputDb,
                                 static_cast<float>(fx->state().voicing),
                                 static_cast<float>(fx->state().leveller)};
    // The list covers both sides of the range, with 6 as the first index past the end and the two
    // extremes for comparisons or offsets that could overflow.
    for (VstInt32 i : {-1, 6, 7, 1000, std::numeric_limits<VstInt32>::min(),
                       std::numeric_limits<VstInt32>::max()}) {
        SCOPED_TRACE(testing::Message() << "index " << i);
        fx->setParameter(i, 0.9f);
        EXPECT_EQ(fx->getParameter(i), 0.f);
        EXPECT_EQ(name(i), "-");
        EXPECT_EQ(display(i), "0");
        // Names and displays get a fixed text for a bad index, but the label buffer must stay
        // untouched. All eight bytes are compared, so even a lone terminator written at the front
        // would fail.
        char label[8];
        std::memset(label, '#', sizeof label);
        fx->getParameterLabel(i, label);
        EXPECT_EQ(std::string(label, sizeof label), std::string(sizeof label, '#'));
        EXPECT_FALSE(string2parameter(i, "1"));
        EXPECT_FALSE(string2parameter(i, nullptr));
    }
    const float realAfter[5] = {fx->state().inputGainDb, fx->state().driveDb, fx->state().outputDb,
                                static_cast<float>(fx->state().voicing),
                                static_cast<float>(fx->state().leveller)};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(realAfter[k], realBefore[k]);
    // Looks through the whole bank, because an unchecked index could land in a neighbouring
    // program's values and leave the current one looking correct.
    for (VstInt32 p = 0; p < kNumPrograms; ++p)
        for (VstInt32 i = 0; i < kNumParams; ++i)
            EXPECT_EQ(stored(p, i), p == 0 && i == kDrive ? 0.25f : defaultNormalized(i));
    expectEngineFollows();
}

// ---- Text input ----

struct text_case {
    VstInt32 index;
    const char *text; // null: no text
    bool result;
    float real; // the parameter's real value afterwards
};

// The state each text case starts from: 3 dB, 3 dB, -6 dB, C (stored 0.75), off, clip lit.
constexpr float kStartInputDb = 3.f, kStartDriveDb = 3.f, kStartOutputDb = -6.f;

TEST_F(EffectTest, TextInputIsReadClampedAndStored)
{
    // A leading number is read and the rest ignored, so "7.25xyz" gives 7.25, and the result is
    // limited to the range: "20" becomes 12 dB. Text without a finite number leaves the value as
    // it was but still returns true. The voicing refuses text altogether. For the two on/off
    // parameters 0.999 is enough for 1, while 0.998 and 0.5 give 0.
    const text_case cases[] = {
        {0, "20", true, 12.f},
        {0, "-7", true, -6.f},
        {0, "7.25xyz", true, 7.25f},
        {0, "  -1.5", true, -1.5f},
        {0, "0", true, 0.f},
        {0, "abc", true, kStartInputDb},
        {0, "", true, kStartInputDb},
        {0, "nan", true, kStartInputDb},
        {0, "inf", true, kStartInputDb},
        {0, "-inf", true, kStartInputDb},
        {0, "1e999", true, kStartInputDb},
        {0, nullptr, true, kStartInputDb},
        {1, "-3", true, 0.f},
        {1, "12.5", true, 12.f},
        {1, "6", true, 6.f},
        {1, "dB", true, kStartDriveDb},
        {2, " -4.5 dB", true, -4.5f},
        {2, "3", true, 0.f},
        {2, "-20", true, -12.f},
        {2, nullptr, true, kStartOutputDb},
        {3, "1", false, 1.f},
        {3, "0", false, 1.f},
        {3, nullptr, false, 1.f},
        {4, "0.9995", true, 1.f},
        {4, "0.999", true, 1.f},
        {4, "0.998", true, 0.f},
        {4, "5", true, 1.f},
        {4, "-3", true, 0.f},
        {4, "1", true, 1.f},
        {4, "x", true, 0.f},
        {4, "nan", true, 0.f},
        {4, nullptr, true, 0.f},
        {5, "0", true, 0.f},
        {5, "1", true, 1.f},
        {5, "0.5", true, 0.f},
        {5, "0.9995", true, 1.f},
        {5, "7", true, 1.f},
        {5, "nan", true, 1.f},
        {5, "off", true, 1.f},
        {5, nullptr, true, 1.f},
    };
    for (const text_case &c : cases) {
        effect_bench row;
        // These writes produce the start values: 0.5 * 18 - 6 = 3 dB, 0.25 * 12 = 3 dB, 0.5 * 12 -
        // 12 = -6 dB, and 0.75 * 2 = 1.5, which truncates to 1 for C.
        row.fx->setParameter(kInputGain, 0.5f);
        row.fx->setParameter(kDrive, 0.25f);
        row.fx->setParameter(kOutputAttenuation, 0.5f);
        row.fx->setParameter(kVoicing, 0.75f);
        row.fx->setParameter(kLeveller, 0.f);
        row.fx->setClipIndicator(true);
        // Taken before the text is entered. The voicing's entry is 0.75 here, which is what allows
        // the check below to see it replaced by the read-back 0.5.
        const float storedBefore[kNumParams] = {row.stored(0, 0), row.stored(0, 1),
                                                row.stored(0, 2), row.stored(0, 3),
                                                row.stored(0, 4), row.stored(0, 5)};

        SCOPED_TRACE(testing::Message()
                     << "index " << c.index << ", text \"" << (c.text ? c.text : "(null)") << "\"");
        EXPECT_EQ(row.string2parameter(c.index, c.text), c.result);
        const float real[kNumParams] = {row.fx->state().inputGainDb,
                                        row.fx->state().driveDb,
                                        row.fx->state().outputDb,
                                        static_cast<float>(row.fx->state().voicing),
                                        static_cast<float>(row.fx->state().leveller),
                                        row.fx->state().clipIndicator ? 1.f : 0.f};
        const float start[kNumParams] = {kStartInputDb, kStartDriveDb, kStartOutputDb,
                                         1.f,           0.f,           1.f};
        // The bank receives the limited value: "20" on the input ends at 12 dB and stores 1, not
        // the 26 / 18 that 20 dB would map to. Each of the other parameters is checked too, so a
        // text that touched a neighbour would fail.
        for (VstInt32 i = 0; i < kNumParams; ++i) {
            EXPECT_EQ(real[i], i == c.index ? c.real : start[i]) << "parameter " << i;
            // The touched parameter stores what getParameter now answers; the rest keep theirs.
            EXPECT_EQ(row.stored(0, i), i == c.index ? row.fx->getParameter(i) : storedBefore[i])
                << "stored value " << i;
        }
        row.expectEngineFollows();
    }
}

// The editor's own value field reads what a user types: a decimal comma, the unit; it refuses
// what a host's text input would read only in part.
TEST(TypedValue, ReadsCommaAndUnitAndRefusesTheRest)
{
    // A comma counts as the decimal sign, outer spaces are allowed, and the unit may follow in
    // either case. Anything left over refuses the whole text, as does a second separator. "1e39"
    // is a valid double but lies beyond the float range, so it is refused like "1e999".
    const struct {
        int32_t index;
        const char *text;
        bool read;
        float value;
    } cases[] = {
        {1, "2,75", true, 2.75f},   {1, "6,5", true, 6.5f},
        {1, "2.75", true, 2.75f},   {2, " -4.5 dB ", true, -4.5f},
        {2, "-4,5dB", true, -4.5f}, {0, "3 DB", true, 3.f},
        {0, "+.5", true, 0.5f},     {0, "5.", true, 5.f},
        {0, "1e1", true, 10.f},     {0, "20", true, 20.f}, // clamping is the effect's
        {1, "4.5xyz", false, 0.f},  {1, "abc", false, 0.f},
        {1, "", false, 0.f},        {1, "   ", false, 0.f},
        {1, "dB", false, 0.f},      {1, "-", false, 0.f},
        {1, "2,75,1", false, 0.f},  {1, "2.5.1", false, 0.f},
        {1, "1 2", false, 0.f},     {1, "6 dBx", false, 0.f},
        {1, "nan", false, 0.f},     {1, "inf", false, 0.f},
        {1, "1e39", false, 0.f},    {1, "1e999", false, 0.f},
        {4, "1 dB", false, 0.f}, // a switch has no unit
        {1, nullptr, false, 0.f},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        // A value that no row expects. On a refusal the output argument must still hold it, so
        // callers can rely on their variable being left alone.
        float v = -99.f;
        EXPECT_EQ(readTypedValue(c.index, c.text, v), c.read);
        EXPECT_EQ(v, c.read ? c.value : -99.f);
    }
}

TEST_F(EffectTest, TextInputOfTheVoicingStoresItsReadBack)
{
    fx->setParameter(kVoicing, 0.75f);
    EXPECT_EQ(stored(0, kVoicing), 0.75f);
    // The refused text leaves the voicing at C, yet the stored value is still rewritten. The real
    // value 1 reads back as 0.5, and that replaces the 0.75 written before.
    EXPECT_FALSE(string2parameter(kVoicing, "0"));
    EXPECT_EQ(stored(0, kVoicing), 0.5f);
    EXPECT_EQ(fx->state().voicing.load(), 1);
}

// ---- Programs ----

TEST_F(EffectTest, ANewBankHoldsTheDefaultsUnderNumberedNames)
{
    EXPECT_EQ(fx->getProgram(), 0);
    char text[64];
    fx->getProgramName(text);
    EXPECT_STREQ(text, "Prog 1");
    for (VstInt32 p = 0; p < kNumPrograms; ++p) {
        // Stops at the first failure, since the buffer would otherwise still hold the previous
        // program's name.
        ASSERT_TRUE(fx->getProgramNameIndexed(0, p, text));
        EXPECT_EQ(std::string(text), "Prog " + std::to_string(p + 1));
        for (VstInt32 i = 0; i < kNumParams; ++i)
            EXPECT_EQ(stored(p, i), defaultNormalized(i)) << "program " << p << ", value " << i;
    }
}

TEST_F(EffectTest, TheBankStoresTheValueWrittenNotTheReadBack)
{
    // Values that either lie outside 0..1 or, for the discrete parameters, do not survive the way
    // to the real value and back. The output's 0.3 is an ordinary value among them. The bank must
    // hold each one exactly as written.
    const struct {
        VstInt32 index;
        float n;
    } cases[] = {{kVoicing, 0.75f},  {kInputGain, 1.5f}, {kClipIndicator, 0.7f},
                 {kLeveller, 0.99f}, {kDrive, -0.2f},    {kOutputAttenuation, 0.3f}};
    // Writes go to the selected program, so moving off program 0 lets the end of the test show
    // that program 0 kept its defaults.
    fx->setProgram(4);
    for (const auto &c : cases) {
        fx->setParameter(c.index, c.n);
        EXPECT_EQ(stored(4, c.index), c.n) << "index " << c.index;
    }
    // The read-backs differ from the bank: 0.75 gives position 1 and so 0.5, the indicator is
    // cleared by the write, and 0.99 truncates to 0.
    EXPECT_EQ(fx->getParameter(kVoicing), 0.5f);
    EXPECT_EQ(fx->getParameter(kClipIndicator), 0.f);
    EXPECT_EQ(fx->getParameter(kLeveller), 0.f);
    for (VstInt32 i = 0; i < kNumParams; ++i)
        EXPECT_EQ(stored(0, i), defaultNormalized(i)) << "other programs keep theirs";
}

TEST_F(EffectTest, SelectingAProgramReappliesAllSixValues)
{
    // All six differ from the defaults, so a parameter that was skipped when the program changed
    // would show its old value.
    const float values[kNumParams] = {0.8f, 0.5f, 0.25f, 0.75f, 1.f, 1.f};
    fx->setProgram(1);
    for (VstInt32 i = 0; i < kNumParams; ++i)
        fx->setParameter(i, values[i]);
    fx->setProgram(0);
    EXPECT_EQ(fx->getProgram(), 0);
    for (VstInt32 i = 0; i < kNumParams; ++i)
        EXPECT_EQ(fx->getParameter(i), defaultNormalized(i)) << "parameter " << i;
    expectEngineFollows();

    // Lit just before the change, so that the clearing seen below comes from selecting program 1
    // and not from an earlier write.
    fx->setClipIndicator(true);
    fx->setProgram(1);
    // Compared through the mapping because 0.8 has no exact float form. The values below are
    // exact: 0.5 * 12 = 6 and 0.25 * 12 - 12 = -9.
    EXPECT_EQ(fx->state().inputGainDb.load(), normalizedToReal(kInputGain, 0.8f));
    EXPECT_EQ(fx->state().driveDb.load(), 6.f);
    EXPECT_EQ(fx->state().outputDb.load(), -9.f);
    EXPECT_EQ(fx->state().voicing.load(), 1);
    EXPECT_EQ(fx->state().leveller.load(), 1);
    EXPECT_FALSE(fx->state().clipIndicator.load())
        << "the write of parameter 5 clears the indicator";
    expectEngineFollows();
    // Applying a program must not write the read-back into it. The voicing would turn from 0.75
    // into 0.5 and the indicator from 1 into 0, and the program would change merely by being
    // selected.
    for (VstInt32 i = 0; i < kNumParams; ++i)
        EXPECT_EQ(stored(1, i), values[i]) << "the program keeps what was written";
}

TEST_F(EffectTest, DriveFollowsTheSelectedProgram)
{
    fx->setParameter(kDrive, 0.5f);
    // Program 1 still has its default drive, so the display must fall to 0.0; returning to program
    // 0 must bring back the 0.5 stored there.
    fx->setProgram(1);
    EXPECT_EQ(display(kDrive), "0.0");
    fx->setProgram(0);
    EXPECT_EQ(display(kDrive), "6.0");
    EXPECT_EQ(fx->state().engine->getDrive(), 6.0);
}

TEST_F(EffectTest, SelectingTheCurrentProgramAppliesItAgain)
{
    fx->setParameter(kDrive, 0.5f);
    // Changes the engine directly, leaving driveDb at 6, so the effect's own state shows no
    // difference. Selecting program 0 while it is current must therefore not return early, or the
    // engine would stay at 9.
    fx->state().engine->setDrive(9.f); // the engine strayed
    fx->setClipIndicator(true);
    fx->setProgram(0);
    EXPECT_EQ(fx->state().driveDb.load(), 6.f);
    EXPECT_FALSE(fx->state().clipIndicator.load());
    expectEngineFollows();
}

TEST_F(EffectTest, ProgramIndicesOutsideTheBankChangeNothing)
{
    fx->setProgram(2);
    fx->setParameter(kDrive, 0.5f);
    // Doubles as a detector: applying any program writes parameter 5 and clears the indicator, so
    // finding it still lit proves that nothing was applied.
    fx->setClipIndicator(true);
    for (VstInt32 p :
         {-1, 10, 11, std::numeric_limits<VstInt32>::min(), std::numeric_limits<VstInt32>::max()}) {
        fx->setProgram(p);
        EXPECT_EQ(fx->getProgram(), 2) << "program " << p;
        EXPECT_EQ(fx->state().driveDb.load(), 6.f);
        EXPECT_TRUE(fx->state().clipIndicator.load());
        char text[32];
        // A refused index must leave the caller's buffer alone, so the comparison covers all 32
        // bytes and not just the text up to a terminator.
        std::memset(text, '#', sizeof text);
        EXPECT_FALSE(fx->getProgramNameIndexed(0, p, text));
        EXPECT_EQ(std::string(text, sizeof text), std::string(sizeof text, '#'));
    }
}

struct listing_case {
    const char *name;
    VstInt32 program;
    const char *listed;
};

TEST_F(EffectTest, ProgramsNamedInitAreListedWithTheirNumber)
{
    // Only the exact name "Init" gets the number, which is the program index plus one. A longer
    // name, another case or a space on either side is listed as it stands, and an empty name stays
    // empty.
    const listing_case cases[] = {
        {"Init", 3, "Init 4"}, {"Init", 0, "Init 1"},     {"Init", 9, "Init 10"},
        {"Init2", 3, "Init2"}, {"Initial", 3, "Initial"}, {"init", 3, "init"},
        {"Init ", 3, "Init "}, {" Init", 3, " Init"},     {"", 3, ""},
    };
    for (const listing_case &c : cases) {
        effect_bench row;
        // setProgramName carries no index and renames the current program, so the program has to
        // be selected first.
        row.fx->setProgram(c.program);
        std::string name(c.name);
        row.fx->setProgramName(&name[0]);
        char text[64];
        row.fx->getProgramName(text);
        EXPECT_STREQ(text, c.name) << "the name alone";
        // The category makes no difference to the listing.
        for (VstInt32 category : {0, 5}) {
            std::memset(text, '#', sizeof text);
            EXPECT_TRUE(row.fx->getProgramNameIndexed(category, c.program, text));
            EXPECT_STREQ(text, c.listed);
        }
        // The modulo wraps program 9 round to program 0, so the last row checks "Prog 1".
        row.fx->getProgramNameIndexed(0, (c.program + 1) % kNumPrograms, text);
        EXPECT_EQ(std::string(text), "Prog " + std::to_string((c.program + 1) % kNumPrograms + 1))
            << "only the current program was renamed";
    }
}

// A host's name that fills its 24-byte room without a terminator: nothing past the room is read
// (the buffer on the heap, so that AddressSanitizer sees a read past it).
TEST_F(EffectTest, AProgramNameWithoutItsEndIsReadNoFurtherThanTheHostsRoom)
{
    // Exactly as long as the host's name room and without a terminator, so a read up to the first
    // zero byte would leave the allocation.
    std::vector<char> name(kVstMaxProgNameLen, 'x');
    // Goes through the dispatcher, the way a host delivers a name. All 24 characters must survive,
    // since the program's own field is larger and has room for a terminator.
    fx->dispatcher(effSetProgramName, 0, 0, name.data(), 0);
    EXPECT_EQ(std::string(fx->state().programBank[0].name), std::string(kVstMaxProgNameLen, 'x'));
}

TEST_F(EffectTest, ProgramNamesAreCutToTheirFields)
{
    // The 62 characters are all different, so a cut in the wrong place or a shifted copy cannot
    // look right. The longest case uses 60 of them.
    const std::string digits = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const struct {
        size_t length;
        size_t kept;  // in the program's 52-byte field: no more than the host's 24-byte name room
                      // is read, terminated or not
        size_t given; // to a host's 24-byte buffer
    } cases[] = {{23, 23, 23}, {24, 24, 23}, {51, 24, 23}, {52, 24, 23}, {60, 24, 23}, {5, 5, 5}};
    // A 24-character name is kept whole in the program but given back with 23, because the host's
    // 24 bytes must include the terminator. From there on longer names change nothing: 51, 52 and
    // 60 characters are also kept as 24 and given as 23.
    for (const auto &c : cases) {
        effect_bench row;
        row.fx->setProgram(6);
        std::string name = digits.substr(0, c.length);
        row.fx->setProgramName(&name[0]);
        EXPECT_EQ(std::string(row.fx->state().programBank[6].name), digits.substr(0, c.kept));

        char text[64];
        std::memset(text, '#', sizeof text);
        row.fx->getProgramName(text);
        EXPECT_EQ(std::string(text), digits.substr(0, c.given)) << "length " << c.length;
        // The buffer is larger than a host's, so the eight bytes after the first 24 show whether
        // the effect wrote past the room a host provides.
        EXPECT_EQ(std::string(text + kVstMaxProgNameLen, 8), std::string(8, '#'));
        std::memset(text, '#', sizeof text);
        EXPECT_TRUE(row.fx->getProgramNameIndexed(0, 6, text));
        EXPECT_EQ(std::string(text), digits.substr(0, c.given));
        EXPECT_EQ(std::string(text + kVstMaxProgNameLen, 8), std::string(8, '#'));
    }
}

} // namespace
