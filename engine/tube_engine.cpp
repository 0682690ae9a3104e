// tube_engine: settings, block processing and peak read-out.
#include "engine/tube_engine.h"

#include <cmath>
#include <emmintrin.h>

#include "engine/float_guards.h"

namespace {

constexpr std::memory_order relaxed = std::memory_order_relaxed;

double dbToLinear(double db)
{
    return std::pow(10.0, db / 20.0);
}

using tube_float::flush_denormals;
using tube_float::isFinite;

// The per-block constants of the loop, each in both lanes.
struct block_settings {
    __m128d inputGain;
    __m128d attack;
    __m128d attackComplement; // 1 - attack
    __m128d release;
    __m128d releaseComplement; // 1 - release
    __m128d levelFloor;
    __m128d maxLevelGain;
    __m128d shaperGain;         // h
    __m128d shaperGainMinusOne; // h - 1
    __m128d shaperGainSquared;  // h * h
    __m128d outputScale;        // makeup gain * output level
};

// Filter, envelope and peak state of both channels while a block runs.
struct lane_state {
    __m128d dcIn;
    __m128d dcOut;
    __m128d envelope;
    __m128d inPeak;
    __m128d outPeak;
};

// mask ? a : b, lane by lane.
inline __m128d select(__m128d mask, __m128d a, __m128d b)
{
    return _mm_or_pd(_mm_and_pd(mask, a), _mm_andnot_pd(mask, b));
}

inline __m128d absolute(__m128d v)
{
    return _mm_andnot_pd(_mm_set1_pd(-0.0), v);
}

inline double highestOfLanes(__m128d v)
{
    return _mm_cvtsd_f64(_mm_max_sd(v, _mm_unpackhi_pd(v, v)));
}

// The loop runs in chunks of frames, in two stages per chunk. Stage one takes the input
// samples through the input stage and the envelope, whose only chain from frame to frame is
// the envelope itself; stage two runs the shaper, the DC blocker and the output stage. Split
// so, the long but frame-local chain from the envelope through two divisions to the output no
// longer holds up the next frame's envelope, and the processor overlaps many frames.
constexpr int32_t kChunkFrames = 64;

// What stage one hands to stage two, one entry per frame: the clipped input and the levelling
// gain g (1 in a frame without levelling, where x * 1 and x / 1 are exact).
struct chunk {
    __m128d x[kChunkFrames];
    __m128d g[kChunkFrames];
};

// Each operation below is the one that the processor prescribes per sample, in the same order
// and with the same operands, so the results equal a sample-by-sample loop's bit for bit;
// branches become selects. The SSE min and max return
// their second operand when the comparison fails (also on NaN), so max(-1, v) is exactly
// "v < -1 ? -1 : v" and min(1, v) is exactly "v > 1 ? 1 : v".

// Stage one for n frames: gain, NaN to 0, input peak, hard clip, levelling envelope and gain.
// levellerMode is read once per frame, so a change takes effect at the next frame. Answers
// whether any frame levelled.
template <bool StereoIn>
bool inputStage(const block_settings &k, lane_state &s, const std::atomic<int32_t> &levellerMode,
                const float *in1, const float *in2, chunk &c, int32_t n)
{
    const __m128d one = _mm_set1_pd(1.0);
    __m128d envelope = s.envelope;
    __m128d inPeak = s.inPeak;
    bool anyLevelling = false;
    for (int32_t i = 0; i < n; ++i) {
        __m128 pair = _mm_load_ss(in1 + i);
        if (StereoIn)
            pair = _mm_unpacklo_ps(pair, _mm_load_ss(in2 + i));
        __m128d x = _mm_mul_pd(_mm_cvtps_pd(pair), k.inputGain);
        x = _mm_and_pd(x, _mm_cmpord_pd(x, x));
        inPeak = _mm_max_pd(absolute(x), inPeak);
        x = _mm_max_pd(_mm_set1_pd(-tube_engine::kInputClip),
                       _mm_min_pd(_mm_set1_pd(tube_engine::kInputClip), x));
        c.x[i] = x;

        __m128d g = one;
        if (levellerMode.load(relaxed) == 1) {
            // Both envelope candidates are formed while the comparison runs.
            const __m128d a = absolute(x);
            const __m128d rising = _mm_cmpgt_pd(a, envelope);
            const __m128d up =
                _mm_add_pd(_mm_mul_pd(a, k.attackComplement), _mm_mul_pd(envelope, k.attack));
            const __m128d down =
                _mm_add_pd(_mm_mul_pd(a, k.releaseComplement), _mm_mul_pd(envelope, k.release));
            envelope = select(rising, up, down);
            g = select(_mm_cmpgt_pd(envelope, k.levelFloor), _mm_div_pd(one, envelope),
                       k.maxLevelGain);
            anyLevelling = true;
        }
        c.g[i] = g;
    }
    s.envelope = envelope;
    s.inPeak = inPeak;
    return anyLevelling;
}

// Stage two for n frames: levelling gain, shaper, its inverse, DC blocker, output scale, output
// peak (a NaN never wins the max), NaN to 0, safety clip, store. Without any levelling frame in
// the chunk, the multiplication and division by 1 are left out.
template <bool Levelling, bool StereoIn, bool StereoOut>
void outputStage(const block_settings &k, lane_state &s, const chunk &c, float *out1, float *out2,
                 int32_t n)
{
    const __m128d minusOne = _mm_set1_pd(-1.0);
    __m128d dcIn = s.dcIn;
    __m128d dcOut = s.dcOut;
    __m128d outPeak = s.outPeak;
    for (int32_t i = 0; i < n; ++i) {
        __m128d x = c.x[i];
        if (Levelling)
            x = _mm_mul_pd(x, c.g[i]);
        const __m128d p1 =
            _mm_mul_pd(x, _mm_sub_pd(k.shaperGain, _mm_mul_pd(k.shaperGainMinusOne, x)));
        const __m128d p2 =
            _mm_mul_pd(p1, _mm_sub_pd(k.shaperGain, _mm_mul_pd(k.shaperGainMinusOne, p1)));
        const __m128d negative = _mm_max_pd(minusOne, _mm_mul_pd(x, k.shaperGainSquared));
        x = select(_mm_cmpgt_pd(x, _mm_setzero_pd()), p2, negative);
        if (Levelling)
            x = _mm_div_pd(x, c.g[i]);

        const __m128d y =
            _mm_add_pd(_mm_sub_pd(x, dcIn), _mm_mul_pd(dcOut, _mm_set1_pd(tube_engine::kDcCoeff)));
        dcOut = y;
        dcIn = x;

        __m128d o = _mm_mul_pd(k.outputScale, y);
        outPeak = _mm_max_pd(absolute(o), outPeak);
        o = _mm_and_pd(o, _mm_cmpord_pd(o, o));
        o = _mm_min_pd(_mm_set1_pd(tube_engine::kOutputClip),
                       _mm_max_pd(_mm_set1_pd(-tube_engine::kOutputClip), o));

        const __m128 result = _mm_cvtpd_ps(o);
        _mm_store_ss(out1 + i, result);
        if (StereoOut)
            _mm_store_ss(out2 + i, StereoIn ? _mm_shuffle_ps(result, result, 1) : result);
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
    k.inputGain = _mm_set1_pd(inputGain.load(relaxed));
    k.attack = _mm_set1_pd(attack);
    k.attackComplement = _mm_set1_pd(1.0 - attack);
    k.release = _mm_set1_pd(release);
    k.releaseComplement = _mm_set1_pd(1.0 - release);
    k.levelFloor = _mm_set1_pd(levelFloor);
    k.maxLevelGain = _mm_set1_pd(maxLevelGain);
    k.shaperGain = _mm_set1_pd(h);
    k.shaperGainMinusOne = _mm_set1_pd(h - 1.0);
    k.shaperGainSquared = _mm_set1_pd(h * h);
    k.outputScale = _mm_set1_pd(makeupGain.load(relaxed) * outputGain.load(relaxed));

    // Lane 0 is channel 1, lane 1 channel 2. In mono, lane 1 runs on zeros and a scratch state
    // that is thrown away, so channel 2's state stays as it was.
    const channel_state &c1 = state[0];
    const channel_state c2 = stereoIn ? state[1] : channel_state{0, 0, 0};
    lane_state s;
    s.dcIn = _mm_set_pd(c2.dcPrevIn, c1.dcPrevIn);
    s.dcOut = _mm_set_pd(c2.dcPrevOut, c1.dcPrevOut);
    s.envelope = _mm_set_pd(c2.envelope, c1.envelope);
    s.inPeak = _mm_set1_pd(inputPeak.load(relaxed));
    s.outPeak = _mm_set1_pd(outputPeak.load(relaxed));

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
    _mm_storel_pd(&state[0].dcPrevIn, s.dcIn);
    _mm_storel_pd(&state[0].dcPrevOut, s.dcOut);
    _mm_storel_pd(&state[0].envelope, s.envelope);
    if (stereoIn) {
        _mm_storeh_pd(&state[1].dcPrevIn, s.dcIn);
        _mm_storeh_pd(&state[1].dcPrevOut, s.dcOut);
        _mm_storeh_pd(&state[1].envelope, s.envelope);
    }

    // A state that has left the finite range would poison every later sample: start afresh.
    for (int c = 0; c < channels; ++c) {
        channel_state &cs = state[c];
        if (!isFinite(cs.dcPrevIn) || !isFinite(cs.dcPrevOut) || !isFinite(cs.envelope))
            cs = {0, 0, 0};
    }

    // Both peaks are plain maxima over the block, so the lanes may be merged in any order.
    const double inPeak = stereoIn ? highestOfLanes(s.inPeak) : _mm_cvtsd_f64(s.inPeak);
    const double outPeak = stereoIn ? highestOfLanes(s.outPeak) : _mm_cvtsd_f64(s.outPeak);
    inputPeak.store(inPeak, relaxed);
    outputPeak.store(outPeak, relaxed);
}
