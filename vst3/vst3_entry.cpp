// The VST 3 module's entry: GetPluginFactory and the factory (IPluginFactory, 2 and 3) with its
// one class, and the module's load and unload calls (ModuleEntry and ModuleExit on Linux, InitDll
// and ExitDll on Windows). The module exports these names and nothing else.
#include <atomic>
#include <cstdio>
#include <cstring>

#include "core/plugin_info.h"
#include "vst3/vst3_interface.h"
#include "vst3/vst3_plugin.h"

#if defined(_WIN32)
#define VST3_EXPORT extern "C" // exported by name through export.def
#else
#define VST3_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace vst3_tube {

namespace {

// What the class is, as hosts sort plug-ins: an audio effect of the distortion kind.
constexpr const char *kCategory = "Audio Module Class";
constexpr const char *kSubCategories = "Fx|Distortion";
// The interfaces' version these declarations follow.
constexpr const char *kSdkVersion = "VST 3.7.2";
constexpr int32_t kManyInstances = 0x7FFFFFFF;
constexpr int32_t kUnicode = 0x10;

// The host's context from setHostContext, held until the module unloads or another comes.
std::atomic<v3_funknown **> hostContext{nullptr};

// ---- FUnknown: the factory is one static object [any] ----

v3_result V3_API factoryQuery(void *self, const v3_tuid iid, void **obj)
{
    if (!obj)
        return V3_INVALID_ARG;
    if (sameId(iid, v3_funknown_iid) || sameId(iid, v3_plugin_factory_iid) ||
        sameId(iid, v3_plugin_factory_2_iid) || sameId(iid, v3_plugin_factory_3_iid)) {
        *obj = self;
        return V3_OK;
    }
    *obj = nullptr;
    return V3_NO_INTERFACE;
}

uint32_t V3_API factoryRef(void *)
{
    return 1;
}

uint32_t V3_API factoryUnref(void *)
{
    return 1;
}

// ---- IPluginFactory [ui] ----

v3_result V3_API factoryInfo(void *, v3_factory_info *info)
{
    if (!info)
        return V3_INVALID_ARG;
    std::memset(info, 0, sizeof *info);
    std::snprintf(info->vendor, sizeof info->vendor, "%s", plugin_info::kVendor);
    info->flags = kUnicode;
    return V3_OK;
}

int32_t V3_API classCount(void *)
{
    return 1;
}

v3_result V3_API classInfo(void *, int32_t index, v3_class_info *info)
{
    if (index != 0 || !info)
        return V3_INVALID_ARG;
    std::memset(info, 0, sizeof *info);
    classId(info->class_id);
    info->cardinality = kManyInstances;
    std::snprintf(info->category, sizeof info->category, "%s", kCategory);
    std::snprintf(info->name, sizeof info->name, "%s", plugin_info::kName);
    return V3_OK;
}

v3_result V3_API createInstance(void *, const v3_tuid cid, const v3_tuid iid, void **instance)
{
    if (!instance)
        return V3_INVALID_ARG;
    *instance = nullptr;
    v3_tuid ours;
    classId(ours);
    if (!sameId(cid, ours))
        return V3_NO_INTERFACE;
    v3_result result = V3_OK;
    *instance = plugin::create(iid, &result);
    return result;
}

// ---- IPluginFactory2 [ui] ----

v3_result V3_API classInfo2(void *, int32_t index, v3_class_info_2 *info)
{
    if (index != 0 || !info)
        return V3_INVALID_ARG;
    std::memset(info, 0, sizeof *info);
    classId(info->class_id);
    info->cardinality = kManyInstances;
    std::snprintf(info->category, sizeof info->category, "%s", kCategory);
    std::snprintf(info->name, sizeof info->name, "%s", plugin_info::kName);
    info->class_flags = 0; // the controller is the component: not distributable
    std::snprintf(info->sub_categories, sizeof info->sub_categories, "%s", kSubCategories);
    std::snprintf(info->vendor, sizeof info->vendor, "%s", plugin_info::kVendor);
    std::snprintf(info->version, sizeof info->version, "%s", plugin_info::kVersionText);
    std::snprintf(info->sdk_version, sizeof info->sdk_version, "%s", kSdkVersion);
    return V3_OK;
}

// ---- IPluginFactory3 [ui] ----

v3_result V3_API classInfoUtf16(void *, int32_t index, v3_class_info_3 *info)
{
    if (index != 0 || !info)
        return V3_INVALID_ARG;
    std::memset(info, 0, sizeof *info);
    classId(info->class_id);
    info->cardinality = kManyInstances;
    std::snprintf(info->category, sizeof info->category, "%s", kCategory);
    copyText(info->name, 64, plugin_info::kName);
    info->class_flags = 0;
    std::snprintf(info->sub_categories, sizeof info->sub_categories, "%s", kSubCategories);
    copyText(info->vendor, 64, plugin_info::kVendor);
    copyText(info->version, 64, plugin_info::kVersionText);
    copyText(info->sdk_version, 64, kSdkVersion);
    return V3_OK;
}

v3_result V3_API setHostContext(void *, v3_funknown **context)
{
    if (context)
        v3_cpp_obj_ref(context);
    if (v3_funknown **old = hostContext.exchange(context))
        v3_cpp_obj_unref(old);
    return V3_OK;
}

const v3_plugin_factory_cpp kFactory = {
    {factoryQuery, factoryRef, factoryUnref},
    {factoryInfo, classCount, classInfo, createInstance},
    {classInfo2},
    {classInfoUtf16, setHostContext},
};

// The factory as the host holds it: a pointer to its table.
struct factory_slot {
    const void *functions;
};
factory_slot factorySlot{&kFactory};

// [ui] The module is unloaded: the host's context is let go.
bool moduleExit()
{
    if (v3_funknown **old = hostContext.exchange(nullptr))
        v3_cpp_obj_unref(old);
    return true;
}

} // namespace

v3_funknown **factoryHostContext()
{
    return hostContext.load();
}

} // namespace vst3_tube

// [ui] The factory, the same object at every call.
VST3_EXPORT void *V3_API GetPluginFactory()
{
    return &vst3_tube::factorySlot;
}

#if defined(_WIN32)
// [ui] After the module is loaded and before it is unloaded.
VST3_EXPORT bool V3_API InitDll()
{
    return true;
}

VST3_EXPORT bool V3_API ExitDll()
{
    return vst3_tube::moduleExit();
}
#else
// [ui] After the module is loaded and before it is unloaded.
VST3_EXPORT bool ModuleEntry(void *)
{
    return true;
}

VST3_EXPORT bool ModuleExit()
{
    return vst3_tube::moduleExit();
}
#endif
