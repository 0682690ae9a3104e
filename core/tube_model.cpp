// tube_model: construction, audio path, parameters by the table, text rules and programs.
#include "core/tube_model.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/presets.h"

namespace {

constexpr std::memory_order relaxed = std::memory_order_relaxed;
constexpr float kDefaultSampleRate = 44100.f;
constexpr size_t kProgramNameField = sizeof(prog_entry::name);

float clampTo(float v, float lo, float hi)
{
    if (v < lo)
        return lo;
    if (v > hi)
        return hi;
    return v;
}

// Sets a parameter's real value from a normalized value, as the host's writes do.
void setFromNormalized(tube_state &s, const param_descriptor &d, float n)
{
    switch (d.kind) {
    case param_kind::gain_db:
        (s.*d.gain) = normalizedToReal(d.index, n);
        break;
    case param_kind::switch_:
        (s.*d.position) = switchValue(normalizedToReal(d.index, n));
        break;
    case param_kind::indicator:
        (s.*d.flag) = false; // any write clears the indicator
        break;
    case param_kind::choice:
        (s.*d.position) = choicePosition(d, normalizedToReal(d.index, n));
        break;
    }
}

} // namespace

tube_model::tube_model()
{
    // The real forms of the normalized defaults; 18 * float(1/3) - 6 is 1.79e-7 dB.
    for (int32_t i = 0; i < kNumParams; ++i)
        setFromNormalized(*this, parameterDescriptor(i), defaultNormalized(i));

    std::unique_ptr<prog_entry[]> bank(new prog_entry[kNumPrograms]);
    for (int32_t p = 0; p < kNumPrograms; ++p) {
        for (int32_t i = 0; i < kNumParams; ++i)
            bank[p].values[i].store(defaultNormalized(i), relaxed);
        std::snprintf(bank[p].name, sizeof(bank[p].name), "Prog %d", p + 1);
    }
    std::unique_ptr<variant_engine> newEngine(new variant_engine());
    programBank = bank.release();
    engine = newEngine.release();
    setSampleRate(kDefaultSampleRate);
    applySettings();
}

tube_model::~tube_model()
{
    delete[] programBank;
    delete engine;
}

// ---- Audio path ----

bool tube_model::setSampleRate(double rate)
{
    if (!acceptsSampleRate(rate))
        return false;
    engine->setSampleRate(static_cast<float>(rate));
    const double fadeSamples = kBypassFadeSeconds * rate;
    bypassStep.store(fadeSamples > 1.0 ? static_cast<float>(1.0 / fadeSamples) : 1.f, relaxed);
    return true;
}

void tube_model::setStereoIO(bool secondInput, bool secondOutput)
{
    secondInputConnected = secondInput;
    secondOutputConnected = secondOutput;
    engine->setStereoInput(secondInputConnected.load(relaxed));
    engine->setStereoOutput(secondOutputConnected.load(relaxed));
}

void tube_model::applySettings()
{
    // Each setter stores its own value; the drive gains read drive and voicing together once
    // both are set, so the order of the table is as good as any.
    for (int32_t i = 0; i < kNumParams; ++i)
        sendToEngine(i);
}

void tube_model::processBlock(float **inputs, float **outputs, int32_t frames)
{
    const bool toDry = bypassOn.load(relaxed);
    if (kOversampledVariant) {
        processDelayingDry(inputs, outputs, frames, toDry);
        return;
    }
    if (!toDry && bypassMix == 0.f)
        engine->processBlock(inputs, outputs, frames); // the engine's output, untouched
    else
        processBypassing(inputs, outputs, frames, toDry);
}

void tube_model::processBypassing(float **inputs, float **outputs, int32_t frames, bool toDry)
{
    const float step = bypassStep.load(relaxed);
    const bool stereoIn = secondInputConnected.load(relaxed);
    const int32_t channels = secondOutputConnected.load(relaxed) ? 2 : 1;
    for (int32_t done = 0; done < frames;) {
        const int32_t n = frames - done < kDryPiece ? frames - done : kDryPiece;
        // Each output's dry signal is its own input (the first for a mono input), copied before
        // the engine may write over it in place.
        for (int32_t c = 0; c < channels; ++c)
            std::memcpy(dry[c], inputs[c == 1 && stereoIn ? 1 : 0] + done,
                        sizeof(float) * static_cast<size_t>(n));
        float *in[2] = {inputs[0] + done, stereoIn ? inputs[1] + done : nullptr};
        float *out[2] = {outputs[0] + done, channels == 2 ? outputs[1] + done : nullptr};
        engine->processBlock(in, out, n);
        mixWithDry(out, n, channels, toDry, step);
        done += n;
    }
}

void tube_model::mixWithDry(float **out, int32_t n, int32_t channels, bool toDry, float step)
{
    for (int32_t i = 0; i < n; ++i) {
        float r = bypassMix;
        r = toDry ? (r + step < 1.f ? r + step : 1.f) : (r - step > 0.f ? r - step : 0.f);
        bypassMix = r;
        // An S-curve over the linear ramp: the fade starts and ends without a corner, so
        // the output's slope changes gently too (exactly 0 and 1 at the ends).
        const float mix = r * r * (3.f - 2.f * r);
        for (int32_t c = 0; c < channels; ++c) {
            if (mix == 1.f)
                out[c][i] = dry[c][i];
            else if (mix != 0.f)
                out[c][i] = out[c][i] + mix * (dry[c][i] - out[c][i]);
        }
    }
}

void tube_model::processDelayingDry(float **inputs, float **outputs, int32_t frames, bool toDry)
{
    const float step = bypassStep.load(relaxed);
    const bool stereoIn = secondInputConnected.load(relaxed);
    const int32_t channels = secondOutputConnected.load(relaxed) ? 2 : 1;
    const int32_t delay = latency();
    const bool fading = toDry || bypassMix != 0.f;
    for (int32_t done = 0; done < frames;) {
        const int32_t n = frames - done < kDryPiece ? frames - done : kDryPiece;
        // Every input goes through the history, bypassed or not, so that a fade starting at
        // any block finds the dry signal of the delay before it.
        for (int32_t c = 0; c < channels; ++c) {
            const float *from = inputs[c == 1 && stereoIn ? 1 : 0] + done;
            for (int32_t i = 0; i < n; ++i)
                dryHistory[c][(dryWrite + i) & kDryHistoryMask] = from[i];
            if (fading)
                for (int32_t i = 0; i < n; ++i)
                    dry[c][i] = dryHistory[c][(dryWrite + i - delay) & kDryHistoryMask];
        }
        dryWrite = (dryWrite + n) & kDryHistoryMask;
        float *in[2] = {inputs[0] + done, stereoIn ? inputs[1] + done : nullptr};
        float *out[2] = {outputs[0] + done, channels == 2 ? outputs[1] + done : nullptr};
        engine->processBlock(in, out, n);
        if (fading)
            mixWithDry(out, n, channels, toDry, step);
        done += n;
    }
}

void tube_model::readPeaks(double &inPeak, double &outPeak)
{
    engine->readPeaks(inPeak, outPeak);
}

// ---- Parameters ----

void tube_model::storeProgramValue(int32_t index, float value)
{
    const int32_t p = currentProgram();
    if (p >= 0 && p < kNumPrograms)
        programBank[p].values[index].store(value, relaxed);
}

void tube_model::sendToEngine(int32_t index)
{
    const param_descriptor &d = parameterDescriptor(index);
    switch (d.kind) {
    case param_kind::gain_db:
        (engine->*d.setGain)((this->*d.gain).load(relaxed));
        break;
    case param_kind::switch_:
    case param_kind::choice:
        (engine->*d.setPosition)((this->*d.position).load(relaxed));
        break;
    case param_kind::indicator:
        break; // the engine knows nothing of it
    }
}

void tube_model::changed(int32_t index)
{
    const float stored = normalized(index);
    storeProgramValue(index, stored);
    sendToEngine(index);
    parameterChanged(index, stored);
}

float tube_model::real(int32_t index) const
{
    if (!validParameter(index))
        return 0.f;
    const param_descriptor &d = parameterDescriptor(index);
    switch (d.kind) {
    case param_kind::gain_db:
        return (this->*d.gain).load(relaxed);
    case param_kind::switch_:
    case param_kind::choice:
        return static_cast<float>((this->*d.position).load(relaxed));
    case param_kind::indicator:
        break;
    }
    return (this->*d.flag).load(relaxed) ? 1.f : 0.f;
}

void tube_model::setNormalized(int32_t index, float n)
{
    if (!validParameter(index))
        return;
    storeProgramValue(index, n);
    setFromNormalized(*this, parameterDescriptor(index), n);
    sendToEngine(index);
    parameterChanged(index, n);
}

float tube_model::normalized(int32_t index) const
{
    if (!validParameter(index))
        return 0.f;
    return realToNormalized(index, real(index));
}

void tube_model::display(int32_t index, char *text) const
{
    displayText(index, real(index), text);
}

bool tube_model::setFromText(int32_t index, const char *text)
{
    if (!validParameter(index))
        return false;
    const param_descriptor &d = parameterDescriptor(index);
    const text_value typed = readTypedText(index, text, real(index));
    if (typed.read) {
        switch (d.kind) {
        case param_kind::gain_db:
            (this->*d.gain) = typed.real;
            break;
        case param_kind::switch_:
            (this->*d.position) = typed.real != 0.f ? 1 : 0;
            break;
        case param_kind::indicator:
            (this->*d.flag) = typed.real != 0.f;
            break;
        case param_kind::choice:
            (this->*d.position) = static_cast<int32_t>(typed.real);
            break;
        }
    }
    // Whatever the text did, the current program keeps the value as it now stands.
    const float stored = normalized(index);
    storeProgramValue(index, stored);
    // The indicator is no engine setting: the editor hears of it at its own idle.
    if (typed.read && d.kind != param_kind::indicator) {
        sendToEngine(index);
        parameterChanged(index, stored);
    }
    return typed.accepted;
}

void tube_model::setClipIndicator(bool on)
{
    clipIndicator.store(on, relaxed);
}

void tube_model::setGainDb(int32_t index, float db)
{
    if (!validParameter(index) || parameterDescriptor(index).kind != param_kind::gain_db)
        return;
    if (!(db - db == 0.0f))
        return;
    // As a typed number: clamped as a float to the range that normalized 0 and 1 give.
    (this->*parameterDescriptor(index).gain) =
        clampTo(db, realLowerBound(index), realUpperBound(index));
    changed(index);
}

void tube_model::setSwitchPosition(int32_t index, int32_t position)
{
    if (!validParameter(index))
        return;
    const param_descriptor &d = parameterDescriptor(index);
    if (d.kind == param_kind::choice)
        position = choicePosition(d, static_cast<float>(position));
    else if (d.kind != param_kind::switch_)
        return;
    (this->*d.position) = position;
    changed(index);
}

int32_t tube_model::latency() const
{
    return engineLatency(*engine);
}

// ---- Programs ----

void tube_model::selectProgram(int32_t p)
{
    if (p < 0 || p >= kNumPrograms)
        return;
    program.store(p, relaxed);
    for (int32_t i = 0; i < kNumParams; ++i)
        setNormalized(i, programBank[p].values[i].load(relaxed));
}

void tube_model::setProgramName(const char *name)
{
    const int32_t p = currentProgram();
    if (p >= 0 && p < kNumPrograms)
        copyText(programBank[p].name, name, kProgramNameField);
}

const char *tube_model::programName(int32_t p) const
{
    return p >= 0 && p < kNumPrograms ? programBank[p].name : "";
}

// ---- Factory presets ----

bool tube_model::applyPreset(int32_t number)
{
    const factory_preset *p = factoryPreset(number);
    if (!p)
        return false;
    for (int32_t i = 0; i < kNumParams; ++i) {
        const param_descriptor &d = parameterDescriptor(i);
        if (d.kind == param_kind::gain_db)
            setGainDb(i, presetValue(*p, i));
        else if (d.kind == param_kind::switch_)
            setSwitchPosition(i, static_cast<int32_t>(presetValue(*p, i)));
    }
    return true;
}
