// module_picture.cpp: decodes and keeps the module's bitmaps for the resource tests.
#include <gtest/gtest.h>

#include <map>

#include "tests/resources/bitmap_table.h"

// The map is a function-local static, so its pictures last for the whole test program and are
// shared by all tests in it.
const Picture &modulePicture(int32_t number)
{
    static std::map<int32_t, Picture> decoded;
    const auto found = decoded.find(number);
    if (found != decoded.end())
        return found->second;
    // The entry is made before loading, so a number that fails keeps its empty picture and later
    // calls return it without a second failure.
    Picture &picture = decoded[number];
    std::vector<unsigned char> dib;
    if (!loadModuleDib(number, dib)) {
        ADD_FAILURE() << "bitmap " << number << " is not in the module";
        return picture;
    }
    const std::string fault = readDib(dib.data(), dib.size(), picture);
    if (!fault.empty()) {
        ADD_FAILURE() << "bitmap " << number << ": " << fault;
        picture = Picture();
    }
    return picture;
}
