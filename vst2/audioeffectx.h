// AudioEffectX: the 2.x extensions of AudioEffect, with their default answers.
#pragma once

#include "vst2/audioeffect.h"

class AudioEffectX : public AudioEffect {
public:
    AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
        : AudioEffect(audioMaster, numPrograms, numParams)
    {
    }

    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void *ptr,
                         float opt) override;

    virtual bool canParameterBeAutomated(VstInt32) { return true; }
    virtual bool string2parameter(VstInt32, char *) { return false; }
    virtual bool getParameterProperties(VstInt32, void *) { return false; }
    virtual bool getProgramNameIndexed(VstInt32, VstInt32, char *) { return false; }
    virtual VstInt32 getNumCategories() { return 1; }
    virtual bool copyProgram(VstInt32) { return false; }
    virtual bool beginSetProgram() { return false; }
    virtual bool endSetProgram() { return false; }
    virtual void inputConnected(VstInt32, bool) {}
    virtual void outputConnected(VstInt32, bool) {}
    virtual bool getInputProperties(VstInt32, void *) { return false; }
    virtual bool getOutputProperties(VstInt32, void *) { return false; }
    virtual bool setSpeakerArrangement(VstSpeakerArrangement *, VstSpeakerArrangement *)
    {
        return false;
    }
    virtual bool getSpeakerArrangement(VstSpeakerArrangement **input,
                                       VstSpeakerArrangement **output)
    {
        *input = nullptr;
        *output = nullptr;
        return false;
    }
    virtual bool setBypass(bool) { return false; }
    virtual bool setProcessPrecision(VstInt32) { return false; }
    virtual bool getEffectName(char *) { return false; }
    virtual bool getVendorString(char *) { return false; }
    virtual bool getProductString(char *) { return false; }
    virtual VstInt32 getVendorVersion() { return 0; }
    virtual VstIntPtr vendorSpecific(VstInt32, VstIntPtr, void *, float) { return 0; }
    virtual VstInt32 canDo(char *) { return 0; }
    virtual VstInt32 getGetTailSize() { return 0; }
    virtual VstInt32 getPlugCategory() { return kPlugCategUnknown; }
    virtual VstInt32 getVstVersion() { return kVstVersion; }
    virtual VstInt32 startProcess() { return 0; }
    virtual VstInt32 stopProcess() { return 0; }
    virtual void setBlockSizeAndSampleRate(VstInt32 newBlockSize, float newSampleRate)
    {
        blockSize = newBlockSize;
        sampleRate = newSampleRate;
    }

    virtual void hasVu(bool state = true) { setFlag(effFlagsHasVu, state); }
    virtual void canMono(bool state = true) { setFlag(effFlagsCanMono, state); }
    virtual void isSynth(bool state = true) { setFlag(effFlagsIsSynth, state); }
    virtual void noTail(bool state = true) { setFlag(effFlagsNoSoundInStop, state); }

    // [main] The host answers 0 for a connected pin; with no host the pin counts as connected.
    virtual bool isInputConnected(VstInt32 input)
    {
        return callHost(audioMasterPinConnected, input, 0) == 0;
    }
    virtual bool isOutputConnected(VstInt32 output)
    {
        return callHost(audioMasterPinConnected, output, 1) == 0;
    }
    virtual bool ioChanged() { return callHost(audioMasterIOChanged) != 0; }
    virtual bool sizeWindow(VstInt32 width, VstInt32 height)
    {
        return callHost(audioMasterSizeWindow, width, height) != 0;
    }
};
