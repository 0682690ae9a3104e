// Bitmap resources of the module, found by number and decoded into 0x00RRGGBB pixels.
#include <windows.h>

#include "toolkit/bmp_decoder.h"
#include "toolkit/platform/platform.h"

namespace VSTGUI {
namespace platform {

// [ui] From the plug-in module (the executable when no module handle was kept). A bitmap
// resource is a DIB without the file header, which the decoder reads as it is.
bool loadBitmapResource(int32_t number, int32_t &width, int32_t &height,
                        std::vector<uint32_t> &pixels)
{
    HMODULE module = moduleHandle ? static_cast<HMODULE>(moduleHandle) : GetModuleHandleW(nullptr);
    HRSRC info =
        FindResourceW(module, MAKEINTRESOURCEW(number), reinterpret_cast<LPCWSTR>(RT_BITMAP));
    if (!info)
        return false;
    HGLOBAL resource = LoadResource(module, info);
    const void *data = resource ? LockResource(resource) : nullptr;
    const DWORD size = SizeofResource(module, info);
    if (!data || size == 0)
        return false;
    return decodeBmp(static_cast<const unsigned char *>(data), size, width, height, pixels);
}

} // namespace platform
} // namespace VSTGUI
