// app_effect: the VST 2 adapter: the plug-in object the host talks to, over the format-neutral
// model: identity, audio path, channel configuration, parameters, programs.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/editor_effect.h"
#include "core/plugin_info.h"
#include "core/tube_model.h"
#include "vst2/audioeffectx.h"

class AEffectWrapper : public AudioEffectX {
public:
    using AudioEffectX::AudioEffectX;
};

// The state fields (programBank, inputGainDb, driveDb, outputDb, voicing, leveller,
// clipIndicator, secondInputConnected, secondOutputConnected, engine) come from the model.
class app_effect : public AEffectWrapper, public editor_effect, public tube_model {
public:
    static constexpr VstInt32 kUniqueId = plugin_info::kUniqueId;
    static constexpr VstInt32 kVendorVersion = plugin_info::kVendorVersion;

    // [ui] Made by the entry function; ended by effClose.
    explicit app_effect(audioMasterCallback audioMaster);
    ~app_effect() override;

    // [ui] The base's dispatcher; after the opcodes that only come on the host's UI thread, the
    // latency notice a change of the HQ variant's factor left (see parameterChanged).
    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void *ptr,
                         float opt) override;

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

    // [ui] The engine's peaks since the last read-out.
    void readPeaks(double &inPeak, double &outPeak) override;

    // What the editor uses besides the above (editor_effect), as the VST 2 base does it.
    void setParameterAutomated(VstInt32 index, float value) override;           // [ui]
    bool beginEdit(VstInt32 index) override;                                    // [ui]
    bool endEdit(VstInt32 index) override;                                      // [ui]
    void setClipIndicator(bool on) override;                                    // [ui]
    float parameterDefault(int32_t index) override;                             // [any]
    bool readTypedNumber(int32_t index, const char *text, float &out) override; // [ui]
    // [ui] The text input (setFromText, as string2parameter), then the host's
    // audioMasterAutomate with the value it left.
    bool setParameterFromText(int32_t index, const char *text) override;

    // The host has reported the channel configuration at least once. Written and read as a
    // whole value from any thread.
    std::atomic<bool> ioConfigured;

protected:
    // [any] The model's change reaches the editor.
    void parameterChanged(int32_t index, float value) override;

private:
    // [ui] Tells the host of a delay that moved since it last heard (audioMasterIOChanged).
    void deliverLatencyNotice();
    // The HQ variant's factor moved, from whichever thread: the UI thread's next moment tells
    // the host. Written and read as a whole value from any thread.
    std::atomic<bool> latencyNoticePending{false};
};
