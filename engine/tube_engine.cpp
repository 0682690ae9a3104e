// tube_engine: settings, block processing and peak read-out.
#include "engine/tube_engine.h"

#include <cmath>

#include "engine/float_guards.h"
#include "engine/lanes.h"

namespace {

constexpr std::memory_order relaxed = std::memory_order_relaxed;

double dbToLinear(double db)
{
    return std::pow(10.0, db / 20.0);
}

using tube_float::flush_denormals;
using tube_float::isFinite;
using tube_lanes::absolute;
using tube_lanes::add;
using tube_lanes::bitAnd;
using tube_lanes::div;
using tube_lanes::greater;
using tube_lanes::maxOf;
using tube_lanes::minOf;
using tube_lanes::mul;
using tube_lanes::ordered;
using tube_lanes::pair;
using tube_lanes::select;
using tube_lanes::splat;
using tube_lanes::sub;

// The per-block constants of the loop, each in both lanes.
struct block_settings {
    pair inputGain;
    pair attack;
    pair attackComplement; // 1 - attack
    pair release;
    pair releaseComplement; // 1 - release
    pair levelFloor;
    pair maxLevelGain;
    pair shaperGain;         // h
    pair shaperGainMinusOne; // h - 1
    pair shaperGainSquared;  // h * h
    pair outputScale;        // makeup gain * output level
    pair dcCoeff;            // the DC blocker's pole
};

// Filter, envelope and peak state of both channels while a block runs.
struct lane_state {
    pair dcIn;
    pair dcOut;
    pair envelope;
    pair inPeak;
    pair outPeak;
};

// The loop runs in chunks of frames, in two stages per chunk. Stage one takes the input
// samples through the input stage and the envelope, whose only chain from frame to frame is
// the envelope itself; stage two runs the shaper, the DC blocker and the output stage. Split
// so, the long but frame-local chain from the envelope through two divisions to the output no
// longer holds up the next frame's envelope, and the processor overlaps many frames.
constexpr int32_t kChunkFrames = 64;

// What stage one hands to stage two, one entry per frame: the clipped input and the levelling
// gain g (1 in a frame without levelling, where x * 1 and x / 1 are exact).
struct chunk {
    pair x[kChunkFrames];
    pair g[kChunkFrames];
};

// Each operation below is the one that the processor prescribes per sample, in the same order
// and with the same operands, so the results equal a sample-by-sample loop's bit for bit;
// branches become selects. The lanes' min and max return their second operand when the
// comparison fails (also on NaN), as SSE2's do, so max(-1, v) is exactly "v < -1 ? -1 : v" and
// min(1, v) is exactly "v > 1 ? 1 : v".

// Stage one for n frames: gain, NaN to 0, input peak, hard clip, levelling envelope and gain.
// levellerMode is read once per frame, so a change takes effect at the next frame. Answers
// whether any frame levelled.
template <bool StereoIn>
bool inputStage(const block_settings &k, lane_state &s, const std::atomic<int32_t> &levellerMode,
                const float *in1, const float *in2, chunk &c, int32_t n)
{
    const pair one = splat(1.0);
    pair envelope = s.envelope;
    pair inPeak = s.inPeak;
    bool anyLevelling = false;
    for (int32_t i = 0; i < n; ++i) {
        const pair in =
            StereoIn ? tube_lanes::loadFloats(in1 + i, in2 + i) : tube_lanes::loadFloats(in1 + i);
        pair x = mul(in, k.inputGain);
        x = bitAnd(x, ordered(x));
        inPeak = maxOf(absolute(x), inPeak);
        x = maxOf(splat(-tube_engine::kInputClip), minOf(splat(tube_engine::kInputClip), x));
        c.x[i] = x;

        pair g = one;
        if (levellerMode.load(relaxed) == 1) {
            // Both envelope candidates are formed while the comparison runs.
            const pair a = absolute(x);
            const pair rising = greater(a, envelope);
            const pair up = add(mul(a, k.attackComplement), mul(envelope, k.attack));
            const pair down = add(mul(a, k.releaseComplement), mul(envelope, k.release));
            envelope = select(rising, up, down);
            g = select(greater(envelope, k.levelFloor), div(one, envelope), k.maxLevelGain);
            anyLevelling = true;
        }
        c.g[i] = g;
    }
    s.envelope = envelope;
    s.inPeak = inPeak;
    return anyLevelling;
}

// Stage two for n frames: levelling gain and its limit, shaper, its inverse, DC blocker, output
// scale, output peak (a NaN never wins the max), NaN to 0, safety clip, store. Without any
// levelling frame in the chunk, the multiplication and division by 1 are left out.
template <bool Levelling, bool StereoIn, bool StereoOut>
void outputStage(const block_settings &k, lane_state &s, const chunk &c, float *out1, float *out2,
                 int32_t n)
{
    const pair minusOne = splat(-1.0);
    pair dcIn = s.dcIn;
    pair dcOut = s.dcOut;
    pair outPeak = s.outPeak;
    for (int32_t i = 0; i < n; ++i) {
        pair x = c.x[i];
        if (Levelling)
            x = maxOf(splat(-tube_engine::kLevelledLimit),
                      minOf(splat(tube_engine::kLevelledLimit), mul(x, c.g[i])));
        const pair p1 = mul(x, sub(k.shaperGain, mul(k.shaperGainMinusOne, x)));
        const pair p2 = mul(p1, sub(k.shaperGain, mul(k.shaperGainMinusOne, p1)));
        const pair negative = maxOf(minusOne, mul(x, k.shaperGainSquared));
        x = select(greater(x, splat(0.0)), p2, negative);
        if (Levelling)
            x = div(x, c.g[i]);

        const pair y = add(sub(x, dcIn), mul(dcOut, k.dcCoeff));
        dcOut = y;
        dcIn = x;

        pair o = mul(k.outputScale, y);
        outPeak = maxOf(absolute(o), outPeak);
        o = bitAnd(o, ordered(o));
        o = minOf(splat(tube_engine::kOutputClip), maxOf(splat(-tube_engine::kOutputClip), o));

        if (StereoIn && StereoOut) {
            tube_lanes::storeFloats(o, out1 + i, out2 + i);
        } else {
            tube_lanes::storeFloat(o, out1 + i);
            if (StereoOut)
                tube_lanes::storeFloat(o, out2 + i);
        }
    }
    s.dcIn = dcIn;
    s.dcOut = dcOut;
    s.outPeak = outPeak;
}

// The whole block for one channel layout. A chunk's inputs are all read before any of its
// outputs is written, so an output buffer may be the same memory as an input buffer.
template <bool StereoIn, bool StereoOut>
void runFrames(const block_settings &k, lane_state &s, const std::atomic<int32_t> &levellerMode,
               float **inputs, float **outputs, int32_t frames)
{
    const float *in1 = inputs[0];
    const float *in2 = StereoIn ? inputs[1] : nullptr;
    float *out1 = outputs[0];
    float *out2 = StereoOut ? outputs[1] : nullptr;
    chunk c;
    for (int32_t at = 0; at < frames; at += kChunkFrames) {
        const int32_t n = frames - at < kChunkFrames ? frames - at : kChunkFrames;
        const bool levelling =
            inputStage<StereoIn>(k, s, levellerMode, in1 + at, StereoIn ? in2 + at : nullptr, c, n);
        if (levelling)
            outputStage<true, StereoIn, StereoOut>(k, s, c, out1 + at,
                                                   StereoOut ? out2 + at : nullptr, n);
        else
            outputStage<false, StereoIn, StereoOut>(k, s, c, out1 + at,
                                                    StereoOut ? out2 + at : nullptr, n);
    }
}

} // namespace

tube_engine::tube_engine() : levelFloor(dbToLinear(-36.0)), maxLevelGain(dbToLinear(36.0)) {}

void tube_engine::setInputGain(float db)
{
    inputGain.store(dbToLinear(db), relaxed);
}

void tube_engine::setOutputGain(float db)
{
    outputGain.store(dbToLinear(db), relaxed);
}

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

void tube_engine::setLeveller(int32_t value)
{
    levellerMode.store(value, relaxed);
}

void tube_engine::setSampleRate(float hz)
{
    // The envelope closes half of the gap every half-life: coeff = 0.5^(1 / (fs * t)).
    const double fs = hz;
    attackCoeff.store(std::pow(0.5, 1.0 / (fs * kAttackHalfLifeSeconds)), relaxed);
    releaseCoeff.store(std::pow(0.5, 1.0 / (fs * kReleaseHalfLifeSeconds)), relaxed);
}

void tube_engine::setStereoInput(bool present)
{
    secondInput.store(present, relaxed);
}

void tube_engine::setStereoOutput(bool present)
{
    secondOutput.store(present, relaxed);
}

void tube_engine::setDcCoefficient(double pole)
{
    dcCoeff.store(pole, relaxed);
}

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

    // Settings are taken once per block; a block may see a change between two samples anyway.
    const double h = shaperGain.load(relaxed);
    const double attack = attackCoeff.load(relaxed);
    const double release = releaseCoeff.load(relaxed);
    block_settings k;
    k.inputGain = splat(inputGain.load(relaxed));
    k.attack = splat(attack);
    k.attackComplement = splat(1.0 - attack);
    k.release = splat(release);
    k.releaseComplement = splat(1.0 - release);
    k.levelFloor = splat(levelFloor);
    k.maxLevelGain = splat(maxLevelGain);
    k.shaperGain = splat(h);
    k.shaperGainMinusOne = splat(h - 1.0);
    k.shaperGainSquared = splat(h * h);
    k.outputScale = splat(makeupGain.load(relaxed) * outputGain.load(relaxed));
    k.dcCoeff = splat(dcCoeff.load(relaxed));

    // Lane 0 is channel 1, lane 1 channel 2. In mono, lane 1 runs on zeros and a scratch state
    // that is thrown away, so channel 2's state stays as it was.
    const channel_state &c1 = state[0];
    const channel_state c2 = stereoIn ? state[1] : channel_state{0, 0, 0};
    lane_state s;
    s.dcIn = tube_lanes::make(c1.dcPrevIn, c2.dcPrevIn);
    s.dcOut = tube_lanes::make(c1.dcPrevOut, c2.dcPrevOut);
    s.envelope = tube_lanes::make(c1.envelope, c2.envelope);
    s.inPeak = splat(inputPeak.load(relaxed));
    s.outPeak = splat(outputPeak.load(relaxed));

    if (stereoIn) {
        if (stereoOut)
            runFrames<true, true>(k, s, levellerMode, inputs, outputs, frames);
        else
            runFrames<true, false>(k, s, levellerMode, inputs, outputs, frames);
    } else {
        if (stereoOut)
            runFrames<false, true>(k, s, levellerMode, inputs, outputs, frames);
        else
            runFrames<false, false>(k, s, levellerMode, inputs, outputs, frames);
    }

    const int channels = stereoIn ? 2 : 1;
    state[0].dcPrevIn = tube_lanes::lane0(s.dcIn);
    state[0].dcPrevOut = tube_lanes::lane0(s.dcOut);
    state[0].envelope = tube_lanes::lane0(s.envelope);
    if (stereoIn) {
        state[1].dcPrevIn = tube_lanes::lane1(s.dcIn);
        state[1].dcPrevOut = tube_lanes::lane1(s.dcOut);
        state[1].envelope = tube_lanes::lane1(s.envelope);
    }

    // A state that has left the finite range would poison every later sample: start afresh.
    for (int c = 0; c < channels; ++c) {
        channel_state &cs = state[c];
        if (!isFinite(cs.dcPrevIn) || !isFinite(cs.dcPrevOut) || !isFinite(cs.envelope))
            cs = {0, 0, 0};
    }

    // Both peaks are plain maxima over the block, so the lanes may be merged in any order.
    const double inPeak =
        stereoIn ? tube_lanes::highestOfLanes(s.inPeak) : tube_lanes::lane0(s.inPeak);
    const double outPeak =
        stereoIn ? tube_lanes::highestOfLanes(s.outPeak) : tube_lanes::lane0(s.outPeak);
    inputPeak.store(inPeak, relaxed);
    outputPeak.store(outPeak, relaxed);
}
