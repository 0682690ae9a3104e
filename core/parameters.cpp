// Mapping between the host's normalized values and the effect's real values.
#include "core/parameters.h"

namespace {

constexpr double kInputMinDb = -6.0;
constexpr double kInputSpanDb = 18.0;
constexpr double kDriveSpanDb = 12.0;
constexpr double kOutputSpanDb = 12.0;

} // namespace

float normalizedToReal(int32_t index, float n)
{
    const double v = n;
    switch (index) {
    case kInputGain:
        return static_cast<float>(kInputSpanDb * v + kInputMinDb);
    case kDrive:
        return static_cast<float>(kDriveSpanDb * v);
    case kOutputLevel:
        return static_cast<float>(kOutputSpanDb * (v - 1.0));
    case kVoicing: {
        // The doubled value is rounded to float first; 2 and above read as C (1).
        const float doubled = static_cast<float>(2.0 * v);
        return doubled >= 2.0f ? 1.0f : doubled;
    }
    default:
        return n;
    }
}

float realToNormalized(int32_t index, float r)
{
    const double v = r;
    switch (index) {
    case kInputGain:
        return static_cast<float>((v - kInputMinDb) / kInputSpanDb);
    case kDrive:
        return static_cast<float>(v / kDriveSpanDb);
    case kOutputLevel:
        return static_cast<float>(v / kOutputSpanDb + 1.0);
    case kVoicing:
        return static_cast<float>(v * 0.5);
    default:
        return r;
    }
}

int32_t switchValue(float real)
{
    constexpr float kIntLimit = 2147483648.0f; // 2^31, exact as a float
    if (!(real == real))
        return 0;
    if (real >= kIntLimit)
        return INT32_MAX;
    if (real <= -kIntLimit)
        return INT32_MIN;
    return static_cast<int32_t>(real);
}

float defaultNormalized(int32_t index)
{
    return index >= 0 && index < kNumParams ? realToNormalized(index, 0.0f) : 0.0f;
}
