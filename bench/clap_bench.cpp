// clap_bench: the CLAP file against the VST 2 file on the same signal and settings (drive 6 dB,
// voicing C, levelling on; 512-frame blocks at 44.1 kHz): nanoseconds per stereo frame of each and
// their ratio. A program that prints figures, not a test.
#include <clap/entry.h>
#include <clap/events.h>
#include <clap/host.h>
#include <clap/plugin-factory.h>
#include <clap/plugin.h>
#include <clap/process.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/format_bench.h"
#include "clap/host/clap_file.h"
#include "core/plugin_info.h"

namespace {

using namespace format_bench;

// ---- The CLAP side: a host that offers nothing ----

const clap_host_t kClapHost = {
    CLAP_VERSION_INIT,
    nullptr,
    "clap_bench",
    plugin_info::kVendor,
    "",
    "1",
    [](const clap_host_t *, const char *) -> const void * { return nullptr; },
    [](const clap_host_t *) {},
    [](const clap_host_t *) {},
    [](const clap_host_t *) {}};

// The list's ctx points at the object that holds it, and the callbacks reach the vector through
// it. A copied or moved param_events would keep the old address, so each one stays where it was
// made.
struct param_events {
    std::vector<clap_event_param_value_t> events;
    clap_input_events_t list{
        this,
        [](const clap_input_events_t *l) {
            return static_cast<uint32_t>(static_cast<param_events *>(l->ctx)->events.size());
        },
        [](const clap_input_events_t *l, uint32_t i) -> const clap_event_header_t * {
            return &static_cast<param_events *>(l->ctx)->events[i].header;
        }};
    // The zeroed header leaves time at 0, so the change applies from the first frame of the block.
    // A further add can reallocate the vector and invalidate header pointers already handed out,
    // so the list is filled before processing starts.
    void add(clap_id id, double value)
    {
        clap_event_param_value_t e{};
        e.header.size = sizeof e;
        e.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
        e.header.type = CLAP_EVENT_PARAM_VALUE;
        e.param_id = id;
        e.note_id = -1;
        // In CLAP, -1 is a wildcard: the value addresses the whole plug-in and no single note,
        // port, channel or key.
        e.port_index = e.channel = e.key = -1;
        e.value = value;
        events.push_back(e);
    }
};

// Returning true tells the plug-in that its event was accepted; the event is then dropped.
const clap_output_events_t kNoOutput = {
    nullptr, [](const clap_output_events_t *, const clap_event_header_t *) { return true; }};

} // namespace

int main(int argc, char **argv)
{
    run r;
    if (const int status = startRun("clap_bench", argc, argv, r))
        return status;
    const std::string &dir = r.dir;
    auto &in = r.in;
    auto &out = r.out;
    const std::string clapPath = dir + "../clap/" + plugin_info::kName + ".clap";

    // CLAP: the same settings in real units, given with the first block.
    clap_file clapFile;
    // init must succeed before get_factory may be called, and the short circuit keeps entry() from
    // being used after a failed load.
    if (!clapFile.load(clapPath) || !clapFile.entry()->init(clapPath.c_str())) {
        std::fprintf(stderr, "clap_bench: %s\n", clapFile.error().c_str());
        return 1;
    }
    const auto *factory = static_cast<const clap_plugin_factory_t *>(
        clapFile.entry()->get_factory(CLAP_PLUGIN_FACTORY_ID));
    const clap_plugin_t *plugin =
        factory ? factory->create_plugin(factory, &kClapHost, plugin_info::kClapId) : nullptr;
    // CLAP requires this order, and the first failure skips the rest. Activation promises blocks
    // of 1 to kBlock frames, so no larger block may be passed to process.
    if (!plugin || !plugin->init(plugin) || !plugin->activate(plugin, kRate, 1, kBlock) ||
        !plugin->start_processing(plugin)) {
        std::fprintf(stderr, "clap_bench: %s made no running instance\n", clapPath.c_str());
        return 1;
    }
    param_events settings;
    settings.add(1, 6.0);
    settings.add(3, 1.0);
    settings.add(4, 1.0);
    param_events none;
    bool first = true;
    const double clapNs = timeRounds(in, out, [&](float **i, float **o, uint32_t n) {
        // The closing zeros are the latency and the constant mask; an empty mask marks neither
        // channel as constant.
        clap_audio_buffer_t input{i, nullptr, 2, 0, 0};
        clap_audio_buffer_t output{o, nullptr, 2, 0, 0};
        clap_process_t p{};
        p.frames_count = n;
        // -1 means that the host keeps no steady sample counter.
        p.steady_time = -1;
        p.audio_inputs = &input;
        p.audio_outputs = &output;
        p.audio_inputs_count = 1;
        p.audio_outputs_count = 1;
        // The instance keeps its parameter values, so one delivery is enough and later blocks
        // carry an empty list.
        p.in_events = first ? &settings.list : &none.list;
        p.out_events = &kNoOutput;
        first = false;
        plugin->process(plugin, &p);
    });
    // Teardown mirrors the setup: the instance is destroyed before deinit, which ends the entry it
    // came from.
    plugin->stop_processing(plugin);
    plugin->deactivate(plugin);
    plugin->destroy(plugin);
    clapFile.entry()->deinit();

    return finishRun(r, "CLAP", clapPath, 40, clapNs, "CLAP / VST 2: %.3fx; outputs %s\n");
}
