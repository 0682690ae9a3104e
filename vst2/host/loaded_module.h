// loaded_module: the host side's one way of loading a plug-in module from disk and finding its
// symbols (dlopen and dlsym on Linux, LoadLibrary and GetProcAddress on Windows), and of finding
// the running program's folder. The loaders of the three formats (plugin_file, clap_file,
// vst3_host::module_file) stand on it. Threads: [ui] throughout.
#pragma once

#include <string>

class loaded_module {
public:
    loaded_module() = default;
    ~loaded_module() { close(); }
    loaded_module(const loaded_module &) = delete;
    loaded_module &operator=(const loaded_module &) = delete;

    // Loads the file (a bare name as a file of the current folder, never one searched for);
    // false with a one-line reason in error().
    bool open(const std::string &path);
    // The symbol's address in the loaded module, or null.
    void *symbol(const char *name) const;
    // The platform's handle of the module, null while none is loaded.
    void *handle() const { return module; }
    // Unloads the module, if one is loaded.
    void close();
    const std::string &error() const { return errorText; }

    // The folder of the running program, with a trailing separator.
    static std::string executableDir();

private:
    void *module = nullptr;
    std::string errorText;
};
