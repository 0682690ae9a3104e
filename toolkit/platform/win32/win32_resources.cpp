// Bitmap resources of the module, found by number and decoded into 0x00RRGGBB pixels.
#include <windows.h>

#include "toolkit/bmp_decoder.h"
#include "toolkit/packed_bitmap.h"
#include "toolkit/platform/platform.h"

namespace VSTGUI {
namespace platform {

namespace {

// The bytes of a resource of the module, or null.
const unsigned char *findResource(HMODULE module, int32_t number, LPCWSTR type, DWORD &size)
{
    HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(number), type);
    if (!info)
        return nullptr;
    HGLOBAL resource = LoadResource(module, info);
    const void *data = resource ? LockResource(resource) : nullptr;
    size = SizeofResource(module, info);
    return size ? static_cast<const unsigned char *>(data) : nullptr;
}

} // namespace

// [ui] From the plug-in module (the executable when no module handle was kept). A bitmap
// resource is a DIB without the file header, which the decoder reads as it is; a number that is
// no bitmap resource may be a BMP file in the packed form (toolkit/packed_bitmap.h) as RCDATA,
// as the pictures at twice the size are.
bool loadBitmapResource(int32_t number, int32_t &width, int32_t &height,
                        std::vector<uint32_t> &pixels)
{
    HMODULE module = moduleHandle ? static_cast<HMODULE>(moduleHandle) : GetModuleHandleW(nullptr);
    DWORD size = 0;
    const unsigned char *data =
        findResource(module, number, reinterpret_cast<LPCWSTR>(RT_BITMAP), size);
    if (data)
        return decodeBmp(data, size, width, height, pixels);
    data = findResource(module, number, reinterpret_cast<LPCWSTR>(RT_RCDATA), size);
    std::vector<unsigned char> bmp;
    return data && unpackBitmap(data, size, bmp) &&
           decodeBmp(bmp.data(), bmp.size(), width, height, pixels);
}

} // namespace platform
} // namespace VSTGUI
