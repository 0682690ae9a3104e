// demo_signal: additive synthesis of a plucked A3 and a C major chord, scaled to -6 dBFS peak.
#include "host/demo_signal.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// One plucked note: harmonics 1..8 with amplitudes 1/k, each decaying faster than the last.
void addPluck(std::vector<double> &out, double start, double freq, double gain, double pan,
              double decaySeconds)
{
    const int rate = demo_signal::kSampleRate;
    const size_t frames = out.size() / 2;
    const size_t first = static_cast<size_t>(start * rate);
    const double left = gain * std::cos(pan * kPi / 2);
    const double right = gain * std::sin(pan * kPi / 2);
    constexpr double kAttackSeconds = 0.004; // a short ramp keeps the onset free of clicks
    for (size_t n = first; n < frames; ++n) {
        const double t = static_cast<double>(n - first) / rate;
        double s = 0;
        for (int k = 1; k <= 8; ++k) {
            const double decay = std::exp(-t * k / decaySeconds);
            s += std::sin(2 * kPi * freq * k * t) * decay / k;
        }
        s *= t < kAttackSeconds ? t / kAttackSeconds : 1.0;
        out[2 * n] += s * left;
        out[2 * n + 1] += s * right;
    }
}

} // namespace

std::vector<float> demo_signal::make()
{
    const size_t frames = static_cast<size_t>(kSeconds * kSampleRate);
    std::vector<double> mix(frames * kChannels, 0.0);
    addPluck(mix, 0.0, 220.0, 1.0, 0.4, 0.8);    // A3, a little left of centre
    addPluck(mix, 2.5, 261.63, 0.6, 0.2, 1.2);   // C4, left
    addPluck(mix, 2.52, 329.63, 0.6, 0.5, 1.2);  // E4, centre
    addPluck(mix, 2.54, 392.0, 0.6, 0.8, 1.2);   // G4, right
    addPluck(mix, 2.56, 523.25, 0.35, 0.6, 0.9); // C5 on top

    // A fade over the last 0.3 s ends the file in silence.
    const size_t fade = static_cast<size_t>(0.3 * kSampleRate);
    for (size_t n = frames - fade; n < frames; ++n) {
        const double g = static_cast<double>(frames - n) / fade;
        mix[2 * n] *= g;
        mix[2 * n + 1] *= g;
    }

    double peak = 0;
    for (double v : mix)
        peak = std::fabs(v) > peak ? std::fabs(v) : peak;
    const float target = static_cast<float>(std::pow(10.0, kPeakDb / 20.0));
    std::vector<float> out(mix.size());
    for (size_t i = 0; i < mix.size(); ++i) {
        float v = static_cast<float>(mix[i] / peak * target);
        // Rounding must not carry a sample past the target peak.
        if (v > target)
            v = target;
        else if (v < -target)
            v = -target;
        out[i] = std::fabs(mix[i]) == peak ? std::copysign(target, static_cast<float>(mix[i])) : v;
    }
    return out;
}
