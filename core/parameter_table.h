// The parameter table: one descriptor per parameter, read by the effect, the editor and the
// writers of other plug-in formats' descriptions. Plain data; no plug-in interface is needed.
// Threads: [any] throughout: pure functions of their arguments and constant data.
#pragma once

#include <cstdint>

enum param_index : int32_t {
    kInputGain = 0,
    kDrive = 1,
    kOutputLevel = 2,
    kVoicing = 3,
    kLeveller = 4,
    kClipIndicator = 5,
    kNumParams = 6,
};

// What a parameter is, and so which conversions apply to it.
enum class param_kind : uint8_t {
    gain_db,   // a level in decibels, linear in the normalized value
    switch_,   // a setting with whole-number positions (0, 1)
    indicator, // a state the effect reports; a write clears it
};

// The end of the real range from which a gain's formula counts.
enum class gain_anchor : uint8_t {
    bottom, // real = span * n + min
    top,    // real = span * (n - 1) + max
};

// The engine setter a change goes to.
enum class engine_setter : uint8_t { input_gain, drive, output_gain, voicing, leveller, none };

// The field of app_effect that holds the current real value.
enum class effect_field : uint8_t {
    inputGainDb,  // std::atomic<float>
    driveDb,      // std::atomic<float>
    outputDb,     // std::atomic<float>
    voicing,      // std::atomic<int32_t>
    leveller,     // std::atomic<int32_t>
    clipIndicator // std::atomic<bool>
};

struct param_descriptor {
    param_index index;
    const char *name;   // the name the host shows
    const char *symbol; // a lower-case identifier for descriptions that need one
    const char *label;  // the unit label the host shows beside the display
    const char *unit;   // the unit for other descriptions: "dB", or "" for none
    param_kind kind;
    double realMin;      // the real value normalized 0 gives
    double realMax;      // the real value normalized 1 gives
    double realDefault;  // the default real value; the normalized default is its normalized form
    gain_anchor anchor;  // gains: the end the formula counts from
    bool doubled;        // switches: the real value is twice the normalized one (two positions
                         // on the lower half of the normalized range)
    const char *format;  // printf format of the display (gains: a float; the indicator: an int)
    const char *offText; // switches: the display for position 0
    const char *onText;  // switches: the display for any other position
    engine_setter setter;
    bool automatable;
    bool typed; // the host may set it from a typed text
    effect_field field;
};

constexpr param_descriptor kParameterTable[kNumParams] = {
    {kInputGain, "Input gain", "input_gain", "dB", "dB", param_kind::gain_db, -6.0, 12.0, 0.0,
     gain_anchor::bottom, false, "%3.1f", nullptr, nullptr, engine_setter::input_gain, true, true,
     effect_field::inputGainDb},
    {kDrive, "Drive gain", "drive", "dB", "dB", param_kind::gain_db, 0.0, 12.0, 0.0,
     gain_anchor::bottom, false, "%3.1f", nullptr, nullptr, engine_setter::drive, true, true,
     effect_field::driveDb},
    {kOutputLevel, "Output Attenuation", "output_level", "dB", "dB", param_kind::gain_db, -12.0,
     0.0, 0.0, gain_anchor::top, false, "%3.1f", nullptr, nullptr, engine_setter::output_gain, true,
     true, effect_field::outputDb},
    {kVoicing, "Dadezo Zurere btn", "voicing", " ", "", param_kind::switch_, 0.0, 1.0, 0.0,
     gain_anchor::bottom, true, nullptr, "V", "C", engine_setter::voicing, true, false,
     effect_field::voicing},
    {kLeveller, "Reru Dize button", "leveller", " ", "", param_kind::switch_, 0.0, 1.0, 0.0,
     gain_anchor::bottom, false, nullptr, "Off", "On", engine_setter::leveller, true, true,
     effect_field::leveller},
    {kClipIndicator, "Clip 2", "clip_indicator", " ", "", param_kind::indicator, 0.0, 1.0, 0.0,
     gain_anchor::bottom, false, "%3d", nullptr, nullptr, engine_setter::none, false, true,
     effect_field::clipIndicator},
};

constexpr bool validParameter(int32_t index)
{
    return index >= 0 && index < kNumParams;
}

// The descriptor of a valid index.
constexpr const param_descriptor &parameterDescriptor(int32_t index)
{
    return kParameterTable[index];
}

// The kind of value each field of app_effect holds: a float in dB, an int32 switch value or a
// bool.
constexpr param_kind fieldKind(effect_field field)
{
    switch (field) {
    case effect_field::inputGainDb:
    case effect_field::driveDb:
    case effect_field::outputDb:
        return param_kind::gain_db;
    case effect_field::voicing:
    case effect_field::leveller:
        return param_kind::switch_;
    case effect_field::clipIndicator:
        break;
    }
    return param_kind::indicator;
}

// Every row sits at its own index and names a field of its own kind.
constexpr bool tableIsConsistent()
{
    for (int32_t i = 0; i < kNumParams; ++i) {
        const param_descriptor &d = kParameterTable[i];
        if (d.index != i || fieldKind(d.field) != d.kind)
            return false;
    }
    return true;
}
static_assert(tableIsConsistent(),
              "kParameterTable rows must be in index order, each naming a field of its kind");
