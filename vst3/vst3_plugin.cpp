// The VST 3 plug-in object: one tube_model behind the component, processor and controller
// interfaces; parameters by the table (id = index, normalized values as the model keeps them),
// changes applied at their sample offsets, the bank as the state, stereo or mono buses.
#include "vst3/vst3_plugin.h"

#include <cmath>
#include <cstring>
#include <new>

#include "core/bank_record.h"
#include "core/parameters.h"
#include "core/presets.h"
#include "vst3/vst3_editor.h"

namespace vst3_tube {

namespace {

// The magic of the component state's record, kept forever: projects hold it.
constexpr bank_record::magic kStateMagic = {'O', 'T', 'v', kOversampledVariant ? 'H' : '3'};

constexpr std::memory_order relaxed = std::memory_order_relaxed;
constexpr v3_speaker_arrangement kStereo = V3_SPEAKER_L | V3_SPEAKER_R;
constexpr v3_speaker_arrangement kMono = V3_SPEAKER_M;

// The changes of one block: at most this many queues are followed at their offsets; the points
// of any further queue are applied where the block starts.
constexpr int32_t kMaxQueues = 64;

plugin *self(void *slot)
{
    return ownerOf<plugin>(slot);
}

bool isParameter(v3_param_id id)
{
    return id < static_cast<v3_param_id>(kNumParams);
}

// After the table's rows, so that their ids and indices stay as sessions saved them: the host's
// bypass and the factory preset (a program change). Their ids are published too: a row added to
// the table must take an id after them, not 6.
// OrvelleTube HQ (a plug-in of its own class ID) publishes its seven rows, then these at 7 and 8.
constexpr v3_param_id kBypassId = kOversampledVariant ? 7 : 6;
constexpr v3_param_id kPresetId = kBypassId + 1;
static_assert(kOversampledVariant || kNumParams == 6,
              "the table's ids run up to the bypass's (6): a new row needs "
              "an id of its own after the preset's (7)");
constexpr int32_t kParameterCount = kNumParams + 2;
// The one program list, the factory presets, on the root unit.
constexpr int32_t kPresetListId = 1;

bool isKnown(v3_param_id id)
{
    return id < static_cast<v3_param_id>(kParameterCount);
}

// The preset number of a normalized program-change value (the nearest step).
int32_t presetOf(double normalized)
{
    const double steps = kNumFactoryPresets - 1;
    const double v = normalized < 0.0 ? 0.0 : normalized > 1.0 ? 1.0 : normalized;
    return static_cast<int32_t>(std::floor(v * steps + 0.5));
}

double presetNormalized(int32_t preset)
{
    return kNumFactoryPresets > 1 ? static_cast<double>(preset) / (kNumFactoryPresets - 1) : 0.0;
}

// [any] A host's normalized value, brought into 0 to 1; NaN is no value.
bool hostValue(double value, float &n)
{
    if (std::isnan(value))
        return false;
    n = static_cast<float>(value < 0.0 ? 0.0 : value > 1.0 ? 1.0 : value);
    return true;
}

int32_t channelsOf(v3_speaker_arrangement arrangement)
{
    return arrangement == kStereo ? 2 : arrangement == kMono ? 1 : 0;
}

// ---- FUnknown, shared by the three interfaces [any] ----

v3_result V3_API queryInterface(void *s, const v3_tuid iid, void **obj)
{
    return self(s)->query(iid, obj);
}

uint32_t V3_API addRef(void *s)
{
    return self(s)->ref();
}

uint32_t V3_API release(void *s)
{
    return self(s)->unref();
}

// ---- IPluginBase [ui] ----

v3_result V3_API initialize(void *s, v3_funknown **context)
{
    return self(s)->initialize(context);
}

v3_result V3_API terminate(void *s)
{
    return self(s)->terminate();
}

// ---- IComponent [ui] ----

// A single component: no controller class of its own.
v3_result V3_API controllerClassId(void *, v3_tuid)
{
    return V3_FALSE;
}

v3_result V3_API setIoMode(void *, int32_t)
{
    return V3_OK;
}

int32_t V3_API busCount(void *, int32_t type, int32_t)
{
    return type == V3_AUDIO ? 1 : 0;
}

v3_result V3_API busInfo(void *s, int32_t type, int32_t direction, int32_t index, v3_bus_info *info)
{
    return self(s)->busInfo(type, direction, index, info);
}

v3_result V3_API routingInfo(void *, v3_routing_info *, v3_routing_info *)
{
    return V3_FALSE;
}

// The one bus each way is always in use.
v3_result V3_API activateBus(void *, int32_t type, int32_t, int32_t index, v3_bool)
{
    return type == V3_AUDIO && index == 0 ? V3_OK : V3_INVALID_ARG;
}

v3_result V3_API setActive(void *s, v3_bool state)
{
    return self(s)->setActive(state != 0);
}

v3_result V3_API setComponentState(void *s, v3_bstream **stream)
{
    return self(s)->setState(stream);
}

v3_result V3_API getComponentState(void *s, v3_bstream **stream)
{
    return self(s)->getState(stream);
}

const v3_component_cpp kComponent = {
    {queryInterface, addRef, release},
    {initialize, terminate},
    {controllerClassId, setIoMode, busCount, busInfo, routingInfo, activateBus, setActive,
     setComponentState, getComponentState},
};

// ---- IAudioProcessor ----

// [ui]
v3_result V3_API setBusArrangements(void *s, v3_speaker_arrangement *in, int32_t inCount,
                                    v3_speaker_arrangement *out, int32_t outCount)
{
    return self(s)->setBusArrangements(in, inCount, out, outCount);
}

// [ui]
v3_result V3_API busArrangement(void *s, int32_t direction, int32_t index,
                                v3_speaker_arrangement *arrangement)
{
    return self(s)->busArrangement(direction, index, arrangement);
}

// [ui] 32-bit float only.
v3_result V3_API canProcessSampleSize(void *, int32_t size)
{
    return size == V3_SAMPLE_32 ? V3_OK : V3_FALSE;
}

// [ui]
uint32_t V3_API latencySamples(void *s)
{
    return self(s)->latency();
}

// [ui]
v3_result V3_API setupProcessing(void *s, v3_process_setup *setup)
{
    return self(s)->setupProcessing(setup);
}

// [any] Nothing starts or stops: the model is ready whenever the component is active.
v3_result V3_API setProcessing(void *, v3_bool)
{
    return V3_OK;
}

// [audio]
v3_result V3_API process(void *s, v3_process_data *data)
{
    return self(s)->process(data);
}

// [ui] The DC blocker's settling is no tail a host must play out.
uint32_t V3_API tailSamples(void *)
{
    return 0;
}

const v3_audio_processor_cpp kProcessor = {
    {queryInterface, addRef, release},
    {setBusArrangements, busArrangement, canProcessSampleSize, latencySamples, setupProcessing,
     setProcessing, process, tailSamples},
};

// ---- IProcessContextRequirements ----

// [ui] The engine reads nothing of the transport (tempo, position, time signature): the host
// need fill in no field of the process context.
uint32_t V3_API processContextRequirements(void *)
{
    return 0;
}

const v3_process_context_requirements_cpp kContextRequirements = {
    {queryInterface, addRef, release},
    {processContextRequirements},
};

// ---- IEditController ----

// [ui] The component's state, which is this object's own: taken again (the same bank).
v3_result V3_API setControllerComponentState(void *s, v3_bstream **stream)
{
    return self(s)->setState(stream);
}

// [ui] The controller keeps nothing of its own beside the component's state.
v3_result V3_API setControllerState(void *, v3_bstream **)
{
    return V3_OK;
}

v3_result V3_API getControllerState(void *, v3_bstream **)
{
    return V3_OK;
}

// [ui]
int32_t V3_API parameterCount(void *)
{
    return kParameterCount;
}

// [ui]
v3_result V3_API parameterInfo(void *s, int32_t index, v3_param_info *info)
{
    return self(s)->parameterInfo(index, info);
}

// [ui]
v3_result V3_API valueToText(void *s, v3_param_id id, double normalized, v3_str_128 text)
{
    return self(s)->valueToText(id, normalized, text);
}

// [ui]
v3_result V3_API textToValue(void *s, v3_param_id id, int16_t *text, double *normalized)
{
    return self(s)->textToValue(id, text, normalized);
}

// [any] The real value (dB, or the switch's position) of a normalized one.
double V3_API normalizedToPlain(void *, v3_param_id id, double normalized)
{
    float n = 0.f;
    if (!isKnown(id) || !hostValue(normalized, n))
        return 0.0;
    if (id == kBypassId)
        return n >= 0.5f ? 1.0 : 0.0;
    if (id == kPresetId)
        return presetOf(n);
    return normalizedToReal(static_cast<int32_t>(id), n);
}

// [any] The normalized value of a real one, brought into the range.
double V3_API plainToNormalized(void *, v3_param_id id, double plain)
{
    if (!isKnown(id) || std::isnan(plain))
        return 0.0;
    if (id == kBypassId)
        return plain >= 0.5 ? 1.0 : 0.0;
    if (id == kPresetId)
        return presetNormalized(plain <= 0.0 ? 0
                                : plain >= kNumFactoryPresets - 1
                                    ? kNumFactoryPresets - 1
                                    : static_cast<int32_t>(std::floor(plain + 0.5)));
    const int32_t index = static_cast<int32_t>(id);
    const double low = realLowerBound(index), high = realUpperBound(index);
    const double real = plain < low ? low : plain > high ? high : plain;
    return realToNormalized(index, static_cast<float>(real));
}

// [any]
double V3_API getNormalized(void *s, v3_param_id id)
{
    return self(s)->normalized(id);
}

// [ui]
v3_result V3_API setNormalized(void *s, v3_param_id id, double value)
{
    return self(s)->setNormalized(id, value);
}

// [ui]
v3_result V3_API setHandler(void *s, v3_component_handler **handler)
{
    return self(s)->setHandler(handler);
}

// [ui]
v3_plugin_view **V3_API createView(void *s, const char *name)
{
    return static_cast<v3_plugin_view **>(self(s)->createView(name));
}

// ---- IUnitInfo: the root unit with the factory presets as its program list [ui] ----

int32_t V3_API unitCount(void *)
{
    return 1;
}

v3_result V3_API unitInfo(void *, int32_t index, v3_unit_info *info)
{
    if (index != 0 || !info)
        return V3_INVALID_ARG;
    std::memset(info, 0, sizeof *info);
    info->id = 0;
    info->parent_unit_id = -1;
    copyText(info->name, 128, "Root");
    info->program_list_id = kPresetListId;
    return V3_OK;
}

int32_t V3_API programListCount(void *)
{
    return 1;
}

v3_result V3_API programListInfo(void *, int32_t index, v3_program_list_info *info)
{
    if (index != 0 || !info)
        return V3_INVALID_ARG;
    std::memset(info, 0, sizeof *info);
    info->id = kPresetListId;
    copyText(info->name, 128, "Factory presets");
    info->programCount = kNumFactoryPresets;
    return V3_OK;
}

v3_result V3_API programName(void *, int32_t list, int32_t program, v3_str_128 name)
{
    const factory_preset *p = factoryPreset(program);
    if (list != kPresetListId || !p || !name)
        return V3_INVALID_ARG;
    copyText(name, 128, p->name);
    return V3_OK;
}

v3_result V3_API programInfo(void *, int32_t, int32_t, const char *, v3_str_128)
{
    return V3_FALSE; // no attributes beyond the name
}

v3_result V3_API hasPitchNames(void *, int32_t, int32_t)
{
    return V3_FALSE;
}

v3_result V3_API pitchName(void *, int32_t, int32_t, int16_t, v3_str_128)
{
    return V3_FALSE;
}

int32_t V3_API selectedUnit(void *)
{
    return 0;
}

v3_result V3_API selectUnit(void *, int32_t unit)
{
    return unit == 0 ? V3_OK : V3_INVALID_ARG;
}

v3_result V3_API unitByBus(void *, int32_t, int32_t, int32_t, int32_t, int32_t *unit)
{
    if (!unit)
        return V3_INVALID_ARG;
    *unit = 0;
    return V3_OK;
}

v3_result V3_API setUnitProgramData(void *, int32_t, int32_t, v3_bstream **)
{
    return V3_FALSE; // the presets are the table's; no host data is taken
}

const v3_unit_information_cpp kUnitInfo = {
    {queryInterface, addRef, release},
    {unitCount, unitInfo, programListCount, programListInfo, programName, programInfo,
     hasPitchNames, pitchName, selectedUnit, selectUnit, unitByBus, setUnitProgramData},
};

const v3_edit_controller_cpp kController = {
    {queryInterface, addRef, release},
    {initialize, terminate},
    {setControllerComponentState, setControllerState, getControllerState, parameterCount,
     parameterInfo, valueToText, textToValue, normalizedToPlain, plainToNormalized, getNormalized,
     setNormalized, setHandler, createView},
};

} // namespace

void vst3_model::parameterChanged(int32_t index, float value)
{
    if (vst3_editor *e = editor.load(std::memory_order_relaxed))
        e->parameterChanged(index, value);
}

plugin::plugin()
    : componentSlot{&kComponent, this}, processorSlot{&kProcessor, this},
      controllerSlot{&kController, this}, contextSlot{&kContextRequirements, this}, unitSlot{
                                                                                        &kUnitInfo,
                                                                                        this}
{
    model.setStereoIO(true, true);
    gui = new vst3_editor(*this);
    model.editor = gui;
}

plugin::~plugin()
{
    model.editor = nullptr; // the editor goes first
    delete gui;
    setHandler(nullptr);
    if (context)
        v3_cpp_obj_unref(context);
}

void *plugin::create(const v3_tuid iid, v3_result *result)
{
    plugin *p = nullptr;
    try {
        p = new plugin();
    } catch (...) {
        *result = V3_NOMEM; // an allocation failed; the host is told there is no instance
        return nullptr;
    }
    void *obj = nullptr;
    *result = p->query(iid, &obj);
    p->unref(); // the query's reference is the host's
    return obj;
}

v3_result plugin::query(const v3_tuid iid, void **obj)
{
    if (!obj)
        return V3_INVALID_ARG;
    void *found = nullptr;
    if (sameId(iid, v3_funknown_iid) || sameId(iid, v3_plugin_base_iid) ||
        sameId(iid, v3_component_iid))
        found = &componentSlot;
    else if (sameId(iid, v3_audio_processor_iid))
        found = &processorSlot;
    else if (sameId(iid, v3_edit_controller_iid))
        found = &controllerSlot;
    else if (sameId(iid, v3_process_context_requirements_iid))
        found = &contextSlot;
    else if (sameId(iid, v3_unit_information_iid))
        found = &unitSlot;
    *obj = found;
    if (!found)
        return V3_NO_INTERFACE;
    ref();
    return V3_OK;
}

uint32_t plugin::ref()
{
    return references.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32_t plugin::unref()
{
    const uint32_t left = references.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete this;
    return left;
}

v3_funknown **plugin::hostContext() const
{
    return context ? context : factoryHostContext();
}

// Hosts that know the object is both component and controller initialize it once; others
// initialize it through each interface. Each initialize is matched by a terminate; the host's
// context is held from the first to the last.
v3_result plugin::initialize(v3_funknown **hostContext)
{
    if (initializations++ == 0 && hostContext) {
        context = hostContext;
        v3_cpp_obj_ref(context);
    }
    return V3_OK;
}

v3_result plugin::terminate()
{
    if (initializations > 0 && --initializations == 0 && context) {
        v3_cpp_obj_unref(context);
        context = nullptr;
    }
    return V3_OK;
}

// One bus each way, stereo or mono on either side (mono as the VST 2 build's mono path: the
// engine leaves the second channel alone). Not while processing, and nothing else.
v3_result plugin::setBusArrangements(const v3_speaker_arrangement *in, int32_t inCount,
                                     const v3_speaker_arrangement *out, int32_t outCount)
{
    if (active || inCount != 1 || outCount != 1 || !in || !out || !channelsOf(in[0]) ||
        !channelsOf(out[0]))
        return V3_FALSE;
    inputChannels.store(channelsOf(in[0]), relaxed);
    outputChannels.store(channelsOf(out[0]), relaxed);
    model.setStereoIO(channelsOf(in[0]) == 2, channelsOf(out[0]) == 2);
    return V3_OK;
}

v3_result plugin::busArrangement(int32_t direction, int32_t index,
                                 v3_speaker_arrangement *arrangement)
{
    if (index != 0 || !arrangement || (direction != V3_INPUT && direction != V3_OUTPUT))
        return V3_INVALID_ARG;
    const int32_t channels = (direction == V3_INPUT ? inputChannels : outputChannels).load(relaxed);
    *arrangement = channels == 2 ? kStereo : kMono;
    return V3_OK;
}

v3_result plugin::busInfo(int32_t type, int32_t direction, int32_t index, v3_bus_info *info)
{
    if (type != V3_AUDIO || index != 0 || !info ||
        (direction != V3_INPUT && direction != V3_OUTPUT))
        return V3_INVALID_ARG;
    std::memset(info, 0, sizeof *info);
    info->media_type = V3_AUDIO;
    info->direction = direction;
    info->channel_count = (direction == V3_INPUT ? inputChannels : outputChannels).load(relaxed);
    copyText(info->bus_name, 128, direction == V3_INPUT ? "Input" : "Output");
    info->bus_type = V3_MAIN;
    info->flags = V3_DEFAULT_ACTIVE;
    return V3_OK;
}

// The rate reaches the engine now if processing is off, else when it is next switched on. A
// rate the model refuses (acceptsSampleRate) is refused here and changes nothing.
v3_result plugin::setupProcessing(const v3_process_setup *setup)
{
    if (!setup || !acceptsSampleRate(setup->sample_rate))
        return V3_INVALID_ARG;
    if (setup->symbolic_sample_size != V3_SAMPLE_32)
        return V3_FALSE;
    rate = setup->sample_rate;
    if (!active)
        model.setSampleRate(rate);
    return V3_OK;
}

v3_result plugin::setActive(bool on)
{
    if (on && !active)
        model.setSampleRate(rate);
    active = on;
    return V3_OK;
}

void plugin::run(v3_param_changes **changes, float *const *in, float *const *out, int32_t frames,
                 int32_t inCount, int32_t outCount)
{
    v3_param_value_queue **queues[kMaxQueues];
    int32_t points[kMaxQueues];
    int32_t next[kMaxQueues];
    v3_param_id ids[kMaxQueues];
    int32_t count = 0;
    auto apply = [this](v3_param_id id, double value) { hostChange(id, value, false); };
    // A host's lists are read no further than the block can use (usableChanges): a queue for
    // each parameter a few times over, and in each queue a point for each frame and the end.
    const int32_t queueLimit = 4 * kNumParams;
    const int64_t pointLimit = int64_t{frames} + 1;
    int32_t total = changes ? v3_cpp_obj(changes)->get_param_count(changes) : 0;
    if (total > queueLimit)
        total = queueLimit;
    for (int32_t q = 0; q < total; ++q) {
        v3_param_value_queue **queue = v3_cpp_obj(changes)->get_param_data(changes, q);
        if (!queue)
            continue;
        const v3_param_id id = v3_cpp_obj(queue)->get_param_id(queue);
        int32_t n = v3_cpp_obj(queue)->get_point_count(queue);
        if (n > pointLimit)
            n = static_cast<int32_t>(pointLimit);
        if (count < kMaxQueues) {
            queues[count] = queue;
            ids[count] = id;
            points[count] = n;
            next[count] = 0;
            ++count;
            continue;
        }
        for (int32_t p = 0; p < n; ++p) {
            int32_t offset = 0;
            double value = 0;
            if (v3_cpp_obj(queue)->get_point(queue, p, &offset, &value) == V3_OK)
                apply(id, value);
        }
    }

    if (count == 0) {
        // Most blocks bring no change: the whole block in one piece.
        if (in && out && frames > 0) {
            float *blockIn[2] = {in[0], inCount == 2 ? in[1] : nullptr};
            float *blockOut[2] = {out[0], outCount == 2 ? out[1] : nullptr};
            model.processBlock(blockIn, blockOut, frames);
        }
        return;
    }
    int32_t done = 0;
    for (;;) {
        // Every point due at this frame (all that are left at the block's end), in queue order.
        int32_t end = frames;
        for (int32_t q = 0; q < count; ++q) {
            while (next[q] < points[q]) {
                int32_t offset = 0;
                double value = 0;
                if (v3_cpp_obj(queues[q])->get_point(queues[q], next[q], &offset, &value) !=
                    V3_OK) {
                    ++next[q];
                    continue;
                }
                if (offset > done && done < frames) {
                    if (offset < end)
                        end = offset;
                    break;
                }
                apply(ids[q], value);
                ++next[q];
            }
        }
        if (done >= frames)
            break;
        if (in && out) {
            float *pieceIn[2] = {in[0] + done, inCount == 2 ? in[1] + done : nullptr};
            float *pieceOut[2] = {out[0] + done, outCount == 2 ? out[1] + done : nullptr};
            model.processBlock(pieceIn, pieceOut, end - done);
        }
        done = end;
    }
}

// A block: the changes at their offsets and the audio between them. Buffers that are missing
// or short of the arrangement's channels leave the audio alone (the output channels that exist
// are silenced and marked silent) while the changes still apply; a block of no frames only
// applies the changes.
v3_result plugin::process(v3_process_data *data)
{
    if (!data)
        return V3_INVALID_ARG;
    if (data->symbolic_sample_size != V3_SAMPLE_32)
        return V3_INVALID_ARG;
    const int32_t frames = data->nframes > 0 ? data->nframes : 0;
    auto channels = [frames](const v3_audio_bus_buffers *buses, int32_t count, int32_t need) {
        if (!buses || count < 1 || buses[0].num_channels < need || !buses[0].channel_buffers_32)
            return static_cast<float *const *>(nullptr);
        for (int32_t c = 0; c < need; ++c)
            if (!buses[0].channel_buffers_32[c])
                return static_cast<float *const *>(nullptr);
        return frames > 0 ? static_cast<float *const *>(buses[0].channel_buffers_32) : nullptr;
    };
    const int32_t inCount = inputChannels.load(relaxed), outCount = outputChannels.load(relaxed);
    float *const *in = channels(data->inputs, data->num_input_buses, inCount);
    float *const *out = channels(data->outputs, data->num_output_buses, outCount);
    if (in && out) {
        data->outputs[0].channel_silence_bitset = 0;
    } else if (data->outputs && data->num_output_buses > 0 && data->outputs[0].channel_buffers_32) {
        // The channels the host gave, of those the arrangement has, are silenced.
        v3_audio_bus_buffers &bus = data->outputs[0];
        uint64_t silent = 0;
        for (int32_t c = 0; c < outCount && c < bus.num_channels; ++c)
            if (float *channel = bus.channel_buffers_32[c]) {
                std::memset(channel, 0, sizeof(float) * static_cast<size_t>(frames));
                silent |= uint64_t{1} << c;
            }
        bus.channel_silence_bitset = silent;
    }
    run(data->input_params, in, out, frames, inCount, outCount);
    // After a preset: every setting's new value, as a change at the block's start. Nearly every
    // block finds nothing to report: a plain load then, no read-modify-write.
    v3_param_changes **changed = data->output_params;
    if (changed && reportValues.load(relaxed) && reportValues.exchange(false, relaxed))
        for (int32_t i = 0; i < kNumParams; ++i) {
            if (parameterDescriptor(i).kind == param_kind::indicator)
                continue;
            v3_param_id id = static_cast<v3_param_id>(i);
            int32_t at = 0;
            v3_param_value_queue **queue = v3_cpp_obj(changed)->add_param_data(changed, &id, &at);
            if (queue)
                v3_cpp_obj(queue)->add_point(queue, 0, model.normalized(i), &at);
        }
    return V3_OK;
}

// The host's stream as the bank record's: a count the stream reports is handed on as it is, so
// the record's rule judges it (a count past what was asked is a stream error).
int64_t writeTo(void *context, const uint8_t *data, uint64_t size)
{
    auto **stream = static_cast<v3_bstream **>(context);
    int32_t n = 0;
    if (v3_cpp_obj(stream)->write(stream, const_cast<uint8_t *>(data), static_cast<int32_t>(size),
                                  &n) != V3_OK)
        return -1;
    return n;
}

int64_t readFrom(void *context, uint8_t *data, uint64_t size)
{
    auto **stream = static_cast<v3_bstream **>(context);
    int32_t n = 0;
    if (v3_cpp_obj(stream)->read(stream, data, static_cast<int32_t>(size), &n) != V3_OK)
        return -1;
    return n;
}

// The bank record, then one byte: the host's bypass (0 or 1), so that a controller that takes
// the component's state shows it as the processor had it (bank_record::save).
v3_result plugin::getState(v3_bstream **stream)
{
    if (!stream)
        return V3_INVALID_ARG;
    return bank_record::save(model, kStateMagic, {stream, writeTo}) ? V3_OK : V3_FALSE;
}

// The bank record and the bypass byte, or the bank record alone as states saved before the
// bypass hold it (the bypass then off); anything else leaves everything as it was
// (bank_record::load).
v3_result plugin::setState(v3_bstream **stream)
{
    if (!stream)
        return V3_INVALID_ARG;
    if (!bank_record::load(model, kStateMagic, {stream, readFrom}))
        return V3_FALSE;
    if (componentHandler)
        v3_cpp_obj(componentHandler)
            ->restart_component(componentHandler, V3_RESTART_PARAM_VALUES_CHANGED);
    return V3_OK;
}

// A row of the table: its name and unit, a step for each switch position, its default, and
// whether the host may automate or write it (the clip indicator is read-only).
v3_result plugin::parameterInfo(int32_t index, v3_param_info *info)
{
    if (!info || index < 0 || index >= kParameterCount)
        return V3_INVALID_ARG;
    if (!validParameter(index)) {
        // The host's bypass (a switch), then the factory preset (a list of the preset names).
        std::memset(info, 0, sizeof *info);
        info->param_id = static_cast<v3_param_id>(index);
        const bool bypass = info->param_id == kBypassId;
        copyText(info->title, 128, bypass ? "Bypass" : "Preset");
        copyText(info->short_title, 128, bypass ? "Bypass" : "Preset");
        info->step_count = bypass ? 1 : kNumFactoryPresets - 1;
        info->flags = bypass ? V3_PARAM_CAN_AUTOMATE | V3_PARAM_IS_BYPASS
                             : V3_PARAM_IS_LIST | V3_PARAM_PROGRAM_CHANGE;
        info->default_normalised_value = 0.0;
        info->unit_id = 0;
        return V3_OK;
    }
    const param_descriptor &d = parameterDescriptor(index);
    std::memset(info, 0, sizeof *info);
    info->param_id = static_cast<v3_param_id>(index);
    copyText(info->title, 128, d.name);
    copyText(info->short_title, 128, d.name);
    copyText(info->units, 128, d.unit);
    switch (d.kind) {
    case param_kind::gain_db:
        info->step_count = 0;
        break;
    case param_kind::switch_:
        info->step_count = 1;
        break;
    case param_kind::choice:
        info->step_count = d.choiceCount - 1;
        break;
    case param_kind::indicator:
        info->step_count = 1;
        info->flags |= V3_PARAM_READ_ONLY;
        break;
    }
    if (d.automatable)
        info->flags |= V3_PARAM_CAN_AUTOMATE;
    info->default_normalised_value = defaultNormalized(index);
    info->unit_id = 0; // the root unit
    return V3_OK;
}

// The display the model shows for a normalized value (without the unit, which the host shows
// from the parameter's info).
v3_result plugin::valueToText(v3_param_id id, double normalized, int16_t *text)
{
    float n = 0.f;
    if (!isKnown(id) || !text || !hostValue(normalized, n))
        return V3_INVALID_ARG;
    if (id == kBypassId) {
        copyText(text, 128, n >= 0.5f ? "On" : "Off");
        return V3_OK;
    }
    if (id == kPresetId) {
        copyText(text, 128, factoryPreset(presetOf(n))->name);
        return V3_OK;
    }
    const int32_t index = static_cast<int32_t>(id);
    char display[64];
    displayText(index, normalizedToReal(index, n), display);
    copyText(text, 128, display);
    return V3_OK;
}

// A host's text read by the model's rule for hosts' texts (readHostText): numbers, and a switch's
// display texts, so that every text valueToText shows reads back; the model is not touched.
v3_result plugin::textToValue(v3_param_id id, const int16_t *text, double *normalized)
{
    if (!isKnown(id) || !text || !normalized)
        return V3_INVALID_ARG;
    char typed[128];
    copyText(typed, sizeof typed, text);
    if (id == kBypassId) {
        // The texts valueToText shows.
        if (std::strcmp(typed, "On") != 0 && std::strcmp(typed, "Off") != 0)
            return V3_FALSE;
        *normalized = std::strcmp(typed, "On") == 0 ? 1.0 : 0.0;
        return V3_OK;
    }
    if (id == kPresetId) {
        for (int32_t p = 0; p < kNumFactoryPresets; ++p)
            if (std::strcmp(typed, factoryPreset(p)->name) == 0) {
                *normalized = presetNormalized(p);
                return V3_OK;
            }
        return V3_FALSE;
    }
    const int32_t index = static_cast<int32_t>(id);
    const text_value value = readHostText(index, typed, model.real(index));
    if (!value.accepted)
        return V3_FALSE;
    *normalized = realToNormalized(index, value.real);
    return V3_OK;
}

double plugin::normalized(v3_param_id id)
{
    if (id == kBypassId)
        return model.bypassed() ? 1.0 : 0.0;
    if (id == kPresetId)
        return presetNormalized(preset.load(relaxed));
    return isParameter(id) ? model.normalized(static_cast<int32_t>(id)) : 0.0;
}

// A host's value, from the controller or in a block. A preset chosen sets every parameter; the
// processor's copy of a choice the controller already made is not applied a second time (it
// would undo an edit made between the two).
bool plugin::hostChange(v3_param_id id, double value, bool fromController)
{
    float n = 0.f;
    if (!isKnown(id) || !hostValue(value, n))
        return false;
    if (id == kBypassId) {
        model.setBypass(n >= 0.5f);
    } else if (id == kPresetId) {
        const int32_t p = presetOf(n);
        if (fromController || p != preset.load(relaxed)) {
            preset.store(p, relaxed);
            model.applyPreset(p);
            reportValues.store(true, relaxed);
        }
    } else {
        model.setNormalized(static_cast<int32_t>(id), n);
    }
    return true;
}

// The host's value is the model's at once, so a state saved before the next block holds it. A
// chosen preset's values reach the host as the next block's output changes (a restart asked for
// from inside this call would wait for ever in a host that holds its lock around it).
v3_result plugin::setNormalized(v3_param_id id, double value)
{
    if (!hostChange(id, value, true))
        return V3_INVALID_ARG;
    // HQ's factor moved the delay: the host hears of it and asks getLatencySamples again.
    if (kOversampledVariant && id == static_cast<v3_param_id>(kOversampling) &&
        model.latency() != reportedLatency.load(relaxed) && componentHandler)
        v3_cpp_obj(componentHandler)
            ->restart_component(componentHandler, V3_RESTART_LATENCY_CHANGED);
    return V3_OK;
}

uint32_t plugin::latency()
{
    const int32_t delay = model.latency();
    reportedLatency.store(delay, relaxed);
    return static_cast<uint32_t>(delay);
}

v3_result plugin::setHandler(v3_component_handler **handler)
{
    if (handler == componentHandler)
        return V3_OK;
    if (handler)
        v3_cpp_obj_ref(handler);
    if (componentHandler)
        v3_cpp_obj_unref(componentHandler);
    componentHandler = handler;
    return V3_OK;
}

void *plugin::createView(const char *name)
{
    return gui ? gui->createView(name) : nullptr;
}

} // namespace vst3_tube
