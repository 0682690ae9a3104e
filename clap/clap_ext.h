// CLAP extensions that Debian's dpf-source (CLAP 1.1.1) does not declare, written here from the
// published ABI: the audio ports configurations (CLAP 1.0).
// Threads: as each function's comment in the ABI says; declarations only.
#pragma once

#include <clap/id.h>
#include <clap/plugin.h>
#include <clap/string-sizes.h>

#include <cstdint>

#ifdef __cplusplus
extern "C" {
#endif

static const char CLAP_EXT_AUDIO_PORTS_CONFIG[] = "clap.audio-ports-config";

// A configuration of the main ports, which a host may offer in a menu.
typedef struct clap_audio_ports_config {
    clap_id id;
    char name[CLAP_NAME_SIZE];
    uint32_t input_port_count;
    uint32_t output_port_count;
    bool has_main_input;
    uint32_t main_input_channel_count;
    const char *main_input_port_type;
    bool has_main_output;
    uint32_t main_output_channel_count;
    const char *main_output_port_type;
} clap_audio_ports_config_t;

typedef struct clap_plugin_audio_ports_config {
    // [main-thread]
    uint32_t(CLAP_ABI *count)(const clap_plugin_t *plugin);
    // [main-thread]
    bool(CLAP_ABI *get)(const clap_plugin_t *plugin, uint32_t index,
                        clap_audio_ports_config_t *config);
    // [main-thread & plugin-deactivated] True when the configuration is taken.
    bool(CLAP_ABI *select)(const clap_plugin_t *plugin, clap_id config_id);
} clap_plugin_audio_ports_config_t;

#ifdef __cplusplus
}
#endif
