// CLAP extensions that Debian's dpf-source (CLAP 1.1.1) does not declare, written here from the
// published ABI: the audio ports configurations (CLAP 1.0), the preset discovery factory and the
// preset-load extension (CLAP 1.2).
// Threads: as each function's comment in the ABI says; declarations only.
#pragma once

#include <clap/id.h>
#include <clap/plugin.h>
#include <clap/string-sizes.h>
#include <clap/version.h>

#include <cstdint>

#ifdef __cplusplus
extern "C" {
#endif

// Extension ids are matched by their text (strcmp in pluginExtension), not by address: a static
// array in a header gives each source file that includes it a copy of its own.
static const char CLAP_EXT_AUDIO_PORTS_CONFIG[] = "clap.audio-ports-config";

// A configuration of the main ports, which a host may offer in a menu.
typedef struct clap_audio_ports_config {
    // The value the host hands back to select. configGet uses the index itself: 0 for stereo, 1
    // for mono.
    clap_id id;
    // Held inside the struct, so a writer must cut the text to CLAP_NAME_SIZE with its terminator,
    // as configGet does with snprintf.
    char name[CLAP_NAME_SIZE];
    uint32_t input_port_count;
    uint32_t output_port_count;
    bool has_main_input;
    // Must agree with the port type beside it: configGet writes 2 with CLAP_PORT_STEREO and 1 with
    // CLAP_PORT_MONO.
    uint32_t main_input_channel_count;
    // A pointer, not a copy: the string must outlive the call that fills the struct. The plug-in
    // points it at a constant.
    const char *main_input_port_type;
    bool has_main_output;
    uint32_t main_output_channel_count;
    const char *main_output_port_type;
} clap_audio_ports_config_t;

// The order of the members is the binary interface, and kAudioPortsConfig is filled by position:
// moving one would make the host call the wrong function.
typedef struct clap_plugin_audio_ports_config {
    // [main-thread]
    uint32_t(CLAP_ABI *count)(const clap_plugin_t *plugin);
    // [main-thread]
    bool(CLAP_ABI *get)(const clap_plugin_t *plugin, uint32_t index,
                        clap_audio_ports_config_t *config);
    // [main-thread & plugin-deactivated] True when the configuration is taken.
    bool(CLAP_ABI *select)(const clap_plugin_t *plugin, clap_id config_id);
} clap_plugin_audio_ports_config_t;

// ---- Preset discovery (a factory of the entry) ----

static const char CLAP_PRESET_DISCOVERY_FACTORY_ID[] = "clap.preset-discovery-factory/2";
// The entry answers this id and the one above with the same factory, so one struct layout serves
// hosts that know either name.
static const char CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT[] =
    "clap.preset-discovery-factory/draft-2";

// Says how the location string beside it is read. presetFromLocation takes a preset only with kind
// PLUGIN and a null location; a FILE request is refused and reported through on_error.
enum clap_preset_discovery_location_kind {
    CLAP_PRESET_DISCOVERY_LOCATION_FILE = 0,
    CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN = 1, // presets inside the plug-in; no location
};

// Separate bits, to be combined with or: factory content that is also a favorite is 1 | 8 = 9.
enum clap_preset_discovery_flags {
    CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT = 1 << 0,
    CLAP_PRESET_DISCOVERY_IS_USER_CONTENT = 1 << 1,
    CLAP_PRESET_DISCOVERY_IS_DEMO_CONTENT = 1 << 2,
    CLAP_PRESET_DISCOVERY_IS_FAVORITE = 1 << 3,
};

// Seconds since the Unix epoch in CLAP, with 0 for an unknown time.
typedef uint64_t clap_timestamp;

// The format goes with the id because an id is unique only within its own format.
typedef struct clap_universal_plugin_id {
    const char *abi; // "clap", "vst3", ...
    const char *id;
} clap_universal_plugin_id_t;

// Implemented by the host and called by a provider inside get_metadata. The calls form a sequence:
// begin_preset opens a preset, and the calls after it describe that preset until the next
// begin_preset.
typedef struct clap_preset_discovery_metadata_receiver {
    // For the receiver's implementer: each function gets the receiver as its first argument and
    // can reach its own state from here.
    void *receiver_data;
    void(CLAP_ABI *on_error)(const struct clap_preset_discovery_metadata_receiver *receiver,
                             int32_t os_error, const char *error_message);
    // The load key comes back unchanged in from_location, so it must be enough to find the preset
    // again; here it is compared with the factory presets' symbols. After a false the provider
    // must stop calling the receiver.
    bool(CLAP_ABI *begin_preset)(const struct clap_preset_discovery_metadata_receiver *receiver,
                                 const char *name, const char *load_key);
    void(CLAP_ABI *add_plugin_id)(const struct clap_preset_discovery_metadata_receiver *receiver,
                                  const clap_universal_plugin_id_t *plugin_id);
    void(CLAP_ABI *set_soundpack_id)(const struct clap_preset_discovery_metadata_receiver *receiver,
                                     const char *soundpack_id);
    // Flags for the current preset; without this call the preset takes those of its location.
    void(CLAP_ABI *set_flags)(const struct clap_preset_discovery_metadata_receiver *receiver,
                              uint32_t flags);
    void(CLAP_ABI *add_creator)(const struct clap_preset_discovery_metadata_receiver *receiver,
                                const char *creator);
    void(CLAP_ABI *set_description)(const struct clap_preset_discovery_metadata_receiver *receiver,
                                    const char *description);
    void(CLAP_ABI *set_timestamps)(const struct clap_preset_discovery_metadata_receiver *receiver,
                                   clap_timestamp creation_time, clap_timestamp modification_time);
    void(CLAP_ABI *add_feature)(const struct clap_preset_discovery_metadata_receiver *receiver,
                                const char *feature);
    void(CLAP_ABI *add_extra_info)(const struct clap_preset_discovery_metadata_receiver *receiver,
                                   const char *key, const char *value);
} clap_preset_discovery_metadata_receiver_t;

typedef struct clap_preset_discovery_filetype {
    const char *name;
    const char *description;
    // Written without the dot.
    const char *file_extension;
} clap_preset_discovery_filetype_t;

// What a provider declares in init; the host later passes the kind and location back to
// get_metadata to have the presets listed.
typedef struct clap_preset_discovery_location {
    uint32_t flags;
    const char *name;
    uint32_t kind;
    // Null when the kind is PLUGIN, a path when it is FILE.
    const char *location;
} clap_preset_discovery_location_t;

typedef struct clap_preset_discovery_soundpack {
    uint32_t flags;
    // The id that a preset names through set_soundpack_id to join this pack.
    const char *id;
    const char *name;
    const char *description;
    const char *homepage_url;
    const char *vendor;
    const char *image_path;
    clap_timestamp release_timestamp;
} clap_preset_discovery_soundpack_t;

// Readable through the factory before any provider exists; its id is what the host passes to
// create.
typedef struct clap_preset_discovery_provider_descriptor {
    clap_version_t clap_version;
    const char *id;
    const char *name;
    const char *vendor;
} clap_preset_discovery_provider_descriptor_t;

// Implemented by the plug-in. The order is create, init, any number of get_metadata calls, then
// destroy, after which the pointer is dead.
typedef struct clap_preset_discovery_provider {
    const clap_preset_discovery_provider_descriptor_t *desc;
    void *provider_data;
    // [main-thread] Declares the locations to the indexer.
    bool(CLAP_ABI *init)(const struct clap_preset_discovery_provider *provider);
    // [main-thread]
    void(CLAP_ABI *destroy)(const struct clap_preset_discovery_provider *provider);
    // [main-thread] The presets of one location, to the receiver.
    bool(CLAP_ABI *get_metadata)(const struct clap_preset_discovery_provider *provider,
                                 uint32_t location_kind, const char *location,
                                 const clap_preset_discovery_metadata_receiver_t *receiver);
    // [main-thread]
    const void *(CLAP_ABI *get_extension)(const struct clap_preset_discovery_provider *provider,
                                          const char *extension_id);
} clap_preset_discovery_provider_t;

// The host's side of discovery, given to create; the provider must keep the pointer, since init
// does not receive it again.
typedef struct clap_preset_discovery_indexer {
    clap_version_t clap_version;
    const char *name;
    const char *vendor;
    const char *url;
    const char *version;
    void *indexer_data;
    bool(CLAP_ABI *declare_filetype)(const struct clap_preset_discovery_indexer *indexer,
                                     const clap_preset_discovery_filetype_t *filetype);
    bool(CLAP_ABI *declare_location)(const struct clap_preset_discovery_indexer *indexer,
                                     const clap_preset_discovery_location_t *location);
    bool(CLAP_ABI *declare_soundpack)(const struct clap_preset_discovery_indexer *indexer,
                                      const clap_preset_discovery_soundpack_t *soundpack);
    const void *(CLAP_ABI *get_extension)(const struct clap_preset_discovery_indexer *indexer,
                                          const char *extension_id);
} clap_preset_discovery_indexer_t;

// The entry returns this as a plain const void pointer, so the id asked for is the host's sole
// evidence of the layout: a changed struct would need a new id.
typedef struct clap_preset_discovery_factory {
    // [thread-safe]
    uint32_t(CLAP_ABI *count)(const struct clap_preset_discovery_factory *factory);
    // [thread-safe]
    const clap_preset_discovery_provider_descriptor_t *(CLAP_ABI *get_descriptor)(
        const struct clap_preset_discovery_factory *factory, uint32_t index);
    // [thread-safe] A provider for the indexer, or nullptr.
    const clap_preset_discovery_provider_t *(CLAP_ABI *create)(
        const struct clap_preset_discovery_factory *factory,
        const clap_preset_discovery_indexer_t *indexer, const char *provider_id);
} clap_preset_discovery_factory_t;

// ---- Preset load (a plug-in extension) ----

static const char CLAP_EXT_PRESET_LOAD[] = "clap.preset-load/2";
// pluginExtension returns the same kPresetLoad for this id and the newer one.
static const char CLAP_EXT_PRESET_LOAD_COMPAT[] = "clap.preset-load.draft/2";

// The plug-in's half: presetFromLocation applies the preset, has the host read the values again,
// then calls loaded, and returns true. An unknown key changes no setting and returns false.
typedef struct clap_plugin_preset_load {
    // [main-thread] Loads the preset the discovery named by location and load key.
    bool(CLAP_ABI *from_location)(const clap_plugin_t *plugin, uint32_t location_kind,
                                  const char *location, const char *load_key);
} clap_plugin_preset_load_t;

// The host's half, fetched with get_extension and possibly absent, so the plug-in tests the struct
// and each function before a call. An error that did not come from the system is reported with
// os_error 0 and a message.
typedef struct clap_host_preset_load {
    // [main-thread]
    void(CLAP_ABI *on_error)(const clap_host_t *host, uint32_t location_kind, const char *location,
                             const char *load_key, int32_t os_error, const char *msg);
    // [main-thread]
    void(CLAP_ABI *loaded)(const clap_host_t *host, uint32_t location_kind, const char *location,
                           const char *load_key);
} clap_host_preset_load_t;

#ifdef __cplusplus
}
#endif
