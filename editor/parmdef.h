// parmDef: one row of an editor layout table (rectangle, kind, identifier, parameter, bitmaps).
// Threads: [any] throughout: pure functions of their arguments and constant data.
#pragma once

#include <cstddef>
#include <cstdint>

// A four-character code: the first character is the most significant byte.
constexpr uint32_t viewId(const char (&code)[5])
{
    return (static_cast<uint32_t>(static_cast<uint8_t>(code[0])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 8) |
           static_cast<uint32_t>(static_cast<uint8_t>(code[3]));
}

// The identifier of views that are never looked up by identifier.
constexpr uint32_t kNoViewId = viewId("    ");

// Kinds of view that parmDef_editor's factory makes; any other goes to createCustomControl.
enum parmdef_type : int32_t {
    kTypeView = 1,              // CView, with the bitmap as background unless 0
    kTypeAutoAnimation = 4,     // CAutoAnimation
    kTypeKickButton = 6,        // CKickButton, 16-pixel frames
    kTypeAnimKnob = 8,          // CAnimKnob
    kTypeOnOff = 11,            // COnOffButton
    kTypeReadout = 12,          // CParamDisplay showing the effect's text for parameter extra
    kTypeReadoutNormal = 13,    // the same in font 3
    kTypeHorizontalSlider = 17, // CHorizontalSlider, body bitmap, handle extra
    kTypeVerticalSlider = 18,   // CVerticalSlider, body bitmap, handle extra
    kTypeVuMeter = 22,          // CVuMeter, unlit bitmap, lit extra
    kTypeLabel = 23,            // SimpleLabel: label text, alignment bitmap, font extra
    kTypeOutline = 24,          // OutlineView
};

struct parmDef {
    int16_t left; // edges of the view's rectangle, in window pixels
    int16_t top;
    int16_t right;
    int16_t bottom;
    int32_t type;      // kind of view (the factory of parmDef_editor, or the editor's own)
    uint32_t id;       // four-character identifier, compared as a whole
    int32_t param;     // parameter the control is bound to, -1 for none
    int32_t bitmap;    // bitmap resource number, 0 for none; a label's alignment for type 23
    int32_t extra;     // handle bitmap, lit-meter bitmap, parameter shown or font, by type
    const char *label; // a label's text; null ends the table
};

static_assert(offsetof(parmDef, type) == 8 && offsetof(parmDef, id) == 12 &&
                  offsetof(parmDef, param) == 16 && offsetof(parmDef, bitmap) == 20 &&
                  offsetof(parmDef, extra) == 24,
              "a layout row keeps its field order and widths");
