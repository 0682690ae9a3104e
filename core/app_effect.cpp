// app_effect: construction, audio path, channel configuration, parameters and programs.
#include "core/app_effect.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "core/editor_factory.h"
#include "vst2/aeffeditor.h"

namespace {

constexpr std::memory_order relaxed = std::memory_order_relaxed;
constexpr float kDefaultSampleRate = 44100.f;
constexpr size_t kProgramNameField = sizeof(prog_entry::name);
constexpr size_t kHostProgramNameRoom = kVstMaxProgNameLen; // hosts size name buffers by this

struct param_info {
    const char *name;
    const char *label;
};

constexpr param_info kParams[kNumParams] = {
    {"Input gain", "dB"},       {"Drive gain", "dB"},      {"Output Attenuation", "dB"},
    {"Dadezo Zurere btn", " "}, {"Reru Dize button", " "}, {"Clip 2", " "},
};

bool validParam(VstInt32 index)
{
    return index >= 0 && index < kNumParams;
}

// Copies at most room - 1 characters and a terminator.
void copyText(char *dest, const char *src, size_t room)
{
    size_t n = std::strlen(src);
    if (n > room - 1)
        n = room - 1;
    std::memcpy(dest, src, n);
    dest[n] = 0;
}

// Reads a decimal number as "%f" does; false when the text holds no finite number at its start.
bool readNumber(const char *text, float &out)
{
    float v = 0;
    if (std::sscanf(text, "%f", &v) != 1 || !(v - v == 0.0f))
        return false;
    out = v;
    return true;
}

float clampTo(float v, float lo, float hi)
{
    if (v < lo)
        return lo;
    if (v > hi)
        return hi;
    return v;
}

} // namespace

app_effect::app_effect(audioMasterCallback audioMaster)
    : AEffectWrapper(audioMaster, kNumPrograms, kNumParams), programBank(nullptr), inputGainDb(0),
      driveDb(0), outputDb(0), voicing(0), leveller(0), clipIndicator(false),
      secondInputConnected(false), secondOutputConnected(false), ioConfigured(false),
      engine(nullptr)
{
    setNumInputs(2);
    setNumOutputs(2);
    hasVu(false);
    canMono(true);
    canProcessReplacing(true);
    setUniqueID(kUniqueId);

    // The real forms of the normalized defaults; 18 * float(1/3) - 6 is 1.79e-7 dB.
    inputGainDb = normalizedToReal(kInputGain, defaultNormalized(kInputGain));
    driveDb = 0.f;
    outputDb = 0.f;
    voicing = 0;
    leveller = 0;
    clipIndicator = false;

    std::unique_ptr<prog_entry[]> bank(new prog_entry[kNumPrograms]);
    for (VstInt32 p = 0; p < kNumPrograms; ++p) {
        for (VstInt32 i = 0; i < kNumParams; ++i)
            bank[p].values[i].store(defaultNormalized(i), relaxed);
        std::snprintf(bank[p].name, sizeof(bank[p].name), "Prog %d", p + 1);
    }
    std::unique_ptr<tube_engine> newEngine(new tube_engine());
    createEditor(this); // the editor's base registers it through setEditor

    programBank = bank.release();
    engine = newEngine.release();
    setSampleRate(kDefaultSampleRate);
    applySettings();
}

app_effect::~app_effect()
{
    delete[] programBank;
    delete engine;
    // The base deletes the editor.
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
    if (rate != 0.f)
        engine->setSampleRate(rate);
}

void app_effect::processReplacing(float **inputs, float **outputs, VstInt32 sampleFrames)
{
    engine->processBlock(inputs, outputs, sampleFrames);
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
    const bool in = hasSecond(pluginInput, secondInputConnected.load(relaxed));
    const bool out = hasSecond(pluginOutput, secondOutputConnected.load(relaxed));
    setStereoIO(in, out);
    ioConfigured = true;
    return true;
}

void app_effect::inputConnected(VstInt32 index, bool state)
{
    if (index != 1)
        return;
    setStereoIO(state, secondOutputConnected.load(relaxed));
    ioConfigured = true;
}

void app_effect::outputConnected(VstInt32 index, bool state)
{
    if (index != 1)
        return;
    setStereoIO(secondInputConnected.load(relaxed), state);
    ioConfigured = true;
}

void app_effect::setStereoIO(bool secondInput, bool secondOutput)
{
    secondInputConnected = secondInput;
    secondOutputConnected = secondOutput;
    engine->setStereoInput(secondInputConnected.load(relaxed));
    engine->setStereoOutput(secondOutputConnected.load(relaxed));
}

void app_effect::applySettings()
{
    engine->setInputGain(inputGainDb.load(relaxed));
    engine->setOutputGain(outputDb.load(relaxed));
    engine->setDrive(driveDb.load(relaxed));
    engine->setLeveller(leveller.load(relaxed));
    engine->setVoicing(voicing.load(relaxed));
}

void app_effect::readPeaks(double &inPeak, double &outPeak)
{
    engine->readPeaks(inPeak, outPeak);
}

bool app_effect::getVendorString(char *text)
{
    copyText(text, "Orvelle", kVstMaxVendorStrLen + 1);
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

void app_effect::storeProgramValue(VstInt32 index, float value)
{
    const VstInt32 p = getProgram();
    if (p >= 0 && p < kNumPrograms)
        programBank[p].values[index].store(value, relaxed);
}

void app_effect::sendToEngine(VstInt32 index)
{
    switch (index) {
    case kInputGain:
        engine->setInputGain(inputGainDb.load(relaxed));
        break;
    case kDrive:
        engine->setDrive(driveDb.load(relaxed));
        break;
    case kOutputLevel:
        engine->setOutputGain(outputDb.load(relaxed));
        break;
    case kVoicing:
        engine->setVoicing(voicing.load(relaxed));
        break;
    case kLeveller:
        engine->setLeveller(leveller.load(relaxed));
        break;
    default:
        break;
    }
}

void app_effect::setParameter(VstInt32 index, float value)
{
    if (!validParam(index))
        return;
    storeProgramValue(index, value);
    switch (index) {
    case kInputGain:
        inputGainDb = normalizedToReal(kInputGain, value);
        break;
    case kDrive:
        driveDb = normalizedToReal(kDrive, value);
        break;
    case kOutputLevel:
        outputDb = normalizedToReal(kOutputLevel, value);
        break;
    case kVoicing:
        voicing = switchValue(normalizedToReal(kVoicing, value));
        break;
    case kLeveller:
        leveller = switchValue(value);
        break;
    case kClipIndicator:
        clipIndicator = false; // any write clears the indicator
        break;
    }
    sendToEngine(index);
    if (editor)
        editorParameterChanged(editor, index, value);
}

float app_effect::getParameter(VstInt32 index)
{
    switch (index) {
    case kInputGain:
        return realToNormalized(index, inputGainDb.load(relaxed));
    case kDrive:
        return realToNormalized(index, driveDb.load(relaxed));
    case kOutputLevel:
        return realToNormalized(index, outputDb.load(relaxed));
    case kVoicing:
        return realToNormalized(index, static_cast<float>(voicing.load(relaxed)));
    case kLeveller:
        return realToNormalized(index, static_cast<float>(leveller.load(relaxed)));
    case kClipIndicator:
        return realToNormalized(index, clipIndicator.load(relaxed) ? 1.f : 0.f);
    default:
        return 0.f;
    }
}

void app_effect::getParameterName(VstInt32 index, char *text)
{
    std::strcpy(text, validParam(index) ? kParams[index].name : "-");
}

void app_effect::getParameterLabel(VstInt32 index, char *label)
{
    if (validParam(index))
        std::strcpy(label, kParams[index].label);
}

void app_effect::getParameterDisplay(VstInt32 index, char *text)
{
    // The longest text, a float's largest value with "%3.1f", takes 42 bytes.
    char buf[64];
    switch (index) {
    case kInputGain:
        std::snprintf(buf, sizeof buf, "%3.1f", inputGainDb.load(relaxed));
        break;
    case kDrive:
        std::snprintf(buf, sizeof buf, "%3.1f", driveDb.load(relaxed));
        break;
    case kOutputLevel:
        std::snprintf(buf, sizeof buf, "%3.1f", outputDb.load(relaxed));
        break;
    case kVoicing:
        std::strcpy(buf, voicing.load(relaxed) != 0 ? "C" : "V");
        break;
    case kLeveller:
        std::strcpy(buf, leveller.load(relaxed) != 0 ? "On" : "Off");
        break;
    case kClipIndicator:
        std::snprintf(buf, sizeof buf, "%3d", clipIndicator.load(relaxed) ? 1 : 0);
        break;
    default:
        std::strcpy(buf, "0");
        break;
    }
    std::strcpy(text, buf);
}

bool app_effect::canParameterBeAutomated(VstInt32 index)
{
    return index != kClipIndicator;
}

bool app_effect::string2parameter(VstInt32 index, char *text)
{
    if (!validParam(index))
        return false;
    bool engineChange = false;
    if (index != kVoicing && text) {
        // A text without a finite number at its start leaves the value as it was.
        const float lo = normalizedToReal(index, 0.f);
        const float hi = normalizedToReal(index, 1.f);
        switch (index) {
        case kInputGain:
        case kDrive:
        case kOutputLevel: {
            std::atomic<float> &real = index == kInputGain ? inputGainDb
                                       : index == kDrive   ? driveDb
                                                           : outputDb;
            float v = real.load(relaxed);
            if (readNumber(text, v)) {
                real = clampTo(v, lo, hi);
                engineChange = true;
            }
            break;
        }
        case kLeveller: {
            float v;
            if (readNumber(text, v)) {
                leveller = static_cast<int32_t>(clampTo(v, lo, hi) + 0.001f);
                engineChange = true;
            }
            break;
        }
        case kClipIndicator: {
            float v;
            if (readNumber(text, v))
                clipIndicator = static_cast<int32_t>(clampTo(v, lo, hi) + 0.001f) != 0;
            break;
        }
        }
    }
    const float stored = getParameter(index);
    storeProgramValue(index, stored);
    if (engineChange) {
        sendToEngine(index);
        if (editor)
            editorParameterChanged(editor, index, stored);
    }
    return index != kVoicing;
}

// ---- Programs ----

void app_effect::setProgram(VstInt32 program)
{
    if (program < 0 || program >= kNumPrograms)
        return;
    AEffectWrapper::setProgram(program);
    for (VstInt32 i = 0; i < kNumParams; ++i)
        setParameter(i, programBank[program].values[i].load(relaxed));
}

void app_effect::setProgramName(char *name)
{
    const VstInt32 p = getProgram();
    if (p >= 0 && p < kNumPrograms)
        copyText(programBank[p].name, name, kProgramNameField);
}

void app_effect::getProgramName(char *name)
{
    const VstInt32 p = getProgram();
    copyText(name, p >= 0 && p < kNumPrograms ? programBank[p].name : "", kHostProgramNameRoom);
}

bool app_effect::getProgramNameIndexed(VstInt32, VstInt32 index, char *text)
{
    if (index < 0 || index >= kNumPrograms)
        return false;
    const char *name = programBank[index].name;
    if (std::strcmp(name, "Init") == 0) {
        char buf[kProgramNameField + 16];
        std::snprintf(buf, sizeof buf, "%s %d", name, index + 1);
        copyText(text, buf, kHostProgramNameRoom);
    } else {
        copyText(text, name, kHostProgramNameRoom);
    }
    return true;
}
