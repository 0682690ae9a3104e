// The AEffect record's entry points and the default dispatchers of AudioEffect and AudioEffectX.
#include "vst2/audioeffect.h"

#include <cstring>

#include "vst2/aeffeditor.h"
#include "vst2/audioeffectx.h"

namespace {

// [any] The object behind the record.
AudioEffect *objectOf(AEffect *e)
{
    return static_cast<AudioEffect *>(e->object);
}

// [ui] The record's dispatcher; effClose ends the object.
VstIntPtr VSTCALLBACK dispatchEffect(AEffect *e, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                     void *ptr, float opt)
{
    AudioEffect *effect = objectOf(e);
    if (opcode == effClose) {
        // The host gives up the record: the object goes with it.
        effect->dispatcher(opcode, index, value, ptr, opt);
        delete effect;
        return 1;
    }
    return effect->dispatcher(opcode, index, value, ptr, opt);
}

// [audio] The record's accumulating process.
void VSTCALLBACK processEffect(AEffect *e, float **in, float **out, VstInt32 n)
{
    objectOf(e)->process(in, out, n);
}

// [audio] The record's replacing process.
void VSTCALLBACK processReplacingEffect(AEffect *e, float **in, float **out, VstInt32 n)
{
    objectOf(e)->processReplacing(in, out, n);
}

// [audio] The record's double-precision process.
void VSTCALLBACK processDoubleReplacingEffect(AEffect *e, double **in, double **out, VstInt32 n)
{
    objectOf(e)->processDoubleReplacing(in, out, n);
}

// [any] The record's parameter setter.
void VSTCALLBACK setParameterEffect(AEffect *e, VstInt32 index, float value)
{
    objectOf(e)->setParameter(index, value);
}

// [any] The record's parameter getter.
float VSTCALLBACK getParameterEffect(AEffect *e, VstInt32 index)
{
    return objectOf(e)->getParameter(index);
}

} // namespace

AudioEffect::AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : audioMaster(audioMaster), numPrograms(numPrograms), numParams(numParams)
{
    std::memset(&cEffect, 0, sizeof(cEffect));
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = dispatchEffect;
    cEffect.process = processEffect;
    cEffect.setParameter = setParameterEffect;
    cEffect.getParameter = getParameterEffect;
    cEffect.numPrograms = numPrograms;
    cEffect.numParams = numParams;
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    cEffect.ioRatio = 1.f;
    cEffect.object = this;
    cEffect.uniqueID = vstFourCC('N', 'o', 'E', 'f');
    cEffect.version = 1;
    cEffect.processReplacing = processReplacingEffect;
    cEffect.processDoubleReplacing = processDoubleReplacingEffect;
}

AudioEffect::~AudioEffect()
{
    delete editor;
}

void AudioEffect::setParameterAutomated(VstInt32 index, float value)
{
    setParameter(index, value);
    callHost(audioMasterAutomate, index, 0, nullptr, value);
}

VstInt32 AudioEffect::getMasterVersion()
{
    VstInt32 version = static_cast<VstInt32>(callHost(audioMasterVersion));
    return audioMaster && version == 0 ? 1 : version;
}

VstInt32 AudioEffect::getCurrentUniqueId()
{
    return static_cast<VstInt32>(callHost(audioMasterCurrentId));
}

void AudioEffect::masterIdle()
{
    callHost(audioMasterIdle);
}

bool AudioEffect::beginEdit(VstInt32 index)
{
    return callHost(audioMasterBeginEdit, index) != 0;
}

bool AudioEffect::endEdit(VstInt32 index)
{
    return callHost(audioMasterEndEdit, index) != 0;
}

VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void *ptr,
                                  float opt)
{
    char *text = static_cast<char *>(ptr);
    switch (opcode) {
    case effOpen: // [ui] the host has the record and starts using it
        open();
        return 0;
    case effClose: // [ui & suspended] the host is done; the record's owner deletes the object next
        close();
        return 0;
    case effSetProgram: // [any] 0 to below the program count, checked before the cut to 32 bits
        if (value >= 0 && value < numPrograms)
            setProgram(static_cast<VstInt32>(value));
        return 0;
    case effGetProgram: // [any]
        return getProgram();
    case effSetProgramName: // [ui] the current program's name
        if (text)
            setProgramName(text);
        return 0;
    case effGetProgramName: // [ui]
        if (text)
            getProgramName(text);
        return 0;
    case effGetParamLabel: // [any] the unit
        if (text)
            getParameterLabel(index, text);
        return 0;
    case effGetParamDisplay: // [any] the value as text
        if (text)
            getParameterDisplay(index, text);
        return 0;
    case effGetParamName: // [any]
        if (text)
            getParameterName(index, text);
        return 0;
    case effSetSampleRate: // [ui & suspended] the rate in opt
        setSampleRate(opt);
        return 0;
    case effSetBlockSize: // [ui & suspended] the longest block in value
        setBlockSize(static_cast<VstInt32>(value));
        return 0;
    case effMainsChanged: // [ui] 0 switches processing off, anything else on
        if (value)
            resume();
        else
            suspend();
        return 0;
    case effEditGetRect: // [ui] ptr is an ERect** that receives the editor's size
        if (!ptr)
            return 0;
        *static_cast<ERect **>(ptr) = nullptr;
        return editor && editor->getRect(static_cast<ERect **>(ptr)) ? 1 : 0;
    case effEditOpen: // [ui & !open] ptr is the host's parent window; without one, no window
        return ptr && editor && editor->open(ptr) ? 1 : 0;
    case effEditClose: // [ui & open] (sent while closed, it finds nothing to do)
        if (editor)
            editor->close();
        return 0;
    case effEditIdle: // [ui & open] the host's idle time (some hosts send it while closed too)
        if (editor)
            editor->idle();
        return 0;
    case effGetChunk: // [ui] the state as one block, for an effect whose programs are chunks
        return ptr ? getChunk(static_cast<void **>(ptr), index != 0) : 0;
    case effSetChunk: // [ui] as effGetChunk
        return setChunk(ptr, static_cast<VstInt32>(value), index != 0);
    default: // any other opcode: not handled
        return 0;
    }
}

VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void *ptr,
                                   float opt)
{
    char *text = static_cast<char *>(ptr);
    switch (opcode) {
    case effCanBeAutomated: // [any]
        return canParameterBeAutomated(index) ? 1 : 0;
    case effString2Parameter: // [any] ptr may be null: the host only asks whether text is taken
        return string2parameter(index, text) ? 1 : 0;
    case effGetNumProgramCategories: // [ui]
        return getNumCategories();
    case effGetProgramNameIndexed: // [ui] index = program, value = category
        return text && getProgramNameIndexed(static_cast<VstInt32>(value), index, text) ? 1 : 0;
    case effCopyProgram: // [ui]
        return copyProgram(index) ? 1 : 0;
    case effConnectInput: // [ui & suspended] index = pin, value = connected
        inputConnected(index, value != 0);
        return 1;
    case effConnectOutput: // [ui & suspended] index = pin, value = connected
        outputConnected(index, value != 0);
        return 1;
    case effGetInputProperties: // [ui]
        return ptr && getInputProperties(index, ptr) ? 1 : 0;
    case effGetOutputProperties: // [ui]
        return ptr && getOutputProperties(index, ptr) ? 1 : 0;
    case effGetPlugCategory: // [ui]
        return getPlugCategory();
    case effSetSpeakerArrangement: // [ui & suspended] value = input arrangement, ptr = output
        return setSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement *>(value),
                                     static_cast<VstSpeakerArrangement *>(ptr))
                   ? 1
                   : 0;
    case effSetBlockSizeAndSampleRate: // [ui & suspended]
        setBlockSizeAndSampleRate(static_cast<VstInt32>(value), opt);
        return 1;
    case effSetBypass: // [any] unsupported: the host bypasses the plug-in itself
        return setBypass(value != 0) ? 1 : 0;
    case effGetEffectName: // [ui]
        return text && getEffectName(text) ? 1 : 0;
    case effGetVendorString: // [ui]
        return text && getVendorString(text) ? 1 : 0;
    case effGetProductString: // [ui]
        return text && getProductString(text) ? 1 : 0;
    case effGetVendorVersion: // [ui]
        return getVendorVersion();
    case effVendorSpecific: // [any] a host's own extensions, from whichever thread it likes
        return vendorSpecific(index, value, ptr, opt);
    case effCanDo: // [ui]
        return text ? canDo(text) : 0;
    case effGetTailSize: // [ui]
        return getGetTailSize();
    case effGetParameterProperties: // [ui]
        return ptr && getParameterProperties(index, ptr) ? 1 : 0;
    case effGetVstVersion: // [ui]
        return getVstVersion();
    case effEditKeyDown: // [ui & open] index = character, value = virtual key, opt = modifiers
    case effEditKeyUp:   // [ui & open] as effEditKeyDown
        if (editor) {
            // The modifiers come as a float: one outside 0 to 255 (or NaN) has no byte value
            // and is taken as none.
            const unsigned char modifiers =
                opt >= 0.f && opt < 256.f ? static_cast<unsigned char>(opt) : 0;
            VstKeyCode key{index, static_cast<unsigned char>(value), modifiers};
            return (opcode == effEditKeyDown ? editor->onKeyDown(key) : editor->onKeyUp(key)) ? 1
                                                                                              : 0;
        }
        return 0;
    case effSetEditKnobMode: // [ui]
        return editor && editor->setKnobMode(static_cast<VstInt32>(value)) ? 1 : 0;
    case effGetSpeakerArrangement: // [ui] value and ptr receive the input and output arrangements
        return ptr && value &&
                       getSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement **>(value),
                                             static_cast<VstSpeakerArrangement **>(ptr))
                   ? 1
                   : 0;
    case effBeginSetProgram: // [any] before an effSetProgram, on its thread
        return beginSetProgram() ? 1 : 0;
    case effEndSetProgram: // [any] after an effSetProgram, on its thread
        return endSetProgram() ? 1 : 0;
    case effStartProcess: // [any & resumed] hosts send it from their audio or their main thread
        return startProcess();
    case effStopProcess: // [any & resumed] as effStartProcess
        return stopProcess();
    case effSetProcessPrecision: // [ui & suspended]
        return setProcessPrecision(static_cast<VstInt32>(value)) ? 1 : 0;
    default: // the opcodes of the 1.x interface
        return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}
