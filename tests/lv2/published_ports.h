// The LV2 control ports by their published indices, as a host or a saved session knows them:
// written out here, apart from the parameter table, so that a port that moves fails the tests.
#pragma once

#include <cstdint>

namespace published_port {
constexpr uint32_t kInputGainPort = 0;
constexpr uint32_t kDrivePort = 1;
constexpr uint32_t kOutputPort = 2;
constexpr uint32_t kVoicingPort = 3;
constexpr uint32_t kLevellingPort = 4;
} // namespace published_port
