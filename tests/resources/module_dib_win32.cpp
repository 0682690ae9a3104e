// module_dib_win32.cpp: the module's bitmaps on Windows, read from a DLL built with the resources.
#include <windows.h>

#include "tests/resources/bitmap_table.h"
#include "tests/resources/resource_dll.h"

HMODULE resourceModule()
{
    static HMODULE module = LoadLibraryA(TUBE_RESOURCE_MODULE);
    return module;
}

bool loadModuleDib(int32_t number, std::vector<unsigned char> &dib)
{
    HMODULE module = resourceModule();
    if (!module)
        return false;
    // Every resource is tagged English (United States); asking for that language finds them.
    HRSRC info =
        FindResourceExA(module, MAKEINTRESOURCEA(2) /* RT_BITMAP */, MAKEINTRESOURCEA(number),
                        MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    if (!info)
        return false;
    HGLOBAL handle = LoadResource(module, info);
    const auto *data = static_cast<const unsigned char *>(LockResource(handle));
    if (!data)
        return false;
    dib.assign(data, data + SizeofResource(module, info));
    return true;
}
