// app_effect: construction, audio path, channel configuration, parameters and programs.
#include "core/app_effect.h"

#include <cmath>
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
// Hosts give display texts 24 to 64 bytes (the interface's own limit is 8): a text goes out
// with at most 23 characters and its terminator.
constexpr size_t kHostDisplayRoom = 24;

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

// The fields the table names, by type; the table's static check keeps each row's field of the
// row's kind, so the last line of each is never reached by a table row.
std::atomic<float> &gainField(app_effect &fx, effect_field field)
{
    switch (field) {
    case effect_field::inputGainDb:
        return fx.inputGainDb;
    case effect_field::driveDb:
        return fx.driveDb;
    case effect_field::outputDb:
    case effect_field::voicing:
    case effect_field::leveller:
    case effect_field::clipIndicator:
        break;
    }
    return fx.outputDb;
}

std::atomic<int32_t> &switchField(app_effect &fx, effect_field field)
{
    switch (field) {
    case effect_field::voicing:
        return fx.voicing;
    case effect_field::inputGainDb:
    case effect_field::driveDb:
    case effect_field::outputDb:
    case effect_field::leveller:
    case effect_field::clipIndicator:
        break;
    }
    return fx.leveller;
}

// The current real value of a parameter as a float (switch values and the indicator converted).
float realValue(app_effect &fx, const param_descriptor &d)
{
    switch (d.kind) {
    case param_kind::gain_db:
        return gainField(fx, d.field).load(relaxed);
    case param_kind::switch_:
        return static_cast<float>(switchField(fx, d.field).load(relaxed));
    case param_kind::indicator:
        break;
    }
    return fx.clipIndicator.load(relaxed) ? 1.f : 0.f;
}

// Sets a parameter's real value from a normalized value, as the host's writes do.
void setFromNormalized(app_effect &fx, const param_descriptor &d, float n)
{
    switch (d.kind) {
    case param_kind::gain_db:
        gainField(fx, d.field) = normalizedToReal(d.index, n);
        break;
    case param_kind::switch_:
        switchField(fx, d.field) = switchValue(normalizedToReal(d.index, n));
        break;
    case param_kind::indicator:
        fx.clipIndicator = false; // any write clears the indicator
        break;
    }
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
    for (VstInt32 i = 0; i < kNumParams; ++i)
        setFromNormalized(*this, parameterDescriptor(i), defaultNormalized(i));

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
    // Only a finite rate above 0 reaches the engine (not 0, NaN, a negative or an infinite
    // one): otherwise the envelope keeps its coefficients.
    if (std::isfinite(rate) && rate > 0.f)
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
    // Each setter stores its own value; the drive gains read drive and voicing together once
    // both are set, so the order of the table is as good as any.
    for (VstInt32 i = 0; i < kNumParams; ++i)
        sendToEngine(i);
}

void app_effect::readPeaks(double &inPeak, double &outPeak)
{
    engine->readPeaks(inPeak, outPeak);
}

void app_effect::setParameterAutomated(VstInt32 index, float value)
{
    AEffectWrapper::setParameterAutomated(index, value);
}

bool app_effect::beginEdit(VstInt32 index)
{
    return AEffectWrapper::beginEdit(index);
}

bool app_effect::endEdit(VstInt32 index)
{
    return AEffectWrapper::endEdit(index);
}

void app_effect::setClipIndicator(bool on)
{
    clipIndicator.store(on, relaxed);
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
    const param_descriptor &d = parameterDescriptor(index);
    switch (d.setter) {
    case engine_setter::input_gain:
        engine->setInputGain(gainField(*this, d.field).load(relaxed));
        break;
    case engine_setter::drive:
        engine->setDrive(gainField(*this, d.field).load(relaxed));
        break;
    case engine_setter::output_gain:
        engine->setOutputGain(gainField(*this, d.field).load(relaxed));
        break;
    case engine_setter::voicing:
        engine->setVoicing(switchField(*this, d.field).load(relaxed));
        break;
    case engine_setter::leveller:
        engine->setLeveller(switchField(*this, d.field).load(relaxed));
        break;
    case engine_setter::none:
        break;
    }
}

void app_effect::setParameter(VstInt32 index, float value)
{
    if (!validParameter(index))
        return;
    storeProgramValue(index, value);
    setFromNormalized(*this, parameterDescriptor(index), value);
    sendToEngine(index);
    if (editor)
        editorParameterChanged(editor, index, value);
}

float app_effect::getParameter(VstInt32 index)
{
    if (!validParameter(index))
        return 0.f;
    return realToNormalized(index, realValue(*this, parameterDescriptor(index)));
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
    displayText(index, validParameter(index) ? realValue(*this, parameterDescriptor(index)) : 0.f,
                buf);
    copyText(text, buf, kHostDisplayRoom);
}

bool app_effect::canParameterBeAutomated(VstInt32 index)
{
    return !validParameter(index) || parameterDescriptor(index).automatable;
}

bool app_effect::string2parameter(VstInt32 index, char *text)
{
    if (!validParameter(index))
        return false;
    const param_descriptor &d = parameterDescriptor(index);
    const bool takesText = d.typed;
    bool engineChange = false;
    if (takesText && text) {
        // Typed numbers are read and clamped as floats.
        const float lo = realLowerBound(index);
        const float hi = realUpperBound(index);
        switch (d.kind) {
        case param_kind::gain_db: {
            // A text without a finite number at its start stands for the previous value, which
            // is then brought into the range like any typed number (a gain that a host set out
            // of range comes back to its end).
            std::atomic<float> &real = gainField(*this, d.field);
            float v = real.load(relaxed);
            readNumber(text, v);
            real = clampTo(v, lo, hi);
            engineChange = true;
            break;
        }
        case param_kind::switch_: {
            // Switches and the indicator keep their value when the text holds no finite number.
            float v;
            if (readNumber(text, v)) {
                switchField(*this, d.field) = typedSwitchValue(clampTo(v, lo, hi));
                engineChange = true;
            }
            break;
        }
        case param_kind::indicator: {
            float v;
            if (readNumber(text, v))
                clipIndicator = typedSwitchValue(clampTo(v, lo, hi)) != 0;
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
    return takesText;
}

void app_effect::setGainDb(VstInt32 index, float db)
{
    if (!validParameter(index) || parameterDescriptor(index).kind != param_kind::gain_db)
        return;
    if (!(db - db == 0.0f))
        return;
    // As a typed number: clamped as a float to the range that normalized 0 and 1 give.
    gainField(*this, parameterDescriptor(index).field) =
        clampTo(db, realLowerBound(index), realUpperBound(index));
    const float stored = getParameter(index);
    storeProgramValue(index, stored);
    sendToEngine(index);
    if (editor)
        editorParameterChanged(editor, index, stored);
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
