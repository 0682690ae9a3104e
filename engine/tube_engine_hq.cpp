// tube_engine_hq: settings, the ramps and crossfade, and the oversampled block.
#include "engine/tube_engine_hq.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/float_guards.h"

namespace {

using tube_lanes::add;
using tube_lanes::bitAnd;
using tube_lanes::maxOf;
using tube_lanes::minOf;
using tube_lanes::mul;
using tube_lanes::ordered;
using tube_lanes::splat;
using tube_lanes::sub;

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
    return tube_oversampling::latencyOf(clampIndex(index));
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
    filters.configure(index);
    factor = filters.factor();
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
    tube_engine &from = engines[active];
    tube_engine &to = engines[1 - active];
    to.setVoicing(voicing);
    to.setLeveller(leveller);
    to.setChannelState(0, from.getChannelState(0));
    to.setChannelState(1, from.getChannelState(1));
    appliedVoicing = voicing;
    appliedLeveller = leveller;
    fadeLeft = fadeSamples;
}

void tube_engine_hq::runEngine(tube_engine &e, int32_t from, float (*out)[kHighFrames],
                               int32_t count)
{
    // The engine only reads its inputs.
    float *ins[2] = {const_cast<float *>(filters.highLeft()) + from,
                     const_cast<float *>(filters.highRight()) + from};
    float *outs[2] = {out[0] + from, out[1] + from};
    e.processBlock(ins, outs, count);
    double in = 0, peak = 0;
    e.readPeaks(in, peak);
    if (in > inPeak)
        inPeak = in;
    if (peak > outPeak)
        outPeak = peak;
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
    pair *low = filters.input();
    for (int32_t i = 0; i < n; ++i) {
        pair x =
            stereoIn ? tube_lanes::loadFloats(in1 + i, in2 + i) : tube_lanes::loadFloats(in1 + i);
        x = mul(x, splat(inputGain.next()));
        x = bitAnd(x, ordered(x));
        low[i] = maxOf(splat(-kInputLimit), minOf(splat(kInputLimit), x));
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
        runEngine(engines[active], from, engineOut[0], span);
        if (fading)
            runEngine(engines[1 - active], from, engineOut[1], span);
    }
    // The crossfade and the level's ramp, where they run.
    const bool levelMoving = outputGain.moving();
    if (fading || levelMoving) {
        float *a1 = engineOut[0][0], *a2 = engineOut[0][1];
        for (int32_t i = 0; i < count; ++i) {
            pair o = tube_lanes::loadFloats(a1 + i, a2 + i);
            if (fading) {
                const pair b = tube_lanes::loadFloats(&engineOut[1][0][i], &engineOut[1][1][i]);
                if (fadeLeft > 0)
                    --fadeLeft;
                const double t = 1.0 - static_cast<double>(fadeLeft) / fadeSamples;
                o = add(o, mul(splat(t), sub(b, o)));
            }
            if (levelMoving)
                o = mul(o, splat(outputGain.next() / appliedOutputGain));
            tube_lanes::storeFloats(o, a1 + i, a2 + i);
        }
        if (fading && fadeLeft == 0)
            active = 1 - active;
    }

    // Down, the safety clip (the filters may ring past the engine's), store.
    pair low2[tube_oversampling::oversampler::kMaxFrames];
    filters.down(engineOut[0][0], engineOut[0][1], low2, n);
    float *out1 = outputs[0] + at;
    float *out2 = stereoOut ? outputs[1] + at : nullptr;
    for (int32_t i = 0; i < n; ++i) {
        const pair o = minOf(splat(tube_engine::kOutputClip),
                             maxOf(splat(-tube_engine::kOutputClip), low2[i]));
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
