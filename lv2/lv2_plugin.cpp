// The LV2 plug-in's DSP side: one model per instance, its controls read from ports per run.
#include <lv2/core/lv2.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "core/parameters.h"
#include "core/tube_model.h"
#include "lv2/lv2_ports.h"
#include "lv2/peak_window.h"

namespace {

using namespace lv2port;

struct lv2_instance {
    explicit lv2_instance(bool stereo) : stereo(stereo)
    {
        for (float &v : seen)
            v = std::numeric_limits<float>::quiet_NaN(); // the first run hands every value over
        for (float *&p : ports)
            p = nullptr;
    }

    tube_model model;
    const bool stereo;
    float *ports[portCount(true)];
    // The control values last handed to the model, in port order.
    float seen[kNumControlInputs];
    peak_window levels; // the input's level, then the output's
};

// [audio] A control value reaches the model as the text input and the VST 2 switches set it:
// gains as real values in dB, clamped to their range; a toggle on above 0, any other switch at
// its nearer position (the voicing: 0.5 and above is C).
void handOver(tube_model &model, uint32_t port, float value)
{
    const int32_t index = lv2PortParameter(port);
    const param_descriptor &d = parameterDescriptor(index);
    switch (d.kind) {
    case param_kind::gain_db:
        model.setGainDb(index, value);
        break;
    case param_kind::switch_:
        model.setSwitchPosition(index, switchPositionFor(d, value));
        break;
    case param_kind::choice:
        model.setSwitchPosition(index, choicePosition(d, std::nearbyint(value)));
        break;
    case param_kind::indicator:
        break; // not a port
    }
}

// The most frames one engine block takes: a host's count of 2^31 or more is run in pieces.
constexpr uint32_t kLongestBlock = 1u << 30;

// [audio] A level port's value: inside the range the description publishes (a NaN, the peak of
// a broken signal, shows as the top).
float publishedLevel(float peak)
{
    return peak >= 0.f ? (peak < kLevelMaximum ? peak : kLevelMaximum)
                       : (peak != peak ? kLevelMaximum : 0.f);
}

// [ui] One instance at the host's sample rate; its storage is all made here. A rate the model
// refuses (acceptsSampleRate) gets no instance: it is refused before any arithmetic is done
// with it.
LV2_Handle instantiateWith(bool stereo, double rate)
{
    if (!acceptsSampleRate(rate))
        return nullptr;
    try {
        lv2_instance *self = new lv2_instance(stereo);
        self->model.setSampleRate(rate);
        self->model.setStereoIO(stereo, stereo);
        const uint64_t window = static_cast<uint64_t>(std::ceil(kLevelHoldSeconds * rate));
        self->levels.configure(window);
        return self;
    } catch (...) {
        return nullptr; // an allocation failed; the host is told there is no instance
    }
}

LV2_Handle instantiateStereo(const LV2_Descriptor *, double rate, const char *,
                             const LV2_Feature *const *)
{
    return instantiateWith(true, rate);
}

LV2_Handle instantiateMono(const LV2_Descriptor *, double rate, const char *,
                           const LV2_Feature *const *)
{
    return instantiateWith(false, rate);
}

// [audio] Remembers where a port's data lives; a port beyond the variant's is ignored.
void connectPort(LV2_Handle handle, uint32_t port, void *data)
{
    lv2_instance *self = static_cast<lv2_instance *>(handle);
    if (port < portCount(self->stereo))
        self->ports[port] = static_cast<float *>(data);
}

// [ui & suspended] Before the first run after a pause: the level outputs start from silence.
void activate(LV2_Handle handle)
{
    lv2_instance *self = static_cast<lv2_instance *>(handle);
    self->levels.clear();
}

// [audio] Reads the controls, processes the block, writes the levels; allocates, locks and calls
// nothing, as the VST 2 block does.
void run(LV2_Handle handle, uint32_t frames)
{
    lv2_instance *self = static_cast<lv2_instance *>(handle);
    // Most runs change no control: the ports' bits against the values last handed over, with no
    // branch per port, tell so (a NaN, or a port not connected, differs and takes the walk).
    uint32_t differ = 0;
    for (uint32_t port = 0; port < kNumControlInputs; ++port) {
        const float *control = self->ports[port];
        uint32_t bits = 0, seenBits = 0;
        if (control)
            std::memcpy(&bits, control, sizeof bits);
        std::memcpy(&seenBits, &self->seen[port], sizeof seenBits);
        differ |= (bits ^ seenBits) | (control ? 0u : 1u);
    }
    for (uint32_t port = 0; differ != 0 && port < kNumControlInputs; ++port) {
        const float *control = self->ports[port];
        if (!control)
            continue;
        const float value = *control;
        // Only a change reaches the effect; a NaN is no value and leaves the setting as it was.
        if (value != value || value == self->seen[port])
            continue;
        self->seen[port] = value;
        handOver(self->model, port, value);
    }

    // The host's bypass: off (0 or below) fades to the dry signal; a NaN or no port changes
    // nothing.
    if (const float *enabled = self->ports[enabledPort(self->stereo)])
        if (*enabled == *enabled)
            self->model.setBypass(!(*enabled > 0.f));

    float **p = self->ports;
    float *inputs[2] = {p[kFirstAudioPort], p[kFirstAudioPort + 1]};
    float *outputs[2] = {p[kFirstAudioPort + 2], p[kFirstAudioPort + 3]};
    if (!self->stereo) {
        // The engine's mono path reads and writes only the first channel of each.
        outputs[0] = p[kFirstAudioPort + 1];
        inputs[1] = inputs[0];
        outputs[1] = outputs[0];
    }
    if (frames > 0 && inputs[0] && outputs[0] && (!self->stereo || (inputs[1] && outputs[1]))) {
        // The engine counts frames in an int32: a longer run goes through in pieces.
        for (uint32_t done = 0; done < frames;) {
            const uint32_t piece = frames - done < kLongestBlock ? frames - done : kLongestBlock;
            float *in[2] = {inputs[0] + done, inputs[1] + done};
            float *out[2] = {outputs[0] + done, outputs[1] + done};
            self->model.processBlock(in, out, static_cast<int32_t>(piece));
            double inPeak = 0, outPeak = 0;
            self->model.readPeaks(inPeak, outPeak); // the next block starts from 0
            self->levels.push(piece, {static_cast<float>(inPeak), static_cast<float>(outPeak)});
            done += piece;
        }
    }
    const peak_window::pair highest = self->levels.highest();
    if (float *level = p[kInputLevelPort])
        *level = publishedLevel(highest.first);
    if (float *level = p[kOutputLevelPort])
        *level = publishedLevel(highest.second);
    // lv2:reportsLatency: the delay of the factor this run was processed at.
    if (kHasLatencyPort)
        if (float *latency = p[kLatencyPort])
            *latency = static_cast<float>(self->model.latency());
}

// [ui & resumed] Processing stops; nothing to do.
void deactivate(LV2_Handle) {}

// [ui & suspended] The instance ends.
void cleanup(LV2_Handle handle)
{
    delete static_cast<lv2_instance *>(handle);
}

// [any] No extensions.
const void *extensionData(const char *)
{
    return nullptr;
}

const LV2_Descriptor kDescriptors[] = {
    {kStereoUri, instantiateStereo, connectPort, activate, run, deactivate, cleanup, extensionData},
    {kMonoUri, instantiateMono, connectPort, activate, run, deactivate, cleanup, extensionData},
};

} // namespace

// [any] The host enumerates the bundle's plug-ins: stereo first, then mono.
extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor *lv2_descriptor(uint32_t index)
{
    return index < sizeof kDescriptors / sizeof kDescriptors[0] ? &kDescriptors[index] : nullptr;
}
