// lv2_bench: the LV2 DSP binary against the VST 2 file on the same signal and settings (drive
// 6 dB, voicing C, levelling on; 512-frame blocks at 44.1 kHz, or the block size the argument
// names): nanoseconds per stereo frame of each and their ratio. A program that prints figures,
// not a test. Linux only: it loads the binary with dlopen, as an LV2 host does.
#include <lv2/core/lv2.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/format_bench.h"
#include "core/parameter_table.h"
#include "core/parameters.h"
#include "core/plugin_info.h"

namespace {

using namespace format_bench;

// The ports as the bundle's description publishes them: the control inputs in the parameter
// table's order, the two level outputs, in L, in R, out L, out R, then the host's bypass.
constexpr uint32_t kControls = lv2ControlInputCount();
constexpr uint32_t kFirstAudioPort = kControls + 2;
constexpr uint32_t kEnabledPort = kFirstAudioPort + 4;

} // namespace

int main(int argc, char **argv)
{
    run r;
    if (const int status = startRun("lv2_bench", argc, argv, r))
        return status;
    const std::string &dir = r.dir;
    auto &in = r.in;
    auto &out = r.out;
    const std::string lv2Path =
        dir + "../lv2/" + plugin_info::kName + ".lv2/" + plugin_info::kName + "_dsp.so";

    void *module = dlopen(lv2Path.c_str(), RTLD_NOW | RTLD_LOCAL);
    const auto entry =
        module ? reinterpret_cast<LV2_Descriptor_Function>(dlsym(module, "lv2_descriptor"))
               : nullptr;
    const LV2_Descriptor *descriptor = nullptr;
    for (uint32_t i = 0; entry && (descriptor = entry(i)) != nullptr; ++i)
        if (std::strcmp(descriptor->URI, plugin_info::kLv2StereoUri) == 0)
            break;
    const LV2_Feature *const noFeatures[] = {nullptr};
    LV2_Handle instance =
        descriptor ? descriptor->instantiate(descriptor, kRate, dir.c_str(), noFeatures) : nullptr;
    if (!instance) {
        std::fprintf(stderr, "lv2_bench: %s made no stereo instance\n", lv2Path.c_str());
        return 1;
    }
    // The controls in real units, as a host's ports hold them: the real forms of the VST 2 file's
    // normalized values (the defaults, drive 0.5, voicing 0.5, levelling 1); the level outputs go
    // nowhere.
    float controls[kFirstAudioPort] = {};
    for (uint32_t port = 0; port < kControls; ++port) {
        const int32_t param = lv2PortParameter(port);
        const float normalized = param == 1 || param == 3 ? 0.5f
                                 : param == 4             ? 1.0f
                                                          : defaultNormalized(param);
        controls[port] = normalizedToReal(param, normalized);
    }
    for (uint32_t port = 0; port < kFirstAudioPort; ++port)
        descriptor->connect_port(instance, port, &controls[port]);
    float enabled = 1.0f; // processing, not bypassed
    descriptor->connect_port(instance, kEnabledPort, &enabled);
    if (descriptor->activate)
        descriptor->activate(instance);
    const double lv2Ns = timeRounds(in, out, [&](float **i, float **o, int32_t n) {
        descriptor->connect_port(instance, kFirstAudioPort, i[0]);
        descriptor->connect_port(instance, kFirstAudioPort + 1, i[1]);
        descriptor->connect_port(instance, kFirstAudioPort + 2, o[0]);
        descriptor->connect_port(instance, kFirstAudioPort + 3, o[1]);
        descriptor->run(instance, static_cast<uint32_t>(n));
    });
    if (descriptor->deactivate)
        descriptor->deactivate(instance);
    descriptor->cleanup(instance);
    dlclose(module);

    return finishRun(r, "LV2", lv2Path, 56, lv2Ns, "LV2 / VST 2: %.3fx; outputs %s\n");
}
