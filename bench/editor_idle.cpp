// editor_idle: what an open editor costs the computer while a musician leaves it open. Loads a
// VST 2 plug-in file as a host does (by default the one beside the program; any other, such as
// /usr/lib/vst/ZamTube-vst.so, by its path), opens its editor in a window of its own, idles it 30
// times a second as hosts do, and feeds it blocks of audio in real time on a thread of its own:
// first silence, then a signal with the drive up. For each phase it prints the CPU seconds per
// minute of the host's process, of its UI thread alone, and of the X server that shows the
// window (found by the display's lock file; under Wine as well), after the same figures for the
// host's own loop with no editor open, on which the editor's stand. A figure, not a test.
#ifdef _WIN32
#include <windows.h>
#else
#include <X11/Xlib.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/plugin_info.h"
#include "vst2/host/plugin_file.h"

namespace {

constexpr int kBlockFrames = 512;
constexpr double kSampleRate = 44100;
constexpr auto kIdleInterval = std::chrono::microseconds(1000000 / 30);

VstIntPtr VSTCALLBACK hostCallback(AEffect *, VstInt32 opcode, VstInt32, VstIntPtr, void *, float)
{
    switch (opcode) {
    case audioMasterVersion:
        return kVstVersion;
    case audioMasterGetSampleRate:
        return static_cast<VstIntPtr>(kSampleRate);
    case audioMasterGetBlockSize:
        return kBlockFrames;
    default:
        return 0;
    }
}

VstIntPtr dispatch(AEffect *effect, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                   void *ptr = nullptr, float opt = 0.f)
{
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

// CPU seconds of the whole process and of the calling thread so far.
#ifdef _WIN32
double seconds(const FILETIME &kernel, const FILETIME &user)
{
    auto ticks = [](const FILETIME &t) {
        return (uint64_t(t.dwHighDateTime) << 32) | uint64_t(t.dwLowDateTime);
    };
    return double(ticks(kernel) + ticks(user)) / 1e7;
}
double processSeconds()
{
    FILETIME created, ended, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
    return seconds(kernel, user);
}
double threadSeconds()
{
    FILETIME created, ended, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user);
    return seconds(kernel, user);
}
// Unix paths reach the Unix side through Wine's drive Z:.
const char *const kUnixRoot = "Z:";
#else
double processSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}
double threadSeconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}
const char *const kUnixRoot = "";
#endif

// The X server's process: the pid in the lock file of the display DISPLAY names (":N" or
// ":N.S"); 0 when there is none to be found.
long xServerPid()
{
    const char *name = std::getenv("DISPLAY");
    if (!name || name[0] != ':')
        return 0;
    const int number = std::atoi(name + 1);
    std::ifstream lock(std::string(kUnixRoot) + "/tmp/.X" + std::to_string(number) + "-lock");
    long pid = 0;
    lock >> pid;
    return pid;
}

// CPU seconds a process has used (utime + stime of /proc/PID/stat); negative when unreadable.
double pidSeconds(long pid)
{
    if (pid <= 0)
        return -1;
    std::ifstream stat(std::string(kUnixRoot) + "/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return -1;
    // The fields after the command's name in parentheses, which may hold spaces.
    const size_t close = line.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::strtoull(field.c_str(), nullptr, 10);
        if (i == 15)
            stime = std::strtoull(field.c_str(), nullptr, 10);
    }
#ifdef _WIN32
    const double hz = 100; // the kernel's clock ticks (USER_HZ) on every Linux Wine runs on
#else
    const double hz = double(sysconf(_SC_CLK_TCK));
#endif
    return double(utime + stime) / hz;
}

// The host's window, its events, and its idle pace.
#ifdef _WIN32
void *makeParent(int width, int height)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"EditorIdleHost";
    RegisterClassW(&wc);
    RECT r = {0, 0, width, height};
    AdjustWindowRect(&r, WS_OVERLAPPED | WS_CAPTION, FALSE);
    return CreateWindowExW(0, wc.lpszClassName, L"editor_idle",
                           WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 0, 0, r.right - r.left,
                           r.bottom - r.top, nullptr, nullptr, wc.hInstance, nullptr);
}
void hostEvents()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}
#else
Display *display = nullptr;
void *makeParent(int width, int height)
{
    display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    const int screen = DefaultScreen(display);
    Window w = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, unsigned(width),
                                   unsigned(height), 0, 0, 0);
    XMapRaised(display, w);
    XSync(display, False);
    return reinterpret_cast<void *>(static_cast<uintptr_t>(w));
}
void hostEvents()
{
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
    }
}
#endif

// Blocks of audio in real time on a thread of its own, as a host's audio thread hands them.
class player {
public:
    player(AEffect *effect, bool signal) : effect(effect), signal(signal)
    {
        worker = std::thread([this] { run(); });
    }
    ~player()
    {
        stop = true;
        worker.join();
    }

private:
    void run()
    {
        std::vector<float> inL(kBlockFrames), inR(kBlockFrames), outL(kBlockFrames),
            outR(kBlockFrames);
        float *in[2] = {inL.data(), inR.data()};
        float *out[2] = {outL.data(), outR.data()};
        const auto period = std::chrono::microseconds(int64_t(1e6 * kBlockFrames / kSampleRate));
        auto next = std::chrono::steady_clock::now();
        long frame = 0;
        const double pi = 3.14159265358979323846;
        while (!stop) {
            for (int i = 0; i < kBlockFrames; ++i, ++frame) {
                const double t = double(frame) / kSampleRate;
                // A chord that swells and fades twice a second, peaking near full scale.
                const double swell = signal ? 0.5 + 0.45 * std::sin(2 * pi * 0.5 * t) : 0.0;
                inL[size_t(i)] = float(swell * std::sin(2 * pi * 220 * t));
                inR[size_t(i)] = float(swell * std::sin(2 * pi * 329.6 * t));
            }
            effect->processReplacing(effect, in, out, kBlockFrames);
            next += period;
            std::this_thread::sleep_until(next);
        }
    }

    AEffect *effect;
    bool signal;
    std::atomic<bool> stop{false};
    std::thread worker;
};

struct figures {
    double process = 0, ui = 0, xserver = -1;
};

// One phase: the editor idled for `span` while the player plays (or, with no editor open,
// the host's own loop: what the figures of the editor stand on); CPU seconds per minute.
figures measure(AEffect *effect, bool signal, double span, long xPid, bool editorOpen = true)
{
    player audio(effect, signal);
    // The editor settles first (its first paints, the meters' fall after a change of signal).
    const auto settle = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    auto next = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < settle) {
        hostEvents();
        if (editorOpen)
            dispatch(effect, effEditIdle);
        next += kIdleInterval;
        std::this_thread::sleep_until(next);
    }
    const double p0 = processSeconds(), u0 = threadSeconds(), x0 = pidSeconds(xPid);
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::microseconds(int64_t(span * 1e6));
    next = start;
    while (std::chrono::steady_clock::now() < end) {
        hostEvents();
        if (editorOpen)
            dispatch(effect, effEditIdle);
        next += kIdleInterval;
        std::this_thread::sleep_until(next);
    }
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double x1 = pidSeconds(xPid);
    figures f;
    f.process = (processSeconds() - p0) * 60 / wall;
    f.ui = (threadSeconds() - u0) * 60 / wall;
    if (x0 >= 0 && x1 >= 0)
        f.xserver = (x1 - x0) * 60 / wall;
    return f;
}

void print(const char *phase, const figures &f)
{
    std::printf("editor_idle: %-12s host process %6.3f s/min (UI thread %6.3f s/min), X server ",
                phase, f.process, f.ui);
    if (f.xserver >= 0)
        std::printf("%6.3f s/min\n", f.xserver);
    else
        std::printf("not found\n");
}

} // namespace

int main(int argc, char **argv)
{
    std::string path =
        plugin_file::executableDir() + plugin_file::moduleFileName(plugin_info::kName);
    double span = 30;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
            span = std::atof(argv[++i]);
        else if (argv[i][0] == '-') {
            std::fprintf(stderr, "usage: editor_idle [--seconds N] [PLUGIN]\n");
            return 2;
        } else
            path = argv[i];
    }
    if (!(span > 0))
        span = 30;

    plugin_file file;
    if (!file.load(path)) {
        std::fprintf(stderr, "editor_idle: %s\n", file.error().c_str());
        return 1;
    }
    AEffect *effect = file.entry()(hostCallback);
    if (!effect || !(effect->flags & effFlagsHasEditor)) {
        std::fprintf(stderr, "editor_idle: %s made no effect with an editor\n", path.c_str());
        return 1;
    }
    dispatch(effect, effOpen);
    dispatch(effect, effSetSampleRate, 0, 0, nullptr, float(kSampleRate));
    dispatch(effect, effSetBlockSize, 0, kBlockFrames);
    dispatch(effect, effMainsChanged, 0, 1);
    // The drive up, so the valve glows and the signal moves the meters: the parameter named
    // like a drive, if the plug-in has one, at three quarters.
    for (VstInt32 i = 0; i < effect->numParams; ++i) {
        char name[64] = {0};
        dispatch(effect, effGetParamName, i, 0, name);
        std::string n(name);
        for (char &c : n)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        if (n.find("drive") != std::string::npos)
            effect->setParameter(effect, i, 0.75f);
    }

    ERect *rect = nullptr;
    dispatch(effect, effEditGetRect, 0, 0, &rect);
    const int width = rect ? rect->right - rect->left : 400;
    const int height = rect ? rect->bottom - rect->top : 300;
    void *parent = makeParent(width > 0 ? width : 400, height > 0 ? height : 300);
    if (!parent) {
        std::fprintf(stderr, "editor_idle: no window to open the editor in (no display?)\n");
        return 1;
    }
    const long xPid = xServerPid();
    std::printf("editor_idle: %s, editor %d x %d, idled 30 times a second, %.0f s a phase\n",
                path.c_str(), width, height, span);
    print("host alone:", measure(effect, false, span, xPid, false));
    if (dispatch(effect, effEditOpen, 0, 0, parent) == 0) {
        std::fprintf(stderr, "editor_idle: effEditOpen failed\n");
        return 1;
    }
    print("idle:", measure(effect, false, span, xPid));
    print("with signal:", measure(effect, true, span, xPid));
    dispatch(effect, effEditClose);
    dispatch(effect, effMainsChanged, 0, 0);
    dispatch(effect, effClose);
    return 0;
}
