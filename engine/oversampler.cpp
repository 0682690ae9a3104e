// oversampler: the half-band designs, the stages' loops and the chain of stages.
#include "engine/oversampler.h"

#include <cmath>

namespace tube_oversampling {

using tube_lanes::splat;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The modified Bessel function of the first kind, order 0, by its power series.
double besselI0(double x)
{
    double sum = 1.0;
    double term = 1.0;
    const double q = x * x / 4.0;
    for (int k = 1; k < 200 && term > sum * 1e-17; ++k) {
        term *= q / (static_cast<double>(k) * k);
        sum += term;
    }
    return sum;
}

} // namespace

void halfbandCoefficients(const halfband_design &d, double *a)
{
    const int32_t taps = 4 * d.m + 3;
    const double half = (taps - 1) / 2.0;
    double sum = 0;
    for (int32_t j = 0; j <= d.m; ++j) {
        const double dist = 2.0 * j + 1.0;
        const double r = dist / half;
        const double window = besselI0(d.beta * std::sqrt(1.0 - r * r)) / besselI0(d.beta);
        const double sign = (j % 2 == 0) ? 1.0 : -1.0; // sin(pi d / 2) for odd d
        a[j] = sign / (kPi * dist) * window;
        sum += a[j];
    }
    // Centre 1/2 plus twice the sum of the a_j is the DC gain: make it exactly 1.
    for (int32_t j = 0; j <= d.m; ++j)
        a[j] *= 0.25 / sum;
}

namespace {

// The whole delay of up and down through the stages of a factor, in high-rate samples: stage k
// (from 1) delays by 2m + 1 samples of its high rate each way.
int32_t chainDelay(int32_t index)
{
    const int32_t stageCount = index + 1;
    int32_t delay = 0;
    for (int32_t k = 1; k <= stageCount; ++k)
        delay += 2 * (2 * kStageDesigns[k - 1].m + 1) << (stageCount - k);
    return delay;
}

} // namespace

int32_t paddingOf(int32_t index)
{
    const int32_t factor = factorOf(index);
    return (factor - chainDelay(index) % factor) % factor;
}

int32_t latencyOf(int32_t index)
{
    return (chainDelay(index) + paddingOf(index)) / factorOf(index);
}

oversampler::oversampler()
{
    configure(0);
}

void oversampler::configure(int32_t factorIndex)
{
    if (factorIndex < 0)
        factorIndex = 0;
    if (factorIndex >= kFactorCount)
        factorIndex = kFactorCount - 1;
    stages = factorIndex + 1;
    padding = paddingOf(factorIndex);
    latencySamples = latencyOf(factorIndex);
    up1.configure(kStageDesigns[0]);
    up2.configure(kStageDesigns[1]);
    up3.configure(kStageDesigns[2]);
    up4.configure(kStageDesigns[3]);
    down1.configure(kStageDesigns[0]);
    down2.configure(kStageDesigns[1]);
    down3.configure(kStageDesigns[2]);
    down4.configure(kStageDesigns[3]);
    reset();
}

void oversampler::reset()
{
    up1.reset();
    up2.reset();
    up3.reset();
    up4.reset();
    down1.reset();
    down2.reset();
    down3.reset();
    down4.reset();
    for (pair &p : pad)
        p = splat(0.0);
}

void oversampler::up(const pair *in, pair *out, int32_t n)
{
    // Ping-pong between out and scratch so that the last stage writes into out.
    pair *target = (stages % 2 == 1) ? out : scratch;
    pair *other = (stages % 2 == 1) ? scratch : out;
    const pair *source = in;
    int32_t count = n;
    for (int32_t k = 0; k < stages; ++k) {
        switch (k) {
        case 0:
            up1.process(source, target, count);
            break;
        case 1:
            up2.process(source, target, count);
            break;
        case 2:
            up3.process(source, target, count);
            break;
        default:
            up4.process(source, target, count);
            break;
        }
        count *= 2;
        source = target;
        pair *t = target;
        target = other;
        other = t;
    }
    if (padding == 0)
        return;
    // Delay by the padding: the block's last samples wait for the next block.
    pair tail[kMaxFactor];
    for (int32_t i = 0; i < padding; ++i)
        tail[i] = out[count - padding + i];
    for (int32_t i = count - 1; i >= padding; --i)
        out[i] = out[i - padding];
    for (int32_t i = 0; i < padding; ++i) {
        out[i] = pad[i];
        pad[i] = tail[i];
    }
}

void oversampler::down(pair *in, pair *out, int32_t n)
{
    int32_t count = n << stages;
    for (int32_t k = stages - 1; k > 0; --k) {
        count /= 2;
        switch (k) {
        case 1:
            down2.process(in, in, count);
            break;
        case 2:
            down3.process(in, in, count);
            break;
        default:
            down4.process(in, in, count);
            break;
        }
    }
    down1.process(in, out, n);
}

} // namespace tube_oversampling
