// The VST 2 module's load routine: hands the module handle to the toolkit, which makes its
// resources and window classes through it. Compiled into the module beside the toolkit, not
// into tube_vst2.
#include <windows.h>

#include "toolkit/platform/platform.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        VSTGUI::platform::moduleHandle = instance;
    return TRUE;
}
