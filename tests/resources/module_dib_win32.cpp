// module_dib_win32.cpp: the module's bitmaps on Windows, read from a DLL built with the resources.
#include <windows.h>

#include "tests/resources/bitmap_table.h"
#include "tests/resources/resource_dll.h"
#include "toolkit/packed_bitmap.h"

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
    // Every resource is tagged English (United States); asking for that language finds them. The
    // pictures at twice the size are BMP files in the packed form, as RCDATA.
    const LANGID english = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
    HRSRC info = FindResourceExA(module, MAKEINTRESOURCEA(2) /* RT_BITMAP */,
                                 MAKEINTRESOURCEA(number), english);
    const bool packed = !info;
    if (packed)
        info = FindResourceExA(module, MAKEINTRESOURCEA(10) /* RT_RCDATA */,
                               MAKEINTRESOURCEA(number), english);
    if (!info)
        return false;
    HGLOBAL handle = LoadResource(module, info);
    const auto *data = static_cast<const unsigned char *>(LockResource(handle));
    if (!data)
        return false;
    const DWORD size = SizeofResource(module, info);
    if (!packed) {
        dib.assign(data, data + size);
        return true;
    }
    std::vector<unsigned char> file;
    if (!VSTGUI::unpackBitmap(data, size, file) || file.size() < 14)
        return false;
    dib.assign(file.begin() + 14, file.end());
    return true;
}
