// The model's bypass: a short fade between the processed and the dry signal, the engine running
// all the while, the input itself once faded, and the engine's own output again once faded back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/tube_model.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

std::vector<float> sine(double rate, size_t frames, double hz = 100, double peakDb = -6)
{
    std::vector<float> s(frames);
    const double amplitude = std::pow(10.0, peakDb / 20);
    for (size_t i = 0; i < frames; ++i)
        s[i] =
            static_cast<float>(amplitude * std::sin(2 * kPi * hz * static_cast<double>(i) / rate));
    return s;
}

// Renders a stereo signal in blocks, in place, switching the bypass at the given frames (each
// switch at the block that holds it).
struct bypass_render {
    std::vector<float> left, right;
};

bypass_render renderWithSwitches(tube_model &model, const std::vector<float> &in, int32_t block,
                                 const std::vector<std::pair<size_t, bool>> &switches)
{
    bypass_render r{in, in};
    size_t next = 0;
    for (size_t at = 0; at < in.size(); at += static_cast<size_t>(block)) {
        while (next < switches.size() && switches[next].first <= at)
            model.setBypass(switches[next++].second);
        const int32_t n =
            static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(block), in.size() - at));
        float *io[2] = {r.left.data() + at, r.right.data() + at};
        model.processBlock(io, io, n);
    }
    return r;
}

float largestStep(const std::vector<float> &x, size_t from, size_t to)
{
    float step = 0;
    for (size_t i = from + 1; i < to; ++i)
        step = std::max(step, std::fabs(x[i] - x[i - 1]));
    return step;
}

class BypassAtRate : public testing::TestWithParam<double> {};

TEST_P(BypassAtRate, FadesToTheInputItselfAndBackToTheEnginesOwnOutput)
{
    const double rate = GetParam();
    const size_t frames = static_cast<size_t>(rate * 0.2);
    std::vector<float> in = sine(rate, frames, 100, -6);
    for (size_t i = 0; i < frames; ++i)
        in[i] +=
            0.2f * static_cast<float>(std::sin(0.37 * static_cast<double>(i))); // not a pure sine
    const size_t on = frames / 4, off = frames / 2;
    const size_t fade = static_cast<size_t>(std::ceil(tube_model::kBypassFadeSeconds * rate));

    tube_model reference, model;
    for (tube_model *m : {&reference, &model}) {
        m->setSampleRate(static_cast<float>(rate));
        m->setStereoIO(true, true);
        m->setGainDb(kDrive, 9.f);
        m->setSwitchPosition(kVoicing, 1);
    }
    const bypass_render processed = renderWithSwitches(reference, in, 64, {});
    const bypass_render toggled = renderWithSwitches(model, in, 64, {{on, true}, {off, false}});
    for (const std::vector<float> *out : {&toggled.left, &toggled.right}) {
        // Before the switch: the engine's output, bit for bit.
        EXPECT_EQ(std::memcmp(out->data(), processed.left.data(), on * sizeof(float)), 0);
        // Faded (within the fade's length and a block): the input, sample for sample.
        for (size_t i = on + fade + 64; i < off; ++i)
            ASSERT_EQ((*out)[i], in[i]) << "frame " << i;
        // Faded back: the output of an engine that never stopped.
        for (size_t i = off + fade + 64; i < frames; ++i)
            ASSERT_EQ((*out)[i], processed.left[i]) << "frame " << i;
    }
}

// A 100 Hz sine at -6 dBFS with the bypass switched on and off at frames across its cycle: no
// step from one sample to the next is larger than the sine's own (at the default settings, where
// the processed signal is the sine through the DC blocker, a little ahead of it) beyond what the
// fade itself must add: the difference of the two signals times the fade's slope, 2.4 % of the
// sine's steepest step at 44.1 kHz and 4.5 % at 192 kHz (where the fixed DC blocker shifts the
// sine further), while a switch without a fade jumps by five times that step or more.
TEST_P(BypassAtRate, SwitchingDuringASineMakesNoStepLargerThanTheSines)
{
    const double rate = GetParam();
    const size_t frames = static_cast<size_t>(rate * 0.5);
    const std::vector<float> in = sine(rate, frames);
    const float sineStep = largestStep(in, 0, frames);
    for (size_t phase = 0; phase < 8; ++phase) {
        SCOPED_TRACE(phase);
        tube_model model;
        model.setSampleRate(static_cast<float>(rate));
        model.setStereoIO(true, true);
        const size_t period = static_cast<size_t>(rate / 100);
        std::vector<std::pair<size_t, bool>> switches;
        for (size_t k = 1; k < 8; ++k)
            switches.emplace_back(k * frames / 8 + phase * period / 8, k % 2 == 1);
        const bypass_render out = renderWithSwitches(model, in, 32, switches);
        // From the second cycle on: the DC blocker's start from silence is no switch.
        EXPECT_LE(largestStep(out.left, period, frames), sineStep * 1.05f);
        EXPECT_LE(largestStep(out.right, period, frames), sineStep * 1.05f);
    }
    // Without the fade the same switch would jump: the processed and the dry sine differ.
    tube_model model;
    model.setSampleRate(static_cast<float>(rate));
    const bypass_render processed = renderWithSwitches(model, in, 32, {});
    EXPECT_GT(largestStep(processed.left, 0, frames) + 0.04f, sineStep);
    float gap = 0;
    for (size_t i = frames / 2; i < frames; ++i)
        gap = std::max(gap, std::fabs(processed.left[i] - in[i]));
    EXPECT_GT(gap, 5 * sineStep);
}

INSTANTIATE_TEST_SUITE_P(Rates, BypassAtRate, testing::Values(44100.0, 48000.0, 96000.0, 192000.0));

TEST(Bypass, MonoInputFeedsBothOutputsAndAMonoOutputLeavesTheSecondAlone)
{
    tube_model model;
    model.setSampleRate(48000.f);
    model.setBypass(true);
    const std::vector<float> in = sine(48000, 4096, 1000, -3);
    for (bool secondOutput : {true, false}) {
        SCOPED_TRACE(secondOutput ? "mono in, stereo out" : "mono in, mono out");
        model.setStereoIO(false, secondOutput);
        std::vector<float> left(in.size(), 0.f), right(in.size(), 0.25f);
        for (size_t at = 0; at < in.size(); at += 1024) {
            float *inputs[2] = {const_cast<float *>(in.data()) + at, nullptr};
            float *outputs[2] = {left.data() + at, right.data() + at};
            model.processBlock(inputs, outputs, 1024);
        }
        for (size_t i = 1024; i < in.size(); ++i) {
            ASSERT_EQ(left[i], in[i]);
            ASSERT_EQ(right[i], secondOutput ? in[i] : 0.25f);
        }
    }
}

} // namespace
