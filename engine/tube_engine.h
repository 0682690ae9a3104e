// tube_engine: the valve saturation processor (gain, levelling, shaper, DC blocker, peaks).
#pragma once

#include <atomic>
#include <cstdint>

class tube_engine {
public:
    tube_engine();

    // [any] Settings in real units; each recomputes what derives from it at once.
    void setInputGain(float db);
    void setOutputGain(float db);
    void setDrive(float db);
    void setVoicing(int32_t value);
    void setLeveller(int32_t value);
    void setSampleRate(float hz);
    void setStereoInput(bool present);
    void setStereoOutput(bool present);
    // [any] The DC blocker's pole; kDcCoeff unless an owner that runs the engine at another rate
    // than its host's keeps the corner in hertz (the oversampled variant: kDcCoeff^(1/factor)).
    void setDcCoefficient(double pole);

    // [audio] Processes one block, replacing the outputs. Output and input may share memory.
    void processBlock(float **inputs, float **outputs, int32_t frames);

    // [ui] Peaks since the last read-out; both are cleared at the start of the next block.
    void readPeaks(double &inPeak, double &outPeak);

    // Read-only views of the settings and derived values, for tests and the owner.
    double getDrive() const { return drive.load(relaxed); }
    double getInputGain() const { return inputGain.load(relaxed); }
    double getOutputGain() const { return outputGain.load(relaxed); }
    int32_t getVoicing() const { return voicing.load(relaxed); }
    int32_t getLevellerMode() const { return levellerMode.load(relaxed); }
    double getAttackCoeff() const { return attackCoeff.load(relaxed); }
    double getReleaseCoeff() const { return releaseCoeff.load(relaxed); }
    double getShaperGain() const { return shaperGain.load(relaxed); }
    double getMakeupGain() const { return makeupGain.load(relaxed); }
    bool getStereoInput() const { return secondInput.load(relaxed); }
    bool getStereoOutput() const { return secondOutput.load(relaxed); }
    double getDcCoefficient() const { return dcCoeff.load(relaxed); }
    double getLevelFloor() const { return levelFloor; }
    double getMaxLevelGain() const { return maxLevelGain; }

    // Peaks and the pending reset as they stand, without a read-out, for tests.
    double getInputPeak() const { return inputPeak.load(relaxed); }
    double getOutputPeak() const { return outputPeak.load(relaxed); }
    bool getPeakResetPending() const { return peakResetPending.load(relaxed); }

    // Filter and envelope state of one channel (0 or 1), for tests.
    struct channel_state {
        double dcPrevIn;
        double dcPrevOut;
        double envelope;
    };
    channel_state getChannelState(int channel) const { return state[channel & 1]; }
    void setChannelState(int channel, const channel_state &s) { state[channel & 1] = s; }

    // Fixed constants of the processor.
    static constexpr double kDcCoeff = 0.99829175; // e^(-2*pi*12/44100): corner near 12 Hz
    static constexpr double kInputClip = 1.0;
    static constexpr double kOutputClip = 0.9999;
    static constexpr double kShaperDbPerDriveDb = 0.5;
    static constexpr double kMakeupDbPerDriveDb = -0.15;
    static constexpr double kVoicingCShaperDb = 6.0;
    static constexpr double kVoicingCMakeupDb = -1.7999999999999998; // 0.15 * 12 as a double
    static constexpr double kAttackHalfLifeSeconds = 0.00001;
    static constexpr double kReleaseHalfLifeSeconds = 0.1;
    // The levelled signal stays within +-kLevelledLimit. The 10 us attack closes only part of a
    // rising step in one sample (80 % at 44.1 kHz, 51 % at 96 kHz, 30 % at 192 kHz), so at the
    // onset the levelled signal reaches 1 / (1 - attack): 1.26 at 44.1 kHz, 1.31 at 48 kHz,
    // 1.95 at 96 kHz. Past h / (h - 1), 1.335 at the largest shaper gain of the parameters
    // (drive 12 dB, voicing C), the shaper's first stage turns negative and the second folds it
    // to a full-scale click. The limit lies between: 44.1 and 48 kHz never reach it.
    static constexpr double kLevelledLimit = 1.32;

private:
    static constexpr std::memory_order relaxed = std::memory_order_relaxed;
    void updateDriveGains();

    std::atomic<double> drive{0};
    std::atomic<double> inputGain{0};
    std::atomic<double> outputGain{0};
    std::atomic<int32_t> voicing{0};
    std::atomic<int32_t> levellerMode{0};
    std::atomic<double> attackCoeff{0};
    std::atomic<double> releaseCoeff{0};
    const double levelFloor;
    const double maxLevelGain;
    std::atomic<double> shaperGain{0};
    std::atomic<double> makeupGain{0};
    std::atomic<double> inputPeak{0};
    std::atomic<double> outputPeak{0};
    std::atomic<bool> peakResetPending{true};
    channel_state state[2] = {{0, 0, 0}, {0, 0, 0}}; // audio thread only
    std::atomic<bool> secondInput{false};
    std::atomic<bool> secondOutput{false};
    std::atomic<double> dcCoeff{kDcCoeff};
};

static_assert(std::atomic<double>::is_always_lock_free, "settings must be lock-free");
