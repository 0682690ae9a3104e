// tube_engine_hq: settings, the ramps and crossfade, and the oversampled block.
#include "engine/tube_engine_hq.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/float_guards.h"
#include "engine/hq_voice.h"

namespace {

using tube_lanes::add;
using tube_lanes::bitAnd;
using tube_lanes::maxOf;
using tube_lanes::minOf;
using tube_lanes::mul;
using tube_lanes::ordered;
using tube_lanes::splat;
using tube_lanes::sub;
using pair = tube_lanes::pair;

constexpr int32_t kMaxHalf = 8; // the longest flattening filter's K, and one more

// The input is held within this before the filters, so that an absurd sample stays finite in
// them; the engine's own clip at full scale follows.
constexpr double kInputLimit = 1e6;

int32_t clampIndex(int32_t index)
{
    if (index < 0)
        return 0;
    if (index >= tube_oversampling::kFactorCount)
        return tube_oversampling::kFactorCount - 1;
    return index;
}

// Without levelling the shaper's input is held within this before the antiderivative (the
// shaper is flat from full scale on, so this changes nothing it gives, and F keeps its digits).
constexpr double kAntiderivativeLimit = 64.0;

// The flattening filter after the engine, by factor index: its half length K. The mean over one
// step of the high rate is a filter of two taps, [1/2, 1/2] (half a sample of delay, and a droop
// of cos(pi f / rate)); after it comes a symmetric filter of 2K taps, chosen so that the two
// together are flat to the order 2K at 0 Hz. They delay the signal by K whole samples (which
// the padding takes into the latency); with the filters, the processor stays within 0.05 dB of
// tube_engine up to 20 kHz at 44.1 kHz (engine_hq_test).
constexpr int32_t kCorrectionHalf[tube_oversampling::kFactorCount] = {7, 3, 2, 2};

// The coefficients c_0 .. c_(K-1) of the flattening filter, innermost first: its response is
// 2 sum c_k cos((2k + 1) t) at t = pi f / rate, and cos(t) times it must be 1 + O(t^2K). As
// cos((2k + 1) t) cos(t) = (cos(2k t) + cos((2k + 2) t)) / 2, that is the K equations
// sum_k c_k ((2k)^2r + (2k + 2)^2r) = [r == 0], r = 0 .. K - 1, solved here by elimination.
void correctionOf(int32_t half, double *c)
{
    double m[kMaxHalf][kMaxHalf + 1];
    for (int32_t r = 0; r < half; ++r) {
        for (int32_t k = 0; k < half; ++k) {
            double a = 1, b = 1;
            for (int32_t p = 0; p < 2 * r; ++p) {
                a *= 2.0 * k;
                b *= 2.0 * k + 2;
            }
            m[r][k] = a + b;
        }
        m[r][half] = r == 0 ? 1.0 : 0.0;
    }
    for (int32_t i = 0; i < half; ++i)
        for (int32_t j = i + 1; j < half; ++j) {
            const double f = m[j][i] / m[i][i];
            for (int32_t l = i; l <= half; ++l)
                m[j][l] -= f * m[i][l];
        }
    for (int32_t i = half - 1; i >= 0; --i) {
        double sum = m[i][half];
        for (int32_t l = i + 1; l < half; ++l)
            sum -= m[i][l] * c[l];
        c[i] = sum / m[i][i];
    }
}

} // namespace

void tube_engine_hq::ramp::aim(double to, int32_t steps)
{
    if (to == target)
        return;
    target = to;
    left = steps;
    step = (to - current) / steps;
}

void tube_engine_hq::ramp::jump(double to)
{
    current = to;
    target = to;
    left = 0;
}

double tube_engine_hq::ramp::next()
{
    if (left > 0) {
        --left;
        current = left == 0 ? target : current + step;
    }
    return current;
}

tube_engine_hq::tube_engine_hq() = default;

void *tube_engine_hq::operator new(std::size_t size)
{
    // The block's start is kept just before the aligned object.
    constexpr std::size_t kAlign = alignof(tube_engine_hq);
    void *block = std::malloc(size + kAlign + sizeof(void *));
    if (block == nullptr)
        throw std::bad_alloc();
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block) + sizeof(void *);
    void *object = reinterpret_cast<void *>((start + kAlign - 1) & ~(kAlign - 1));
    std::memcpy(static_cast<char *>(object) - sizeof(void *), &block, sizeof block);
    return object;
}

void tube_engine_hq::operator delete(void *p)
{
    if (p == nullptr)
        return;
    void *block;
    std::memcpy(&block, static_cast<char *>(p) - sizeof(void *), sizeof block);
    std::free(block);
}

void tube_engine_hq::setInputGain(float db)
{
    inputTarget.store(std::pow(10.0, static_cast<double>(db) / 20.0), relaxed);
}

void tube_engine_hq::setOutputGain(float db)
{
    outputDbTarget.store(db, relaxed);
}

void tube_engine_hq::setDrive(float db)
{
    driveTarget.store(db, relaxed);
}

void tube_engine_hq::setVoicing(int32_t value)
{
    voicingTarget.store(value, relaxed);
}

void tube_engine_hq::setLeveller(int32_t value)
{
    levellerTarget.store(value, relaxed);
}

void tube_engine_hq::setSampleRate(float hz)
{
    rateTarget.store(hz, relaxed);
}

void tube_engine_hq::setStereoInput(bool present)
{
    secondInput.store(present, relaxed);
}

void tube_engine_hq::setStereoOutput(bool present)
{
    secondOutput.store(present, relaxed);
}

void tube_engine_hq::setOversampling(int32_t index)
{
    factorIndex.store(clampIndex(index), relaxed);
}

int32_t tube_engine_hq::latencyOf(int32_t index)
{
    index = clampIndex(index);
    return tube_oversampling::latencyOf(index, kCorrectionHalf[index]);
}

void tube_engine_hq::readPeaks(double &in, double &out)
{
    in = inputPeak.load(relaxed);
    out = outputPeak.load(relaxed);
    peakResetPending.store(true, relaxed);
}

void tube_engine_hq::configure(float rate, int32_t index)
{
    const bool first = configuredIndex < 0;
    configuredRate = rate;
    configuredIndex = index;
    // The mean of the antiderivative delays by half a high-rate sample, the flattening filter by
    // K - 1/2 more.
    correctionHalf = kCorrectionHalf[index];
    filters.configure(index, correctionHalf);
    factor = filters.factor();
    double c[kMaxHalf];
    correctionOf(correctionHalf, c);
    for (int32_t k = 0; k < correctionHalf; ++k)
        correction[k] = tube_oversampling::splatQuad(static_cast<float>(c[k]));
    for (float &v : correctionHistory)
        v = 0.0f;
    const double fs = rate;
    rampFrames = static_cast<int32_t>(std::lround(kRampSeconds * fs));
    if (rampFrames < 1)
        rampFrames = 1;
    int32_t fadeFrames = static_cast<int32_t>(std::lround(kCrossfadeSeconds * fs));
    if (fadeFrames < 1)
        fadeFrames = 1;
    fadeSamples = fadeFrames * factor;

    // The engine at the high rate keeps the host rate's time constants: its envelope's
    // half-lives are in seconds already, and the DC blocker's pole p at the host rate becomes
    // p^(1 / factor), the same corner in hertz.
    for (tube_engine &e : engines) {
        e.setSampleRate(static_cast<float>(fs * factor));
        e.setDcCoefficient(std::pow(tube_engine::kDcCoeff, 1.0 / factor));
        e.setStereoInput(true);
        e.setStereoOutput(true);
        e.setInputGain(0);
    }
    for (tube_hq_voice::state &v : voices)
        v = tube_hq_voice::state{{0, 0}, {0, 0}, {0, 0}, {0, 0}, 0, 0};
    if (fadeLeft > 0) { // a factor change cuts a crossfade short: the new setting holds
        active = 1 - active;
        fadeLeft = 0;
    }
    if (first) {
        inputGain.jump(inputTarget.load(relaxed));
        drive.jump(driveTarget.load(relaxed));
        appliedOutputDb = outputDbTarget.load(relaxed);
        appliedVoicing = voicingTarget.load(relaxed);
        appliedLeveller = levellerTarget.load(relaxed);
        for (tube_engine &e : engines) {
            e.setDrive(static_cast<float>(drive.current));
            e.setOutputGain(appliedOutputDb);
            e.setVoicing(appliedVoicing);
            e.setLeveller(appliedLeveller);
        }
        appliedOutputGain = engines[0].getOutputGain();
        outputGain.jump(appliedOutputGain);
    }
}

void tube_engine_hq::startCrossfade(int32_t voicing, int32_t leveller)
{
    tube_engine &to = engines[1 - active];
    to.setVoicing(voicing);
    to.setLeveller(leveller);
    voices[1 - active] = voices[active];
    appliedVoicing = voicing;
    appliedLeveller = leveller;
    fadeLeft = fadeSamples;
}

namespace {

bool finite(const tube_hq_voice::state &s)
{
    for (int c = 0; c < 2; ++c)
        if (!tube_float::isFinite(s.dcIn[c]) || !tube_float::isFinite(s.dcOut[c]) ||
            !tube_float::isFinite(s.envelope[c]) || !tube_float::isFinite(s.previous[c]))
            return false;
    return true;
}

} // namespace

void tube_engine_hq::runVoice(int32_t index, int32_t from, float *out, int32_t count)
{
    const tube_engine &e = engines[index];
    tube_hq_voice::state &s = voices[index];
    tube_hq_voice::settings k;
    k.levelling = e.getLevellerMode() == 1;
    const double h = e.getShaperGain();
    const double a = h - 1.0;
    const double limit = k.levelling ? tube_engine::kLevelledLimit : tube_engine::kInputClip;
    k.h = h;
    k.hMinusOne = a;
    k.hSquared = h * h;
    k.halfHSquared = h * h / 2.0;
    k.knee = -1.0 / (h * h);
    // F above 0: the integral of h p - (h - 1) p^2, p = h v - (h - 1) v^2.
    k.f3 = -a * h * (1.0 + h) / 3.0;
    k.f4 = h * a * a / 2.0;
    k.f5 = -a * a * a / 5.0;
    k.limit = limit;
    k.inputLimit = kAntiderivativeLimit;
    const double p1 = limit * (h - a * limit);
    k.atLimit = p1 * (h - a * p1);
    k.attack = e.getAttackCoeff();
    k.attackComplement = 1.0 - k.attack;
    k.release = e.getReleaseCoeff();
    k.releaseComplement = 1.0 - k.release;
    k.levelFloor = e.getLevelFloor();
    k.inverseMaxLevelGain = 1.0 / e.getMaxLevelGain();
    k.dcCoeff = e.getDcCoefficient();
    k.outputScale = e.getMakeupGain() * e.getOutputGain();

    s.inPeak = inPeak;
    s.outPeak = outPeak;
    tube_hq_voice::loopFor(count)(k, s, filters.high() + 2 * from, out + 2 * from, count);
    inPeak = s.inPeak;
    outPeak = s.outPeak;
    // A state that has left the finite range would poison every later sample: start afresh.
    if (!finite(s))
        s = tube_hq_voice::state{{0, 0}, {0, 0}, {0, 0}, {0, 0}, s.inPeak, s.outPeak};
}

void tube_engine_hq::correct(float *io, int32_t count)
{
    // The 2K - 1 frames before the block, then the block: frame i's output is
    // sum_k c_k (w[i + K - 1 - k] + w[i + K + k]), two frames per vector (single precision, as
    // the filters around it).
    using tube_oversampling::loadQuad;
    using tube_oversampling::quad;
    const int32_t K = correctionHalf;
    const int32_t history = 2 * K - 1;
    float w[2 * (2 * kMaxCorrection + kHighFrames + 1)];
    std::memcpy(w, correctionHistory, sizeof(float) * 2 * history);
    std::memcpy(w + 2 * history, io, sizeof(float) * 2 * count);
    w[2 * (history + count)] = w[2 * (history + count) + 1] = 0.0f; // read by an odd block's last
    for (int32_t i = 0; i < count; i += 2) {
        const float *x = w + 2 * i;
        quad sum = correction[0] * (loadQuad(x + 2 * (K - 1)) + loadQuad(x + 2 * K));
        for (int32_t k = 1; k < K; ++k)
            sum = sum + correction[k] * (loadQuad(x + 2 * (K - 1 - k)) + loadQuad(x + 2 * (K + k)));
        if (i + 1 < count)
            tube_oversampling::storeQuad(io + 2 * i, sum);
        else
            tube_oversampling::storeLowFrame(io + 2 * i, sum);
    }
    std::memcpy(correctionHistory, w + 2 * count, sizeof(float) * 2 * history);
}

void tube_engine_hq::runChunk(float **inputs, float **outputs, int32_t at, int32_t n, bool stereoIn,
                              bool stereoOut)
{
    // The settings, once a chunk; the drive steps every kDriveStepFrames while it moves.
    inputGain.aim(inputTarget.load(relaxed), rampFrames);
    int32_t driveSteps = rampFrames / kDriveStepFrames;
    drive.aim(driveTarget.load(relaxed), driveSteps < 1 ? 1 : driveSteps);
    const float outputDb = outputDbTarget.load(relaxed);
    if (outputDb != appliedOutputDb) {
        // The engines take the new level at once; the factor after them carries the heard
        // level from where it was to the new one.
        appliedOutputDb = outputDb;
        engines[0].setOutputGain(outputDb);
        engines[1].setOutputGain(outputDb);
        appliedOutputGain = engines[active].getOutputGain();
        outputGain.aim(appliedOutputGain, rampFrames * factor);
    }
    if (fadeLeft == 0) {
        const int32_t v = voicingTarget.load(relaxed);
        const int32_t l = levellerTarget.load(relaxed);
        if (v != appliedVoicing || l != appliedLeveller)
            startCrossfade(v, l);
    }

    // Input gain at the host rate, NaN to 0, then up.
    const float *in1 = inputs[0] + at;
    const float *in2 = stereoIn ? inputs[1] + at : nullptr;
    float *low = filters.input();
    for (int32_t i = 0; i < n; ++i) {
        pair x =
            stereoIn ? tube_lanes::loadFloats(in1 + i, in2 + i) : tube_lanes::loadFloats(in1 + i);
        x = mul(x, splat(inputGain.next()));
        x = bitAnd(x, ordered(x));
        x = maxOf(splat(-kInputLimit), minOf(splat(kInputLimit), x));
        tube_lanes::storeFrame(x, low + 2 * i);
    }
    filters.up(n);
    const int32_t count = n * factor;

    // The engine, or both while a switch crossfades; in steps while the drive moves.
    const bool fading = fadeLeft > 0;
    const int32_t step = drive.moving() ? kDriveStepFrames * factor : count;
    for (int32_t from = 0; from < count; from += step) {
        const int32_t span = count - from < step ? count - from : step;
        if (drive.moving()) {
            const float d = static_cast<float>(drive.next());
            engines[0].setDrive(d);
            engines[1].setDrive(d);
        }
        runVoice(active, from, engineOut[0], span);
        if (fading)
            runVoice(1 - active, from, engineOut[1], span);
    }
    // The crossfade and the level's ramp, where they run.
    const bool levelMoving = outputGain.moving();
    if (fading || levelMoving) {
        float *a = engineOut[0];
        const float *b = engineOut[1];
        for (int32_t i = 0; i < count; ++i) {
            pair o = tube_lanes::loadFrame(a + 2 * i);
            if (fading) {
                const pair other = tube_lanes::loadFrame(b + 2 * i);
                if (fadeLeft > 0)
                    --fadeLeft;
                const double t = 1.0 - static_cast<double>(fadeLeft) / fadeSamples;
                o = add(o, mul(splat(t), sub(other, o)));
            }
            if (levelMoving)
                o = mul(o, splat(outputGain.next() / appliedOutputGain));
            tube_lanes::storeFrame(o, a + 2 * i);
        }
        if (fading && fadeLeft == 0)
            active = 1 - active;
    }

    // The flattening filter, down, the safety clip (the filters may ring past the engine's),
    // store.
    correct(engineOut[0], count);
    float low2[2 * tube_oversampling::oversampler::kMaxFrames];
    filters.down(engineOut[0], low2, n);
    float *out1 = outputs[0] + at;
    float *out2 = stereoOut ? outputs[1] + at : nullptr;
    for (int32_t i = 0; i < n; ++i) {
        const pair o =
            minOf(splat(tube_engine::kOutputClip),
                  maxOf(splat(-tube_engine::kOutputClip), tube_lanes::loadFrame(low2 + 2 * i)));
        if (stereoIn && stereoOut) {
            tube_lanes::storeFloats(o, out1 + i, out2 + i);
        } else {
            tube_lanes::storeFloat(o, out1 + i);
            if (stereoOut)
                tube_lanes::storeFloat(o, out2 + i);
        }
    }
}

void tube_engine_hq::processBlock(float **inputs, float **outputs, int32_t frames)
{
    if (peakResetPending.load(relaxed)) {
        outputPeak.store(0, relaxed);
        inputPeak.store(0, relaxed);
        peakResetPending.store(false, relaxed);
    }
    if (frames <= 0)
        return;

    tube_float::flush_denormals guard;
    const float rate = rateTarget.load(relaxed);
    const int32_t index = factorIndex.load(relaxed);
    if (rate != configuredRate || index != configuredIndex)
        configure(rate, index);
    const bool stereoIn = secondInput.load(relaxed);
    const bool stereoOut = secondOutput.load(relaxed);
    inPeak = inputPeak.load(relaxed);
    outPeak = outputPeak.load(relaxed);
    for (int32_t at = 0; at < frames; at += kChunkFrames) {
        const int32_t n = frames - at < kChunkFrames ? frames - at : kChunkFrames;
        runChunk(inputs, outputs, at, n, stereoIn, stereoOut);
    }
    inputPeak.store(inPeak, relaxed);
    outputPeak.store(outPeak, relaxed);
}
