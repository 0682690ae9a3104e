// module_file: loads a VST 3 module from its bundle and finds its entry points, as a host does:
// the load routine (ModuleEntry on Linux, InitDll on Windows), GetPluginFactory, and the unload
// routine before the module goes. The host side of the format, for our tests and benchmarks.
// Threads: [ui] throughout.
#pragma once

#include <travesty/factory.h>

#include <string>

#include "vst2/host/loaded_module.h"

namespace vst3_host {

class module_file {
public:
    module_file() = default;
    ~module_file() { unload(); }
    module_file(const module_file &) = delete;
    module_file &operator=(const module_file &) = delete;

    // Loads the module (through the host side's module helper, loaded_module) and calls its
    // load routine; false with a one-line reason in error().
    bool load(const std::string &path)
    {
        if (!file.open(path)) {
            errorText = file.error();
            return false;
        }
#if defined(_WIN32)
        using init_proc = bool(V3_API *)();
        auto init = reinterpret_cast<init_proc>(symbol("InitDll"));
#else
        using init_proc = bool (*)(void *);
        auto init = reinterpret_cast<init_proc>(symbol("ModuleEntry"));
#endif
        using factory_proc = void *(V3_API *)();
        auto factory = reinterpret_cast<factory_proc>(symbol("GetPluginFactory"));
        if (!init || !factory) {
            errorText = path + " lacks its entry points";
            return false;
        }
#if defined(_WIN32)
        if (!init()) {
#else
        if (!init(file.handle())) {
#endif
            errorText = path + ": the load routine failed";
            return false;
        }
        entered = true;
        factoryObject = static_cast<v3_plugin_factory **>(factory());
        return true;
    }
    void unload()
    {
        if (entered) {
#if defined(_WIN32)
            using exit_proc = bool(V3_API *)();
            if (auto exit = reinterpret_cast<exit_proc>(symbol("ExitDll")))
                exit();
#else
            using exit_proc = bool (*)();
            if (auto exit = reinterpret_cast<exit_proc>(symbol("ModuleExit")))
                exit();
#endif
        }
        entered = false;
        file.close();
        factoryObject = nullptr;
    }
    void *symbol(const char *name) const
    {
        return file.symbol(name);
    }
    v3_plugin_factory **factory() const
    {
        return factoryObject;
    }
    const std::string &error() const
    {
        return errorText;
    }

    // The module inside a bundle folder (given with a trailing separator), for this system's
    // processor: Contents/x86_64-linux/NAME.so, Contents/x86_64-win/NAME.vst3, ...
    static std::string modulePath(const std::string &bundle, const std::string &name)
    {
#if defined(_WIN64)
        return bundle + "Contents/x86_64-win/" + name + ".vst3";
#elif defined(_WIN32)
        return bundle + "Contents/x86-win/" + name + ".vst3";
#elif defined(__aarch64__)
    return bundle + "Contents/aarch64-linux/" + name + ".so";
#else
    return bundle + "Contents/x86_64-linux/" + name + ".so";
#endif
    }

    // The folder of the running program, with a trailing separator.
    static std::string executableDir()
    {
        return loaded_module::executableDir();
    }

private:
    loaded_module file;
    bool entered = false;
    v3_plugin_factory **factoryObject = nullptr;
    std::string errorText;
};

} // namespace vst3_host
