// The parameter model: indices, mapping between normalized and real values, defaults.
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

constexpr int32_t kNumPrograms = 10;

// Real value (dB or switch value) from a normalized value, computed in double precision.
float normalizedToReal(int32_t index, float n);
// Normalized value from a real value, computed in double precision.
float realToNormalized(int32_t index, float r);
// The normalized form of each parameter's real value 0.
float defaultNormalized(int32_t index);
// A switch's value (voicing, levelling) from its real value, truncated toward zero. A host may
// send any float: NaN gives 0 and values beyond the int range saturate, where a plain
// conversion would be undefined.
int32_t switchValue(float real);
