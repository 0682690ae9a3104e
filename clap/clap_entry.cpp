// The CLAP module's entry: init and deinit counted, the plug-in factory with one descriptor, the
// preset discovery factory.
#include <clap/entry.h>
#include <clap/plugin-factory.h>

#include <atomic>
#include <cstring>

#include "clap/clap_ext.h"
#include "clap/clap_plugin.h"
#include "core/plugin_info.h"

namespace {

// How many init calls deinit has not answered yet. The module keeps no other global state, so
// init and deinit may come in any order and any number of times: the count never goes below 0.
std::atomic<int> initCount{0};

// [ui] The host loaded the module.
bool CLAP_ABI entryInit(const char *)
{
    initCount.fetch_add(1, std::memory_order_relaxed);
    return true;
}

// [ui] The host is done with the module.
void CLAP_ABI entryDeinit()
{
    int n = initCount.load(std::memory_order_relaxed);
    while (n > 0 && !initCount.compare_exchange_weak(n, n - 1, std::memory_order_relaxed)) {
    }
}

// [any] One plug-in.
uint32_t CLAP_ABI pluginCount(const clap_plugin_factory_t *)
{
    return 1;
}

// [any] Its descriptor; nullptr for any other index.
const clap_plugin_descriptor_t *CLAP_ABI pluginDescriptor(const clap_plugin_factory_t *,
                                                          uint32_t index)
{
    return index == 0 ? &clap_tube::descriptor() : nullptr;
}

// [ui] An instance of the plug-in by its id; nullptr for another id or a missing host.
const clap_plugin_t *CLAP_ABI createPlugin(const clap_plugin_factory_t *, const clap_host_t *host,
                                           const char *id)
{
    if (!host || !id || std::strcmp(id, plugin_info::kClapId) != 0)
        return nullptr;
    return clap_tube::createInstance(host);
}

const clap_plugin_factory_t kFactory = {pluginCount, pluginDescriptor, createPlugin};

// [any] The plug-in factory or the preset discovery factory (by its id or the draft's); nullptr
// for a factory this module does not have.
const void *CLAP_ABI entryFactory(const char *id)
{
    if (id && std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) == 0)
        return &kFactory;
    if (id && (std::strcmp(id, CLAP_PRESET_DISCOVERY_FACTORY_ID) == 0 ||
               std::strcmp(id, CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT) == 0))
        return clap_tube::presetDiscoveryFactory();
    return nullptr;
}

} // namespace

// [any & loading] The module's one exported name.
extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry = {
    CLAP_VERSION_INIT,
    entryInit,
    entryDeinit,
    entryFactory,
};
