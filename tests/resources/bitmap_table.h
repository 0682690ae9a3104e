// bitmap_table.h: the 24 bitmaps' sizes and frame heights, and a loader, for the resource tests.
#pragma once

#include <cstdint>

#include "tests/resources/bitmap_reader.h"

struct BitmapShape {
    int32_t number;
    int32_t width;
    int32_t height;
    int32_t frameHeight; // the height of one frame; the whole height for single pictures
};

constexpr BitmapShape kBitmapShapes[] = {
    {3001, 490, 450, 450}, {3005, 50, 15, 15},     {3006, 50, 15, 15},     {3007, 44, 15, 15},
    {3010, 22, 174, 174},  {3011, 22, 174, 174},   {3012, 22, 174, 174},   {3013, 22, 174, 174},
    {4000, 27, 168, 168},  {4001, 149, 22, 22},    {4002, 27, 168, 168},   {4005, 27, 50, 50},
    {4006, 48, 22, 22},    {4007, 27, 50, 50},     {4010, 46, 42, 21},     {4012, 46, 42, 21},
    {4014, 46, 42, 21},    {4020, 160, 6400, 200}, {4030, 160, 6400, 200}, {4040, 24, 48, 24},
    {4050, 46, 21, 21},    {4051, 46, 21, 21},     {4052, 46, 21, 21},     {4053, 46, 21, 21},
};

// The DIB of a bitmap as the plug-in module holds it (the embedded file on Linux, the module
// resource on Windows), or false when the module lacks it.
bool loadModuleDib(int32_t number, std::vector<unsigned char> &dib);

// The decoded picture of a bitmap from the module; an empty picture (and a test failure) when it
// does not load. Decoded once per number.
const Picture &modulePicture(int32_t number);
