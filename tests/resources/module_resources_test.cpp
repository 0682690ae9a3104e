// module_resources_test.cpp: a DLL built with the plug-in's resources, seen through Windows'
// loaders.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "tests/resources/bitmap_table.h"
#include "tests/resources/resource_dll.h"

namespace {

// EnumResourceNamesA calls this once per resource name; count carries the address of the caller's
// int. Returning FALSE would end the enumeration at the first name.
BOOL CALLBACK countName(HMODULE, LPCSTR, LPSTR, LONG_PTR count)
{
    ++*reinterpret_cast<int *>(count);
    return TRUE;
}

// Reads one string of the version record. The path's 040904B0 is the string table's language and
// code page in hex: 0409 is US English, 04B0 is 1200, Unicode. The value found points into info,
// so it is copied out; a missing key gives an empty text, which fails the caller's comparison.
std::string versionText(const std::vector<char> &info, const char *key)
{
    const std::string path = std::string("\\StringFileInfo\\040904B0\\") + key;
    char *value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(info.data(), path.c_str(), reinterpret_cast<void **>(&value), &length) ||
        !value)
        return "";
    return value;
}

} // namespace

TEST(ModuleResources, ModuleLoads)
{
    ASSERT_NE(resourceModule(), nullptr) << "cannot load " << TUBE_RESOURCE_MODULE;
}

// The toolkit loads bitmaps by number; both of Windows' loaders find each with its size.
TEST(ModuleResources, EveryBitmapLoadsByNumberWithItsSize)
{
    HMODULE module = resourceModule();
    ASSERT_NE(module, nullptr);
    for (const BitmapShape &shape : kBitmapShapes) {
        SCOPED_TRACE(shape.number);
        // With LR_CREATEDIBSECTION the bitmap keeps the resource's own colour format instead of
        // being fitted to the display, so the depth and compression can be checked below. Width
        // and height 0 ask for the stored size.
        HBITMAP section = static_cast<HBITMAP>(LoadImageA(module, MAKEINTRESOURCEA(shape.number),
                                                          IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
        ASSERT_NE(section, nullptr);
        DIBSECTION dib = {};
        // GetObjectA fills a whole DIBSECTION only for a DIB section; for a plain bitmap it
        // returns the smaller size of BITMAP.
        ASSERT_EQ(GetObjectA(section, sizeof dib, &dib), int(sizeof dib));
        EXPECT_EQ(dib.dsBm.bmWidth, shape.width);
        EXPECT_EQ(dib.dsBm.bmHeight, shape.height);
        EXPECT_EQ(dib.dsBm.bmBitsPixel, 24);
        EXPECT_EQ(dib.dsBmih.biCompression, DWORD(BI_RGB));
        DeleteObject(section);

        // LoadBitmapA makes a bitmap that suits the display, whose depth varies by machine, so
        // only its size is compared.
        HBITMAP device = LoadBitmapA(module, MAKEINTRESOURCEA(shape.number));
        ASSERT_NE(device, nullptr);
        BITMAP bm = {};
        ASSERT_NE(GetObjectA(device, sizeof bm, &bm), 0);
        EXPECT_EQ(bm.bmWidth, shape.width);
        EXPECT_EQ(bm.bmHeight, shape.height);
        DeleteObject(device);
    }
    // 3002 lies in a gap of the table, between 3001 and 3005, so loading it must fail.
    EXPECT_EQ(LoadImageA(module, MAKEINTRESOURCEA(3002), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION),
              nullptr);
}

TEST(ModuleResources, HoldsExactlyTheTwentyFourBitmaps)
{
    HMODULE module = resourceModule();
    ASSERT_NE(module, nullptr);
    int count = 0;
    // Counting what the module holds catches an extra bitmap, which a walk over the table would
    // miss.
    EnumResourceNamesA(module, MAKEINTRESOURCEA(2) /* RT_BITMAP */, countName,
                       reinterpret_cast<LONG_PTR>(&count));
    EXPECT_EQ(count, 24);
}

TEST(ModuleResources, VersionRecordNamesVendorProductAndVersion)
{
    HMODULE module = resourceModule();
    ASSERT_NE(module, nullptr);
    char path[MAX_PATH] = {};
    // The version functions take a file name, not a module handle, so the path is asked of the
    // loaded module.
    ASSERT_GT(GetModuleFileNameA(module, path, MAX_PATH), 0u);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoA(path, 0, size, info.data()));

    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void **>(&fixed), &length));
    ASSERT_NE(fixed, nullptr);
    // Each half packs two 16-bit numbers, the higher first: 0x00030000 is 3.0 and 0x00020000 is
    // 2.0, together 3.0.2.0.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00030000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00020000u);
    EXPECT_EQ(fixed->dwFileType, DWORD(VFT_DLL));

    EXPECT_EQ(versionText(info, "CompanyName"), "Orvelle");
    EXPECT_EQ(versionText(info, "ProductName"), "OrvelleTube");
    EXPECT_EQ(versionText(info, "FileVersion"), "3.0.2.0");

    // The Translation value is an array of these pairs; length counts bytes, so one whole pair
    // must be there before the first is read.
    struct Translation {
        WORD language, codePage;
    } *translation = nullptr;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\VarFileInfo\\Translation",
                               reinterpret_cast<void **>(&translation), &length));
    ASSERT_GE(length, sizeof(Translation));
    EXPECT_EQ(translation->language, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
}

TEST(ModuleResources, ManifestIsTheDllsOwnAndNamesTheAssembly)
{
    HMODULE module = resourceModule();
    ASSERT_NE(module, nullptr);
    HRSRC info = FindResourceExA(module, MAKEINTRESOURCEA(24) /* RT_MANIFEST */,
                                 MAKEINTRESOURCEA(2) /* for a DLL */,
                                 MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    ASSERT_NE(info, nullptr);
    const char *data = static_cast<const char *>(LockResource(LoadResource(module, info)));
    ASSERT_NE(data, nullptr);
    // Resource data has no closing zero, so the string takes its length from SizeofResource.
    const std::string manifest(data, SizeofResource(module, info));
    // These are plain text searches, so the manifest must keep this exact spelling, double quotes
    // included.
    EXPECT_NE(manifest.find("<assemblyIdentity"), std::string::npos);
    EXPECT_NE(manifest.find("name=\"Orvelle.OrvelleTube\""), std::string::npos);
    EXPECT_NE(manifest.find("version=\"3.0.2.0\""), std::string::npos);
}
