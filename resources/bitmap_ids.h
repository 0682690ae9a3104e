// bitmap_ids.h: the numbers of the editor's 24 bitmap resources, for C++ and the resource script.
// Each picture is also held drawn at twice the size, under its number plus IDB_2X_OFFSET.
#pragma once

#define IDB_2X_OFFSET 10000

// The resource compiler reads only the macros; C++ code uses the constants below.
#define IDB_BACKGROUND 3001
#define IDB_INPUT_DISPLAY 3005
#define IDB_OUTPUT_DISPLAY 3006
#define IDB_DRIVE_DISPLAY 3007
#define IDB_INPUT_METER_LIT 3010
#define IDB_INPUT_METER_UNLIT 3011
#define IDB_OUTPUT_METER_LIT 3012
#define IDB_OUTPUT_METER_UNLIT 3013
#define IDB_INPUT_TRACK 4000
#define IDB_DRIVE_TRACK 4001
#define IDB_OUTPUT_TRACK 4002
#define IDB_INPUT_HANDLE 4005
#define IDB_DRIVE_HANDLE 4006
#define IDB_OUTPUT_HANDLE 4007
#define IDB_VELVET_KEY 4010
#define IDB_CRUNCH_KEY 4012
#define IDB_LEVELLING_KEY 4014
#define IDB_TUBE_RED 4020
#define IDB_TUBE_BLUE 4030
#define IDB_CLIP_LAMP 4040
#define IDB_VELVET_OFF 4050
#define IDB_VELVET_ON 4051
#define IDB_CRUNCH_OFF 4052
#define IDB_CRUNCH_ON 4053

#ifndef RC_INVOKED
#include <cstdint>

constexpr int32_t kBmpBackground = IDB_BACKGROUND;         // 490 x 450, the panel at rest
constexpr int32_t kBmpInputDisplay = IDB_INPUT_DISPLAY;    // 50 x 15 value box
constexpr int32_t kBmpOutputDisplay = IDB_OUTPUT_DISPLAY;  // 50 x 15, same as the input box
constexpr int32_t kBmpDriveDisplay = IDB_DRIVE_DISPLAY;    // 44 x 15 value box
constexpr int32_t kBmpInputMeterLit = IDB_INPUT_METER_LIT; // 22 x 174
constexpr int32_t kBmpInputMeterUnlit = IDB_INPUT_METER_UNLIT;
constexpr int32_t kBmpOutputMeterLit = IDB_OUTPUT_METER_LIT; // same as the input meter's
constexpr int32_t kBmpOutputMeterUnlit = IDB_OUTPUT_METER_UNLIT;
constexpr int32_t kBmpInputTrack = IDB_INPUT_TRACK;     // 27 x 168 vertical groove
constexpr int32_t kBmpDriveTrack = IDB_DRIVE_TRACK;     // 149 x 22 horizontal groove
constexpr int32_t kBmpOutputTrack = IDB_OUTPUT_TRACK;   // 27 x 168 vertical groove
constexpr int32_t kBmpInputHandle = IDB_INPUT_HANDLE;   // 27 x 50, no pure white
constexpr int32_t kBmpDriveHandle = IDB_DRIVE_HANDLE;   // 48 x 22, no pure white
constexpr int32_t kBmpOutputHandle = IDB_OUTPUT_HANDLE; // 27 x 50, no pure white
constexpr int32_t kBmpVelvetKey = IDB_VELVET_KEY;       // 46 x 42: velvet off over on
constexpr int32_t kBmpCrunchKey = IDB_CRUNCH_KEY;       // 46 x 42: crunch off over on
constexpr int32_t kBmpLevellingKey = IDB_LEVELLING_KEY; // 46 x 42: off over on
constexpr int32_t kBmpTubeRed = IDB_TUBE_RED;           // 160 x 6400: 32 frames of 200
constexpr int32_t kBmpTubeBlue = IDB_TUBE_BLUE;         // 160 x 6400: 32 frames of 200
constexpr int32_t kBmpClipLamp = IDB_CLIP_LAMP;         // 24 x 48: lit over lit
// The voicing keys, 46 x 21 each: the voicing group takes the first number and the next three.
constexpr int32_t kBmpVelvetOff = IDB_VELVET_OFF;
constexpr int32_t kBmpVelvetOn = IDB_VELVET_ON;
constexpr int32_t kBmpCrunchOff = IDB_CRUNCH_OFF;
constexpr int32_t kBmpCrunchOn = IDB_CRUNCH_ON;

// Every bitmap the module holds, in ascending order.
constexpr int32_t kAllBitmaps[] = {
    kBmpBackground,    kBmpInputDisplay,    kBmpOutputDisplay,  kBmpDriveDisplay,
    kBmpInputMeterLit, kBmpInputMeterUnlit, kBmpOutputMeterLit, kBmpOutputMeterUnlit,
    kBmpInputTrack,    kBmpDriveTrack,      kBmpOutputTrack,    kBmpInputHandle,
    kBmpDriveHandle,   kBmpOutputHandle,    kBmpVelvetKey,      kBmpCrunchKey,
    kBmpLevellingKey,  kBmpTubeRed,         kBmpTubeBlue,       kBmpClipLamp,
    kBmpVelvetOff,     kBmpVelvetOn,        kBmpCrunchOff,      kBmpCrunchOn,
};
constexpr int kBitmapCount = int(sizeof(kAllBitmaps) / sizeof(kAllBitmaps[0]));

// The number of a bitmap's picture drawn at twice its size (each pixel of it 2 x 2 finer ones).
constexpr int32_t kBitmap2xOffset = IDB_2X_OFFSET;
constexpr int32_t bitmap2x(int32_t number)
{
    return number + kBitmap2xOffset;
}
#endif
