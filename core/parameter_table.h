// The parameter table: one row per parameter, read by the model, every plug-in format's adapter,
// the editor and the writers of the formats' descriptions. Each row names the state field that
// holds the parameter's real value and the engine setter it goes to, typed by its kind, so a row
// cannot point at another kind's field and no code lists the parameters a second time.
// Threads: [any] throughout: constant data and pure functions of their arguments.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/parameter_rows.h"
#include "core/variant.h"

// Every parameter of this variant: the shared rows, and the HQ variant's factor after them.
constexpr int32_t kNumParams = kOversampledVariant ? kSharedParams + 1 : kSharedParams;

constexpr int32_t kNumPrograms = 10;

// One program: a normalized value per parameter, as last written, and a name.
struct prog_entry {
    std::atomic<float> values[kNumParams];
    char name[52];
};

// The effect's state, in real units, written and read as whole values from any thread: the
// program bank, the five settings, the clip indicator, which of the second input and output the
// engine uses, and the engine.
struct tube_state {
    prog_entry *programBank = nullptr;
    std::atomic<float> inputGainDb{0};
    std::atomic<float> driveDb{0};
    std::atomic<float> outputDb{0};
    std::atomic<int32_t> voicing{0};
    std::atomic<int32_t> leveller{0};
    std::atomic<bool> clipIndicator{false};
    std::atomic<bool> secondInputConnected{false};
    std::atomic<bool> secondOutputConnected{false};
    std::atomic<int32_t> oversampling{0}; // the HQ variant's factor by its position
    variant_engine *engine = nullptr;
};

// How a parameter appears in the LV2 description.
enum class lv2_role : uint8_t {
    control_input, // an input control port, by the row's lv2Port and lv2Symbol
    none,          // not published (the host has no use for it)
};

// Where a row's real value lives and where a change of it goes; exactly the members of the
// row's kind are set (the table's static check below).
using gain_field = std::atomic<float> tube_state::*;
using switch_field = std::atomic<int32_t> tube_state::*;
using flag_field = std::atomic<bool> tube_state::*;
using gain_setter = void (variant_engine::*)(float);
using switch_setter = void (variant_engine::*)(int32_t);

struct param_descriptor {
    param_index index;
    const char *name;  // the name the host shows
    const char *label; // the unit label the host shows beside the display
    const char *unit;  // the unit for other descriptions: "dB", or "" for none
    param_kind kind;
    double realMin;      // the real value normalized 0 gives
    double realMax;      // the real value normalized 1 gives
    double realDefault;  // the default real value; the normalized default is its normalized form
    gain_anchor anchor;  // gains: the end the formula counts from
    bool lowerHalf;      // switches: the positions lie on the lower half of the normalized range
                         // (the real value is twice the normalized one)
    const char *format;  // printf format of the display (gains: a float; the indicator: an int)
    const char *offText; // switches: the display for position 0
    const char *onText;  // switches: the display for any other position
    const char *const *choiceTexts; // choices: the display of each position
    int32_t choiceCount;            // choices: how many positions
    bool automatable;
    bool acceptsText; // the host may set it from a typed text
    lv2_role role;
    uint32_t lv2Port;      // control inputs: the published port index
    const char *lv2Symbol; // control inputs: the published port symbol
    gain_field gain;
    switch_field position;
    flag_field flag;
    gain_setter setGain;
    switch_setter setPosition;
};

// Rows by kind: each takes only the field and setter of its kind.
struct gain_row {
    param_index index;
    const char *name;
    double realMin, realMax, realDefault;
    gain_anchor anchor;
    gain_field field;
    gain_setter setter;
    uint32_t lv2Port;
    const char *lv2Symbol;
};

constexpr param_descriptor gainParameter(const gain_row &r)
{
    param_descriptor d{};
    d.index = r.index;
    d.name = r.name;
    d.label = "dB";
    d.unit = "dB";
    d.kind = param_kind::gain_db;
    d.realMin = r.realMin;
    d.realMax = r.realMax;
    d.realDefault = r.realDefault;
    d.anchor = r.anchor;
    d.format = "%3.1f";
    d.automatable = true;
    d.acceptsText = true;
    d.role = r.lv2Symbol ? lv2_role::control_input : lv2_role::none; // none: not published
    d.lv2Port = r.lv2Port;
    d.lv2Symbol = r.lv2Symbol;
    d.gain = r.field;
    d.setGain = r.setter;
    return d;
}

struct switch_row {
    param_index index;
    const char *name;
    bool lowerHalf;
    const char *offText, *onText;
    bool acceptsText;
    switch_field field;
    switch_setter setter;
    uint32_t lv2Port;
    const char *lv2Symbol;
};

constexpr param_descriptor switchParameter(const switch_row &r)
{
    param_descriptor d{};
    d.index = r.index;
    d.name = r.name;
    d.label = " ";
    d.unit = "";
    d.kind = param_kind::switch_;
    d.realMin = 0.0;
    d.realMax = 1.0;
    d.anchor = gain_anchor::bottom;
    d.lowerHalf = r.lowerHalf;
    d.offText = r.offText;
    d.onText = r.onText;
    d.automatable = true;
    d.acceptsText = r.acceptsText;
    d.role = r.lv2Symbol ? lv2_role::control_input : lv2_role::none; // none: not published
    d.lv2Port = r.lv2Port;
    d.lv2Symbol = r.lv2Symbol;
    d.position = r.field;
    d.setPosition = r.setter;
    return d;
}

// A choice's positions and their texts; the real value is the position.
struct choice_row {
    param_index index;
    const char *name;
    const char *const *texts;
    int32_t count;
    int32_t defaultPosition;
    switch_field field;
    switch_setter setter;
    uint32_t lv2Port;
    const char *lv2Symbol;
};

constexpr param_descriptor choiceParameter(const choice_row &r)
{
    param_descriptor d{};
    d.index = r.index;
    d.name = r.name;
    d.label = " ";
    d.unit = "";
    d.kind = param_kind::choice;
    d.realMin = 0.0;
    d.realMax = r.count - 1;
    d.realDefault = r.defaultPosition;
    d.anchor = gain_anchor::bottom;
    d.choiceTexts = r.texts;
    d.choiceCount = r.count;
    d.automatable = true;
    d.acceptsText = true;
    d.role = r.lv2Symbol ? lv2_role::control_input : lv2_role::none; // none: not published
    d.lv2Port = r.lv2Port;
    d.lv2Symbol = r.lv2Symbol;
    d.position = r.field;
    d.setPosition = r.setter;
    return d;
}

struct indicator_row {
    param_index index;
    const char *name;
    flag_field field;
};

constexpr param_descriptor indicatorParameter(const indicator_row &r)
{
    param_descriptor d{};
    d.index = r.index;
    d.name = r.name;
    d.label = " ";
    d.unit = "";
    d.kind = param_kind::indicator;
    d.realMin = 0.0;
    d.realMax = 1.0;
    d.anchor = gain_anchor::bottom;
    d.format = "%3d";
    d.automatable = false;
    d.acceptsText = true;
    d.role = lv2_role::none;
    d.flag = r.field;
    return d;
}

#if defined(TUBE_VARIANT_HQ)
// The oversampling factor's positions, as tube_engine_hq::setOversampling numbers them.
constexpr const char *kOversamplingTexts[] = {"2x", "4x", "8x", "16x"};
constexpr int32_t kOversamplingChoices = 4;
#endif

constexpr param_descriptor kParameterTable[kNumParams] = {
    gainParameter({kInputGain, "Input gain", -6.0, 12.0, 0.0, gain_anchor::bottom,
                   &tube_state::inputGainDb, &variant_engine::setInputGain, 0, "input_gain"}),
    gainParameter({kDrive, "Drive gain", 0.0, 12.0, 0.0, gain_anchor::bottom, &tube_state::driveDb,
                   &variant_engine::setDrive, 1, "drive"}),
    gainParameter({kOutputAttenuation, "Output Attenuation", -12.0, 0.0, 0.0, gain_anchor::top,
                   &tube_state::outputDb, &variant_engine::setOutputGain, 2, "output"}),
    switchParameter({kVoicing, "Dadezo Zurere btn", true, "V", "C", false, &tube_state::voicing,
                     &variant_engine::setVoicing, 3, "voicing"}),
    switchParameter({kLeveller, "Reru Dize button", false, "Off", "On", true, &tube_state::leveller,
                     &variant_engine::setLeveller, 4, "levelling"}),
    indicatorParameter({kClipIndicator, "Clip 2", &tube_state::clipIndicator}),
#if defined(TUBE_VARIANT_HQ)
    choiceParameter({kOversampling, "Oversampling", kOversamplingTexts, kOversamplingChoices,
                     tube_engine_hq::kDefaultOversampling, &tube_state::oversampling,
                     &variant_engine::setOversampling, 5, "oversampling"}),
#endif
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

// The LV2 control inputs: the published ports, numbered from 0 in their own order.
constexpr uint32_t lv2ControlInputCount()
{
    uint32_t n = 0;
    for (const param_descriptor &d : kParameterTable)
        n += d.role == lv2_role::control_input ? 1 : 0;
    return n;
}

// The parameter behind a control input port; -1 for any other port.
constexpr int32_t lv2PortParameter(uint32_t port)
{
    for (const param_descriptor &d : kParameterTable)
        if (d.role == lv2_role::control_input && d.lv2Port == port)
            return d.index;
    return -1;
}

// The control input port of a parameter; -1 when it has none.
constexpr int32_t lv2ParameterPort(int32_t index)
{
    return validParameter(index) && parameterDescriptor(index).role == lv2_role::control_input
               ? static_cast<int32_t>(parameterDescriptor(index).lv2Port)
               : -1;
}

// A two-position switch whose upper position is shown as "On" is a toggle (on above 0); any other
// switch is a choice between its named positions (the nearer one).
constexpr bool isToggle(const param_descriptor &d)
{
    if (d.kind != param_kind::switch_ || d.onText == nullptr)
        return false;
    const char *on = "On";
    const char *t = d.onText;
    while (*t && *t == *on) {
        ++t;
        ++on;
    }
    return *t == 0 && *on == 0;
}

// The position an LV2 port value for a switch stands for (lv2:toggled is on above 0; an
// lv2:enumeration takes the nearer position, 0.5 and above is 1). NaN is off.
constexpr int32_t switchPositionFor(const param_descriptor &d, double value)
{
    return (isToggle(d) ? value > 0.0 : value >= 0.5) ? 1 : 0;
}

// Every row sits at its own index and names the field of its own kind and no other; the control
// inputs take the ports 0, 1, ... once each. (The engine setters are checked by core_test: GCC
// cannot compare a member function pointer in a constant expression in sanitizer builds.)
constexpr bool tableIsConsistent()
{
    for (int32_t i = 0; i < kNumParams; ++i) {
        const param_descriptor &d = kParameterTable[i];
        if (d.index != i)
            return false;
        const int fields = (d.gain != nullptr) + (d.position != nullptr) + (d.flag != nullptr);
        if (fields != 1)
            return false;
        switch (d.kind) {
        case param_kind::gain_db:
            if (d.gain == nullptr)
                return false;
            break;
        case param_kind::switch_:
            if (d.position == nullptr)
                return false;
            break;
        case param_kind::indicator:
            if (d.flag == nullptr)
                return false;
            break;
        case param_kind::choice:
            if (d.position == nullptr || d.choiceTexts == nullptr || d.choiceCount < 2)
                return false;
            break;
        }
        if (d.role == lv2_role::control_input && d.lv2Symbol == nullptr)
            return false;
    }
    for (uint32_t port = 0; port < lv2ControlInputCount(); ++port) {
        int found = 0;
        for (const param_descriptor &d : kParameterTable)
            found += d.role == lv2_role::control_input && d.lv2Port == port;
        if (found != 1)
            return false;
    }
    return true;
}
static_assert(tableIsConsistent(),
              "kParameterTable rows must be in index order, each with the field of its kind, and "
              "the LV2 control ports numbered 0, 1, ... once each");

// The shared rows are the same in both variants' tables (core/parameter_rows.h), which the
// editor reads in place of the table.
constexpr bool sameText(const char *a, const char *b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

constexpr bool sharedRowsAgree()
{
    for (int32_t i = 0; i < kSharedParams; ++i) {
        const param_descriptor &d = kParameterTable[i];
        const shared_row &r = kSharedRows[i];
        if (!sameText(d.name, r.name) || !sameText(d.label, r.label) || !sameText(d.unit, r.unit) ||
            d.kind != r.kind || d.realMin != r.realMin || d.realMax != r.realMax ||
            d.realDefault != r.realDefault || d.anchor != r.anchor ||
            d.acceptsText != r.acceptsText)
            return false;
    }
    return kNumParams >= kSharedParams;
}
static_assert(sharedRowsAgree(),
              "the table's first rows must be the shared rows of parameter_rows.h");
