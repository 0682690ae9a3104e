// Tests of the built plug-in file through its entry function and AEffect record, as a host
// sees it: identity, dispatcher opcodes, parameters, programs, processing and lifetime.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/recording_host.h"
#include "tests/support/signals.h"
#include "vst2/host/plugin_file.h"

namespace {

// ---- The plug-in file ----

// TUBE_PLUGIN_FILE names another plug-in file to test; by default the one built beside the test.
std::string pluginPath()
{
    // An empty variable counts the same as an unset one. The default path is joined without a
    // separator, so executableDir() has to end in one.
    const char *env = std::getenv("TUBE_PLUGIN_FILE");
    if (env && *env)
        return env;
    return plugin_file::executableDir() + plugin_file::moduleFileName("OrvelleTube");
}

// The whole test program shares one loaded module. The flag is set before the attempt, so a failed
// load is not repeated for each test; every SetUp then sees the missing entry and reports the
// error kept in the object. Being static, the module outlives the instances that the tests create.
plugin_file &module()
{
    static plugin_file file;
    static bool tried = false;
    if (!tried) {
        tried = true;
        file.load(pluginPath());
    }
    return file;
}

// ---- The host: it records what the plug-in asks of it ----

using test_support::host_call;
using test_support::recording_host;

// One plug-in instance, made through the entry function and closed with effClose.
class instance {
public:
    // The entry function must have been found before this runs, which SetUp asserts. The plug-in
    // may still refuse and return null, so effect can be null, and the destructor checks for that.
    instance() : effect(module().entry()(recording_host::callback)) {}
    ~instance()
    {
        // effClose hands the record back to the plug-in, which deletes it, so effect must not be
        // used afterwards. An instance local to a test body goes away before the fixture's host
        // does, so a callback made while closing still finds a recorder.
        if (effect)
            effect->dispatcher(effect, effClose, 0, 0, nullptr, 0);
    }
    // A copy would hold the same record and close it a second time.
    instance(const instance &) = delete;
    instance &operator=(const instance &) = delete;

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void *ptr = nullptr, float opt = 0)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }

    // A text opcode's answer, written into a buffer that starts filled with '#'.
    std::string text(VstInt32 opcode, VstInt32 index = 0)
    {
        // An opcode that writes nothing leaves a text of '#' characters, which a test can tell
        // from an empty answer. The zero in the last byte ends the string even then, so building
        // the result cannot run past the buffer.
        char buf[256];
        std::memset(buf, '#', sizeof buf);
        buf[sizeof buf - 1] = 0;
        dispatch(opcode, index, 0, buf);
        return buf;
    }

    VstIntPtr string2parameter(VstInt32 index, const char *text)
    {
        // A null pointer is itself a request: it asks whether the parameter accepts text. It
        // therefore goes through as null and is not turned into an empty string, which is a
        // different case in the tests below.
        if (!text)
            return dispatch(effString2Parameter, index);
        // The dispatcher takes a pointer to writable memory, so the literal is copied first. For
        // an empty text &copy[0] points at the terminating zero, which is a valid empty C string.
        std::string copy(text);
        return dispatch(effString2Parameter, index, 0, &copy[0]);
    }

    // Any type other than stereo is described as one channel.
    void setArrangement(VstInt32 inType, VstInt32 outType)
    {
        VstSpeakerArrangement in{}, out{};
        in.type = inType;
        in.numChannels = inType == kSpeakerArrStereo ? 2 : 1;
        out.type = outType;
        out.numChannels = outType == kSpeakerArrStereo ? 2 : 1;
        // The input arrangement travels in the integer argument and the output arrangement in the
        // pointer. Both records are locals, so they are valid only during this call.
        dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&in), &out);
    }

    // Public so that tests can call the record's function pointers directly, the way a host does.
    // It is null when the entry function gave up.
    AEffect *effect;
};

class AbiTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the bodies may call
    // module().entry() without checking it again.
    void SetUp() override { ASSERT_TRUE(module().entry()) << module().error(); }
    recording_host theHost; // a fresh one for each test
};

// ---- Sample comparison ----

// Distance of two floats in units in the last place (0 for equal values, 1 for neighbours).
int64_t ulpDistance(float a, float b)
{
    // The bits are copied with memcpy because reading a float through an integer pointer is
    // undefined behaviour.
    int32_t ia, ib;
    std::memcpy(&ia, &a, sizeof ia);
    std::memcpy(&ib, &b, sizeof ib);
    // The integers of positive floats rise with the value, but those of negative floats run the
    // other way. Subtracting from INT32_MIN mirrors them below zero: -0.0 has the bits of
    // INT32_MIN and becomes 0, the same as +0.0, and the smallest negative float becomes -1. Its
    // distance to the smallest positive float is therefore 2. The 64-bit type is needed because
    // the distance between two large values of opposite sign does not fit in 32 bits.
    const int64_t la = ia < 0 ? static_cast<int64_t>(INT32_MIN) - ia : ia;
    const int64_t lb = ib < 0 ? static_cast<int64_t>(INT32_MIN) - ib : ib;
    return la > lb ? la - lb : lb - la;
}

::testing::AssertionResult withinOneUlp(const std::vector<float> &actual,
                                        const std::vector<float> &expected)
{
    // Checked first because the loop indexes both vectors by the length of the first.
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << "sizes differ";
    for (size_t i = 0; i < actual.size(); ++i)
        if (ulpDistance(actual[i], expected[i]) > 1)
            return ::testing::AssertionFailure()
                   << "sample " << i << ": " << actual[i] << " instead of " << expected[i];
    return ::testing::AssertionSuccess();
}

using test_support::dcBlockerReference;
using test_support::testSignal;

// Output buffers start filled with this value, so a channel that the plug-in does not write can be
// recognised afterwards.
constexpr float kSentinel = 7.0f;

// The two output channels of one processing call, equally long. In mono the second one still holds
// the sentinel.
struct block {
    std::vector<float> out1, out2;
};

// Runs one call over buffers of the caller's length. The frame count comes from in1, so in2 must
// be at least as long. The instance keeps its state between calls, so successive calls continue
// one stream.
block processReplacing(instance &fx, const std::vector<float> &in1, const std::vector<float> &in2)
{
    block b{std::vector<float>(in1.size(), kSentinel), std::vector<float>(in1.size(), kSentinel)};
    // The interface takes pointers to non-const samples for the inputs too, hence the casts.
    float *inputs[2] = {const_cast<float *>(in1.data()), const_cast<float *>(in2.data())};
    float *outputs[2] = {b.out1.data(), b.out2.data()};
    fx.effect->processReplacing(fx.effect, inputs, outputs, static_cast<VstInt32>(in1.size()));
    return b;
}

// ---- The record ----

TEST_F(AbiTest, EntryFunctionReturnsAFilledRecord)
{
    instance fx;
    ASSERT_NE(fx.effect, nullptr);
    ASSERT_FALSE(theHost.calls().empty());
    // The very first thing the plug-in does is ask for the host's version. No record exists at
    // that moment, so the effect argument has to be null.
    EXPECT_EQ(theHost.calls()[0].opcode, audioMasterVersion);
    EXPECT_EQ(theHost.calls()[0].effect, nullptr);

    const AEffect &r = *fx.effect;
    // The record's fields are compared with literal numbers because hosts rely on them: a changed
    // unique ID or parameter count would break projects that were saved with the plug-in.
    EXPECT_EQ(r.magic, vstFourCC('V', 's', 't', 'P'));
    // The editor flag follows whether an editor is linked in; the rest is fixed.
    EXPECT_EQ(r.flags & ~effFlagsHasEditor, effFlagsCanMono | effFlagsCanReplacing);
    EXPECT_EQ(r.flags & effFlagsHasVu, 0);
    EXPECT_EQ(r.uniqueID, vstFourCC('O', 'r', 'T', 's'));
    EXPECT_EQ(r.numPrograms, 10);
    EXPECT_EQ(r.numParams, 6);
    EXPECT_EQ(r.numInputs, 2);
    EXPECT_EQ(r.numOutputs, 2);
    EXPECT_EQ(r.version, 1);
    EXPECT_EQ(r.ioRatio, 1.f);
    EXPECT_EQ(r.initialDelay, 0);
    EXPECT_NE(r.dispatcher, nullptr);
    EXPECT_NE(r.process, nullptr);
    EXPECT_NE(r.processReplacing, nullptr);
    EXPECT_NE(r.setParameter, nullptr);
    EXPECT_NE(r.getParameter, nullptr);
    EXPECT_NE(r.object, nullptr);
}

TEST_F(AbiTest, EntryFunctionGivesUpWithoutAUsableHost)
{
    // A version answer of 0 must make the entry function return null after asking once. The count
    // is checked before the second call, which passes no callback at all and must also return
    // null. Nothing is created in either case, so there is nothing to close.
    theHost.versionAnswer = 0;
    EXPECT_EQ(module().entry()(recording_host::callback), nullptr);
    EXPECT_EQ(theHost.count(audioMasterVersion), 1u);
    EXPECT_EQ(module().entry()(nullptr), nullptr);
}

TEST_F(AbiTest, CloseDeletesEachInstance)
{
    // Under the address sanitizer an instance that effClose does not delete shows as a leak.
    for (int k = 0; k < 50; ++k) {
        // Two instances live side by side in each round and are closed at its end. Changing the
        // drive of one must leave the other at its default of 0, which would fail if parameters
        // were kept in a global.
        instance a, b;
        ASSERT_NE(a.effect, nullptr);
        ASSERT_NE(b.effect, nullptr);
        EXPECT_NE(a.effect, b.effect);
        a.effect->setParameter(a.effect, 1, 0.5f);
        EXPECT_EQ(b.effect->getParameter(b.effect, 1), 0.f) << "instances share nothing";
    }
}

// ---- Identity and unsupported features ----

TEST_F(AbiTest, AnswersItsIdentity)
{
    instance fx;
    // These opcodes answer through the return value alone and need no buffer. Program 0 is the one
    // selected in a new instance.
    const struct {
        VstInt32 opcode;
        VstIntPtr answer;
    } cases[] = {
        {effGetVendorVersion, 3020},
        {effGetVstVersion, 2400},
        {effGetPlugCategory, 1},
        {effGetProgram, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fx.dispatch(c.opcode), c.answer) << "opcode " << c.opcode;

    char vendor[kVstMaxVendorStrLen + 8];
    // The fill makes the comparison depend on the plug-in writing its own terminating zero, since
    // a buffer of zeros would hide a missing one.
    std::memset(vendor, '#', sizeof vendor);
    EXPECT_EQ(fx.dispatch(effGetVendorString, 0, 0, vendor), 1);
    EXPECT_STREQ(vendor, "Orvelle");
}

TEST_F(AbiTest, OffersNoChunksAndNoBypass)
{
    instance fx;
    for (VstInt32 isPreset : {0, 1}) {
        // The pointer starts at a known address, so that any write to it shows up, even one that
        // stores null. Both values of the index are tried because a host asks for a whole bank
        // with 0 and for a single program with 1.
        void *chunk = &fx; // must stay as it is
        EXPECT_EQ(fx.dispatch(effGetChunk, isPreset, 0, &chunk), 0);
        EXPECT_EQ(chunk, static_cast<void *>(&fx));
        char data[16] = {};
        EXPECT_EQ(fx.dispatch(effSetChunk, isPreset, sizeof data, data), 0);
    }
    EXPECT_EQ(fx.effect->flags & effFlagsProgramChunks, 0);
    // The answer 0 means that bypass is not supported, both when it is switched on and when it is
    // switched off.
    EXPECT_EQ(fx.dispatch(effSetBypass, 0, 1), 0) << "the host bypasses the plug-in itself";
    EXPECT_EQ(fx.dispatch(effSetBypass, 0, 0), 0);
}

// ---- Parameters ----

TEST_F(AbiTest, DescribesItsParameters)
{
    instance fx;
    // The values a new instance must report, in index order. The input gain covers -6 to 12 dB, so
    // its default of 1/3 is 18 / 3 - 6 = 0 dB. The values are compared exactly, and the blanks in
    // the labels and in "  0" are part of the expected text.
    const struct {
        const char *name, *label, *display;
        float value;
        bool automatable;
    } expected[6] = {
        {"Input gain", "dB", "0.0", 1.f / 3.f, true},   {"Drive gain", "dB", "0.0", 0.f, true},
        {"Output Attenuation", "dB", "0.0", 1.f, true}, {"Dadezo Zurere btn", " ", "V", 0.f, true},
        {"Reru Dize button", " ", "Off", 0.f, true},    {"Clip 2", " ", "  0", 0.f, false},
    };
    for (VstInt32 i = 0; i < 6; ++i) {
        SCOPED_TRACE(testing::Message() << "parameter " << i);
        EXPECT_EQ(fx.text(effGetParamName, i), expected[i].name);
        EXPECT_EQ(fx.text(effGetParamLabel, i), expected[i].label);
        EXPECT_EQ(fx.text(effGetParamDisplay, i), expected[i].display);
        EXPECT_EQ(fx.effect->getParameter(fx.effect, i), expected[i].value);
        EXPECT_EQ(fx.dispatch(effCanBeAutomated, i), expected[i].automatable ? 1 : 0);
    }
    // One index below the range, the first one past it and one far outside. Such an index must not
    // be used to reach into a table: each query has a fixed answer, and the label query writes
    // nothing.
    for (VstInt32 i : {-1, 6, 99}) {
        SCOPED_TRACE(testing::Message() << "index " << i);
        EXPECT_EQ(fx.text(effGetParamName, i), "-");
        EXPECT_EQ(fx.text(effGetParamDisplay, i), "0");
        EXPECT_EQ(fx.text(effGetParamLabel, i)[0], '#') << "the label buffer stays untouched";
        EXPECT_EQ(fx.effect->getParameter(fx.effect, i), 0.f);
        EXPECT_EQ(fx.dispatch(effCanBeAutomated, i), 1);
    }
}

TEST_F(AbiTest, SetParameterShowsInTheDisplay)
{
    // Shows how a normalized value turns into a display and what is read back. A drive of 0.5 is
    // half of 12 dB, so "6.0". The switches snap: parameter 3 reads back 0.5 after 0.75 and 0
    // after 0.49, while parameter 4 needs the full 1, as 0.99 leaves it off. Parameter 5 ignores
    // what the host sets.
    const struct {
        VstInt32 index;
        float value;
        const char *display;
        float readBack;
    } cases[] = {
        {0, 0.f, "-6.0", 0.f},  {0, 1.f, "12.0", 1.f},  {1, 0.5f, "6.0", 0.5f},
        {2, 0.f, "-12.0", 0.f}, {3, 0.75f, "C", 0.5f},  {3, 0.49f, "V", 0.f},
        {4, 1.f, "On", 1.f},    {4, 0.99f, "Off", 0.f}, {5, 1.f, "  0", 0.f},
    };
    for (const auto &c : cases) {
        // A fresh instance for each case, so that no case starts from the value an earlier one
        // left.
        instance fx;
        fx.effect->setParameter(fx.effect, c.index, c.value);
        EXPECT_EQ(fx.text(effGetParamDisplay, c.index), c.display) << "index " << c.index;
        EXPECT_EQ(fx.effect->getParameter(fx.effect, c.index), c.readBack);
    }
}

TEST_F(AbiTest, TakesParameterTexts)
{
    // Typed numbers are in dB for the gains and are clamped, so "20" gives 12.0 and "-3" of drive
    // gives 0.0. A leading blank and a trailing unit are accepted. Text without a finite number is
    // still answered with 1 and leaves the gain at its default here. Parameter 3 refuses text, and
    // parameter 5 takes it although setParameter cannot change it. The null rows hold only the
    // answer to the question, with the display unchanged.
    const struct {
        VstInt32 index;
        const char *text; // null: the host only asks whether the index takes text
        VstIntPtr answer;
        const char *display;
    } cases[] = {
        {0, "20", 1, "12.0"},   {1, "-3", 1, "0.0"},    {2, " -4.5 dB", 1, "-4.5"},
        {3, "1", 0, "V"},       {4, "0.9995", 1, "On"}, {5, "1", 1, "  1"},
        {5, "0", 1, "  0"},     {0, "abc", 1, "0.0"},   {0, "1e999", 1, "0.0"},
        {0, nullptr, 1, "0.0"}, {3, nullptr, 0, "V"},   {4, nullptr, 1, "Off"},
        {5, nullptr, 1, "  0"}, {6, "1", 0, "0"},       {-1, nullptr, 0, "0"},
    };
    for (const auto &c : cases) {
        instance fx;
        SCOPED_TRACE(testing::Message()
                     << "index " << c.index << ", text " << (c.text ? c.text : "(null)"));
        // The answer and the display are checked separately because an answer of 1 does not mean
        // that the value changed, as "abc" shows.
        EXPECT_EQ(fx.string2parameter(c.index, c.text), c.answer);
        EXPECT_EQ(fx.text(effGetParamDisplay, c.index), c.display);
    }
}

TEST_F(AbiTest, TextWithoutANumberBringsAnOutOfRangeGainIntoItsRange)
{
    // A gain that the host set beyond its range through setParameter, then a text with no
    // finite number: the previous value is clamped to the range and handled as a typed number.
    const struct {
        // The three gains; the switches are left out because they have no range to leave.
        VstInt32 index;
        const char *top, *bottom; // displays at the ends of the range
    } gains[] = {{0, "12.0", "-6.0"}, {1, "12.0", "0.0"}, {2, "0.0", "-12.0"}};
    const struct {
        // For the input gain 1.5 would be 18 * 1.5 - 6 = 21 dB, which has to come back to 12 dB,
        // the normalized 1. Likewise -0.5 comes back to 0.
        float outside; // set through setParameter
        float end;     // the normalized end it comes back to
    } starts[] = {{1.5f, 1.f}, {-0.5f, 0.f}};
    // None of these holds a finite number: nothing, a blank, a word, not-a-number, an infinity,
    // and a number too large to represent.
    const char *texts[] = {"", " ", "abc", "nan", "-inf", "1e999"};

    // The reference and the tested instances get the same input, so their outputs can be compared
    // for equality.
    const std::vector<float> in1 = testSignal(8, 0.2f, 64), in2 = testSignal(9, 0.2f, 64);
    for (const auto &g : gains) {
        for (const auto &s : starts) {
            // The engine's output with the gain set to the end of its range.
            instance reference;
            // The reference reaches the end of the range directly through setParameter. Its output
            // is rendered once and serves all six texts.
            reference.setArrangement(kSpeakerArrStereo, kSpeakerArrStereo);
            reference.effect->setParameter(reference.effect, g.index, s.end);
            const block expected = processReplacing(reference, in1, in2);

            for (const char *text : texts) {
                SCOPED_TRACE(testing::Message() << "parameter " << g.index << ", set to "
                                                << s.outside << ", text \"" << text << "\"");
                // A new instance for each text, since the first text already brings the gain back
                // and would leave the others nothing to do. It also gives the filter the same
                // starting state as the reference.
                instance fx;
                fx.setArrangement(kSpeakerArrStereo, kSpeakerArrStereo);
                fx.effect->setParameter(fx.effect, g.index, s.outside);
                EXPECT_EQ(fx.string2parameter(g.index, text), 1);
                EXPECT_EQ(fx.effect->getParameter(fx.effect, g.index), s.end);
                // s.end is exactly 1 or 0, so the equality test reliably picks the display for
                // that end of the range.
                EXPECT_EQ(fx.text(effGetParamDisplay, g.index), s.end == 1.f ? g.top : g.bottom);
                const block b = processReplacing(fx, in1, in2);
                EXPECT_EQ(b.out1, expected.out1) << "the engine has the clamped gain";
                EXPECT_EQ(b.out2, expected.out2);

                // The program stores the clamped value: leaving and coming back applies it.
                fx.dispatch(effSetProgram, 0, 1);
                // Without the stored value being clamped too, this return to program 0 would bring
                // the gain outside its range back.
                fx.dispatch(effSetProgram, 0, 0);
                EXPECT_EQ(fx.effect->getParameter(fx.effect, g.index), s.end);
                EXPECT_EQ(fx.text(effGetParamDisplay, g.index), s.end == 1.f ? g.top : g.bottom);
            }
        }
    }
}

// ---- Programs ----

TEST_F(AbiTest, SelectsNamesAndListsPrograms)
{
    instance fx;
    EXPECT_EQ(fx.text(effGetProgramName), "Prog 1");
    // Program indexes count from 0 but the names count from 1, so index 9 is listed as "Prog 10".
    for (VstInt32 p = 0; p < 10; ++p) {
        char name[kVstMaxProgNameLen];
        EXPECT_EQ(fx.dispatch(effGetProgramNameIndexed, p, 0, name), 1);
        EXPECT_EQ(std::string(name), "Prog " + std::to_string(p + 1));
    }

    // An edit belongs to the program that is selected at the time. Program 3 must therefore still
    // show 0.0 after the switch, and program 0 must show 6.0 again at the end of the test.
    fx.effect->setParameter(fx.effect, 1, 0.5f); // program 0: 6 dB of drive
    fx.dispatch(effSetProgram, 0, 3);
    EXPECT_EQ(fx.dispatch(effGetProgram), 3);
    EXPECT_EQ(fx.text(effGetParamDisplay, 1), "0.0");
    // Indexes outside 0 to 9 are ignored, so program 3 stays selected; 10 is the first one past
    // the end.
    for (VstIntPtr outside : {10, 11, -1}) {
        fx.dispatch(effSetProgram, 0, outside);
        EXPECT_EQ(fx.dispatch(effGetProgram), 3) << "program " << outside;
    }

    char init[] = "Init";
    // Renames the current program, which is 3. Asked for by itself, the name comes back as typed,
    // while the indexed list adds the number counted from 1, giving "Init 4".
    fx.dispatch(effSetProgramName, 0, 0, init);
    EXPECT_EQ(fx.text(effGetProgramName), "Init");
    char listed[64];
    EXPECT_EQ(fx.dispatch(effGetProgramNameIndexed, 3, 0, listed), 1);
    EXPECT_STREQ(listed, "Init 4");
    // An index outside the list must return 0 and leave the buffer alone. The call with a null
    // buffer further down must return 0 as well, without writing through the pointer.
    for (VstInt32 outside : {10, -1}) {
        std::memset(listed, '#', sizeof listed);
        EXPECT_EQ(fx.dispatch(effGetProgramNameIndexed, outside, 0, listed), 0);
        EXPECT_EQ(listed[0], '#');
    }
    EXPECT_EQ(fx.dispatch(effGetProgramNameIndexed, 3, 0, nullptr), 0);

    fx.dispatch(effSetProgram, 0, 0);
    EXPECT_EQ(fx.text(effGetParamDisplay, 1), "6.0");
    EXPECT_EQ(fx.effect->getParameter(fx.effect, 1), 0.5f);
}

TEST_F(AbiTest, ProgramNamesFitTheHostsBuffer)
{
    instance fx;
    char name[] = "A program name that is far too long for any host list";
    fx.dispatch(effSetProgramName, 0, 0, name);
    // Eight bytes longer than a host has to provide; the extra bytes act as a guard area that must
    // keep its fill.
    char buf[kVstMaxProgNameLen + 8];
    for (VstInt32 opcode : {effGetProgramName, effGetProgramNameIndexed}) {
        std::memset(buf, '#', sizeof buf);
        fx.dispatch(opcode, 0, 0, buf);
        // The text is cut to kVstMaxProgNameLen - 1 characters to leave room for the terminating
        // zero. The indexed form gives the same text, because the number it would add falls beyond
        // the cut.
        EXPECT_EQ(std::string(buf), std::string(name, kVstMaxProgNameLen - 1));
        EXPECT_EQ(std::string(buf + kVstMaxProgNameLen, 8), std::string(8, '#'));
    }
}

// ---- Channels and processing ----

TEST_F(AbiTest, ResumeAsksTheHostUntilItReportsItsPins)
{
    instance fx;
    // Drops the calls recorded while the instance was made, so that the counts below cover the
    // resume alone.
    theHost.clear();
    // A value of 1 switches processing on and 0 switches it off. Switching on is the point where
    // the plug-in asks about its second pins.
    fx.dispatch(effMainsChanged, 0, 1);
    ASSERT_EQ(theHost.count(audioMasterPinConnected), 2u);
    VstIntPtr values = 0;
    for (const host_call &c : theHost.calls()) {
        EXPECT_EQ(c.effect, fx.effect);
        // Index 1 is the second channel. The sum of the values below tells the two questions apart
        // whichever of them comes first.
        EXPECT_EQ(c.index, 1);
        values += c.value;
    }
    EXPECT_EQ(values, 1) << "one question for the input (0), one for the output (1)";

    fx.dispatch(effMainsChanged, 0, 0);
    // The host now states by itself that the second input is connected. From then on a resume must
    // not ask again, so the recorder is cleared once more and has to show no question.
    fx.dispatch(effConnectInput, 1, 1);
    theHost.clear();
    fx.dispatch(effMainsChanged, 0, 1);
    EXPECT_EQ(theHost.count(audioMasterPinConnected), 0u);
}

TEST_F(AbiTest, AccumulatingProcessAddsNothing)
{
    instance fx;
    const std::vector<float> in = testSignal(1, 0.5f, 64);
    // The outputs start with a different value in each channel. process is the call that adds to
    // what the buffers hold, so unchanged buffers show that it contributes nothing, although the
    // input is not silent.
    std::vector<float> out1(64, 0.25f), out2(64, -0.25f);
    float *inputs[2] = {const_cast<float *>(in.data()), const_cast<float *>(in.data())};
    float *outputs[2] = {out1.data(), out2.data()};
    fx.effect->process(fx.effect, inputs, outputs, 64);
    EXPECT_EQ(out1, std::vector<float>(64, 0.25f));
    EXPECT_EQ(out2, std::vector<float>(64, -0.25f));
}

TEST_F(AbiTest, DefaultSettingsGiveTheDcBlockerInMono)
{
    instance fx;
    const std::vector<float> in1 = testSignal(2, 0.9f, 256), in2 = testSignal(3, 0.9f, 256);
    // No speaker arrangement has been set, so the plug-in is in mono and works on the first
    // channel alone.
    const block b = processReplacing(fx, in1, in2);
    // 0 dB at the default is 18 * float(1/3) - 6 dB, a linear gain of 1 + 2.06e-8.
    const double gain = std::pow(10.0, static_cast<double>(18.0 * (1.0f / 3.0f) - 6.0) / 20.0);
    // One unit in the last place is allowed because the reference is a separate calculation whose
    // rounding may differ in the last bit.
    EXPECT_TRUE(withinOneUlp(b.out1, dcBlockerReference(in1, gain)));
    EXPECT_EQ(b.out2, std::vector<float>(in1.size(), kSentinel)) << "output 2 left alone";
}

TEST_F(AbiTest, ChannelsFollowTheSpeakerArrangement)
{
    const std::vector<float> in1 = testSignal(4, 1.2f, 256), in2 = testSignal(5, 0.6f, 256);
    {
        instance fx;
        // The text route stores exactly 0 dB, so the reference can use a gain of 1.0 instead of
        // the slightly larger default.
        fx.string2parameter(0, "0"); // exactly 0 dB
        fx.setArrangement(kSpeakerArrStereo, kSpeakerArrStereo);
        const block b = processReplacing(fx, in1, in2);
        EXPECT_TRUE(withinOneUlp(b.out1, dcBlockerReference(in1, 1.0)));
        EXPECT_TRUE(withinOneUlp(b.out2, dcBlockerReference(in2, 1.0)));
    }
    {
        instance fx;
        // In this arrangement the second input is filled but must have no effect on the second
        // output, which is compared exactly with the first.
        fx.setArrangement(kSpeakerArrMono, kSpeakerArrStereo);
        const block b = processReplacing(fx, in1, in2);
        EXPECT_EQ(b.out2, b.out1) << "mono in, stereo out: output 2 copies output 1";
    }
}

// The same bits, sample for sample.
::testing::AssertionResult bitIdentical(const std::vector<float> &actual,
                                        const std::vector<float> &expected)
{
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << "sizes differ";
    for (size_t i = 0; i < actual.size(); ++i)
        if (ulpDistance(actual[i], expected[i]) != 0)
            return ::testing::AssertionFailure()
                   << "sample " << i << ": " << actual[i] << " instead of " << expected[i] << " ("
                   << ulpDistance(actual[i], expected[i]) << " units in the last place apart)";
    return ::testing::AssertionSuccess();
}

// Driven settings, each applied through the record, with the output that the native build
// computes; every build (the Linux module, the 32-bit and the 64-bit DLL) must give the same
// samples, bit for bit.
struct driven_case {
    const char *what;
    // Normalized values for parameters 0, 1, 3 and 4. An input gain of 0.5 is 18 * 0.5 - 6 = 3 dB
    // and a drive of 0.75 is 12 * 0.75 = 9 dB, as the first case's name says.
    float inputGain, drive, voicing, leveller;
    // Given as text in dB because "-3" then reaches the plug-in as a typed number and not as a
    // rounded normalized fraction.
    const char *outputText; // through effString2Parameter
    std::vector<float> left, right;
};

// Built at the first call and kept for the rest of the run. The figures have nine significant
// digits, which is enough for each literal to become the exact float that was printed, so a
// comparison without tolerance is possible.
const std::vector<driven_case> &drivenCases()
{
    static const std::vector<driven_case> cases = {
        {"voicing C, +3 dB in, 9 dB drive, -3 dB out",
         0.5f,
         0.75f,
         1.f,
         0.f,
         "-3",
         {
             -0.492606342f, 0.321845919f, 0.462780714f,  0.388942897f,  -0.493769586f,
             -0.492926121f, 0.467467159f, -0.492882639f, 0.483530194f,  0.459566146f,
             0.207369417f,  0.331602603f, -0.314303309f, 0.57586503f,   -0.495019227f,
             -0.494173586f, 0.584040642f, -0.494327128f, -0.493482679f, 0.492572993f,
             0.52484864f,   0.442102432f, -0.495132923f, 0.512554884f,  0.431852907f,
             0.43578136f,   0.543705165f, -0.497573614f, -0.496723622f, 0.323478162f,
             0.353112847f,  0.4881818f,
         },
         {
             -0.492606342f, 0.554476619f,   0.388822019f,  0.544789612f,  -0.494306862f,
             0.57913363f,   -0.494451791f,  -0.493607134f, -0.492763937f, 0.506993651f,
             0.514297366f,  0.133835196f,   -0.226806074f, 0.196670234f,  0.369601279f,
             0.582693338f,  0.582254231f,   -0.387615055f, -0.124484658f, 0.578122377f,
             -0.496578097f, -0.0897504166f, -0.495576501f, 0.571880043f,  0.582371354f,
             -0.496701688f, -0.495853215f,  0.505518496f,  -0.495869726f, -0.214253411f,
             -0.206647485f, -0.494303644f,
         }},
        {"levelling, voicing V, -1.5 dB in, 6 dB drive",
         0.25f,
         0.5f,
         0.f,
         1.f,
         "0",
         {
             -0.251576573f, 0.372276068f, 0.496905744f,   0.480878085f,  -0.28551808f,
             -0.488029599f, 0.516456544f, -0.515954256f,  0.1310765f,    0.516425073f,
             0.0431060754f, 0.474246562f, -0.0630971342f, 0.195901766f,  -0.301345527f,
             -0.459178925f, 0.247201666f, -0.237098262f,  -0.517993212f, 0.557575166f,
             0.317108095f,  0.534983635f, -0.192612261f,  0.324162096f,  0.372770041f,
             0.531902432f,  0.165545061f, -0.559508264f,  -0.458874196f, 0.484374136f,
             0.504561901f,  0.54770577f,
         },
         {
             -0.094201453f,  0.17475751f,    0.0823372975f,  0.190511301f,   -0.202373892f,
             0.184403092f,   -0.126817554f,  -0.20341377f,   -0.203065217f,  0.218237653f,
             0.216134623f,   0.026692383f,   -0.0441695303f, 0.0400975123f,  0.0811921954f,
             0.166732937f,   0.167301595f,   -0.0755489394f, -0.0245364085f, 0.189658687f,
             -0.126206592f,  -0.0178833455f, -0.217468873f,  0.155852512f,   0.184651732f,
             -0.130121872f,  -0.217395574f,  0.218199268f,   -0.219706476f,  -0.0417406522f,
             -0.0402657799f, -0.219122395f,
         }},
    };
    return cases;
}

// Must match the 32 figures listed for each channel; the comparison fails on a different length
// before it looks at any sample.
constexpr int kDrivenFrames = 32;

// Renders one case on a new instance, so the filter and the leveller start from rest. The sample
// rate is not set and stays at the plug-in's own default, which the listed figures depend on.
block runDriven(const driven_case &c)
{
    instance fx;
    fx.setArrangement(kSpeakerArrStereo, kSpeakerArrStereo);
    fx.effect->setParameter(fx.effect, 0, c.inputGain);
    fx.effect->setParameter(fx.effect, 1, c.drive);
    fx.effect->setParameter(fx.effect, 3, c.voicing);
    fx.effect->setParameter(fx.effect, 4, c.leveller);
    fx.string2parameter(2, c.outputText);
    // The channels get different signals at different levels, so swapped channels would not match
    // the figures.
    return processReplacing(fx, testSignal(6, 0.8f, kDrivenFrames),
                            testSignal(7, 0.3f, kDrivenFrames));
}

TEST_F(AbiTest, DrivenOutputMatchesTheNativeFigures)
{
    for (const driven_case &c : drivenCases()) {
        SCOPED_TRACE(c.what);
        const block b = runDriven(c);
        EXPECT_TRUE(bitIdentical(b.out1, c.left));
        EXPECT_TRUE(bitIdentical(b.out2, c.right));
    }
}

// Longer runs in host-sized blocks at several sample rates, with a signal whose level steps
// up and down so that the leveller's envelope attacks and releases; each run's output is
// summed up as a 64-bit FNV-1a hash of its sample bits, which the native build computes.
struct fingerprint_case {
    // Names the case in a failure message. The numbers after it are used as in driven_case, with
    // the sample rate in hertz added.
    const char *what;
    float sampleRate;
    float inputGain, drive, voicing, leveller;
    const char *outputText;
    uint64_t hash;
};

// Takes the hash so far and returns it extended by these samples, so that blocks and channels can
// be chained. An empty vector returns it unchanged.
uint64_t fnv1a(uint64_t hash, const std::vector<float> &samples)
{
    for (float s : samples) {
        uint32_t bits;
        std::memcpy(&bits, &s, sizeof bits);
        for (int byte = 0; byte < 4; ++byte) {
            // The bytes are taken from the lowest upwards by shifting, so the result does not
            // depend on the byte order of the machine. The multiplication wraps at 64 bits, which
            // is defined for unsigned integers and is part of the algorithm.
            hash ^= (bits >> (8 * byte)) & 0xffu;
            hash *= 0x100000001b3u;
        }
    }
    return hash;
}

uint64_t renderFingerprint(const fingerprint_case &c)
{
    constexpr int kBlock = 512;
    // At 44.1 kHz this is 88200 frames, or 172 full blocks of 512 and a last one of 136, so a
    // short block is covered as well.
    const int frames = static_cast<int>(c.sampleRate) * 2; // two seconds
    std::vector<float> in1 = testSignal(11, 1.f, frames), in2 = testSignal(12, 1.f, frames);
    for (int i = 0; i < frames; ++i) {
        // A quarter of a second each: loud, quiet, loud, silent, ...
        const int step = (i * 4 / static_cast<int>(c.sampleRate)) % 4;
        // The step repeats every four quarters, so the pattern of 0.9, 0.05, 0.5 and silence runs
        // twice in the two seconds. At 44.1 kHz frame 11025 is the first of step 1.
        const float level = step == 0 ? 0.9f : step == 1 ? 0.05f : step == 2 ? 0.5f : 0.f;
        in1[static_cast<size_t>(i)] *= level;
        // The second channel is kept lower than the first, so that the two channels do not carry
        // equal levels.
        in2[static_cast<size_t>(i)] *= level * 0.7f;
    }
    instance fx;
    // The rate and the block size are announced before processing is switched on, in the order a
    // host uses, and the parameters follow while it is running. The listed hashes belong to this
    // sequence.
    fx.dispatch(effSetSampleRate, 0, 0, nullptr, c.sampleRate);
    fx.dispatch(effSetBlockSize, 0, kBlock);
    fx.setArrangement(kSpeakerArrStereo, kSpeakerArrStereo);
    fx.dispatch(effMainsChanged, 0, 1);
    fx.effect->setParameter(fx.effect, 0, c.inputGain);
    fx.effect->setParameter(fx.effect, 1, c.drive);
    fx.effect->setParameter(fx.effect, 3, c.voicing);
    fx.effect->setParameter(fx.effect, 4, c.leveller);
    fx.string2parameter(2, c.outputText);
    // The standard starting value of the 64-bit FNV-1a hash.
    uint64_t hash = 0xcbf29ce484222325u;
    for (int start = 0; start < frames; start += kBlock) {
        // The last block is cut to the frames that remain, so the copies below stay within the
        // input vectors.
        const int n = frames - start < kBlock ? frames - start : kBlock;
        const std::vector<float> a(in1.begin() + start, in1.begin() + start + n);
        const std::vector<float> b(in2.begin() + start, in2.begin() + start + n);
        const block out = processReplacing(fx, a, b);
        // Within each block the first channel is hashed completely before the second. The hash
        // therefore depends on the block size too: another kBlock would change it even if every
        // sample stayed the same.
        hash = fnv1a(fnv1a(hash, out.out1), out.out2);
    }
    return hash;
}

TEST_F(AbiTest, LongerRunsMatchTheNativeFingerprints)
{
    // The input gains follow 18 * v - 6, so 0.8333 is just under +9 dB and 0 is -6 dB. The cases
    // differ in sample rate, voicing and levelling, so rate-dependent coefficients are exercised
    // on several paths.
    const fingerprint_case cases[] = {
        {"44.1 kHz, voicing C, levelling, 12 dB drive", 44100.f, 0.4f, 1.f, 1.f, 1.f, "-6",
         0x497ab7697a36d371u},
        {"48 kHz, voicing V, levelling, +9 dB in", 48000.f, 0.8333f, 0.3f, 0.f, 1.f, "0",
         0xeabff994cc6d7b00u},
        {"96 kHz, voicing C, no levelling", 96000.f, 0.6f, 0.6f, 1.f, 0.f, "-1.5",
         0x7be334ead6b15b41u},
        {"22.05 kHz, voicing V, levelling, -6 dB in", 22050.f, 0.f, 0.9f, 0.f, 1.f, "-12",
         0xf75acee1c09c0e57u},
    };
    for (const fingerprint_case &c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t hash = renderFingerprint(c);
        // A mismatch shows that some sample differs but not which one; the driven cases above
        // report the sample index. The hash is printed in hexadecimal to compare with the table.
        EXPECT_EQ(hash, c.hash) << std::hex << "0x" << hash;
    }
}

} // namespace
