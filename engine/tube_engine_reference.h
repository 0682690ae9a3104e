// tube_engine_reference: the block loop written sample by sample, the fast loop's yardstick.
// Header only, used by the tests and the benchmarks; the plug-in never includes it.
// Threads: [any] throughout: one instance on one thread at a time.
#pragma once

#include "engine/float_guards.h"
#include "engine/tube_engine.h"

#include <cmath>
#include <cstdint>

namespace tube_engine_reference {

// The settings and derived values that one block reads.
struct settings {
    double inputGain;
    double outputGain;
    int32_t levellerMode;
    double attackCoeff;
    double releaseCoeff;
    double levelFloor;
    double maxLevelGain;
    double shaperGain;
    double makeupGain;
    double levelledLimit;
    bool secondInput;
    bool secondOutput;
    double dcCoeff;
};

// Everything that one block reads and writes besides the samples.
struct state {
    tube_engine::channel_state channel[2];
    double inputPeak;
    double outputPeak;
    bool peakResetPending;
};

inline settings settingsOf(const tube_engine &e)
{
    return {
        e.getInputGain(),    e.getOutputGain(),           e.getLevellerMode(), e.getAttackCoeff(),
        e.getReleaseCoeff(), e.getLevelFloor(),           e.getMaxLevelGain(), e.getShaperGain(),
        e.getMakeupGain(),   tube_engine::kLevelledLimit, e.getStereoInput(),  e.getStereoOutput(),
        e.getDcCoefficient()};
}

inline state stateOf(const tube_engine &e)
{
    return {{e.getChannelState(0), e.getChannelState(1)},
            e.getInputPeak(),
            e.getOutputPeak(),
            e.getPeakResetPending()};
}

// The same flush of denormals and the same finiteness test as the engine.
using tube_float::flush_denormals;
using tube_float::isFinite;

// One block, every operation in the documented order, one sample of one channel at a time.
inline void processBlock(const settings &k, state &st, float **inputs, float **outputs,
                         int32_t frames)
{
    if (st.peakResetPending) {
        st.outputPeak = 0;
        st.inputPeak = 0;
        st.peakResetPending = false;
    }
    if (frames <= 0)
        return;

    flush_denormals guard;
    const int channels = k.secondInput ? 2 : 1;
    double inPeak = st.inputPeak;
    double outPeak = st.outputPeak;

    for (int32_t i = 0; i < frames; ++i) {
        const bool levelling = k.levellerMode == 1;
        float result[2];
        for (int c = 0; c < channels; ++c) {
            tube_engine::channel_state &s = st.channel[c];
            double x = static_cast<double>(inputs[c][i]) * k.inputGain;
            if (x != x)
                x = 0.0;
            if (std::fabs(x) > inPeak)
                inPeak = std::fabs(x);
            if (x > 1.0)
                x = 1.0;
            else if (x < -1.0)
                x = -1.0;

            double g = 1.0;
            if (levelling) {
                const double a = std::fabs(x);
                double e = s.envelope;
                const double coeff = a > e ? k.attackCoeff : k.releaseCoeff;
                e = a * (1.0 - coeff) + e * coeff;
                s.envelope = e;
                g = e > k.levelFloor ? 1.0 / e : k.maxLevelGain;
                x = x * g;
                if (x > k.levelledLimit)
                    x = k.levelledLimit;
                else if (x < -k.levelledLimit)
                    x = -k.levelledLimit;
            }

            const double h = k.shaperGain;
            if (x > 0.0) {
                x = x * (h - (h - 1.0) * x);
                x = x * (h - (h - 1.0) * x);
            } else {
                x = x * (h * h);
                if (x < -1.0)
                    x = -1.0;
            }
            if (levelling)
                x = x / g;

            const double y = (x - s.dcPrevIn) + s.dcPrevOut * k.dcCoeff;
            s.dcPrevOut = y;
            s.dcPrevIn = x;

            double o = (k.makeupGain * k.outputGain) * y;
            if (std::fabs(o) > outPeak)
                outPeak = std::fabs(o);
            if (o < -0.9999)
                o = -0.9999;
            else if (o > 0.9999)
                o = 0.9999;
            else if (o != o)
                o = 0.0;
            result[c] = static_cast<float>(o);
        }
        outputs[0][i] = result[0];
        if (k.secondOutput)
            outputs[1][i] = k.secondInput ? result[1] : result[0];
    }

    for (int c = 0; c < channels; ++c) {
        tube_engine::channel_state &s = st.channel[c];
        if (!isFinite(s.dcPrevIn) || !isFinite(s.dcPrevOut) || !isFinite(s.envelope))
            s = {0, 0, 0};
    }
    st.inputPeak = inPeak;
    st.outputPeak = outPeak;
}

} // namespace tube_engine_reference
