// editor_memory: what each open editor costs. Loads the plug-in file beside the program as a
// host does, opens 1, 8 and 32 editors (one instance each, all in one host window), lets each
// paint, and prints the process's resident and private memory (from /proc; under Wine, what
// GetProcessMemoryInfo answers) and the cost of each further editor. A figure, not a test.
#ifdef _WIN32
#include <windows.h>
// GetProcessMemoryInfo from kernel32 itself, without the separate psapi library.
#define PSAPI_VERSION 2
#include <psapi.h>
#else
#include <X11/Xlib.h>
#endif

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/plugin_info.h"
#include "vst2/host/plugin_file.h"

namespace {

VstIntPtr VSTCALLBACK hostCallback(AEffect *, VstInt32 opcode, VstInt32, VstIntPtr, void *, float)
{
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

struct memory {
    long residentKb = 0; // VmRSS
    long privateKb = 0;  // RssAnon (resident, not file-backed); under Wine, committed private
};

#ifdef _WIN32
// The working set, which Wine reads from the process's own /proc entry (VmRSS), and the private
// bytes: the memory committed for the process, which Wine counts in PagefileUsage and leaves
// PrivateUsage 0. (A Windows path to /proc/self would name the Wine server's entry: the server
// opens files for its clients.)
memory measure()
{
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    counters.cb = sizeof counters;
    memory m;
    if (GetProcessMemoryInfo(GetCurrentProcess(),
                             reinterpret_cast<PROCESS_MEMORY_COUNTERS *>(&counters),
                             sizeof counters)) {
        m.residentKb = long(counters.WorkingSetSize / 1024);
        m.privateKb = long(counters.PagefileUsage / 1024);
    }
    return m;
}
#else
memory measure()
{
    std::ifstream status("/proc/self/status");
    memory m;
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 6, "VmRSS:") == 0)
            m.residentKb = std::atol(line.c_str() + 6);
        else if (line.compare(0, 8, "RssAnon:") == 0)
            m.privateKb = std::atol(line.c_str() + 8);
    }
    return m;
}
#endif

VstIntPtr dispatch(AEffect *effect, VstInt32 opcode, VstIntPtr value = 0, void *ptr = nullptr)
{
    return effect->dispatcher(effect, opcode, 0, value, ptr, 0.f);
}

#ifdef _WIN32
void pumpMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void *makeParent()
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"EditorMemoryHost";
    RegisterClassW(&wc);
    HWND w = CreateWindowExW(0, wc.lpszClassName, L"editor_memory",
                             WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 0, 0, 520, 500, nullptr,
                             nullptr, wc.hInstance, nullptr);
    return w;
}

void hostIdle()
{
    pumpMessages();
    Sleep(5);
}
#else
Display *display = nullptr;

void *makeParent()
{
    display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    const int screen = DefaultScreen(display);
    Window w = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0,
                                   plugin_info::kEditorWidth, plugin_info::kEditorHeight, 0, 0, 0);
    XMapRaised(display, w);
    XSync(display, False);
    return reinterpret_cast<void *>(static_cast<uintptr_t>(w));
}

void hostIdle()
{
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
    }
}
#endif

} // namespace

int main()
{
    plugin_file file;
    if (!file.load(plugin_file::executableDir() +
                   plugin_file::moduleFileName(plugin_info::kName))) {
        std::fprintf(stderr, "editor_memory: %s\n", file.error().c_str());
        return 1;
    }
    void *parent = makeParent();
    if (!parent) {
        std::fprintf(stderr, "editor_memory: no window to open editors in (no display?)\n");
        return 1;
    }
    const memory start = measure();
    std::vector<AEffect *> effects;
    std::vector<std::pair<int, memory>> figures;
    for (int target : {1, 8, 32}) {
        while (int(effects.size()) < target) {
            AEffect *effect = file.entry()(hostCallback);
            if (!effect) {
                std::fprintf(stderr, "editor_memory: the entry function made no effect\n");
                return 1;
            }
            dispatch(effect, effOpen);
            if (dispatch(effect, effEditOpen, 0, parent) != 1) {
                std::fprintf(stderr, "editor_memory: effEditOpen failed\n");
                return 1;
            }
            effects.push_back(effect);
        }
        // Every editor paints (its drawing backend's copies are made at the first paint).
        for (int round = 0; round < 10; ++round) {
            hostIdle();
            for (AEffect *effect : effects)
                dispatch(effect, effEditIdle);
        }
        figures.emplace_back(target, measure());
    }
    std::printf("editor_memory: before any editor: resident %ld kB, private %ld kB\n",
                start.residentKb, start.privateKb);
    for (const auto &f : figures)
        std::printf("editor_memory: %2d editors open: resident %6ld kB, private %6ld kB\n", f.first,
                    f.second.residentKb, f.second.privateKb);
    const memory &one = figures.front().second, &all = figures.back().second;
    const int further = figures.back().first - figures.front().first;
    std::printf("editor_memory: each further editor: resident %.2f MB, private %.2f MB\n",
                double(all.residentKb - one.residentKb) / further / 1024.0,
                double(all.privateKb - one.privateKb) / further / 1024.0);
    for (AEffect *effect : effects) {
        dispatch(effect, effEditClose);
        dispatch(effect, effClose);
    }
    return 0;
}
