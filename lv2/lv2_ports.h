// The LV2 plug-in's identity and ports: URIs, port indices and symbols, shared by DSP, UI and TTL.
#pragma once

#include <cstdint>

#include "core/parameters.h"

namespace lv2port {

// Published once and kept: saved sessions refer to these URIs and to the port symbols.
constexpr const char *kStereoUri = "urn:orvelle:tube";
constexpr const char *kMonoUri = "urn:orvelle:tube:mono";
constexpr const char *kUiUri = "urn:orvelle:tube:ui";

// The control ports come first, so both variants (and the one UI) share their indices.
enum index : uint32_t {
    kInputGainPort = 0,
    kDrivePort = 1,
    kOutputPort = 2,
    kVoicingPort = 3,
    kLevellingPort = 4,
    kInputLevelPort = 5,
    kOutputLevelPort = 6,
    kFirstAudioPort = 7,
};

// The parameters behind the five control inputs, in port order.
constexpr int32_t kControlParams[] = {kInputGain, kDrive, kOutputLevel, kVoicing, kLeveller};
constexpr uint32_t kNumControlInputs = 5;
// The LV2 symbols as published; two differ from the table's generic symbols ("output_level",
// "leveller") and stay as they are, since saved sessions name ports by them.
constexpr const char *kControlSymbols[kNumControlInputs] = {"input_gain", "drive", "output",
                                                            "voicing", "levelling"};

// The two peak outputs: linear levels for the meters.
constexpr const char *kLevelSymbols[2] = {"input_level", "output_level"};
constexpr const char *kLevelNames[2] = {"Input level", "Output level"};
// The range a host may show for the peak outputs: +12 dB of input gain on a full-scale signal.
constexpr float kLevelMaximum = 4.0f;
// Each peak output holds the highest peak of this much of the most recent audio: the editor's
// meter period, so no peak is lost between two updates of the meters.
constexpr double kLevelHoldSeconds = 0.060;

// Audio ports after the controls: stereo in L, in R, out L, out R; mono in, out.
constexpr uint32_t audioPortCount(bool stereo)
{
    return stereo ? 4 : 2;
}
constexpr uint32_t portCount(bool stereo)
{
    return kFirstAudioPort + audioPortCount(stereo);
}

} // namespace lv2port
