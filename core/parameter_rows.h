// parameter_rows: what both variants share of their parameters, compiled the same for either:
// the indices, the kinds, and the six rows OrvelleTube and OrvelleTube HQ have in common (name,
// unit, kind, range, text input). The editor reads its parameters here alone, so that one
// editor serves both variants; each variant's table (core/parameter_table.h) is checked against
// these rows. Nothing here depends on TUBE_VARIANT_HQ.
// Threads: [any] throughout: constant data and pure functions of their arguments.
#pragma once

#include <cstdint>

enum param_index : int32_t {
    kInputGain = 0,
    kDrive = 1,
    kOutputAttenuation = 2,
    kVoicing = 3,
    kLeveller = 4,
    kClipIndicator = 5,
    kOversampling = 6, // the HQ variant only: its factor (2x, 4x, 8x, 16x)
};

// The rows both variants have, at indices 0 to 5; the HQ variant adds its factor after them.
constexpr int32_t kSharedParams = 6;

// What a parameter is, and so which conversions apply to it.
enum class param_kind : uint8_t {
    gain_db,   // a level in decibels, linear in the normalized value
    switch_,   // a setting with whole-number positions (0, 1)
    indicator, // a state the effect reports; a write clears it
    choice,    // one of choiceCount named positions (0 to choiceCount - 1), evenly spread over
               // the normalized range: position p is p / (choiceCount - 1), and a normalized n
               // stands for the position min(floor(n * choiceCount), choiceCount - 1)
};

// The end of the real range from which a gain's formula counts.
enum class gain_anchor : uint8_t {
    bottom, // real = span * n + min
    top,    // real = span * (n - 1) + max
};

// A shared row as the editor sees it.
struct shared_row {
    const char *name;  // the name the host shows
    const char *label; // the unit label the host shows beside the display
    const char *unit;  // the unit for other descriptions: "dB", or "" for none
    param_kind kind;
    double realMin; // the real value normalized 0 gives
    double realMax; // the real value normalized 1 gives
    double realDefault;
    gain_anchor anchor;
    bool acceptsText; // the host may set it from a typed text
};

constexpr shared_row kSharedRows[kSharedParams] = {
    {"Input gain", "dB", "dB", param_kind::gain_db, -6.0, 12.0, 0.0, gain_anchor::bottom, true},
    {"Drive gain", "dB", "dB", param_kind::gain_db, 0.0, 12.0, 0.0, gain_anchor::bottom, true},
    {"Output Attenuation", "dB", "dB", param_kind::gain_db, -12.0, 0.0, 0.0, gain_anchor::top,
     true},
    {"Dadezo Zurere btn", " ", "", param_kind::switch_, 0.0, 1.0, 0.0, gain_anchor::bottom, false},
    {"Reru Dize button", " ", "", param_kind::switch_, 0.0, 1.0, 0.0, gain_anchor::bottom, true},
    {"Clip 2", " ", "", param_kind::indicator, 0.0, 1.0, 0.0, gain_anchor::bottom, true},
};

// The editor window's size in pixels, the same for both variants.
constexpr int32_t kSharedEditorWidth = 490;
constexpr int32_t kSharedEditorHeight = 450;

// Whether an index is one of the shared rows.
constexpr bool sharedParameter(int32_t index)
{
    return index >= 0 && index < kSharedParams;
}

// The shared row of a shared index.
constexpr const shared_row &sharedRow(int32_t index)
{
    return kSharedRows[index];
}
