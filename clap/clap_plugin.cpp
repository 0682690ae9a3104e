// The CLAP plug-in instance: one tube_model, its parameters by the table, its bank as the state,
// one port each way (stereo, or mono by the ports configuration), parameter events applied at
// their frames, and the editor beside it.
#include "clap/clap_plugin.h"

#include <clap/events.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/plugin-features.h>
#include <clap/process.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "clap/clap_ext.h"
#include "clap/clap_gui.h"
#include "core/bank_record.h"
#include "core/parameters.h"
#include "core/plugin_info.h"
#include "core/presets.h"
#include "core/tube_model.h"

namespace clap_tube {

namespace {

// The magic of the saved state's record, kept forever: projects hold it (HQ's is its own).
constexpr bank_record::magic kStateMagic = {'O', 'T', 'b', kOversampledVariant ? 'H' : 'k'};

const char *const kFeatures[] = {CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_DISTORTION,
                                 CLAP_PLUGIN_FEATURE_STEREO, CLAP_PLUGIN_FEATURE_MONO, nullptr};

const clap_plugin_descriptor_t kDescriptor = {
    CLAP_VERSION_INIT,
    plugin_info::kClapId,
    plugin_info::kName,
    plugin_info::kVendor,
    "", // no web pages
    "",
    "",
    plugin_info::kVersionText,
    plugin_info::kDescription,
    const_cast<const char **>(kFeatures),
};

// The model, whose changes the editor follows; a change of HQ's factor that moves its delay
// while the plug-in is active asks the host for a restart (CLAP's latency may change only in
// activate).
class clap_model : public tube_model {
public:
    explicit clap_model(const clap_host_t *host) : host(host) {}
    std::atomic<clap_editor *> editor{nullptr};
    std::atomic<bool> active{false};
    // The delay the host was told at the last activation.
    std::atomic<int32_t> reportedLatency{0};

protected:
    // [any]
    void parameterChanged(int32_t index, float value) override
    {
        if (kOversampledVariant && index == kOversampling && active.load(relaxedOrder) &&
            latency() != reportedLatency.load(relaxedOrder) && host->request_restart)
            host->request_restart(host); // [thread-safe] in the host
        if (clap_editor *e = editor.load(std::memory_order_relaxed))
            e->parameterChanged(index, value);
    }

private:
    static constexpr std::memory_order relaxedOrder = std::memory_order_relaxed;
    const clap_host_t *const host;
};

struct instance {
    explicit instance(const clap_host_t *host) : host(host), model(host), gui(model, host)
    {
        plugin.desc = &kDescriptor;
        plugin.plugin_data = this;
        model.setStereoIO(true, true); // one stereo port each way
        model.editor = &gui;
    }
    ~instance()
    {
        model.editor = nullptr; // the editor goes first
    }
    instance(const instance &) = delete;
    instance &operator=(const instance &) = delete;

    clap_plugin_t plugin{};
    const clap_host_t *const host;
    clap_model model;
    const clap_host_params_t *hostParams = nullptr;
    // The ports' channels: 2 (the stereo configuration) or 1 (mono, the model's mono path); set
    // on the main thread while deactivated, read by the audio thread.
    std::atomic<uint32_t> channels{2};
    // The editor lives as long as the instance; only its window comes and goes.
    clap_editor gui;
};

instance *self(const clap_plugin_t *plugin)
{
    return static_cast<instance *>(plugin->plugin_data);
}

bool isParameter(clap_id id)
{
    return id < static_cast<clap_id>(kNumParams);
}

// The host's bypass, after the table's rows so that their ids stay as sessions saved them. Its id
// is published too: a row added to the table must take an id after it, not 6.
// OrvelleTube HQ (a plug-in of its own id) publishes its seven rows, then the bypass at 7.
constexpr clap_id kBypassId = kOversampledVariant ? 7 : 6;
static_assert(kOversampledVariant || kNumParams == 6,
              "the table's ids run up to the bypass's (6): a new row needs an "
              "id of its own after it");
constexpr uint32_t kParamCount = static_cast<uint32_t>(kNumParams) + 1;

// [any] A switch's position for a real value: the nearer one (0.5 and above is 1).
int32_t nearerPosition(double value)
{
    return value >= 0.5 ? 1 : 0;
}

// [any] A host's real value reaches the model as a typed number does: gains in dB clamped to
// their range, switches at their nearer position; the indicator is read-only and a value that
// is no number (NaN, infinity) changes nothing.
void handOver(tube_model &model, clap_id id, double value)
{
    if (id == kBypassId && std::isfinite(value))
        model.setBypass(nearerPosition(value) == 1);
    if (!isParameter(id) || !std::isfinite(value))
        return;
    const int32_t index = static_cast<int32_t>(id);
    const param_descriptor &d = parameterDescriptor(index);
    switch (d.kind) {
    case param_kind::gain_db:
        // Brought into the range as a double first: a double beyond float's range would not
        // convert.
        model.setGainDb(index, static_cast<float>(value < d.realMin   ? d.realMin
                                                  : value > d.realMax ? d.realMax
                                                                      : value));
        break;
    case param_kind::switch_:
        model.setSwitchPosition(index, nearerPosition(value));
        break;
    case param_kind::choice:
        // The nearest position; the model keeps it within the choice's positions.
        model.setSwitchPosition(index, value < 0.0          ? 0
                                       : value >= d.realMax ? static_cast<int32_t>(d.realMax)
                                                            : static_cast<int32_t>(value + 0.5));
        break;
    case param_kind::indicator:
        break;
    }
}

// [audio], or [ui] while not processing: one event; only parameter values of the core event
// space are taken.
void applyEvent(tube_model &model, const clap_event_header_t *event)
{
    if (!event || event->space_id != CLAP_CORE_EVENT_SPACE_ID ||
        event->type != CLAP_EVENT_PARAM_VALUE || event->size < sizeof(clap_event_param_value_t))
        return;
    const auto *change = reinterpret_cast<const clap_event_param_value_t *>(event);
    handOver(model, change->param_id, change->value);
}

// ---- The plug-in ----

// [ui] The host's parameter extension, to tell it of values a loaded state changed.
bool CLAP_ABI pluginInit(const clap_plugin_t *plugin)
{
    instance *s = self(plugin);
    if (s->host->get_extension)
        s->hostParams = static_cast<const clap_host_params_t *>(
            s->host->get_extension(s->host, CLAP_EXT_PARAMS));
    return true;
}

// [ui] The instance ends.
void CLAP_ABI pluginDestroy(const clap_plugin_t *plugin)
{
    delete self(plugin);
}

// [ui & suspended] Processing may start at this rate. A rate the model refuses
// (acceptsSampleRate) fails the activation and leaves the engine at its previous rate; a second
// activation takes the new rate. Nothing is allocated: the model holds all it needs.
bool CLAP_ABI pluginActivate(const clap_plugin_t *plugin, double rate, uint32_t, uint32_t)
{
    instance *s = self(plugin);
    if (!s->model.setSampleRate(rate))
        return false;
    // The delay of the factor now set; a new one is announced here, where CLAP allows it.
    const int32_t delay = s->model.latency();
    if (delay != s->model.reportedLatency.load(std::memory_order_relaxed)) {
        s->model.reportedLatency.store(delay, std::memory_order_relaxed);
        const auto *hostLatency = s->host->get_extension
                                      ? static_cast<const clap_host_latency_t *>(
                                            s->host->get_extension(s->host, CLAP_EXT_LATENCY))
                                      : nullptr;
        if (hostLatency && hostLatency->changed)
            hostLatency->changed(s->host);
    }
    s->model.active.store(true, std::memory_order_relaxed);
    return true;
}

// [ui & resumed] Processing has stopped; nothing to release.
void CLAP_ABI pluginDeactivate(const clap_plugin_t *plugin)
{
    self(plugin)->model.active.store(false, std::memory_order_relaxed);
}

// [audio] Nothing to prepare.
bool CLAP_ABI pluginStartProcessing(const clap_plugin_t *)
{
    return true;
}

// [audio] Nothing to stop.
void CLAP_ABI pluginStopProcessing(const clap_plugin_t *) {}

// [audio] The engine keeps no state a reset would clear that the host could hear as more than
// the DC blocker's settling; nothing to do.
void CLAP_ABI pluginReset(const clap_plugin_t *) {}

// [audio] The first `need` channels of a buffer (1 or 2; null where the host gave none), and
// whether all of them are there.
bool channels(const clap_audio_buffer_t *buffers, uint32_t count, uint32_t need, float *(&out)[2])
{
    out[0] = out[1] = nullptr;
    if (!buffers || count < 1 || !buffers[0].data32)
        return false;
    const uint32_t given = buffers[0].channel_count;
    float *const *data = buffers[0].data32;
    if (given >= 1)
        out[0] = data[0];
    if (need >= 2 && given >= 2)
        out[1] = data[1];
    return out[0] && (need == 1 || out[1]);
}

// [audio], or [ui] while not processing: how many entries of the host's list are read: no more
// than the block can use (usableChanges, four times over for events of other kinds).
uint32_t eventsToRead(const clap_input_events_t *events, uint32_t frames)
{
    if (!events || !events->size || !events->get)
        return 0;
    const uint64_t claimed = events->size(events);
    const uint64_t usable = 4 * usableChanges(frames);
    return static_cast<uint32_t>(claimed < usable ? claimed : usable);
}

// [audio] The block in pieces between parameter events, each event applied at its frame (one
// beyond the block at its end). Allocates, locks and logs nothing. Missing or short buffers
// leave the audio alone (the output channels that exist are silenced, and marked constant) but
// the events still apply.
clap_process_status CLAP_ABI pluginProcess(const clap_plugin_t *plugin,
                                           const clap_process_t *process)
{
    if (!process)
        return CLAP_PROCESS_ERROR;
    tube_model &model = self(plugin)->model;
    const uint32_t frames = process->frames_count;
    const uint32_t need = self(plugin)->channels.load(std::memory_order_relaxed);
    float *in[2] = {nullptr, nullptr};
    float *out[2] = {nullptr, nullptr};
    const bool haveOutputs =
        channels(process->audio_outputs, process->audio_outputs_count, need, out);
    const bool audio =
        channels(process->audio_inputs, process->audio_inputs_count, need, in) && haveOutputs;
    if (out[0] || out[1]) {
        uint64_t constant = 0;
        for (uint32_t c = 0; c < 2; ++c)
            if (out[c] && !audio) {
                std::memset(out[c], 0, sizeof(float) * frames);
                constant |= uint64_t{1} << c;
            }
        process->audio_outputs[0].constant_mask = constant;
    }

    const clap_input_events_t *events = process->in_events;
    const uint32_t eventCount = eventsToRead(events, frames);
    if (eventCount == 0 && frames <= static_cast<uint32_t>(INT32_MAX)) {
        // Most blocks bring no event: the whole block in one piece.
        if (audio && frames > 0)
            model.processBlock(in, out, static_cast<int32_t>(frames));
        self(plugin)->gui.sendChanges(process->out_events);
        return CLAP_PROCESS_CONTINUE;
    }
    uint32_t done = 0;
    uint32_t next = 0;
    while (done < frames || next < eventCount) {
        // Events due at or before this frame first.
        while (next < eventCount) {
            const clap_event_header_t *event = events->get(events, next);
            if (event && event->time > done && done < frames)
                break;
            applyEvent(model, event);
            ++next;
        }
        if (done >= frames)
            break;
        uint32_t end = frames;
        if (next < eventCount) {
            const clap_event_header_t *event = events->get(events, next);
            if (event && event->time < end)
                end = event->time;
        }
        uint32_t piece = end - done;
        if (piece > static_cast<uint32_t>(INT32_MAX))
            piece = static_cast<uint32_t>(INT32_MAX);
        if (audio) {
            float *pieceIn[2] = {in[0] + done, in[1] ? in[1] + done : nullptr};
            float *pieceOut[2] = {out[0] + done, out[1] ? out[1] + done : nullptr};
            model.processBlock(pieceIn, pieceOut, static_cast<int32_t>(piece));
        }
        done += piece;
    }
    self(plugin)->gui.sendChanges(process->out_events);
    return CLAP_PROCESS_CONTINUE;
}

// ---- Audio ports: one input, one output, stereo or mono by the configuration ----

// [ui]
uint32_t CLAP_ABI portCount(const clap_plugin_t *, bool)
{
    return 1;
}

// [ui]
bool CLAP_ABI portInfo(const clap_plugin_t *plugin, uint32_t index, bool isInput,
                       clap_audio_port_info_t *info)
{
    if (index != 0 || !info)
        return false;
    const bool stereo = self(plugin)->channels.load(std::memory_order_relaxed) == 2;
    std::memset(info, 0, sizeof *info);
    info->id = 0;
    std::snprintf(info->name, sizeof info->name, "%s", isInput ? "Input" : "Output");
    info->flags = CLAP_AUDIO_PORT_IS_MAIN;
    info->channel_count = stereo ? 2 : 1;
    info->port_type = stereo ? CLAP_PORT_STEREO : CLAP_PORT_MONO;
    info->in_place_pair = CLAP_INVALID_ID;
    return true;
}

const clap_plugin_audio_ports_t kAudioPorts = {portCount, portInfo};

// ---- Audio ports configurations: stereo (id 0, the default) and mono (id 1) ----

// [ui]
uint32_t CLAP_ABI configCount(const clap_plugin_t *)
{
    return 2;
}

// [ui]
bool CLAP_ABI configGet(const clap_plugin_t *, uint32_t index, clap_audio_ports_config_t *config)
{
    if (index > 1 || !config)
        return false;
    const bool stereo = index == 0;
    std::memset(config, 0, sizeof *config);
    config->id = index;
    std::snprintf(config->name, sizeof config->name, "%s", stereo ? "Stereo" : "Mono");
    config->input_port_count = 1;
    config->output_port_count = 1;
    config->has_main_input = true;
    config->main_input_channel_count = stereo ? 2 : 1;
    config->main_input_port_type = stereo ? CLAP_PORT_STEREO : CLAP_PORT_MONO;
    config->has_main_output = true;
    config->main_output_channel_count = stereo ? 2 : 1;
    config->main_output_port_type = stereo ? CLAP_PORT_STEREO : CLAP_PORT_MONO;
    return true;
}

// [ui & deactivated] Mono runs the model's mono path (the first channel each way), as the LV2
// mono plug-in does.
bool CLAP_ABI configSelect(const clap_plugin_t *plugin, clap_id id)
{
    instance *s = self(plugin);
    if (id > 1 || s->model.active.load(std::memory_order_relaxed))
        return false;
    const bool stereo = id == 0;
    s->channels.store(stereo ? 2 : 1, std::memory_order_relaxed);
    s->model.setStereoIO(stereo, stereo);
    return true;
}

const clap_plugin_audio_ports_config_t kAudioPortsConfig = {configCount, configGet, configSelect};

// ---- Parameters: the table's rows, id = index ----

// [ui]
uint32_t CLAP_ABI paramCount(const clap_plugin_t *)
{
    return kParamCount;
}

// [ui] A row in real units: gains in dB, switches and the indicator 0 or 1.
bool CLAP_ABI paramInfo(const clap_plugin_t *, uint32_t index, clap_param_info_t *info)
{
    if (index == kBypassId && info) {
        // The host's bypass: off 0, on 1, faded without a click.
        std::memset(info, 0, sizeof *info);
        info->id = kBypassId;
        info->flags = CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_BYPASS;
        std::snprintf(info->name, sizeof info->name, "%s", "Bypass");
        info->min_value = 0.0;
        info->max_value = 1.0;
        info->default_value = 0.0;
        return true;
    }
    if (!isParameter(index) || !info)
        return false;
    const param_descriptor &d = parameterDescriptor(static_cast<int32_t>(index));
    std::memset(info, 0, sizeof *info);
    info->id = index;
    switch (d.kind) {
    case param_kind::gain_db:
        break;
    case param_kind::switch_:
    case param_kind::choice:
        info->flags |= CLAP_PARAM_IS_STEPPED;
        break;
    case param_kind::indicator:
        info->flags |= CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_READONLY;
        break;
    }
    if (d.automatable)
        info->flags |= CLAP_PARAM_IS_AUTOMATABLE;
    std::snprintf(info->name, sizeof info->name, "%s", d.name);
    info->min_value = d.realMin;
    info->max_value = d.realMax;
    info->default_value = d.realDefault;
    return true;
}

// [any] The current real value.
bool CLAP_ABI paramValue(const clap_plugin_t *plugin, clap_id id, double *value)
{
    if (id == kBypassId && value) {
        *value = self(plugin)->model.bypassed() ? 1.0 : 0.0;
        return true;
    }
    if (!isParameter(id) || !value)
        return false;
    *value = self(plugin)->model.real(static_cast<int32_t>(id));
    return true;
}

// [ui] A real value shown as the model shows it, with the unit after a gain.
bool CLAP_ABI paramValueToText(const clap_plugin_t *, clap_id id, double value, char *display,
                               uint32_t size)
{
    if (id == kBypassId && display && size > 0 && std::isfinite(value)) {
        std::snprintf(display, size, "%s", nearerPosition(value) ? "On" : "Off");
        return true;
    }
    if (!isParameter(id) || !display || size == 0 || !std::isfinite(value))
        return false;
    const int32_t index = static_cast<int32_t>(id);
    const param_descriptor &d = parameterDescriptor(index);
    float real = 0.f;
    switch (d.kind) {
    case param_kind::gain_db:
        real = static_cast<float>(value < -1e30 ? -1e30 : value > 1e30 ? 1e30 : value);
        break;
    case param_kind::switch_:
    case param_kind::indicator:
        real = static_cast<float>(nearerPosition(value));
        break;
    case param_kind::choice:
        real = static_cast<float>(value < 0.0 ? 0.0 : value > d.realMax ? d.realMax : value + 0.5);
        break;
    }
    char text[64];
    displayText(index, real, text);
    if (*d.unit)
        std::snprintf(display, size, "%s %s", text, d.unit);
    else
        std::snprintf(display, size, "%s", text);
    return true;
}

// [ui] A host's text read by the model's rule for hosts' texts (readHostText): numbers, and a
// switch's display texts; the instance is not touched. False for a text that gives no value.
bool CLAP_ABI paramTextToValue(const clap_plugin_t *plugin, clap_id id, const char *display,
                               double *value)
{
    if (id == kBypassId && display && value) {
        // The texts paramValueToText shows.
        if (std::strcmp(display, "On") != 0 && std::strcmp(display, "Off") != 0)
            return false;
        *value = std::strcmp(display, "On") == 0 ? 1.0 : 0.0;
        return true;
    }
    if (!isParameter(id) || !display || !value)
        return false;
    const int32_t index = static_cast<int32_t>(id);
    const text_value typed = readHostText(index, display, self(plugin)->model.real(index));
    if (!typed.accepted)
        return false;
    *value = typed.real;
    return true;
}

// [audio], or [ui] while not processing: the events without a block.
// The editor's changes go out.
void CLAP_ABI paramFlush(const clap_plugin_t *plugin, const clap_input_events_t *in,
                         const clap_output_events_t *out)
{
    const uint32_t n = eventsToRead(in, 0);
    for (uint32_t i = 0; i < n; ++i)
        applyEvent(self(plugin)->model, in->get(in, i));
    self(plugin)->gui.sendChanges(out);
}

const clap_plugin_params_t kParams = {paramCount,       paramInfo,        paramValue,
                                      paramValueToText, paramTextToValue, paramFlush};

// ---- State: the bank and the current program ----

// [ui] The host's streams as the bank record's.
int64_t writeTo(void *stream, const uint8_t *data, uint64_t size)
{
    const auto *out = static_cast<const clap_ostream_t *>(stream);
    return out->write(out, data, size);
}

int64_t readFrom(void *stream, uint8_t *data, uint64_t size)
{
    const auto *in = static_cast<const clap_istream_t *>(stream);
    return in->read(in, data, size);
}

// [ui] The bank record, then one byte: the host's bypass (0 or 1); written whole or the save
// fails (bank_record::save).
bool CLAP_ABI stateSave(const clap_plugin_t *plugin, const clap_ostream_t *stream)
{
    if (!stream || !stream->write)
        return false;
    return bank_record::save(self(plugin)->model, kStateMagic,
                             {const_cast<clap_ostream_t *>(stream), writeTo});
}

// [ui] The bank record and the bypass byte, or the bank record alone as states saved before the
// bypass hold it (the bypass then off); anything else leaves the model as it was
// (bank_record::load).
bool CLAP_ABI stateLoad(const clap_plugin_t *plugin, const clap_istream_t *stream)
{
    if (!stream || !stream->read)
        return false;
    instance *s = self(plugin);
    if (!bank_record::load(s->model, kStateMagic, {const_cast<clap_istream_t *>(stream), readFrom}))
        return false;
    if (s->hostParams && s->hostParams->rescan)
        s->hostParams->rescan(s->host, CLAP_PARAM_RESCAN_VALUES);
    return true;
}

const clap_plugin_state_t kState = {stateSave, stateLoad};

// ---- Preset load: the factory presets by the load keys the discovery gave ----

// [ui] A factory preset by its symbol: every setting set as a host's values are set, and the
// host told to read the values again and which preset was loaded. Anything else is refused and
// reported to the host.
bool CLAP_ABI presetFromLocation(const clap_plugin_t *plugin, uint32_t kind, const char *location,
                                 const char *key)
{
    instance *s = self(plugin);
    const auto *hostLoad = s->host->get_extension
                               ? static_cast<const clap_host_preset_load_t *>(
                                     s->host->get_extension(s->host, CLAP_EXT_PRESET_LOAD))
                               : nullptr;
    int32_t found = -1;
    if (kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN && !location && key)
        for (int32_t p = 0; p < kNumFactoryPresets; ++p)
            if (std::strcmp(key, factoryPreset(p)->symbol) == 0)
                found = p;
    if (found < 0) {
        if (hostLoad && hostLoad->on_error)
            hostLoad->on_error(s->host, kind, location, key, 0, "no such factory preset");
        return false;
    }
    s->model.applyPreset(found);
    if (s->hostParams && s->hostParams->rescan)
        s->hostParams->rescan(s->host, CLAP_PARAM_RESCAN_VALUES);
    if (hostLoad && hostLoad->loaded)
        hostLoad->loaded(s->host, kind, location, key);
    return true;
}

const clap_plugin_preset_load_t kPresetLoad = {presetFromLocation};

// ---- Latency: HQ's filters' delay, as announced at the last activation (0 for OrvelleTube) ----

// [ui & active]
uint32_t CLAP_ABI latency(const clap_plugin_t *plugin)
{
    const instance *s = self(plugin);
    return static_cast<uint32_t>(s->model.active.load(std::memory_order_relaxed)
                                     ? s->model.reportedLatency.load(std::memory_order_relaxed)
                                     : s->model.latency());
}

const clap_plugin_latency_t kLatency = {latency};

// [any] The extensions by id; nullptr for one the plug-in does not have.
const void *CLAP_ABI pluginExtension(const clap_plugin_t *, const char *id)
{
    if (!id)
        return nullptr;
    if (std::strcmp(id, CLAP_EXT_GUI) == 0)
        return &clap_editor::kGui;
#if !defined(_WIN32)
    if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0)
        return &clap_editor::kTimer;
#endif
    if (std::strcmp(id, CLAP_EXT_AUDIO_PORTS) == 0)
        return &kAudioPorts;
    if (std::strcmp(id, CLAP_EXT_AUDIO_PORTS_CONFIG) == 0)
        return &kAudioPortsConfig;
    if (std::strcmp(id, CLAP_EXT_PARAMS) == 0)
        return &kParams;
    if (std::strcmp(id, CLAP_EXT_STATE) == 0)
        return &kState;
    if (std::strcmp(id, CLAP_EXT_LATENCY) == 0)
        return &kLatency;
    if (std::strcmp(id, CLAP_EXT_PRESET_LOAD) == 0 ||
        std::strcmp(id, CLAP_EXT_PRESET_LOAD_COMPAT) == 0)
        return &kPresetLoad;
    return nullptr;
}

// [ui] Nothing is ever asked for.
void CLAP_ABI pluginOnMainThread(const clap_plugin_t *) {}

} // namespace

const clap_plugin_descriptor_t &descriptor()
{
    return kDescriptor;
}

clap_editor &editorOf(const clap_plugin_t *plugin)
{
    return self(plugin)->gui;
}

const clap_plugin_t *createInstance(const clap_host_t *host)
{
    if (!host || !clap_version_is_compatible(host->clap_version))
        return nullptr;
    instance *s = nullptr;
    try {
        s = new instance(host);
    } catch (...) {
        return nullptr; // an allocation failed; the host is told there is no instance
    }
    clap_plugin_t &p = s->plugin;
    p.init = pluginInit;
    p.destroy = pluginDestroy;
    p.activate = pluginActivate;
    p.deactivate = pluginDeactivate;
    p.start_processing = pluginStartProcessing;
    p.stop_processing = pluginStopProcessing;
    p.reset = pluginReset;
    p.process = pluginProcess;
    p.get_extension = pluginExtension;
    p.on_main_thread = pluginOnMainThread;
    return &p;
}

} // namespace clap_tube
