// The CLAP plug-in: its descriptor and the instance the factory makes, an adapter over
// tube_model. The entry and the factory (clap/clap_entry.cpp) hand these to the host.
#pragma once

#include <clap/host.h>
#include <clap/plugin.h>

namespace clap_tube {

class clap_editor;

// [any] The plug-in's one descriptor: id, names and version from core/plugin_info.h.
const clap_plugin_descriptor_t &descriptor();

// [ui] A new instance for the host, or nullptr when its storage cannot be made or the host is
// not a CLAP 1 host. The host calls its init, then destroy at the end.
const clap_plugin_t *createInstance(const clap_host_t *host);

// [any] The preset discovery factory (clap/clap_presets.cpp): the factory presets, which an
// instance loads through its preset-load extension.
const void *presetDiscoveryFactory();

// [ui] The editor of an instance createInstance made.
clap_editor &editorOf(const clap_plugin_t *plugin);

} // namespace clap_tube
