// loaded_module on Linux: dlopen and dlsym.
#include "vst2/host/loaded_module.h"

#include <dlfcn.h>
#include <unistd.h>

bool loaded_module::open(const std::string &path)
{
    close();
    // A bare name would be searched for in the library path: make it a path.
    const std::string where = path.find('/') == std::string::npos ? "./" + path : path;
    module = dlopen(where.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char *why = dlerror();
        errorText = "cannot load " + path + ": " + (why ? why : "unknown error");
        return false;
    }
    return true;
}

void *loaded_module::symbol(const char *name) const
{
    return module ? dlsym(module, name) : nullptr;
}

void loaded_module::close()
{
    if (module)
        dlclose(module);
    module = nullptr;
}

std::string loaded_module::executableDir()
{
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return "./";
    std::string p(buf, static_cast<size_t>(n));
    return p.substr(0, p.rfind('/') + 1);
}
