// The AEffect record's entry points and the default dispatchers of AudioEffect and AudioEffectX.
#include "vst2/audioeffect.h"

#include <cstring>

#include "vst2/aeffeditor.h"
#include "vst2/audioeffectx.h"

namespace {

AudioEffect *objectOf(AEffect *e)
{
    return static_cast<AudioEffect *>(e->object);
}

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

void VSTCALLBACK processEffect(AEffect *e, float **in, float **out, VstInt32 n)
{
    objectOf(e)->process(in, out, n);
}

void VSTCALLBACK processReplacingEffect(AEffect *e, float **in, float **out, VstInt32 n)
{
    objectOf(e)->processReplacing(in, out, n);
}

void VSTCALLBACK processDoubleReplacingEffect(AEffect *e, double **in, double **out, VstInt32 n)
{
    objectOf(e)->processDoubleReplacing(in, out, n);
}

void VSTCALLBACK setParameterEffect(AEffect *e, VstInt32 index, float value)
{
    objectOf(e)->setParameter(index, value);
}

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
    case effOpen: // the host has the record and starts using it
        open();
        return 0;
    case effClose: // the host is done; the record's owner deletes the object afterwards
        close();
        return 0;
    case effSetProgram: // only 0 to below the program count, checked before the cut to 32 bits
        if (value >= 0 && value < numPrograms)
            setProgram(static_cast<VstInt32>(value));
        return 0;
    case effGetProgram:
        return getProgram();
    case effSetProgramName:
        if (text)
            setProgramName(text);
        return 0;
    case effGetProgramName:
        if (text)
            getProgramName(text);
        return 0;
    case effGetParamLabel:
        if (text)
            getParameterLabel(index, text);
        return 0;
    case effGetParamDisplay:
        if (text)
            getParameterDisplay(index, text);
        return 0;
    case effGetParamName:
        if (text)
            getParameterName(index, text);
        return 0;
    case effSetSampleRate:
        setSampleRate(opt);
        return 0;
    case effSetBlockSize:
        setBlockSize(static_cast<VstInt32>(value));
        return 0;
    case effMainsChanged: // 0 switches processing off, anything else on
        if (value)
            resume();
        else
            suspend();
        return 0;
    case effEditGetRect: // ptr is an ERect** that receives the editor's size
        if (!ptr)
            return 0;
        *static_cast<ERect **>(ptr) = nullptr;
        return editor && editor->getRect(static_cast<ERect **>(ptr)) ? 1 : 0;
    case effEditOpen: // ptr is the host's parent window; without one no window is made
        return ptr && editor && editor->open(ptr) ? 1 : 0;
    case effEditClose:
        if (editor)
            editor->close();
        return 0;
    case effEditIdle:
        if (editor)
            editor->idle();
        return 0;
    case effGetChunk:
        return ptr ? getChunk(static_cast<void **>(ptr), index != 0) : 0;
    case effSetChunk:
        return setChunk(ptr, static_cast<VstInt32>(value), index != 0);
    default:
        return 0;
    }
}

VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void *ptr,
                                   float opt)
{
    char *text = static_cast<char *>(ptr);
    switch (opcode) {
    case effCanBeAutomated:
        return canParameterBeAutomated(index) ? 1 : 0;
    case effString2Parameter: // ptr may be null: the host only asks whether text is taken
        return string2parameter(index, text) ? 1 : 0;
    case effGetNumProgramCategories:
        return getNumCategories();
    case effGetProgramNameIndexed: // index = program, value = category
        return text && getProgramNameIndexed(static_cast<VstInt32>(value), index, text) ? 1 : 0;
    case effCopyProgram:
        return copyProgram(index) ? 1 : 0;
    case effConnectInput: // index = pin, value = connected
        inputConnected(index, value != 0);
        return 1;
    case effConnectOutput:
        outputConnected(index, value != 0);
        return 1;
    case effGetInputProperties:
        return ptr && getInputProperties(index, ptr) ? 1 : 0;
    case effGetOutputProperties:
        return ptr && getOutputProperties(index, ptr) ? 1 : 0;
    case effGetPlugCategory:
        return getPlugCategory();
    case effSetSpeakerArrangement: // value = input arrangement, ptr = output arrangement
        return setSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement *>(value),
                                     static_cast<VstSpeakerArrangement *>(ptr))
                   ? 1
                   : 0;
    case effSetBlockSizeAndSampleRate:
        setBlockSizeAndSampleRate(static_cast<VstInt32>(value), opt);
        return 1;
    case effSetBypass: // unsupported: the host bypasses the plug-in itself
        return setBypass(value != 0) ? 1 : 0;
    case effGetEffectName:
        return text && getEffectName(text) ? 1 : 0;
    case effGetVendorString:
        return text && getVendorString(text) ? 1 : 0;
    case effGetProductString:
        return text && getProductString(text) ? 1 : 0;
    case effGetVendorVersion:
        return getVendorVersion();
    case effVendorSpecific:
        return vendorSpecific(index, value, ptr, opt);
    case effCanDo:
        return text ? canDo(text) : 0;
    case effGetTailSize:
        return getGetTailSize();
    case effGetParameterProperties:
        return ptr && getParameterProperties(index, ptr) ? 1 : 0;
    case effGetVstVersion:
        return getVstVersion();
    case effEditKeyDown:
    case effEditKeyUp:
        if (editor) {
            VstKeyCode key{index, static_cast<unsigned char>(value),
                           static_cast<unsigned char>(opt)};
            return (opcode == effEditKeyDown ? editor->onKeyDown(key) : editor->onKeyUp(key)) ? 1
                                                                                              : 0;
        }
        return 0;
    case effSetEditKnobMode:
        return editor && editor->setKnobMode(static_cast<VstInt32>(value)) ? 1 : 0;
    case effGetSpeakerArrangement:
        return ptr && value &&
                       getSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement **>(value),
                                             static_cast<VstSpeakerArrangement **>(ptr))
                   ? 1
                   : 0;
    case effBeginSetProgram:
        return beginSetProgram() ? 1 : 0;
    case effEndSetProgram:
        return endSetProgram() ? 1 : 0;
    case effStartProcess:
        return startProcess();
    case effStopProcess:
        return stopProcess();
    case effSetProcessPrecision:
        return setProcessPrecision(static_cast<VstInt32>(value)) ? 1 : 0;
    default:
        return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}
