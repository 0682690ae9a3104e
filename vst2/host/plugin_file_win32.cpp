// plugin_file on Windows: LoadLibrary and GetProcAddress.
#include <windows.h>

#include "vst2/host/plugin_file.h"

// Loading keeps the module handle and the entry address found in it, or puts a reason in
// errorText. This destructor releases the module, so the entry pointer must not outlive the
// object.
plugin_file::~plugin_file()
{
    if (handle)
        FreeLibrary(static_cast<HMODULE>(handle));
}

bool plugin_file::load(const std::string &path)
{
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        errorText = "no plug-in file at " + path;
        return false;
    }
    HMODULE module = LoadLibraryA(path.c_str());
    if (!module) {
        errorText = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    // Stored before the lookup, so the destructor also releases a module that has no entry
    // function.
    handle = module;
    FARPROC sym = GetProcAddress(module, "VSTPluginMain");
    if (!sym)
        sym = GetProcAddress(module, "main");
    if (!sym) {
        errorText = path + " has no VST 2 entry function (VSTPluginMain or main)";
        return false;
    }
    entryProc = reinterpret_cast<VstPluginMainProc>(reinterpret_cast<void *>(sym));
    return true;
}

std::string plugin_file::executableDir()
{
    char buf[MAX_PATH];
    // On failure n is 0, so p is empty and the result is the current directory.
    const DWORD n = GetModuleFileNameA(nullptr, buf, MAX_PATH);
    std::string p(buf, n);
    const size_t cut = p.find_last_of("\\/");
    return cut == std::string::npos ? std::string(".\\") : p.substr(0, cut + 1);
}

std::string plugin_file::moduleFileName(const std::string &base)
{
    return base + ".dll";
}
