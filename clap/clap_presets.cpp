// The CLAP preset discovery factory: one provider, which declares the factory presets as a
// location inside the plug-in and hands the indexer each row of core/presets.h (name, load key =
// the row's symbol, the plug-in's id, the vendor, what it is for). The instance loads them by
// that key (preset-load, clap/clap_plugin.cpp).
#include <cstring>
#include <new>

#include "clap/clap_ext.h"
#include "clap/clap_plugin.h"
#include "core/plugin_info.h"
#include "core/presets.h"

namespace clap_tube {

namespace {

const clap_preset_discovery_provider_descriptor_t kProviderDescriptor = {
    CLAP_VERSION_INIT,
    "orvelle.tube.factory-presets",
    "OrvelleTube factory presets",
    plugin_info::kVendor,
};

// [main-thread] The one location: the presets inside the plug-in.
bool CLAP_ABI providerInit(const clap_preset_discovery_provider_t *provider)
{
    const auto *indexer =
        static_cast<const clap_preset_discovery_indexer_t *>(provider->provider_data);
    if (!indexer || !indexer->declare_location)
        return false;
    const clap_preset_discovery_location_t location = {
        CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT, "Factory presets",
        CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr};
    return indexer->declare_location(indexer, &location);
}

// [main-thread] The provider ends.
void CLAP_ABI providerDestroy(const clap_preset_discovery_provider_t *provider)
{
    delete provider;
}

// [main-thread] Every preset of the table; false for a location that is not the plug-in's.
bool CLAP_ABI providerMetadata(const clap_preset_discovery_provider_t *, uint32_t kind,
                               const char *location,
                               const clap_preset_discovery_metadata_receiver_t *receiver)
{
    if (kind != CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN || location || !receiver ||
        !receiver->begin_preset)
        return false;
    const clap_universal_plugin_id_t id = {"clap", plugin_info::kClapId};
    for (const factory_preset &p : kFactoryPresets) {
        if (!receiver->begin_preset(receiver, p.name, p.symbol))
            break;
        if (receiver->add_plugin_id)
            receiver->add_plugin_id(receiver, &id);
        if (receiver->set_flags)
            receiver->set_flags(receiver, CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT);
        if (receiver->add_creator)
            receiver->add_creator(receiver, plugin_info::kVendor);
        if (receiver->set_description)
            receiver->set_description(receiver, p.use);
    }
    return true;
}

// [main-thread]
const void *CLAP_ABI providerExtension(const clap_preset_discovery_provider_t *, const char *)
{
    return nullptr;
}

// [thread-safe]
uint32_t CLAP_ABI providerCount(const clap_preset_discovery_factory_t *)
{
    return 1;
}

// [thread-safe]
const clap_preset_discovery_provider_descriptor_t *CLAP_ABI
providerDescriptor(const clap_preset_discovery_factory_t *, uint32_t index)
{
    return index == 0 ? &kProviderDescriptor : nullptr;
}

// [thread-safe] A provider bound to its indexer; nullptr for another id, no indexer or no
// storage.
const clap_preset_discovery_provider_t *CLAP_ABI
createProvider(const clap_preset_discovery_factory_t *,
               const clap_preset_discovery_indexer_t *indexer, const char *id)
{
    if (!indexer || !id || std::strcmp(id, kProviderDescriptor.id) != 0)
        return nullptr;
    auto *provider = new (std::nothrow) clap_preset_discovery_provider_t{
        &kProviderDescriptor, const_cast<clap_preset_discovery_indexer_t *>(indexer),
        providerInit,         providerDestroy,
        providerMetadata,     providerExtension};
    return provider;
}

const clap_preset_discovery_factory_t kPresetFactory = {providerCount, providerDescriptor,
                                                        createProvider};

} // namespace

const void *presetDiscoveryFactory()
{
    return &kPresetFactory;
}

} // namespace clap_tube
