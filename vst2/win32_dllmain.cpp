// The DLL's load routine: keeps the module handle through which resources and windows are made.
#include <windows.h>

#include "vst2/module_handle.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        vstModuleHandle = instance;
    return TRUE;
}
