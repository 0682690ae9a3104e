// The hostile host's cases that need no window: absurd parameter values against a small display
// buffer, sample rates no host should send, a program number beyond 32 bits, absurd values and
// key modifiers with the editor open (in a window of the system's, from the window files), an
// editor opened without a parent window.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tests/hostile/hostile_host.h"

namespace hostile {

host_state host;

VstIntPtr VSTCALLBACK hostCallback(AEffect *, VstInt32 opcode, VstInt32, VstIntPtr, void *, float)
{
    switch (opcode) {
    case audioMasterVersion:
        return kVstVersion;
    case audioMasterIdle:
        ++host.idles;
        if (host.beginEdits > 0 && host.onIdleDuringEdit && !host.fired.exchange(true))
            host.onIdleDuringEdit();
        return 0;
    case audioMasterBeginEdit:
        ++host.beginEdits;
        return 0;
    case audioMasterEndEdit:
        ++host.endEdits;
        return 0;
    default:
        return 0;
    }
}

std::string pluginPath()
{
    return plugin_file::executableDir() + plugin_file::moduleFileName("OrvelleTube");
}

plugin_file &module()
{
    static plugin_file file;
    static bool loaded = file.load(pluginPath());
    (void)loaded;
    return file;
}

AEffect *newEffect()
{
    if (!module().entry())
        return nullptr;
    AEffect *effect = module().entry()(hostCallback);
    if (effect)
        dispatch(effect, effOpen);
    return effect;
}

namespace {

struct effect_holder {
    AEffect *effect = newEffect();
    ~effect_holder()
    {
        if (effect)
            dispatch(effect, effClose);
    }
};

// ---- Display texts into a host's small buffer ----

constexpr size_t kHostBuffer = 24; // what many hosts give; the interface's own limit is 8
constexpr size_t kGuardBytes = 64;
constexpr unsigned char kGuard = 0xA5;

TEST(HostileHost, DisplayTextsStayInsideA24ByteBufferWhateverTheValue)
{
    effect_holder fx;
    ASSERT_NE(fx.effect, nullptr) << module().error();
    const float absurd[] = {1e30f,
                            -1e30f,
                            std::numeric_limits<float>::max(),
                            -std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(),
                            1e10f,
                            -1e10f,
                            -2.f,
                            3.f};
    std::vector<unsigned char> block(kHostBuffer + kGuardBytes);
    for (float value : absurd) {
        for (VstInt32 index = 0; index < fx.effect->numParams; ++index) {
            fx.effect->setParameter(fx.effect, index, value);
            for (VstInt32 shown = 0; shown < fx.effect->numParams; ++shown) {
                std::fill(block.begin(), block.end(), kGuard);
                dispatch(fx.effect, effGetParamDisplay, shown, 0, block.data());
                const void *end = std::memchr(block.data(), 0, kHostBuffer);
                EXPECT_NE(end, nullptr)
                    << "display of " << shown << " after setParameter(" << index << ", " << value
                    << ") is not terminated within " << kHostBuffer << " bytes";
                size_t overwritten = 0;
                for (size_t i = kHostBuffer; i < block.size(); ++i)
                    overwritten += block[i] != kGuard;
                EXPECT_EQ(overwritten, 0u)
                    << "display of " << shown << " after setParameter(" << index << ", " << value
                    << ") wrote past the " << kHostBuffer << "-byte buffer: \""
                    << std::string(reinterpret_cast<const char *>(block.data()), 40) << "\"";
            }
        }
    }
}

// ---- Sample rates no host should send ----

constexpr int kRate = 44100;
constexpr int kBlock = 512;
constexpr int kBlocks = 2 * kRate / kBlock; // two seconds
constexpr double kPi = 3.14159265358979323846;

// A 0 dBFS 1 kHz sine through the plug-in with voicing C and levelling on, after the sample rate
// calls; the output of the second second (the follower settled).
std::vector<float> levelledSine(AEffect *effect, const std::vector<float> &rates)
{
    dispatch(effect, effSetSampleRate, 0, 0, nullptr, float(kRate));
    effect->setParameter(effect, 3, 1.f); // voicing C
    effect->setParameter(effect, 4, 1.f); // levelling on
    for (float rate : rates)
        dispatch(effect, effSetSampleRate, 0, 0, nullptr, rate);
    dispatch(effect, effMainsChanged, 0, 1);
    std::vector<float> in(kBlock), outL(kBlock), outR(kBlock), kept;
    float *inputs[2] = {in.data(), in.data()};
    float *outputs[2] = {outL.data(), outR.data()};
    for (int b = 0; b < kBlocks; ++b) {
        for (int i = 0; i < kBlock; ++i)
            in[i] = float(std::sin(2.0 * kPi * 1000.0 * double(b * kBlock + i) / kRate));
        effect->processReplacing(effect, inputs, outputs, kBlock);
        if (b >= kBlocks / 2)
            kept.insert(kept.end(), outL.begin(), outL.end());
    }
    return kept;
}

float peakOf(const std::vector<float> &v)
{
    float p = 0.f;
    for (float x : v)
        p = std::isnan(x) ? std::numeric_limits<float>::infinity() : std::max(p, std::fabs(x));
    return p;
}

TEST(HostileHost, SampleRatesThatAreNotFiniteAndPositiveLeaveTheLevellingAsItWas)
{
    effect_holder reference;
    ASSERT_NE(reference.effect, nullptr) << module().error();
    const std::vector<float> expected = levelledSine(reference.effect, {});
    const float expectedPeak = peakOf(expected);
    EXPECT_NEAR(expectedPeak, 0.84f, 0.03f) << "a levelled 0 dBFS sine at 44.1 kHz";

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char *name;
        std::vector<float> rates;
    } cases[] = {
        {"NaN", {nan}},
        {"-44100", {-44100.f}},
        {"+infinity", {inf}},
        {"-infinity", {-inf}},
        {"-1e-30", {-1e-30f}},
        {"0", {0.f}},
        {"NaN then -1", {nan, -1.f}},
    };
    for (const auto &c : cases) {
        effect_holder fx;
        const std::vector<float> out = levelledSine(fx.effect, c.rates);
        const float peak = peakOf(out);
        EXPECT_NEAR(peak, expectedPeak, 1e-6f) << "after effSetSampleRate(" << c.name << ")";
        EXPECT_TRUE(out == expected) << "after effSetSampleRate(" << c.name
                                     << ") the output differs from one at 44.1 kHz; peak " << peak;
    }
}

// ---- Program numbers beyond 32 bits ----

TEST(HostileHost, ProgramNumbersAreCheckedOnTheWholeValue)
{
    effect_holder fx;
    ASSERT_NE(fx.effect, nullptr) << module().error();
    std::vector<long long> values = {-1, 10, 1000, std::numeric_limits<VstInt32>::min()};
    if (sizeof(VstIntPtr) >= 8) {
        values.push_back(-(1LL << 32) + 5); // cut to 32 bits: 5
        values.push_back((1LL << 32) + 5);
        values.push_back(std::numeric_limits<long long>::min() + 3);
    }
    dispatch(fx.effect, effSetProgram, 0, 2);
    ASSERT_EQ(dispatch(fx.effect, effGetProgram), 2);
    for (long long v : values) {
        dispatch(fx.effect, effSetProgram, 0, static_cast<VstIntPtr>(v));
        EXPECT_EQ(dispatch(fx.effect, effGetProgram), 2) << "effSetProgram(" << v << ")";
    }
}

// ---- Absurd values while the editor is open ----

// The editor turns every parameter value into pictures and texts, and the key opcodes' float
// modifiers into a byte: no value a host sends is out of range for either (undefined float
// conversions show under UndefinedBehaviorSanitizer).
TEST(HostileHost, AbsurdValuesAndKeyModifiersWithTheEditorOpen)
{
    void *parent = openParent();
    ASSERT_NE(parent, nullptr) << "no desktop for the host's window";
    effect_holder fx;
    ASSERT_NE(fx.effect, nullptr) << module().error();
    ASSERT_EQ(dispatch(fx.effect, effEditOpen, 0, 0, parent), 1);
    const float inf = std::numeric_limits<float>::infinity();
    const float absurd[] = {inf,   -inf,   std::numeric_limits<float>::quiet_NaN(),
                            1e30f, -1e30f, std::numeric_limits<float>::max(),
                            -2.f,  3.f,    0.5f};
    for (float value : absurd) {
        for (VstInt32 index = 0; index < fx.effect->numParams; ++index) {
            fx.effect->setParameter(fx.effect, index, value);
            dispatch(fx.effect, effEditIdle);
        }
        for (VstInt32 key : {effEditKeyDown, effEditKeyUp}) {
            dispatch(fx.effect, key, 'a', 0, nullptr, value);
            dispatch(fx.effect, key, -1, VstIntPtr(-1), nullptr, value * 1000.f);
            dispatch(fx.effect, key, 0, VstIntPtr(1) << 20, nullptr, -value);
        }
    }
    for (int i = 0; i < 5; ++i)
        dispatch(fx.effect, effEditIdle);
    EXPECT_TRUE(holdsOneEditorWindow(parent)) << "the editor's window went away";
    dispatch(fx.effect, effEditClose);
    closeParent(parent);
}

// ---- An editor without a window ----

TEST(HostileHost, EditOpenWithoutAParentWindowAnswersZero)
{
    effect_holder fx;
    ASSERT_NE(fx.effect, nullptr) << module().error();
    ASSERT_TRUE(fx.effect->flags & effFlagsHasEditor);
    EXPECT_EQ(dispatch(fx.effect, effEditOpen, 0, 0, nullptr), 0)
        << "effEditOpen with a null parent made no window, yet answered success";
    dispatch(fx.effect, effEditClose);
    // A parent that is no window of this system at all.
    EXPECT_EQ(
        dispatch(fx.effect, effEditOpen, 0, 0, reinterpret_cast<void *>(uintptr_t(0x7654320))), 0)
        << "effEditOpen with a parent that is no window answered success";
    dispatch(fx.effect, effEditClose);
}

} // namespace
} // namespace hostile
