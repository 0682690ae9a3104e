// The test program's own bitmap resources, served to the null window backend on Windows in the
// place of the table of BMP files that Linux modules embed.
#include <windows.h>

#include "../../resources/embedded_bitmaps.h"

// [any] A bitmap resource is a DIB without the file header, which the toolkit's decoder reads.
bool findEmbeddedBitmap(int32_t number, const unsigned char **data, size_t *size)
{
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC info =
        FindResourceW(module, MAKEINTRESOURCEW(number), reinterpret_cast<LPCWSTR>(RT_BITMAP));
    HGLOBAL resource = info ? LoadResource(module, info) : nullptr;
    const void *bytes = resource ? LockResource(resource) : nullptr;
    if (!bytes)
        return false;
    *data = static_cast<const unsigned char *>(bytes);
    *size = SizeofResource(module, info);
    return true;
}
