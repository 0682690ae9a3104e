// module_load: how long a host waits for a plug-in file to load, as a host that scans hundreds of
// them sees it. Each sample runs in a fresh child process (a module stays mapped once loaded):
// the time dlopen takes, and with the entry function and effOpen. With an X display it also
// times the first effEditOpen of the built file's editor, which unpacks its bitmaps. Prints the
// file's size and the median of each over the samples, for the built file or any VST 2 file
// named (ZamTube's, for comparison). Linux only. A figure, not a test.
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/plugin_info.h"
#include "vst2/aeffect.h"
#include "vst2/host/plugin_file.h"

namespace {

constexpr int kSamples = 21;

double now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

VstIntPtr VSTCALLBACK hostCallback(AEffect *, VstInt32 opcode, VstInt32, VstIntPtr, void *, float)
{
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

struct sample {
    double load = -1, open = -1, editor = -1; // milliseconds; negative: not measured
};

// In the child: load the file, make the effect, open its editor if a display is there. With
// `hostLibraries`, the system libraries plug-ins link (which a host has loaded already) are
// loaded first, so that the time is the file's own.
sample measureOnce(const std::string &path, bool withEditor, bool hostLibraries)
{
    if (hostLibraries)
        for (const char *library : {"libX11.so.6", "libcairo.so.2", "libGL.so.1"})
            dlopen(library, RTLD_NOW | RTLD_GLOBAL);
    sample s;
    const double t0 = now();
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    const double t1 = now();
    if (!handle)
        return s;
    s.load = t1 - t0;
    auto entry = reinterpret_cast<VstPluginMainProc>(dlsym(handle, "VSTPluginMain"));
    if (!entry)
        entry = reinterpret_cast<VstPluginMainProc>(dlsym(handle, "main"));
    AEffect *effect = entry ? entry(hostCallback) : nullptr;
    if (!effect)
        return s;
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.f);
    s.open = now() - t0;
    if (withEditor) {
        Display *display = XOpenDisplay(nullptr);
        if (display) {
            Window w =
                XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 500, 460, 0, 0, 0);
            XMapWindow(display, w);
            XSync(display, False);
            void *parent = reinterpret_cast<void *>(static_cast<uintptr_t>(w));
            const double e0 = now();
            if (effect->dispatcher(effect, effEditOpen, 0, 0, parent, 0.f) != 0) {
                effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0.f);
                s.editor = now() - e0;
                effect->dispatcher(effect, effEditClose, 0, 0, nullptr, 0.f);
            }
            XCloseDisplay(display);
        }
    }
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.f);
    return s;
}

double median(std::vector<double> v)
{
    v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return x < 0; }), v.end());
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    const std::string path =
        argc > 1 ? argv[1]
                 : plugin_file::executableDir() + plugin_file::moduleFileName(plugin_info::kName);
    struct stat info = {};
    if (stat(path.c_str(), &info) != 0) {
        std::fprintf(stderr, "module_load: %s: no such file\n", path.c_str());
        return 1;
    }
    const bool withEditor = std::getenv("DISPLAY") != nullptr;
    std::printf("module_load: %s, %.2f MB\n", path.c_str(), double(info.st_size) / 1e6);
    for (const bool hostLibraries : {false, true}) {
        std::vector<double> loads, opens, editors;
        for (int i = 0; i < kSamples; ++i) {
            int pipeEnds[2];
            if (pipe(pipeEnds) != 0)
                return 1;
            const pid_t child = fork();
            if (child == 0) {
                close(pipeEnds[0]);
                const sample s = measureOnce(path, withEditor && !hostLibraries, hostLibraries);
                const ssize_t n = write(pipeEnds[1], &s, sizeof s);
                _exit(n == ssize_t(sizeof s) ? 0 : 1);
            }
            close(pipeEnds[1]);
            sample s;
            const bool got = read(pipeEnds[0], &s, sizeof s) == ssize_t(sizeof s);
            close(pipeEnds[0]);
            int status = 0;
            waitpid(child, &status, 0);
            if (!got)
                continue;
            loads.push_back(s.load);
            opens.push_back(s.open);
            editors.push_back(s.editor);
        }
        std::printf("module_load: %s, median of %d fresh processes: dlopen %.3f ms, with entry and "
                    "effOpen %.3f ms",
                    hostLibraries ? "X11, cairo and GL loaded before" : "nothing loaded before",
                    kSamples, median(loads), median(opens));
        const double editor = median(editors);
        if (editor >= 0)
            std::printf(", first effEditOpen with its first paint %.2f ms", editor);
        std::printf("\n");
    }
    return 0;
}
