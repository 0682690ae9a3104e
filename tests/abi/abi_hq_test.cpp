// abi_hq_test: the oversampled plug-in file (OrvelleTube HQ) loaded through its entry function as
// a host loads it: its own identity, its seventh parameter, the delay it reports at each factor
// (and the host told when it changes), and an impulse that comes out where that delay says, at
// four sample rates.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/hq_reference.h"
#include "tests/support/recording_host.h"
#include "vst2/aeffect.h"

namespace {

using test_support::hqVst2Module;
using test_support::recording_host;

constexpr VstInt32 kOversampling = 6;

class AbiHqTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(hqVst2Module().entry()) << hqVst2Module().error();
        effect = hqVst2Module().entry()(recording_host::callback);
        ASSERT_NE(effect, nullptr);
    }
    void TearDown() override
    {
        if (effect)
            dispatch(effClose);
    }
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void *ptr = nullptr, float opt = 0)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    std::string text(VstInt32 opcode, VstInt32 index)
    {
        char buf[256] = {};
        dispatch(opcode, index, 0, buf);
        return buf;
    }
    recording_host host;
    AEffect *effect = nullptr;
};

TEST_F(AbiHqTest, ItsOwnIdentityAndTheFactorAsTheSeventhParameter)
{
    EXPECT_EQ(effect->uniqueID, ('O' << 24) | ('r' << 16) | ('T' << 8) | 'H');
    EXPECT_EQ(effect->numParams, 7);
    EXPECT_EQ(effect->numPrograms, 10);
    EXPECT_EQ(text(effGetParamName, kOversampling), "Oversampling");
    EXPECT_EQ(text(effGetParamDisplay, kOversampling), "4x");
    EXPECT_FLOAT_EQ(effect->getParameter(effect, kOversampling), 1 / 3.f);
    struct row {
        float normalized;
        const char *display;
    };
    for (const row &r : {row{0.f, "2x"}, row{0.2499f, "2x"}, row{0.25f, "4x"}, row{1 / 3.f, "4x"},
                         row{0.6f, "8x"}, row{0.75f, "16x"}, row{1.f, "16x"}}) {
        effect->setParameter(effect, kOversampling, r.normalized);
        EXPECT_EQ(text(effGetParamDisplay, kOversampling), r.display) << r.normalized;
    }
    // Typed text: the factor, with or without its x.
    for (const char *typed : {"8x", "8", "2x", "16"}) {
        char copy[16];
        std::strcpy(copy, typed);
        EXPECT_EQ(dispatch(effString2Parameter, kOversampling, 0, copy), 1);
        EXPECT_EQ(std::atoi(text(effGetParamDisplay, kOversampling).c_str()), std::atoi(typed));
    }
}

// The delay follows the factor at once; the host hears of each change of it (and only then) at
// its UI thread's next idle moment, once, whichever thread set the factor.
TEST_F(AbiHqTest, InitialDelayFollowsTheFactorAndTheHostIsTold)
{
    EXPECT_EQ(effect->initialDelay, 62);
    struct row {
        float normalized;
        VstInt32 delay;
        size_t ioChanges; // audioMasterIOChanged calls so far, after the next idle call
    };
    const row rows[] = {{0.f, 59, 1}, {1 / 3.f, 62, 2}, {2 / 3.f, 63, 3},
                        {1.f, 63, 3}, {1.f, 63, 3},     {0.f, 59, 4}};
    size_t before = 0;
    for (const row &r : rows) {
        effect->setParameter(effect, kOversampling, r.normalized);
        EXPECT_EQ(effect->initialDelay, r.delay) << r.normalized;
        EXPECT_EQ(host.count(audioMasterIOChanged), before) << "not told inside setParameter";
        dispatch(effEditIdle);
        dispatch(effEditIdle);
        EXPECT_EQ(host.count(audioMasterIOChanged), r.ioChanges) << r.normalized;
        before = r.ioChanges;
    }
    // A program change that brings another factor moves the delay too.
    dispatch(effSetProgram, 0, 1);
    EXPECT_EQ(effect->initialDelay, 62) << "program 2 holds the default factor";
}

// Automation sets the factor on the audio thread, between blocks: the host hears of the new
// delay once, on its UI thread, at the UI-thread call that follows (idle, the editor's idle, a
// switch of processing, the state), never from inside the audio thread's call.
TEST_F(AbiHqTest, TheLatencyNoticeComesOnTheUiThreadOnce)
{
    const VstInt32 uiOpcodes[] = {effEditIdle, effIdle, effMainsChanged, effGetChunk};
    float position = 1.f; // 16x; the first change is to 2x, away from the default 4x
    for (VstInt32 opcode : uiOpcodes) {
        SCOPED_TRACE("opcode " + std::to_string(opcode));
        host.clear();
        position = position == 0.f ? 1.f : 0.f;
        std::thread audio([&] {
            float in[64] = {}, outL[64], outR[64];
            float *inputs[2] = {in, in};
            float *outputs[2] = {outL, outR};
            effect->processReplacing(effect, inputs, outputs, 64);
            effect->setParameter(effect, kOversampling, position);
            effect->processReplacing(effect, inputs, outputs, 64);
        });
        audio.join();
        EXPECT_EQ(effect->initialDelay, position == 0.f ? 59 : 63);
        EXPECT_EQ(host.count(audioMasterIOChanged), 0u) << "told from the audio thread";
        void *chunk = nullptr;
        dispatch(opcode, 0, opcode == effMainsChanged ? 1 : 0,
                 opcode == effGetChunk ? &chunk : nullptr);
        dispatch(effEditIdle);
        const std::vector<test_support::host_call> calls = host.calls();
        size_t told = 0;
        for (const test_support::host_call &c : calls) {
            if (c.opcode != audioMasterIOChanged)
                continue;
            ++told;
            EXPECT_EQ(c.thread, std::this_thread::get_id());
        }
        EXPECT_EQ(told, 1u);
    }
}

// An impulse comes out, band-limited, with its peak exactly initialDelay frames later, at every
// factor and rate (the DC blocker at its default takes almost nothing from it).
TEST_F(AbiHqTest, AnImpulseComesOutWhereTheReportedDelaySays)
{
    for (float rate : {44100.f, 48000.f, 96000.f, 192000.f}) {
        for (int position = 0; position < 4; ++position) {
            SCOPED_TRACE(std::to_string(rate) + " Hz, factor " + std::to_string(2 << position));
            dispatch(effMainsChanged, 0, 0);
            dispatch(effSetSampleRate, 0, 0, nullptr, rate);
            dispatch(effSetBlockSize, 0, 256);
            effect->setParameter(effect, kOversampling, position / 3.f);
            dispatch(effMainsChanged, 0, 1);
            const int frames = 512;
            std::vector<float> in(frames, 0.f),
                out[2] = {std::vector<float>(frames), std::vector<float>(frames)};
            in[10] = 0.5f;
            float *inputs[2] = {in.data(), in.data()};
            float *outputs[2] = {out[0].data(), out[1].data()};
            effect->processReplacing(effect, inputs, outputs, frames);
            int peakAt = 0;
            for (int i = 0; i < frames; ++i)
                if (std::fabs(out[0][i]) > std::fabs(out[0][peakAt]))
                    peakAt = i;
            EXPECT_EQ(peakAt, 10 + effect->initialDelay);
            EXPECT_NEAR(out[0][peakAt], 0.5f, 0.1f);
            EXPECT_EQ(out[0], out[1]);
        }
    }
}

} // namespace
