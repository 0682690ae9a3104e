// A plug-in module that fails in one way, chosen at build time, for the host's error paths.
#include "vst2/aeffect.h"

#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

#if defined(FAULT_NULL_EFFECT)
// The entry function declines to make an effect.
TEST_EXPORT AEffect *VSTPluginMain(audioMasterCallback)
{
    return nullptr;
}
#elif defined(FAULT_BAD_MAGIC)
// The entry function returns a record that is not a VST 2 effect.
TEST_EXPORT AEffect *VSTPluginMain(audioMasterCallback)
{
    static AEffect record{};
    record.magic = vstFourCC('N', 'o', 'p', 'e');
    return &record;
}
#else
// No entry function at all, only an unrelated symbol.
TEST_EXPORT int notAnEntry()
{
    return 0;
}
#endif
