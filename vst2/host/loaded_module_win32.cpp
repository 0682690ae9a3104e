// loaded_module on Windows: LoadLibrary and GetProcAddress.
#include "vst2/host/loaded_module.h"

#include <windows.h>

// Holds at most one module handle, which open replaces, symbol reads and close releases;
// executableDir needs no loaded module.
bool loaded_module::open(const std::string &path)
{
    // The earlier module goes first, so a failed load leaves the handle null and symbol then
    // answers null.
    close();
    HMODULE m = LoadLibraryA(path.c_str());
    if (!m) {
        errorText = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    module = m;
    return true;
}

void *loaded_module::symbol(const char *name) const
{
    return module ? reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(module), name))
                  : nullptr;
}

void loaded_module::close()
{
    if (module)
        FreeLibrary(static_cast<HMODULE>(module));
    module = nullptr;
}

std::string loaded_module::executableDir()
{
    char buf[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, buf, MAX_PATH);
    std::string p(buf, n);
    const size_t cut = p.find_last_of("\\/");
    // Keeps the separator: C:\host\app.exe gives C:\host\. A failed query (n is 0) leaves p empty
    // and gives the current folder.
    return cut == std::string::npos ? std::string(".\\") : p.substr(0, cut + 1);
}
