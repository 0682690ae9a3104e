// oversampler: the half-band designs, the stages' loops and the chain of stages.
#include "engine/oversampler.h"

#include <cmath>

namespace tube_oversampling {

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

int32_t paddingOf(int32_t index, int32_t processingDelay)
{
    const int32_t factor = factorOf(index);
    return (factor - (chainDelay(index) + processingDelay) % factor) % factor;
}

int32_t latencyOf(int32_t index, int32_t processingDelay)
{
    return (chainDelay(index) + processingDelay + paddingOf(index, processingDelay)) /
           factorOf(index);
}

oversampler::oversampler()
{
    configure(0);
}

void oversampler::configure(int32_t factorIndex, int32_t processingDelay)
{
    if (factorIndex < 0)
        factorIndex = 0;
    if (factorIndex >= kFactorCount)
        factorIndex = kFactorCount - 1;
    stages = factorIndex + 1;
    padding = paddingOf(factorIndex, processingDelay);
    latencySamples = latencyOf(factorIndex, processingDelay);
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
    for (float &v : highFrames)
        v = 0.0f;
    carried = 0;
}

void oversampler::up(int32_t n)
{
    // The padding: the last frames of the block before open this one, and the last of this one
    // stay behind the block for the next.
    for (int32_t i = 0; i < 2 * padding; ++i)
        highFrames[i] = highFrames[2 * carried + i];
    float *out = highFrames + 2 * padding;
    switch (stages) {
    case 1:
        up1.run(n, out);
        break;
    case 2:
        up1.run(n, up2.input());
        up2.run(2 * n, out);
        break;
    case 3:
        up1.run(n, up2.input());
        up2.run(2 * n, up3.input());
        up3.run(4 * n, out);
        break;
    default:
        up1.run(n, up2.input());
        up2.run(2 * n, up3.input());
        up3.run(4 * n, up4.input());
        up4.run(8 * n, out);
        break;
    }
    carried = n << stages;
}

void oversampler::down(const float *in, float *out, int32_t n)
{
    const auto to1 = [this](int32_t i, quad v) { down1.putPair(i, v); };
    const auto to2 = [this](int32_t i, quad v) { down2.putPair(i, v); };
    const auto to3 = [this](int32_t i, quad v) { down3.putPair(i, v); };
    const auto toOut = [out, n](int32_t i, quad v) {
        if (i + 1 < n)
            storeQuad(out + 2 * i, v);
        else
            storeLowFrame(out + 2 * i, v);
    };
    switch (stages) {
    case 1:
        down1.putAll(in, n);
        down1.run(n, toOut);
        break;
    case 2:
        down2.putAll(in, 2 * n);
        down2.run(2 * n, to1);
        down1.run(n, toOut);
        break;
    case 3:
        down3.putAll(in, 4 * n);
        down3.run(4 * n, to2);
        down2.run(2 * n, to1);
        down1.run(n, toOut);
        break;
    default:
        down4.putAll(in, 8 * n);
        down4.run(8 * n, to3);
        down3.run(4 * n, to2);
        down2.run(2 * n, to1);
        down1.run(n, toOut);
        break;
    }
}

} // namespace tube_oversampling
