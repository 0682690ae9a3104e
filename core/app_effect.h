// app_effect: the plug-in object the host talks to; identity, audio path, parameters, programs.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/editor_effect.h"
#include "core/parameters.h"
#include "engine/tube_engine.h"
#include "vst2/audioeffectx.h"

// One program: six normalized values, as last written, and a name.
struct prog_entry {
    std::atomic<float> values[kNumParams];
    char name[52];
};

class AEffectWrapper : public AudioEffectX {
public:
    using AudioEffectX::AudioEffectX;
};

class app_effect : public AEffectWrapper, public editor_effect {
public:
    static constexpr VstInt32 kUniqueId = vstFourCC('O', 'r', 'T', 's');
    static constexpr VstInt32 kVendorVersion = 3020;

    // [ui] Made by the entry function; ended by effClose.
    explicit app_effect(audioMasterCallback audioMaster);
    ~app_effect() override;

    // Audio path.
    void suspend() override;                       // [ui]
    void resume() override;                        // [ui]
    void setSampleRate(float sampleRate) override; // [ui & suspended]
    void processReplacing(float **inputs, float **outputs,
                          VstInt32 sampleFrames) override; // [audio]

    // Parameters.
    void setParameter(VstInt32 index, float value) override; // [any]
    float getParameter(VstInt32 index) override;             // [any]

    // Programs.
    void setProgram(VstInt32 program) override; // [any]
    void setProgramName(char *name) override;   // [ui]
    void getProgramName(char *name) override;   // [ui]

    // Parameter texts.
    void getParameterLabel(VstInt32 index, char *label) override;  // [any]
    void getParameterDisplay(VstInt32 index, char *text) override; // [any]
    void getParameterName(VstInt32 index, char *text) override;    // [any]
    bool canParameterBeAutomated(VstInt32 index) override;         // [any]
    bool string2parameter(VstInt32 index, char *text) override;    // [any]

    bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char *text) override; // [ui]

    // Channel configuration.
    bool setSpeakerArrangement(VstSpeakerArrangement *pluginInput,
                               VstSpeakerArrangement *pluginOutput) override; // [ui & suspended]

    // [ui] Identity.
    bool getVendorString(char *text) override;
    VstInt32 getVendorVersion() override;
    VstInt32 getPlugCategory() override;

    void inputConnected(VstInt32 index, bool state) override;  // [ui & suspended]
    void outputConnected(VstInt32 index, bool state) override; // [ui & suspended]

    // [ui] Which of the second input and output the engine uses.
    void setStereoIO(bool secondInput, bool secondOutput);
    // [ui] Hands the five real values to the engine.
    void applySettings();
    // [any] A gain (index 0 to 2) set from its real value in dB, as the text input sets it: the
    // value is clamped to the gain's range, kept, handed to the engine and the editor, and the
    // current program stores its normalized form. Other indices and non-finite values are
    // ignored.
    void setGainDb(VstInt32 index, float db);
    // [ui] The engine's peaks since the last read-out.
    void readPeaks(double &inPeak, double &outPeak) override;

    // What the editor uses besides the above (editor_effect), as the VST 2 base does it.
    void setParameterAutomated(VstInt32 index, float value) override; // [ui]
    bool beginEdit(VstInt32 index) override;                          // [ui]
    bool endEdit(VstInt32 index) override;                            // [ui]
    void setClipIndicator(bool on) override;                          // [ui]

    // State, in real units. Written and read as whole values from any thread.
    prog_entry *programBank;
    std::atomic<float> inputGainDb;
    std::atomic<float> driveDb;
    std::atomic<float> outputDb;
    std::atomic<int32_t> voicing;
    std::atomic<int32_t> leveller;
    std::atomic<bool> clipIndicator;
    std::atomic<bool> secondInputConnected;
    std::atomic<bool> secondOutputConnected;
    std::atomic<bool> ioConfigured;
    tube_engine *engine;

private:
    void storeProgramValue(VstInt32 index, float value);
    void sendToEngine(VstInt32 index);
};
