// clap_file: the host side of CLAP: loads a built module from disk and finds its clap_entry.
// Threads: [ui] throughout.
#pragma once

#include <clap/entry.h>

#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

class clap_file {
public:
    clap_file() = default;
    ~clap_file()
    {
#if defined(_WIN32)
        if (handle)
            FreeLibrary(static_cast<HMODULE>(handle));
#else
        if (handle)
            dlclose(handle);
#endif
    }
    clap_file(const clap_file &) = delete;
    clap_file &operator=(const clap_file &) = delete;

    // Loads the module; false with a one-line reason in error() when it cannot be loaded or
    // exports no clap_entry.
    bool load(const std::string &path)
    {
#if defined(_WIN32)
        HMODULE module = LoadLibraryA(path.c_str());
        if (!module) {
            errorText = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
            return false;
        }
        handle = module;
        void *sym = reinterpret_cast<void *>(GetProcAddress(module, "clap_entry"));
#else
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            errorText = dlerror();
            return false;
        }
        void *sym = dlsym(handle, "clap_entry");
#endif
        if (!sym) {
            errorText = path + " exports no clap_entry";
            return false;
        }
        entryRecord = static_cast<const clap_plugin_entry_t *>(sym);
        return true;
    }

    const clap_plugin_entry_t *entry() const
    {
        return entryRecord;
    }
    const std::string &error() const
    {
        return errorText;
    }

    // The folder of the running program, with a trailing separator.
    static std::string executableDir()
    {
#if defined(_WIN32)
        char buf[MAX_PATH];
        const DWORD n = GetModuleFileNameA(nullptr, buf, MAX_PATH);
        std::string p(buf, n);
#else
        char buf[4096];
        const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
        std::string p(buf, n > 0 ? static_cast<size_t>(n) : 0);
#endif
        const size_t cut = p.find_last_of("\\/");
        return cut == std::string::npos ? std::string("./") : p.substr(0, cut + 1);
    }

private:
    void *handle = nullptr;
    const clap_plugin_entry_t *entryRecord = nullptr;
    std::string errorText;
};
