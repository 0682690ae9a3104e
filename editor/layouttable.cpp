// layoutTable: every view of the editor window, with its place, kind, binding and bitmaps.
#include "editor/layouttable.h"

#include "core/parameter_rows.h"
#include "resources/bitmap_ids.h"

namespace {
const char kBlank[] = " ";
constexpr int32_t kNoParam = -1;
} // namespace

// Each row: left, top, right, bottom, type, id, param, bitmap, extra, label.
const parmDef layoutTable[kLayoutRows + 1] = {
    // input gain slider
    {69, 166, 96, 334, kTypeVerticalSlider, kNoViewId, kInputGain, kBmpInputTrack, kBmpInputHandle,
     kBlank},
    // input gain readout, shows parameter 0
    {44, 135, 94, 150, kTypeReadout, kIdInputReadout, kNoParam, kBmpInputDisplay, kInputGain,
     kBlank},
    // input level meter: unlit image, lit image
    {47, 161, 69, 335, kTypeVuMeter, kIdInputMeter, kNoParam, kBmpInputMeterUnlit,
     kBmpInputMeterLit, kBlank},
    // voicing keys V and C: the first of the images 4050 to 4053
    {184, 303, 336, 324, kTypeRadioGroup, kIdVoicing, kVoicing, kBmpVelvetOff, 0, kBlank},
    // levelling key
    {47, 373, 93, 394, kTypeOnOffButton, kIdLeveller, kLeveller, kBmpLevellingKey, 0, kBlank},
    // drive slider
    {149, 350, 298, 372, kTypeHorizontalSlider, kNoViewId, kDrive, kBmpDriveTrack, kBmpDriveHandle,
     kBlank},
    // drive readout, shows parameter 1
    {306, 350, 350, 365, kTypeReadout, kIdDriveReadout, kNoParam, kBmpDriveDisplay, kDrive, kBlank},
    // valve strip shown with voicing V
    {165, 90, 325, 290, kTypeAnimation, kIdStripV, kNoParam, kBmpTubeBlue, 0, kBlank},
    // valve strip shown with voicing C, in the same place
    {165, 90, 325, 290, kTypeAnimation, kIdStripC, kNoParam, kBmpTubeRed, 0, kBlank},
    // output attenuation slider
    {398, 166, 425, 334, kTypeVerticalSlider, kNoViewId, kOutputAttenuation, kBmpOutputTrack,
     kBmpOutputHandle, kBlank},
    // output readout, shows parameter 2
    {397, 135, 447, 150, kTypeReadout, kIdOutputReadout, kNoParam, kBmpOutputDisplay,
     kOutputAttenuation, kBlank},
    // output level meter: unlit image, lit image
    {425, 161, 447, 335, kTypeVuMeter, kIdOutputMeter, kNoParam, kBmpOutputMeterUnlit,
     kBmpOutputMeterLit, kBlank},
    // clip lamp
    {410, 105, 434, 129, kTypeOnOffButton, kIdClipLamp, kClipIndicator, kBmpClipLamp, 0, kBlank},
    // end of the table
    {0, 0, 0, 0, 0, kNoViewId, kNoParam, 0, 0, nullptr},
};
