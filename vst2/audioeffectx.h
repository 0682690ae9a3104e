// AudioEffectX: the 2.x extensions of AudioEffect, with their default answers.
#pragma once

#include "vst2/audioeffect.h"

class AudioEffectX : public AudioEffect {
public:
    // [ui] As AudioEffect.
    AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
        : AudioEffect(audioMaster, numPrograms, numParams)
    {
    }

    // [ui] The 2.x opcodes; each case says its thread and state.
    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void *ptr,
                         float opt) override;

    // [any] Whether the host may automate a parameter; a parameter set from text.
    virtual bool canParameterBeAutomated(VstInt32) { return true; }
    virtual bool string2parameter(VstInt32, char *) { return false; }
    // [ui] A parameter's extended description.
    virtual bool getParameterProperties(VstInt32, void *) { return false; }
    // [ui] Program names by index, categories and copies.
    virtual bool getProgramNameIndexed(VstInt32, VstInt32, char *) { return false; }
    virtual VstInt32 getNumCategories() { return 1; }
    virtual bool copyProgram(VstInt32) { return false; }
    // [any] Around a program change, on its thread.
    virtual bool beginSetProgram() { return false; }
    virtual bool endSetProgram() { return false; }
    // [ui & suspended] The host's channel configuration: pins and speaker arrangements.
    virtual void inputConnected(VstInt32, bool) {}
    virtual void outputConnected(VstInt32, bool) {}
    virtual bool getInputProperties(VstInt32, void *) { return false; }  // [ui]
    virtual bool getOutputProperties(VstInt32, void *) { return false; } // [ui]
    // [ui & suspended] The arrangements the host proposes.
    virtual bool setSpeakerArrangement(VstSpeakerArrangement *, VstSpeakerArrangement *)
    {
        return false;
    }
    // [ui] The arrangements in use.
    virtual bool getSpeakerArrangement(VstSpeakerArrangement **input,
                                       VstSpeakerArrangement **output)
    {
        *input = nullptr;
        *output = nullptr;
        return false;
    }
    virtual bool setBypass(bool) { return false; }               // [any]
    virtual bool setProcessPrecision(VstInt32) { return false; } // [ui & suspended]
    // [ui] Identity: names, version, capabilities, kind, tail.
    virtual bool getEffectName(char *) { return false; }
    virtual bool getVendorString(char *) { return false; }
    virtual bool getProductString(char *) { return false; }
    virtual VstInt32 getVendorVersion() { return 0; }
    virtual VstIntPtr vendorSpecific(VstInt32, VstIntPtr, void *, float) { return 0; } // [any]
    virtual VstInt32 canDo(char *) { return 0; }
    virtual VstInt32 getGetTailSize() { return 0; }
    virtual VstInt32 getPlugCategory() { return kPlugCategUnknown; }
    virtual VstInt32 getVstVersion() { return kVstVersion; }
    // [any & resumed] Around a run of process calls, on the thread the host sends them from.
    virtual VstInt32 startProcess() { return 0; }
    virtual VstInt32 stopProcess() { return 0; }
    // [ui & suspended] Both at once.
    virtual void setBlockSizeAndSampleRate(VstInt32 newBlockSize, float newSampleRate)
    {
        blockSize = newBlockSize;
        sampleRate = newSampleRate;
    }

    // [ui] Declarations made while the plug-in is constructed.
    virtual void hasVu(bool state = true) { setFlag(effFlagsHasVu, state); }
    virtual void canMono(bool state = true) { setFlag(effFlagsCanMono, state); }
    virtual void isSynth(bool state = true) { setFlag(effFlagsIsSynth, state); }
    virtual void noTail(bool state = true) { setFlag(effFlagsNoSoundInStop, state); }

    // [ui] The host answers 0 for a connected pin; with no host the pin counts as connected.
    virtual bool isInputConnected(VstInt32 input)
    {
        return callHost(audioMasterPinConnected, input, 0) == 0;
    }
    virtual bool isOutputConnected(VstInt32 output)
    {
        return callHost(audioMasterPinConnected, output, 1) == 0;
    }
    // [ui] Tells the host that the channel counts or the editor's size changed.
    virtual bool ioChanged() { return callHost(audioMasterIOChanged) != 0; }
    virtual bool sizeWindow(VstInt32 width, VstInt32 height)
    {
        return callHost(audioMasterSizeWindow, width, height) != 0;
    }
};
