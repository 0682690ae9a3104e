// The VST 3 plug-in object: one class that is the component, the audio processor and the edit
// controller at once (a single component: the host needs no connection between two objects),
// an adapter over tube_model. The factory (vst3/vst3_entry.cpp) makes it.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/tube_model.h"
#include "vst3/vst3_interface.h"

namespace vst3_tube {

class vst3_editor;

// The model, whose changes the editor follows.
class vst3_model : public tube_model {
public:
    std::atomic<vst3_editor *> editor{nullptr};

protected:
    // [any]
    void parameterChanged(int32_t index, float value) override;
};

class plugin {
public:
    // [ui] A new object with one reference, for the interface iid; nullptr (and *result set)
    // when its storage cannot be made or it has no such interface.
    static void *create(const v3_tuid iid, v3_result *result);

    // [any] The interfaces by ID: one reference more, or V3_NO_INTERFACE and *obj null.
    v3_result query(const v3_tuid iid, void **obj);
    uint32_t ref();   // [any]
    uint32_t unref(); // [any] The last reference deletes the object.

    // [ui] The host's context from initialize, or the factory's (nullptr when neither).
    v3_funknown **hostContext() const;
    // [ui] The host's handler for the editor's edits (nullptr before the host sets one).
    v3_component_handler **handler() const { return componentHandler; }
    vst3_model &effect() { return model; }
    vst3_editor &editor() { return *gui; }

    // ---- What the interfaces' functions do (vst3_plugin.cpp) ----
    v3_result initialize(v3_funknown **context);                                    // [ui]
    v3_result terminate();                                                          // [ui]
    v3_result setBusArrangements(const v3_speaker_arrangement *in, int32_t inCount, // [ui]
                                 const v3_speaker_arrangement *out, int32_t outCount);
    v3_result busArrangement(int32_t direction, int32_t index, v3_speaker_arrangement *); // [ui]
    v3_result busInfo(int32_t type, int32_t direction, int32_t index, v3_bus_info *);     // [ui]
    v3_result setupProcessing(const v3_process_setup *setup);                             // [ui]
    v3_result setActive(bool active);                                                     // [ui]
    v3_result process(v3_process_data *data);                                             // [audio]
    v3_result setState(v3_bstream **stream);                                              // [ui]
    v3_result getState(v3_bstream **stream);                                              // [ui]
    v3_result parameterInfo(int32_t index, v3_param_info *info);                          // [ui]
    v3_result valueToText(v3_param_id id, double normalized, int16_t *text);              // [ui]
    v3_result textToValue(v3_param_id id, const int16_t *text, double *normalized);       // [ui]
    double normalized(v3_param_id id);                                                    // [any]
    v3_result setNormalized(v3_param_id id, double value);                                // [ui]
    v3_result setHandler(v3_component_handler **handler);                                 // [ui]
    // [ui] The output's delay (HQ's filters at its factor; 0 for OrvelleTube), as now reported.
    uint32_t latency();
    void *createView(const char *name); // [ui]

private:
    plugin();
    ~plugin();
    plugin(const plugin &) = delete;
    plugin &operator=(const plugin &) = delete;

    // [any] A host's normalized value of any parameter (the table's, the bypass, the preset);
    // false for an unknown id or a NaN.
    bool hostChange(v3_param_id id, double value, bool fromController);
    // [audio] The changes of one block applied at their offsets, the audio between them.
    void run(v3_param_changes **changes, float *const *in, float *const *out, int32_t frames,
             int32_t inCount, int32_t outCount);

    std::atomic<uint32_t> references{1};
    interface_slot<plugin> componentSlot;
    interface_slot<plugin> processorSlot;
    interface_slot<plugin> controllerSlot;
    interface_slot<plugin> contextSlot;
    interface_slot<plugin> unitSlot;
    vst3_model model;
    vst3_editor *gui = nullptr;
    v3_funknown **context = nullptr;
    v3_component_handler **componentHandler = nullptr;
    // The delay getLatencySamples last answered: a change of HQ's factor that moves it asks the
    // host for a restart.
    std::atomic<int32_t> reportedLatency{0};
    int32_t initializations = 0;
    bool active = false;
    // The channels of each side: 1 (mono) or 2 (stereo); set on the host's main thread while
    // processing is off, read by the audio thread.
    std::atomic<int32_t> inputChannels{2};
    std::atomic<int32_t> outputChannels{2};
    // The factory preset last chosen (0 until one is).
    std::atomic<int32_t> preset{0};
    // A preset changed the settings: the next block reports their values to the host.
    std::atomic<bool> reportValues{false};
    // The host's rate from setupProcessing, taken when processing is switched on.
    double rate = 44100.0;
};

// [ui] The context the host gave the factory (IPluginFactory3::setHostContext), or nullptr.
v3_funknown **factoryHostContext();

} // namespace vst3_tube
