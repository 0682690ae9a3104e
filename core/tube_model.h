// tube_model: the effect with no plug-in format: the parameters' real values, the program bank,
// the text input and display rules, and the hand-over to the engine and to an editor. Every
// format's adapter (VST 2, LV2, ...) maps its host's calls onto it.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/parameters.h"

class tube_model;
namespace bank_record {
// [ui] Takes a record that bank_record::valid accepted into the model (the second half of
// bank_record::read, the one writer of the bank besides the model).
bool restore(tube_model &model, const uint8_t *record);
} // namespace bank_record

// The state is the model's own: every field changes only through the operations below.
class tube_model : private tube_state {
public:
    // [ui] The bank filled with the defaults and named "Prog 1" to "Prog 10", the engine at
    // 44100 Hz with the default settings and only the first input and output in use. When an
    // allocation fails, what was made is released and the failure reaches the caller.
    tube_model();
    virtual ~tube_model();
    tube_model(const tube_model &) = delete;
    tube_model &operator=(const tube_model &) = delete;

    // ---- Audio path ----
    // [ui & suspended] Only a rate every format accepts (acceptsSampleRate: not 0, NaN, a
    // negative, an infinite or an absurd one) reaches the engine; otherwise its envelope keeps
    // its coefficients and the answer is false.
    bool setSampleRate(double rate);
    // [ui] Which of the second input and output the engine uses.
    void setStereoIO(bool secondInput, bool secondOutput);
    // [ui] Hands every real value to the engine.
    void applySettings();
    // [audio] One block through the engine, replacing the outputs; while the bypass is on or
    // fading, the outputs follow it (see setBypass). Inputs and outputs may be the same memory.
    void processBlock(float **inputs, float **outputs, int32_t frames);
    // [ui] The engine's peaks since the last read-out.
    void readPeaks(double &inPeak, double &outPeak);
    // [any] The output's delay in host samples (the HQ variant's filters at its factor; 0 for
    // OrvelleTube).
    int32_t latency() const;

    // ---- Parameters (an index that is not a parameter changes nothing) ----
    // [any] The host's write: the current program stores n, the real value follows from it, the
    // engine and the editor are told.
    void setNormalized(int32_t index, float n);
    // [any] The normalized form of the current real value; 0 for an unknown index.
    float normalized(int32_t index) const;
    // [any] The current real value as a float (switch values and the indicator converted).
    float real(int32_t index) const;
    // [any] A typed text: gains read a number (none: the previous value) and clamp it to their
    // range; switches and the indicator take a number clamped to their range, 0.999 and above
    // counting as the upper position, and keep their value without one. The current program
    // stores the result. False for a parameter that takes no text.
    bool setFromText(int32_t index, const char *text);
    // [any] A gain set from its real value in dB, as the text input sets it: clamped to the
    // gain's range, kept, handed to the engine and the editor, and stored in the current
    // program in its normalized form. Other indices and non-finite values are ignored.
    void setGainDb(int32_t index, float db);
    // [any] A switch set to a position (0 or 1), or a choice to one of its positions (clamped
    // to them), with the same hand-over as a gain's; other indices are ignored.
    void setSwitchPosition(int32_t index, int32_t position);
    // [any] The display text of the current value, at most 63 characters; text takes 64 bytes.
    void display(int32_t index, char *text) const;
    // [ui] The clip indicator, as the editor's lamp sets and clears it (a host's write of the
    // parameter clears it through setNormalized).
    void setClipIndicator(bool on);
    // [any] The state as it stands, to read.
    const tube_state &state() const { return *this; }

    // ---- Programs ----
    // [any] Selects a program (0 to 9; others are ignored): each of its values is written as
    // the host writes one.
    void selectProgram(int32_t program);
    // [any] The current program.
    int32_t currentProgram() const { return program.load(std::memory_order_relaxed); }
    // [ui] The current program's name, cut to the bank's 51 characters.
    void setProgramName(const char *name);
    // [ui] A program's name; "" for a program outside the bank.
    const char *programName(int32_t program) const;

    // ---- Bypass ----
    // [any] The bypass on or off. The engine keeps running either way; the output fades from
    // the processed to the dry signal (or back) over kBypassFadeSeconds at any rate, along an
    // S-curve.
    // Once faded to dry, each output sample is its input sample (a mono input feeds both
    // outputs); with the bypass off and no fade under way, the output is the engine's.
    void setBypass(bool on) { bypassOn.store(on, std::memory_order_relaxed); }
    // [any]
    bool bypassed() const { return bypassOn.load(std::memory_order_relaxed); }
    static constexpr double kBypassFadeSeconds = 0.010;

    // ---- Factory presets (core/presets.h) ----
    // [any] Sets every setting of a factory preset as real values are set (the current program
    // keeps them; the HQ variant's oversampling factor stays as it is); false, and nothing
    // changed, for a number outside the table.
    bool applyPreset(int32_t number);

protected:
    // [any] A parameter changed (normalized value): the format hands it to its editor.
    virtual void parameterChanged(int32_t, float) {}

private:
    friend bool bank_record::restore(tube_model &model, const uint8_t *record);

    // [any] The current program keeps a normalized value.
    void storeProgramValue(int32_t index, float value);
    // [any] The engine takes a parameter's real value.
    void sendToEngine(int32_t index);
    // [any] A change is stored in the current program and handed to the engine and the editor.
    void changed(int32_t index);

    // [audio] A block while the bypass is on or fading: the engine's output mixed with the
    // dry signal, in pieces of the dry copy's length.
    void processBypassing(float **inputs, float **outputs, int32_t frames, bool toDry);
    // [audio] The fade of n frames from where it stands toward the dry signal (toDry) or away.
    void mixWithDry(float **out, int32_t n, int32_t channels, bool toDry, float step);
    // [audio] The HQ variant's block: its dry signal is delayed as its engine's output is (by
    // latency()), so that the bypass fades between aligned signals and keeps the reported delay.
    void processDelayingDry(float **inputs, float **outputs, int32_t frames, bool toDry);

    std::atomic<int32_t> program{0};
    std::atomic<bool> bypassOn{false};
    // The fade's step per sample (1 over the fade's length in samples), set with the rate.
    std::atomic<float> bypassStep{1.f};
    // [audio] Where the fade stands, linear in time: 0 processed, 1 dry.
    float bypassMix = 0.f;
    // [audio] The dry samples of the piece being processed, per output channel.
    static constexpr int32_t kDryPiece = 256;
    float dry[2][kDryPiece];
    // [audio] The HQ variant's recent inputs per output channel, a ring that holds a piece and
    // the longest delay before it.
    static constexpr int32_t kDryHistory = 512;
    static constexpr int32_t kDryHistoryMask = kDryHistory - 1;
    static_assert(kDryHistory >= kDryPiece + 64, "a piece and the longest delay (63 frames)");
    float dryHistory[2][kDryHistory] = {};
    int32_t dryWrite = 0;
};
