// AudioEffect: the plug-in object behind an AEffect record, with its default answers.
#pragma once

#include <atomic>

#include "vst2/aeffect.h"

class AEffEditor;

class AudioEffect {
public:
    // [ui] Made by the entry function, ended by effClose (with the editor it holds).
    AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
    virtual ~AudioEffect();

    // [any] The record the host holds.
    AEffect *getAeffect() { return &cEffect; }

    // [ui] The host's dispatcher calls, one opcode each; each case says its thread and state.
    virtual VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void *ptr,
                                 float opt);

    // [ui] effOpen and effClose.
    virtual void open() {}
    virtual void close() {}
    // [ui] Processing off (effMainsChanged 0) and on (effMainsChanged 1).
    virtual void suspend() {}
    virtual void resume() {}

    // [ui & suspended] The rate and the longest block the host will process.
    virtual void setSampleRate(float newSampleRate) { sampleRate = newSampleRate; }
    virtual void setBlockSize(VstInt32 newBlockSize) { blockSize = newBlockSize; }
    // [audio] Accumulating process: adds nothing unless overridden.
    virtual void process(float **, float **, VstInt32) {}
    // [audio] Replacing process.
    virtual void processReplacing(float **inputs, float **outputs, VstInt32 sampleFrames) = 0;
    // [audio] Double-precision replacing process: leaves the outputs unless overridden.
    virtual void processDoubleReplacing(double **, double **, VstInt32) {}

    // [any] A parameter's normalized value; the automated form also tells the host.
    virtual void setParameter(VstInt32, float) {}
    virtual float getParameter(VstInt32) { return 0; }
    virtual void setParameterAutomated(VstInt32 index, float value);

    // [any] The current program.
    virtual VstInt32 getProgram() { return curProgram.load(std::memory_order_relaxed); }
    virtual void setProgram(VstInt32 program)
    {
        curProgram.store(program, std::memory_order_relaxed);
    }
    // [ui] The current program's name.
    virtual void setProgramName(char *) {}
    virtual void getProgramName(char *name) { *name = 0; }
    // [any] A parameter's unit, value text and name.
    virtual void getParameterLabel(VstInt32, char *label) { *label = 0; }
    virtual void getParameterDisplay(VstInt32, char *text) { *text = 0; }
    virtual void getParameterName(VstInt32, char *text) { *text = 0; }
    // [ui] The state as one block (only for an effect whose programs are chunks).
    virtual VstInt32 getChunk(void **, bool) { return 0; }
    virtual VstInt32 setChunk(void *, VstInt32, bool) { return 0; }

    // [ui] Declarations made while the plug-in is constructed.
    virtual void setUniqueID(VstInt32 iD) { cEffect.uniqueID = iD; }
    virtual void setNumInputs(VstInt32 inputs) { cEffect.numInputs = inputs; }
    virtual void setNumOutputs(VstInt32 outputs) { cEffect.numOutputs = outputs; }
    virtual void canProcessReplacing(bool state = true) { setFlag(effFlagsCanReplacing, state); }
    virtual void canDoubleReplacing(bool state = true)
    {
        setFlag(effFlagsCanDoubleReplacing, state);
    }
    virtual void programsAreChunks(bool state = true) { setFlag(effFlagsProgramChunks, state); }
    virtual void setInitialDelay(VstInt32 delay) { cEffect.initialDelay = delay; }
    // [ui] The editor, set by the editor's base as it is made.
    virtual void setEditor(AEffEditor *newEditor)
    {
        editor = newEditor;
        setFlag(effFlagsHasEditor, newEditor != nullptr);
    }
    virtual AEffEditor *getEditor() { return editor; }

    // [ui] The rate and block size last set.
    virtual float getSampleRate() { return sampleRate; }
    virtual VstInt32 getBlockSize() { return blockSize; }
    // [ui] Questions to the host: its version (1 when it does not say), the unique ID of the
    // effect it is loading, and idle time for itself.
    virtual VstInt32 getMasterVersion();
    virtual VstInt32 getCurrentUniqueId();
    virtual void masterIdle();

    // [ui] Begin and end of a user's gesture on a parameter.
    virtual bool beginEdit(VstInt32 index);
    virtual bool endEdit(VstInt32 index);

protected:
    // [ui] One flag of the record, while the plug-in is constructed.
    void setFlag(VstInt32 flag, bool state)
    {
        if (state)
            cEffect.flags |= flag;
        else
            cEffect.flags &= ~flag;
    }
    // [any] The host's callback, or 0 without a host.
    VstIntPtr callHost(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void *ptr = nullptr, float opt = 0) const
    {
        return audioMaster
                   ? audioMaster(const_cast<AEffect *>(&cEffect), opcode, index, value, ptr, opt)
                   : 0;
    }

    float sampleRate = 44100.f;
    AEffEditor *editor = nullptr;
    audioMasterCallback audioMaster;
    VstInt32 numPrograms;
    VstInt32 numParams;
    std::atomic<VstInt32> curProgram{0};
    VstInt32 blockSize = 1024;
    AEffect cEffect;
};
