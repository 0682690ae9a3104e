// tube_engine: settings, block processing and peak read-out.
#include "tube_engine.h"

#include <cmath>
#include <xmmintrin.h>

namespace {

constexpr std::memory_order relaxed = std::memory_order_relaxed;

double dbToLinear(double db) { return std::pow(10.0, db / 20.0); }

// True for every value but NaN and the infinities; needs no library call.
inline bool isFinite(double v) { return v - v == 0.0; }

// Denormals on x86 cost many cycles per operation; flushing them keeps silence as cheap as
// signal. The caller's control word is restored on the way out.
class flush_denormals {
public:
    flush_denormals() : saved(_mm_getcsr()) { _mm_setcsr(saved | kFlushToZero | kDenormalsAreZero); }
    ~flush_denormals() { _mm_setcsr(saved); }
    flush_denormals(const flush_denormals &) = delete;
    flush_denormals &operator=(const flush_denormals &) = delete;

private:
    static constexpr unsigned kFlushToZero = 0x8000;
    static constexpr unsigned kDenormalsAreZero = 0x0040;
    unsigned saved;
};

} // namespace

tube_engine::tube_engine()
    : levelFloor(dbToLinear(-36.0)), maxLevelGain(dbToLinear(36.0))
{
}

void tube_engine::setInputGain(float db) { inputGain.store(dbToLinear(db), relaxed); }

void tube_engine::setOutputGain(float db) { outputGain.store(dbToLinear(db), relaxed); }

void tube_engine::setDrive(float db)
{
    drive.store(db, relaxed);
    updateDriveGains();
}

void tube_engine::setVoicing(int32_t value)
{
    voicing.store(value, relaxed);
    updateDriveGains();
}

void tube_engine::setLeveller(int32_t value) { levellerMode.store(value, relaxed); }

void tube_engine::setSampleRate(float hz)
{
    // The envelope closes half of the gap every half-life: coeff = 0.5^(1 / (fs * t)).
    const double fs = hz;
    attackCoeff.store(std::pow(0.5, 1.0 / (fs * kAttackHalfLifeSeconds)), relaxed);
    releaseCoeff.store(std::pow(0.5, 1.0 / (fs * kReleaseHalfLifeSeconds)), relaxed);
}

void tube_engine::setStereoInput(bool present) { secondInput.store(present, relaxed); }

void tube_engine::setStereoOutput(bool present) { secondOutput.store(present, relaxed); }

void tube_engine::updateDriveGains()
{
    // Voicing C is voicing V with 12 dB more drive: +6 dB of shaper slope, -1.8 dB of make-up.
    double shaperDb = kShaperDbPerDriveDb * drive.load(relaxed);
    double makeupDb = kMakeupDbPerDriveDb * drive.load(relaxed);
    if (voicing.load(relaxed) != 0) {
        shaperDb = shaperDb + kVoicingCShaperDb;
        makeupDb = makeupDb + kVoicingCMakeupDb;
    }
    shaperGain.store(dbToLinear(shaperDb), relaxed);
    makeupGain.store(dbToLinear(makeupDb), relaxed);
}

void tube_engine::readPeaks(double &inPeak, double &outPeak)
{
    inPeak = inputPeak.load(relaxed);
    outPeak = outputPeak.load(relaxed);
    peakResetPending.store(true, relaxed);
}

void tube_engine::processBlock(float **inputs, float **outputs, int32_t frames)
{
    if (peakResetPending.load(relaxed)) {
        outputPeak.store(0, relaxed);
        inputPeak.store(0, relaxed);
        peakResetPending.store(false, relaxed);
    }
    if (frames <= 0)
        return;

    flush_denormals guard;
    const bool stereoIn = secondInput.load(relaxed);
    const bool stereoOut = secondOutput.load(relaxed);
    const int channels = stereoIn ? 2 : 1;
    double inPeak = inputPeak.load(relaxed);
    double outPeak = outputPeak.load(relaxed);

    for (int32_t i = 0; i < frames; ++i) {
        const bool levelling = levellerMode.load(relaxed) == 1;
        float result[2];
        for (int c = 0; c < channels; ++c) {
            channel_state &s = state[c];
            // Input stage: gain, peak, hard clip. A NaN counts as silence.
            double x = static_cast<double>(inputs[c][i]) * inputGain.load(relaxed);
            if (x != x)
                x = 0.0;
            if (std::fabs(x) > inPeak)
                inPeak = std::fabs(x);
            if (x > kInputClip)
                x = kInputClip;
            else if (x < -kInputClip)
                x = -kInputClip;

            // Levelling: an envelope follower whose inverse gain pushes the level to full scale.
            double g = 1.0;
            if (levelling) {
                const double a = std::fabs(x);
                double e = s.envelope;
                const double k = a > e ? attackCoeff.load(relaxed) : releaseCoeff.load(relaxed);
                e = a * (1.0 - k) + e * k;
                s.envelope = e;
                g = e > levelFloor ? 1.0 / e : maxLevelGain;
                x = x * g;
            }

            // Asymmetric shaper: p(x) = x (h - (h - 1) x) twice above 0, a gain of h^2 below.
            const double h = shaperGain.load(relaxed);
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

            // One-pole DC blocker: y[n] = x[n] - x[n-1] + c * y[n-1].
            const double y = (x - s.dcPrevIn) + s.dcPrevOut * kDcCoeff;
            s.dcPrevOut = y;
            s.dcPrevIn = x;

            // Output stage: make-up times output level, peak, safety clip below full scale.
            double o = (makeupGain.load(relaxed) * outputGain.load(relaxed)) * y;
            if (std::fabs(o) > outPeak)
                outPeak = std::fabs(o);
            if (o < -kOutputClip)
                o = -kOutputClip;
            else if (o > kOutputClip)
                o = kOutputClip;
            else if (o != o)
                o = 0.0;
            result[c] = static_cast<float>(o);
        }
        outputs[0][i] = result[0];
        if (stereoOut)
            outputs[1][i] = stereoIn ? result[1] : result[0];
    }

    // A state that has left the finite range would poison every later sample: start afresh.
    for (int c = 0; c < channels; ++c) {
        channel_state &s = state[c];
        if (!isFinite(s.dcPrevIn) || !isFinite(s.dcPrevOut) || !isFinite(s.envelope))
            s = {0, 0, 0};
    }
    inputPeak.store(inPeak, relaxed);
    outputPeak.store(outPeak, relaxed);
}
