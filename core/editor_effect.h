// editor_effect: the effect as its editor sees it: values, changes, gestures, texts, peaks, clip.
#pragma once

#include <cstdint>

// What the editor uses of its effect, and nothing more, so that a plug-in format without an
// effect object beside its window (an LV2 UI, which talks to its DSP over ports) can stand
// behind the same editor. The editor is compiled once for both variants: what it asks here of
// the parameter model is answered by the variant's own model, and what it knows of the
// parameters itself is variant-neutral (core/parameter_rows.h). app_effect implements it for VST 2.
class editor_effect {
public:
    virtual ~editor_effect() = default;

    // [ui] A parameter's normalized value, as the parameter model holds it.
    virtual float getParameter(int32_t index) = 0;
    // [ui] A change made by the user: takes the normalized value and tells the host.
    virtual void setParameterAutomated(int32_t index, float value) = 0;
    // [ui] The user's gesture on a parameter begins and ends.
    virtual bool beginEdit(int32_t index) = 0;
    virtual bool endEdit(int32_t index) = 0;
    // [ui] The display text of a parameter's current value; text takes 64 bytes.
    virtual void getParameterDisplay(int32_t index, char *text) = 0;
    // [ui] A value the user typed for a parameter, read by the parameter model's text input
    // (the same clamping and rounding as a host's text entry): the effect takes it and tells
    // the host as setParameterAutomated does. False when the parameter takes no text, or the
    // effect offers no text input (the default).
    virtual bool setParameterFromText(int32_t, const char *) { return false; }
    // [any] A parameter's normalized default, as the parameter model holds it.
    virtual float parameterDefault(int32_t index) = 0;
    // [ui] A number typed for a parameter, read as the parameter model reads typed text (a
    // decimal comma, the parameter's unit after it, no trailing junk): true and the number when
    // read; false, with out left alone, when refused.
    virtual bool readTypedNumber(int32_t index, const char *text, float &out) = 0;
    // [ui] The highest input and output peaks since the last read-out (linear).
    virtual void readPeaks(double &inPeak, double &outPeak) = 0;
    // [ui] The clip indicator, which the editor sets when the output nears full scale and
    // clears when its lamp goes out.
    virtual void setClipIndicator(bool on) = 0;
};
