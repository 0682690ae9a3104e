// app_effect: the VST 2 calls mapped onto the model: construction, audio path, channel
// configuration, parameters and programs.
#include "vst2/app_effect.h"

#include <cstdio>
#include <cstring>

#include "core/parameters.h"
#include "vst2/aeffeditor.h"
#include "vst2/editor_factory.h"

namespace {

constexpr std::memory_order relaxed = std::memory_order_relaxed;
constexpr float kDefaultSampleRate = 44100.f;
constexpr size_t kProgramNameField = sizeof(prog_entry::name);
constexpr size_t kHostProgramNameRoom = kVstMaxProgNameLen; // hosts size name buffers by this
// Hosts give display texts 24 to 64 bytes (the interface's own limit is 8): a text goes out
// with at most 23 characters and its terminator.
constexpr size_t kHostDisplayRoom = 24;

} // namespace

app_effect::app_effect(audioMasterCallback audioMaster)
    : AEffectWrapper(audioMaster, kNumPrograms, kNumParams), ioConfigured(false)
{
    setNumInputs(2);
    setNumOutputs(2);
    hasVu(false);
    canMono(true);
    canProcessReplacing(true);
    setUniqueID(kUniqueId);
    // The model holds the defaults, the bank and the engine with its settings.
    createEditor(this); // the editor's base registers it through setEditor
    setSampleRate(kDefaultSampleRate);
    setInitialDelay(latency());
}

app_effect::~app_effect()
{
    // The model deletes the bank, then the engine; the base deletes the editor.
}

void app_effect::suspend() {}

void app_effect::resume()
{
    // Until the host has said how the channels are used, ask it on every resume.
    if (!ioConfigured.load(relaxed)) {
        const bool secondIn = isInputConnected(1);
        const bool secondOut = isOutputConnected(1);
        setStereoIO(secondIn, secondOut);
    }
}

void app_effect::setSampleRate(float rate)
{
    AEffectWrapper::setSampleRate(rate);
    tube_model::setSampleRate(rate);
}

void app_effect::processReplacing(float **inputs, float **outputs, VstInt32 sampleFrames)
{
    processBlock(inputs, outputs, sampleFrames);
}

bool app_effect::setSpeakerArrangement(VstSpeakerArrangement *pluginInput,
                                       VstSpeakerArrangement *pluginOutput)
{
    // Empty (-1) and mono (0) mean one channel; any other arrangement has a second channel.
    auto hasSecond = [](VstSpeakerArrangement *arr, bool current) {
        if (!arr)
            return current;
        return arr->type != kSpeakerArrEmpty && arr->type != kSpeakerArrMono;
    };
    const bool in = hasSecond(pluginInput, state().secondInputConnected.load(relaxed));
    const bool out = hasSecond(pluginOutput, state().secondOutputConnected.load(relaxed));
    setStereoIO(in, out);
    ioConfigured = true;
    return true;
}

void app_effect::inputConnected(VstInt32 index, bool state)
{
    if (index != 1)
        return;
    setStereoIO(state, tube_model::state().secondOutputConnected.load(relaxed));
    ioConfigured = true;
}

void app_effect::outputConnected(VstInt32 index, bool state)
{
    if (index != 1)
        return;
    setStereoIO(tube_model::state().secondInputConnected.load(relaxed), state);
    ioConfigured = true;
}

void app_effect::readPeaks(double &inPeak, double &outPeak)
{
    tube_model::readPeaks(inPeak, outPeak);
}

void app_effect::setParameterAutomated(VstInt32 index, float value)
{
    AEffectWrapper::setParameterAutomated(index, value);
}

bool app_effect::setParameterFromText(int32_t index, const char *text)
{
    if (!text || !validParameter(index) || !parameterDescriptor(index).acceptsText)
        return false;
    // The text sets the real value as the host's text entry does; the host hears the
    // normalized form it left (not written back: a round trip would move the value typed).
    if (!setFromText(index, text))
        return false;
    callHost(audioMasterAutomate, index, 0, nullptr, normalized(index));
    return true;
}

bool app_effect::beginEdit(VstInt32 index)
{
    return AEffectWrapper::beginEdit(index);
}

bool app_effect::endEdit(VstInt32 index)
{
    return AEffectWrapper::endEdit(index);
}

float app_effect::parameterDefault(int32_t index)
{
    return defaultNormalized(index);
}

bool app_effect::readTypedNumber(int32_t index, const char *text, float &out)
{
    return readTypedValue(index, text, out);
}

void app_effect::setClipIndicator(bool on)
{
    tube_model::setClipIndicator(on);
}

bool app_effect::getVendorString(char *text)
{
    copyText(text, plugin_info::kVendor, kVstMaxVendorStrLen + 1);
    return true;
}

VstInt32 app_effect::getVendorVersion()
{
    return kVendorVersion;
}

VstInt32 app_effect::getPlugCategory()
{
    return kPlugCategEffect;
}

// ---- Parameters ----

void app_effect::parameterChanged(int32_t index, float value)
{
    // The HQ variant's factor sets its filters' delay: initialDelay holds the new one at once,
    // and the host hears of it (it reads initialDelay again on audioMasterIOChanged and moves the
    // compensation) from its UI thread: a host may restart processing inside that call, which it
    // must not do from the audio thread that automation sets the factor on.
    if (kOversampledVariant && index == kOversampling && latency() != getAeffect()->initialDelay) {
        setInitialDelay(latency());
        latencyNoticePending.store(true, std::memory_order_relaxed);
    }
    if (editor)
        editorParameterChanged(editor, index, value);
}

VstIntPtr app_effect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void *ptr,
                                 float opt)
{
    switch (opcode) {
    // Calls during which the host's idle may close and delete this effect (a host that closes
    // from audioMasterIdle in the editor's mouse loop): the notice goes first, and nothing of
    // this object is touched once the call returns.
    case effEditIdle: // the host's idle time, with the editor open or (in some hosts) not
    case effIdle:     // the older idle call some hosts still send
    case effEditOpen:
    case effEditClose:
        deliverLatencyNotice();
        return AEffectWrapper::dispatcher(opcode, index, value, ptr, opt);
    default:
        break;
    }
    const VstIntPtr result = AEffectWrapper::dispatcher(opcode, index, value, ptr, opt);
    switch (opcode) {
    case effMainsChanged:
    case effGetChunk:
    case effSetChunk: // a loaded factor may have moved the delay
        deliverLatencyNotice();
        break;
    default:
        break;
    }
    return result;
}

void app_effect::deliverLatencyNotice()
{
    if (latencyNoticePending.exchange(false, std::memory_order_relaxed))
        ioChanged();
}

void app_effect::setParameter(VstInt32 index, float value)
{
    setNormalized(index, value);
}

float app_effect::getParameter(VstInt32 index)
{
    return normalized(index);
}

void app_effect::getParameterName(VstInt32 index, char *text)
{
    std::strcpy(text, validParameter(index) ? parameterDescriptor(index).name : "-");
}

void app_effect::getParameterLabel(VstInt32 index, char *label)
{
    if (validParameter(index))
        std::strcpy(label, parameterDescriptor(index).label);
}

void app_effect::getParameterDisplay(VstInt32 index, char *text)
{
    char buf[64];
    display(index, buf);
    copyText(text, buf, kHostDisplayRoom);
}

bool app_effect::canParameterBeAutomated(VstInt32 index)
{
    return !validParameter(index) || parameterDescriptor(index).automatable;
}

bool app_effect::string2parameter(VstInt32 index, char *text)
{
    return setFromText(index, text);
}

// ---- Programs ----

void app_effect::setProgram(VstInt32 program)
{
    if (program < 0 || program >= kNumPrograms)
        return;
    AEffectWrapper::setProgram(program);
    selectProgram(program);
}

void app_effect::setProgramName(char *name)
{
    // The host's buffer holds a name of the interface's room, not always terminated: nothing
    // past that room is read.
    if (!name)
        return;
    char bounded[kHostProgramNameRoom + 1];
    const size_t n = strnlen(name, kHostProgramNameRoom);
    std::memcpy(bounded, name, n);
    bounded[n] = 0;
    tube_model::setProgramName(bounded);
}

void app_effect::getProgramName(char *name)
{
    copyText(name, programName(getProgram()), kHostProgramNameRoom);
}

bool app_effect::getProgramNameIndexed(VstInt32, VstInt32 index, char *text)
{
    if (index < 0 || index >= kNumPrograms)
        return false;
    const char *name = programName(index);
    if (std::strcmp(name, "Init") == 0) {
        char buf[kProgramNameField + 16];
        std::snprintf(buf, sizeof buf, "%s %d", name, index + 1);
        copyText(text, buf, kHostProgramNameRoom);
    } else {
        copyText(text, name, kHostProgramNameRoom);
    }
    return true;
}
