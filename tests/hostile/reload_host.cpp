// A host that links no drawing or window library of its own (as most hosts' scanners and many
// hosts do): loads the plug-in, opens its editor into a given X window, closes and unloads it,
// over and over, and prints how its resident memory grew. Anything the plug-in's libraries
// leave behind when they are unloaded with it shows here, where no copy of them stays loaded.
// Usage: hostile_reload_host PLUGIN PARENT_WINDOW CYCLES WARM_UP
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/memory.h"
#include "vst2/host/plugin_file.h"

namespace {

VstIntPtr VSTCALLBACK reloadHostCallback(AEffect *, VstInt32 opcode, VstInt32, VstIntPtr, void *,
                                         float)
{
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

VstIntPtr dispatch(AEffect *effect, VstInt32 opcode, void *ptr = nullptr)
{
    return effect->dispatcher(effect, opcode, 0, 0, ptr, 0.f);
}

long residentKb()
{
    return test_support::residentBytes() / 1024;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: hostile_reload_host PLUGIN PARENT_WINDOW CYCLES WARM_UP\n");
        return 2;
    }
    const std::string path = argv[1];
    const uintptr_t parent = std::strtoull(argv[2], nullptr, 0);
    const int cycles = std::atoi(argv[3]), warmUp = std::atoi(argv[4]);
    // The point of this host: the plug-in's libraries come and go with it.
    if (dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD) ||
        dlopen("libcairo.so.2", RTLD_NOW | RTLD_NOLOAD)) {
        std::fprintf(stderr, "this host has libX11 or libcairo loaded before the plug-in\n");
        return 2;
    }
    long warm = 0;
    for (int i = 0; i < cycles; ++i) {
        if (i == warmUp)
            warm = residentKb();
        plugin_file file;
        if (!file.load(path)) {
            std::fprintf(stderr, "%s\n", file.error().c_str());
            return 2;
        }
        AEffect *effect = file.entry()(reloadHostCallback);
        if (!effect) {
            std::fprintf(stderr, "the entry function gave no effect\n");
            return 2;
        }
        dispatch(effect, effOpen);
        if (dispatch(effect, effEditOpen, reinterpret_cast<void *>(parent)) != 1) {
            std::fprintf(stderr, "the editor did not open in cycle %d\n", i);
            return 2;
        }
        for (int k = 0; k < 3; ++k)
            dispatch(effect, effEditIdle);
        dispatch(effect, effEditClose);
        dispatch(effect, effClose);
    }
    const long after = residentKb();
    std::printf("resident memory of a host without drawing libraries over %d load-open-close-"
                "unload cycles: %ld kB after %d, %ld kB after %d (%+ld kB)\n",
                cycles - warmUp, warm, warmUp, after, cycles, after - warm);
    std::printf("growth_kb=%ld\n", after - warm);
    return 0;
}
