// The LV2 plug-in's ports: the control inputs from the parameter table, then the two level
// outputs, the audio ports and the enabled port (the host's bypass, last so that no earlier port
// moved when it came); shared by DSP, UI and the description writer.
#pragma once

#include <cstdint>

#include "core/parameters.h"
#include "core/plugin_info.h"

namespace lv2port {

constexpr const char *kStereoUri = plugin_info::kLv2StereoUri;
constexpr const char *kMonoUri = plugin_info::kLv2MonoUri;
constexpr const char *kUiUri = plugin_info::kLv2UiUri;

// The control inputs come first (the table's published ports), so both variants (and the one
// UI) share their indices; saved sessions name ports by their symbols and hosts by index.
constexpr uint32_t kNumControlInputs = lv2ControlInputCount();
constexpr uint32_t kInputLevelPort = kNumControlInputs;
constexpr uint32_t kOutputLevelPort = kNumControlInputs + 1;
// The HQ variant (its own URIs) also reports its filters' delay, on an output after the levels.
constexpr bool kHasLatencyPort = kOversampledVariant;
constexpr uint32_t kLatencyPort = kNumControlInputs + 2;
constexpr uint32_t kFirstAudioPort = kNumControlInputs + 2 + (kHasLatencyPort ? 1 : 0);
static_assert(kFirstAudioPort == (kOversampledVariant ? 9 : 7),
              "published port indices must not move");
constexpr const char *kLatencySymbol = "latency";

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
// The host's bypass (lv2:enabled): 1 processes, 0 fades to the dry signal.
constexpr uint32_t enabledPort(bool stereo)
{
    return kFirstAudioPort + audioPortCount(stereo);
}
constexpr const char *kEnabledSymbol = "enabled";
constexpr uint32_t portCount(bool stereo)
{
    return enabledPort(stereo) + 1;
}

} // namespace lv2port
