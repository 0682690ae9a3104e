// tube_engine_hq: the valve processor oversampled. tube_engine's stages run at 2, 4, 8 or 16
// times the host's rate between half-band up- and down-sampling filters, with the host rate's
// time constants and the shaper anti-aliased by its antiderivative; its gains move on short ramps
// and its switches crossfade.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/hq_voice.h"
#include "engine/lanes.h"
#include "engine/oversampler.h"
#include "engine/tube_engine.h"

class tube_engine_hq {
public:
    tube_engine_hq();
    // [ui] A heap copy keeps the 16-byte alignment its filters' lanes need (32-bit MinGW's
    // malloc gives 8, and its operator new does not ask for more).
    static void *operator new(std::size_t size);
    static void operator delete(void *p);

    // [any] The described engine's settings, in the same units. Gains and drive move to a new
    // value on a ramp of kRampSeconds; a change of voicing or levelling crossfades over
    // kCrossfadeSeconds from the processor as it was to the processor as it is set.
    void setInputGain(float db);
    void setOutputGain(float db);
    void setDrive(float db);
    void setVoicing(int32_t value);
    void setLeveller(int32_t value);
    void setSampleRate(float hz);
    void setStereoInput(bool present);
    void setStereoOutput(bool present);
    // [any] The oversampling factor by its index (0: 2x, 1: 4x, 2: 8x, 3: 16x; others clamp).
    // The next block starts the filters afresh at the new factor, with its latency.
    void setOversampling(int32_t index);

    // [any] The output's delay in host samples for the factor set, and for any factor.
    int32_t latency() const { return latencyOf(factorIndex.load(relaxed)); }
    static int32_t latencyOf(int32_t index);
    int32_t getOversampling() const { return factorIndex.load(relaxed); }

    // [audio] Processes one block, replacing the outputs. Output and input may share memory.
    void processBlock(float **inputs, float **outputs, int32_t frames);

    // [ui] Peaks since the last read-out (at the oversampled rate: the input after the input
    // gain, the output before the engine's safety clip); cleared at the start of the next block.
    void readPeaks(double &inPeak, double &outPeak);

    static constexpr int32_t kDefaultOversampling = 1; // 4x
    static constexpr double kRampSeconds = 0.02;
    static constexpr double kCrossfadeSeconds = 0.01;
    // The host-rate frames of one pass through filters and engine, and of one step of the
    // drive while it moves (91 us at 44.1 kHz: a ramp of 220 steps).
    static constexpr int32_t kChunkFrames = 32;
    static constexpr int32_t kDriveStepFrames = 4;

private:
    static constexpr std::memory_order relaxed = std::memory_order_relaxed;
    using pair = tube_lanes::pair;

    // A value moving in equal steps to its target; it lands on the target exactly.
    struct ramp {
        double current = 0;
        double target = 0;
        double step = 0;
        int32_t left = 0;
        void aim(double to, int32_t steps);
        void jump(double to);
        double next();
        bool moving() const { return left > 0; }
    };

    void configure(float rate, int32_t index); // [audio]
    void runChunk(float **inputs, float **outputs, int32_t at, int32_t n, bool stereoIn,
                  bool stereoOut);                          // [audio]
    void startCrossfade(int32_t voicing, int32_t leveller); // [audio]
    static constexpr int32_t kHighFrames = kChunkFrames * tube_oversampling::kMaxFactor;
    void runVoice(int32_t v, int32_t from, float *out, int32_t count); // [audio]
    void correct(float *io, int32_t count);                            // [audio]

    // Settings as set, from any thread.
    std::atomic<double> inputTarget{1.0};
    std::atomic<float> outputDbTarget{0};
    std::atomic<float> driveTarget{0};
    std::atomic<int32_t> voicingTarget{0};
    std::atomic<int32_t> levellerTarget{0};
    std::atomic<float> rateTarget{44100};
    std::atomic<int32_t> factorIndex{kDefaultOversampling};
    std::atomic<bool> secondInput{false};
    std::atomic<bool> secondOutput{false};
    std::atomic<double> inputPeak{0};
    std::atomic<double> outputPeak{0};
    std::atomic<bool> peakResetPending{true};

    // Audio thread only.
    float configuredRate = 0;
    int32_t configuredIndex = -1;
    int32_t factor = 1;
    int32_t rampFrames = 1;
    int32_t fadeSamples = 1;
    tube_oversampling::oversampler filters;
    tube_engine engines[2]; // their settings and derived gains; the loop is runVoice's
    tube_hq_voice::state voices[2];
    int32_t active = 0;
    // The flattening filter after the engine (see correctionOf in tube_engine_hq.cpp): its
    // coefficients, outermost first, and the last inputs, oldest first.
    static constexpr int32_t kMaxCorrection = 7;
    int32_t correctionHalf = 1;
    tube_oversampling::quad correction[kMaxCorrection];
    float correctionHistory[2 * (2 * kMaxCorrection)];
    int32_t fadeLeft = 0; // high-rate samples of the crossfade still to run
    int32_t appliedVoicing = 0;
    int32_t appliedLeveller = 0;
    float appliedOutputDb = 0;
    double appliedOutputGain = 1.0;
    ramp inputGain;
    ramp outputGain; // the output level heard, toward appliedOutputGain
    ramp drive;
    double inPeak = 0;
    double outPeak = 0;
    float engineOut[2][2 * kHighFrames]; // [engine], interleaved stereo frames
};
