// The VST 3 module's load routine on Windows: hands the module handle to the toolkit, which makes
// its resources and window classes through it.
#include <windows.h>

#include "toolkit/platform/platform.h"

// [any & loading]
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        VSTGUI::platform::moduleHandle = instance;
    return TRUE;
}
