// The plug-in's entry function: the host passes its callback and receives the effect's record.
#include <new>

#include "vst2/app_effect.h"

#if defined(_WIN32)
#define VST_EXPORT __declspec(dllexport)
#else
#define VST_EXPORT __attribute__((visibility("default")))
#endif

// [ui] Called once per plug-in instance.
extern "C" VST_EXPORT AEffect *VSTPluginMain(audioMasterCallback host)
{
    if (!host || host(nullptr, audioMasterVersion, 0, 0, nullptr, 0) == 0)
        return nullptr;
    try {
        app_effect *effect = new app_effect(host);
        return effect->getAeffect();
    } catch (...) {
        return nullptr; // an allocation failed; whatever was built has been released
    }
}

#if !defined(_WIN32)
// Older hosts look the entry up as "main"; C++ reserves that name, so the symbol gets it by label.
extern "C" VST_EXPORT AEffect *vstMainAlias(audioMasterCallback host) __asm__("main");
AEffect *vstMainAlias(audioMasterCallback host)
{
    return VSTPluginMain(host);
}
#endif
