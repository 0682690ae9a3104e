// plugin_file: loads a VST 2 module from disk and finds its entry function, as a host does
// (through the host side's module helper, loaded_module).
// Threads: [ui] throughout.
#pragma once

#include <string>

#include "vst2/aeffect.h"
#include "vst2/host/loaded_module.h"

class plugin_file {
public:
    plugin_file() = default;
    plugin_file(const plugin_file &) = delete;
    plugin_file &operator=(const plugin_file &) = delete;

    // Loads the module; false with a one-line reason in error() when it cannot be loaded or
    // has no entry function ("VSTPluginMain", or "main" for older modules).
    bool load(const std::string &path);
    VstPluginMainProc entry() const { return entryProc; }
    const std::string &error() const { return errorText; }

    // The directory of the running executable, with a trailing separator.
    static std::string executableDir() { return loaded_module::executableDir(); }
    // The platform's file name of the plug-in, for example "OrvelleTube.so".
    static std::string moduleFileName(const std::string &base);

private:
    loaded_module file;
    VstPluginMainProc entryProc = nullptr;
    std::string errorText;
};
