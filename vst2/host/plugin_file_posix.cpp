// plugin_file on Linux: dlopen and dlsym.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vst2/host/plugin_file.h"

// Loading checks that the file exists, opens it with dlopen and looks up the entry function,
// leaving a reason in errorText on failure. The module stays mapped until this destructor runs, so
// the entry pointer must not be called afterwards.
plugin_file::~plugin_file()
{
    if (handle)
        dlclose(handle);
}

bool plugin_file::load(const std::string &path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        errorText = "no plug-in file at " + path;
        return false;
    }
    // A bare name would be searched for in the library path: make it a path.
    const std::string where = path.find('/') == std::string::npos ? "./" + path : path;
    // RTLD_NOW reports unresolved symbols here instead of at a later call; RTLD_LOCAL keeps the
    // module's symbols out of later loads.
    handle = dlopen(where.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *why = dlerror();
        errorText = "cannot load " + path + ": " + (why ? why : "unknown error");
        return false;
    }
    void *sym = dlsym(handle, "VSTPluginMain");
    if (!sym)
        sym = dlsym(handle, "main");
    if (!sym) {
        errorText = path + " has no VST 2 entry function (VSTPluginMain or main)";
        return false;
    }
    entryProc = reinterpret_cast<VstPluginMainProc>(sym);
    return true;
}

std::string plugin_file::executableDir()
{
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return "./";
    // readlink writes no terminator, so the length comes from n.
    std::string p(buf, static_cast<size_t>(n));
    return p.substr(0, p.rfind('/') + 1);
}

std::string plugin_file::moduleFileName(const std::string &base)
{
    return base + ".so";
}
