// tube_engine: settings, block processing and peak read-out.
#include "engine/tube_engine.h"

#include <cmath>

#include "engine/block_loop.h"
#include "engine/float_guards.h"

namespace {

// Every use reads the constant's value, which clang does not count as a use.
[[maybe_unused]] constexpr std::memory_order relaxed = std::memory_order_relaxed;

double dbToLinear(double db)
{
    return std::pow(10.0, db / 20.0);
}

using tube_float::flush_denormals;
using tube_float::isFinite;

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

    // Settings are taken once per block, the levelling mode too, so the levelling gain and its
    // inverse always agree; a block may see a change between two samples anyway.
    const double h = shaperGain.load(relaxed);
    const double attack = attackCoeff.load(relaxed);
    const double release = releaseCoeff.load(relaxed);
    tube_block::settings k;
    k.inputGain = inputGain.load(relaxed);
    k.attack = attack;
    k.attackComplement = 1.0 - attack;
    k.release = release;
    k.releaseComplement = 1.0 - release;
    k.levelFloor = levelFloor;
    k.maxLevelGain = maxLevelGain;
    k.levelledLimit = kLevelledLimit;
    k.dcCoeff = dcCoeff.load(relaxed);
    k.shaperGain = h;
    k.shaperGainMinusOne = h - 1.0;
    k.shaperGainSquared = h * h;
    k.outputScale = makeupGain.load(relaxed) * outputGain.load(relaxed);
    k.levelling = levellerMode.load(relaxed) == 1;

    // In mono only channel 1 is computed; channel 2's state stays as it was.
    const int channels = stereoIn ? 2 : 1;
    tube_block::state s;
    for (int c = 0; c < 2; ++c) {
        s.dcIn[c] = state[c].dcPrevIn;
        s.dcOut[c] = state[c].dcPrevOut;
        s.envelope[c] = state[c].envelope;
    }
    s.inPeak = inputPeak.load(relaxed);
    s.outPeak = outputPeak.load(relaxed);

    tube_block::buffers b;
    b.channels = channels;
    b.in[0] = inputs[0];
    b.in[1] = stereoIn ? inputs[1] : nullptr;
    b.out[0] = outputs[0];
    b.out[1] = stereoOut ? outputs[1] : nullptr;
    tube_block::loopFor(k, b, frames)(k, s, b, frames);

    // A state that has left the finite range would poison every later sample: start afresh.
    for (int c = 0; c < channels; ++c) {
        channel_state &cs = state[c];
        cs = {s.dcIn[c], s.dcOut[c], s.envelope[c]};
        if (!isFinite(cs.dcPrevIn) || !isFinite(cs.dcPrevOut) || !isFinite(cs.envelope))
            cs = {0, 0, 0};
    }
    inputPeak.store(s.inPeak, relaxed);
    outputPeak.store(s.outPeak, relaxed);
}
