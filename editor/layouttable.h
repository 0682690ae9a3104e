// layoutTable: the plug-in's editor layout, thirteen rows and the terminator.
#pragma once

#include "editor/parmdef.h"

// Kinds of view that the plug-in's editor makes itself (the rest are parmDef_editor's).
enum app_view_type : int32_t {
    kTypeAnimation = 100,   // Animation_View: the valve picture strip
    kTypeRadioGroup = 101,  // CRadioGroup: the voicing keys
    kTypeOnOffButton = 102, // CMyOnOffButton: a key that switches at the release
};

// Identifiers that the editor looks views up by.
constexpr uint32_t kIdInputReadout = viewId("ingn");
constexpr uint32_t kIdInputMeter = viewId("igmt");
constexpr uint32_t kIdVoicing = viewId("vlcr");
constexpr uint32_t kIdLeveller = viewId("omni");
constexpr uint32_t kIdDriveReadout = viewId("driv");
constexpr uint32_t kIdStripV = viewId("anim");
constexpr uint32_t kIdStripC = viewId("anm2");
constexpr uint32_t kIdOutputReadout = viewId("outg");
constexpr uint32_t kIdOutputMeter = viewId("outm");
constexpr uint32_t kIdClipLamp = viewId("clp2");

constexpr int kLayoutRows = 13;

// Row order is drawing order; the last row is the terminator (label null).
extern const parmDef layoutTable[kLayoutRows + 1];
