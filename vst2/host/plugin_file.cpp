// plugin_file: a VST 2 module loaded by the host side's module helper, and its entry function.
#include "vst2/host/plugin_file.h"

#include <sys/stat.h>

// Checks that the path exists, loads it through loaded_module and looks up the entry function,
// with a reason in errorText for whichever step fails.
bool plugin_file::load(const std::string &path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        errorText = "no plug-in file at " + path;
        return false;
    }
    if (!file.open(path)) {
        errorText = file.error();
        return false;
    }
    void *sym = file.symbol("VSTPluginMain");
    // A module that exports both names is entered through VSTPluginMain.
    if (!sym)
        sym = file.symbol("main");
    if (!sym) {
        errorText = path + " has no VST 2 entry function (VSTPluginMain or main)";
        return false;
    }
    // The address points into the module, so it holds only while file keeps that module loaded.
    entryProc = reinterpret_cast<VstPluginMainProc>(sym);
    return true;
}

std::string plugin_file::moduleFileName(const std::string &base)
{
#if defined(_WIN32)
    return base + ".dll";
#else
    return base + ".so";
#endif
}
