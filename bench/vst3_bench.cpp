// vst3_bench: the VST 3 bundle against the VST 2 file on the same signal and settings (drive
// 6 dB, voicing C, levelling on; 512-frame blocks at 44.1 kHz): nanoseconds per stereo frame of
// each and their ratio. A program that prints figures, not a test.
#include <travesty/audio_processor.h>
#include <travesty/component.h>
#include <travesty/edit_controller.h>
#include <travesty/factory.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/format_bench.h"
#include "core/plugin_info.h"
#include "vst3/host/vst3_module.h"

namespace {

using namespace format_bench;

} // namespace

// Brings up the VST 3 instance step by step, times it through timeRounds, takes it down in reverse
// and hands the figure to finishRun, whose result is the exit status. A failed step before the
// timing prints to stderr and returns 1.
int main(int argc, char **argv)
{
    run r;
    if (const int status = startRun("vst3_bench", argc, argv, r))
        return status;
    const std::string &dir = r.dir;
    auto &in = r.in;
    auto &out = r.out;
    // No separator is added after dir, so it must be empty or end in one: "build/" gives
    // "build/../vst3/".
    const std::string vst3Path = vst3_host::module_file::modulePath(
        dir + "../vst3/" + plugin_info::kName + ".vst3/", plugin_info::kName);

    // VST 3: the same normalized values through the controller, before processing starts.
    vst3_host::module_file module;
    if (!module.load(vst3Path)) {
        std::fprintf(stderr, "vst3_bench: %s\n", module.error().c_str());
        return 1;
    }
    v3_plugin_factory **factory = module.factory();
    v3_class_info info{};
    void *obj = nullptr;
    // The order matters: get_class_info fills info, whose class_id create_instance then reads.
    // Class 0 is the one measured.
    if (!factory || v3_cpp_obj(factory)->get_class_info(factory, 0, &info) != V3_OK ||
        v3_cpp_obj(factory)->create_instance(factory, info.class_id, v3_component_iid, &obj) !=
            V3_OK) {
        std::fprintf(stderr, "vst3_bench: %s made no instance\n", vst3Path.c_str());
        return 1;
    }
    auto **component = static_cast<v3_component **>(obj);
    v3_audio_processor **processor = nullptr;
    v3_edit_controller **controller = nullptr;
    v3_cpp_obj_initialize(component, nullptr);
    // Each successful query adds a reference, which is why processor and controller are released
    // separately from component below.
    v3_cpp_obj_query_interface(component, v3_audio_processor_iid, &processor);
    v3_cpp_obj_query_interface(component, v3_edit_controller_iid, &controller);
    if (!processor || !controller) {
        std::fprintf(stderr, "vst3_bench: %s lacks its interfaces\n", vst3Path.c_str());
        return 1;
    }
    v3_cpp_obj(controller)->set_parameter_normalised(controller, 1, 0.5);
    v3_cpp_obj(controller)->set_parameter_normalised(controller, 3, 0.5);
    v3_cpp_obj(controller)->set_parameter_normalised(controller, 4, 1.0);
    // The setup comes before activation, as VST 3 requires; kBlock is the largest block that
    // process may then be given.
    v3_process_setup setup{V3_REALTIME, V3_SAMPLE_32, kBlock, kRate};
    v3_cpp_obj(processor)->setup_processing(processor, &setup);
    v3_cpp_obj(component)->set_active(component, 1);
    v3_cpp_obj(processor)->set_processing(processor, 1);
    // The structs are built anew in each call, so filling them is part of the callback's cost.
    const double vst3Ns = timeRounds(in, out, [processor](float **i, float **o, int32_t n) {
        v3_audio_bus_buffers input{};
        input.num_channels = 2;
        input.channel_buffers_32 = i;
        v3_audio_bus_buffers output{};
        output.num_channels = 2;
        output.channel_buffers_32 = o;
        // Zeroed, so the parameter changes, events and context stay null: the settings made above
        // hold for the whole run.
        v3_process_data d{};
        d.process_mode = V3_REALTIME;
        d.symbolic_sample_size = V3_SAMPLE_32;
        d.nframes = n;
        d.num_input_buses = 1;
        d.num_output_buses = 1;
        d.inputs = &input;
        d.outputs = &output;
        v3_cpp_obj(processor)->process(processor, &d);
    });
    // Processing stops before deactivation, and terminate comes before the component's last
    // reference goes. The module, a local of main, outlives them all.
    v3_cpp_obj(processor)->set_processing(processor, 0);
    v3_cpp_obj(component)->set_active(component, 0);
    v3_cpp_obj_unref(processor);
    v3_cpp_obj_unref(controller);
    v3_cpp_obj_terminate(component);
    v3_cpp_obj_unref(component);

    return finishRun(r, "VST 3", vst3Path, 48, vst3Ns, "ratio VST 3 / VST 2: %.3f; outputs %s\n");
}
