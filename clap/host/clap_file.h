// clap_file: the host side of CLAP: loads a built module from disk (through the host side's
// module helper, loaded_module) and finds its clap_entry. Threads: [ui] throughout.
#pragma once

#include <clap/entry.h>

#include <string>

#include "vst2/host/loaded_module.h"

class clap_file {
public:
    // Loads the module; false with a one-line reason in error() when it cannot be loaded or
    // exports no clap_entry.
    bool load(const std::string &path)
    {
        if (!file.open(path)) {
            errorText = file.error();
            return false;
        }
        entryRecord = static_cast<const clap_plugin_entry_t *>(file.symbol("clap_entry"));
        if (!entryRecord) {
            errorText = path + " exports no clap_entry";
            return false;
        }
        return true;
    }

    const clap_plugin_entry_t *entry() const { return entryRecord; }
    const std::string &error() const { return errorText; }

    // The folder of the running program, with a trailing separator.
    static std::string executableDir() { return loaded_module::executableDir(); }

private:
    loaded_module file;
    const clap_plugin_entry_t *entryRecord = nullptr;
    std::string errorText;
};
