// The hostile host: a host that does what careless or hostile hosts do to a plug-in, shared by
// the cases that need no window and the window cases of each system.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "tests/support/memory.h"
#include "vst2/host/plugin_file.h"

namespace hostile {

// What the plug-in told the host, from any thread, and what the host does on its idle call.
struct host_state {
    std::atomic<long> idles{0};
    std::atomic<long> beginEdits{0};
    std::atomic<long> endEdits{0};
    // Run once, inside audioMasterIdle, after the first audioMasterBeginEdit: the host closes
    // the editor from there (a close shortcut, an undo that removes the plug-in, a timer).
    std::function<void()> onIdleDuringEdit;
    std::atomic<bool> fired{false};

    void reset()
    {
        idles = 0;
        beginEdits = 0;
        endEdits = 0;
        onIdleDuringEdit = nullptr;
        fired = false;
    }
};

extern host_state host;

// [any] The host callback every case hands to the entry function.
VstIntPtr VSTCALLBACK hostCallback(AEffect *effect, VstInt32 opcode, VstInt32 index,
                                   VstIntPtr value, void *ptr, float opt);

// The plug-in file built beside the test.
std::string pluginPath();

// The module, loaded once for the cases that do not unload it.
plugin_file &module();

// A new instance through the entry function, opened; null when the module did not load.
AEffect *newEffect();

// [ui] A shown window of the host's for an editor to open in, of the system's kind (an X11
// Window, an HWND); null without a desktop. closeParent takes it away again (or keeps it for
// the next case, where the system is slow to let top-level windows go).
void *openParent();
void closeParent(void *parent);
// [ui] Whether the host's window holds exactly one window (the editor's); lets the host's own
// loop run first.
bool holdsOneEditorWindow(void *parent);

inline VstIntPtr dispatch(AEffect *effect, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                          void *ptr = nullptr, float opt = 0.f)
{
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

using test_support::residentBytes;

// Whether this program was built with AddressSanitizer, whose quarantine keeps freed memory
// resident (memory figures are printed, not checked, then).
constexpr bool kAddressSanitizer =
#if defined(__SANITIZE_ADDRESS__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

} // namespace hostile
