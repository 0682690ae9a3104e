// The parameter model: mapping between normalized and real values, defaults, switch values.
// The parameters themselves are described in core/parameter_table.h.
// Threads: [any] throughout: pure functions of their arguments and constant data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/parameter_table.h"

// Real value (dB or switch value) from a normalized value, computed in double precision.
float normalizedToReal(int32_t index, float n);
// Normalized value from a real value, computed in double precision.
float realToNormalized(int32_t index, float r);
// The normalized form of each parameter's default real value (0 for OrvelleTube's six; 1/3, 4x,
// for the HQ variant's oversampling factor).
float defaultNormalized(int32_t index);
// A switch's value (voicing, levelling) from its real value, truncated toward zero. A host may
// send any float: NaN gives 0 and values beyond the int range saturate, where a plain
// conversion would be undefined.
int32_t switchValue(float real);
// A switch's value from a typed number already clamped to its range: 0.999 and above count as
// the upper position, so that a typed value a little short of 1 still switches on. The sum is
// a float sum, as typed numbers are read as floats.
int32_t typedSwitchValue(float clamped);
// A choice's position from its real value: truncated, kept within its positions (NaN: 0).
int32_t choicePosition(const param_descriptor &d, float real);
// A choice's position from a typed number: the position whose text begins with the nearest
// number ("16" and "16x" give the "16x" position; a tie goes to the lower position).
int32_t typedChoicePosition(const param_descriptor &d, float number);
// The display text of a parameter at a real value: a gain in its table format, a switch as its
// position's text, the indicator as 0 or 1; "0" for an unknown index. text takes 64 bytes.
void displayText(int32_t index, float real, char *text);
// The sample rates every format accepts: finite, from 1 Hz to 1.5 MHz (every rate an audio
// interface runs at). A refused rate leaves the engine at the previous one.
constexpr double kLowestSampleRate = 1.0;
constexpr double kHighestSampleRate = 1.5e6;
constexpr bool acceptsSampleRate(double rate)
{
    return rate >= kLowestSampleRate && rate <= kHighestSampleRate; // NaN fails both
}
// The most parameter changes a block of `frames` frames can use: one per parameter at each frame
// and one at its end. A host's queue or event list is read no further than this (four times
// this for a list that may hold events of other kinds), so a list that claims 2^31 entries
// costs no more than the block.
constexpr uint64_t usableChanges(uint32_t frames)
{
    return (uint64_t{frames} + 1) * static_cast<uint64_t>(kNumParams);
}
// The real range, as floats: what normalized 0 and 1 give.
float realLowerBound(int32_t index);
float realUpperBound(int32_t index);
// What a text gives a parameter, read without touching any instance.
struct text_value {
    bool accepted; // the parameter takes text of this kind; when false, nothing below holds
    bool read;     // the text gave a value (a gain's text always does: see readTypedText)
    float real;    // that value: a gain in dB within its range, a switch's position, the
                   // indicator 0 or 1; otherwise the current value
};
// The text input of a value typed for a parameter whose real value is now `current`, by the
// rules of VST 2's string2parameter and of the editor's value field: gains read a number (none:
// the current value) and clamp it to their range; switches and the indicator take a number
// clamped to their range, 0.999 and above counting as the upper position, and read nothing
// without one. A null text reads nothing. Not accepted: an index that takes no text.
text_value readTypedText(int32_t index, const char *text, float current);
// A host's text for a parameter (VST 3's getParamValueByString, CLAP's text_to_value): what
// readTypedText reads, and for a switch also the display texts of its positions ("Off"/"On",
// "V"/"C"; case and spaces around them aside), even on a switch that takes no typed number, so
// every text a host is shown reads back. Accepted only when the text gives a value: a text with
// no number and no display text is refused, not read as the current value.
text_value readHostText(int32_t index, const char *text, float current);
// A text into a field of room bytes: at most room - 1 characters and a terminator.
void copyText(char *dest, const char *src, size_t room);
// A number as a user types it into the editor's own value field: blanks around it, a decimal
// point or a decimal comma ("2,75" is 2.75), an exponent, and the parameter's unit after it in
// any case ("-4.5 dB") are taken; anything else after the number ("4.5xyz"), no number ("abc",
// ""), or one that is not finite is refused. Read without the process's locale. True and the
// number when read; false, with out left alone, when refused.
bool readTypedValue(int32_t index, const char *text, float &out);
