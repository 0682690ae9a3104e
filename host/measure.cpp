// measure: the plug-in driven as render drives it, and spectra computed by FFTW.
#include "host/measure.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "host/host_plugin.h"
#include "host/parameter_setup.h"

namespace measure {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kBlock = 512;

std::string displayOf(host_plugin &p, const char *name)
{
    const std::string d = p.parameterDisplay(findParameter(p, name));
    const size_t a = d.find_first_not_of(' ');
    return a == std::string::npos ? "" : d.substr(a);
}

// "V, drive 6.0 dB", with the input, output and levelling added where they are not at rest.
std::string describe(host_plugin &p)
{
    std::string s =
        displayOf(p, "Dadezo Zurere btn") + ", drive " + displayOf(p, "Drive gain") + " dB";
    const std::string in = displayOf(p, "Input gain");
    if (in != "0.0" && in != "-0.0")
        s += ", input " + in + " dB";
    const std::string out = displayOf(p, "Output Attenuation");
    if (out != "0.0" && out != "-0.0")
        s += ", output " + out + " dB";
    if (displayOf(p, "Reru Dize button") == "On")
        s += ", levelling";
    // The oversampled variant's factor, always: it decides what folds back.
    for (int i = 0; i < p.numParams(); ++i)
        if (p.parameterName(i) == "Oversampling")
            s += ", " + displayOf(p, "Oversampling") + " oversampled";
    return s;
}

} // namespace

float sineSample(double freq, double peak, int64_t n)
{
    return static_cast<float>(peak * std::sin(2.0 * kPi * freq * static_cast<double>(n) / kRate));
}

capture captureSine(const plugin_setup &s, double freq, double peak, int64_t frames)
{
    const std::unique_ptr<host_plugin> loaded = openConfigured(s, kRate, kBlock);
    host_plugin &plugin = *loaded;
    capture c;
    c.label = describe(plugin);
    plugin.start(2);

    std::vector<float> in(kBlock),
        out[2] = {std::vector<float>(kBlock), std::vector<float>(kBlock)};
    float *inputs[2] = {in.data(), in.data()};
    float *outputs[2] = {out[0].data(), out[1].data()};
    c.in.reserve(static_cast<size_t>(frames));
    c.out.reserve(static_cast<size_t>(frames));
    // A plug-in that delays its output (initialDelay) is read that much later, as a host
    // compensates it: out[i] is what in[i] became.
    const int64_t delay = plugin.initialDelay();
    const int64_t total = kSettleFrames + frames + delay;
    for (int64_t start = 0; start < total; start += kBlock) {
        const int n = static_cast<int>(std::min<int64_t>(kBlock, total - start));
        for (int i = 0; i < n; ++i)
            in[i] = sineSample(freq, peak, start + i);
        plugin.process(inputs, outputs, n);
        for (int i = 0; i < n; ++i) {
            const int64_t at = start + i;
            if (at >= kSettleFrames && at < kSettleFrames + frames)
                c.in.push_back(in[i]);
            if (at >= kSettleFrames + delay)
                c.out.push_back(out[0][i]);
        }
    }
    plugin.stop();
    return c;
}

spectrum::spectrum(const std::vector<float> &x, int rate)
    : sampleRate(rate), size(static_cast<int64_t>(x.size()))
{
    // The four-term Blackman-Harris window, periodic, so that a sine on a bin fills seven bins.
    const int n = static_cast<int>(size);
    double *in = fftw_alloc_real(n);
    fftw_complex *out = fftw_alloc_complex(n / 2 + 1);
    fftw_plan plan = fftw_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE);
    double sumSquares = 0, sum = 0;
    for (int i = 0; i < n; ++i) {
        const double t = 2.0 * kPi * i / n;
        const double w =
            0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
        sumSquares += w * w;
        sum += w;
        in[i] = w * x[i];
    }
    fftw_execute(plan);
    // By Parseval a sine of amplitude A puts n * sumSquares * A^2 / 4 into the positive bins.
    const double scale = 4.0 / (static_cast<double>(n) * sumSquares);
    peakScale = static_cast<double>(n) * sumSquares / (sum * sum);
    power.resize(static_cast<size_t>(n / 2 + 1));
    for (int k = 0; k <= n / 2; ++k)
        power[k] = (out[k][0] * out[k][0] + out[k][1] * out[k][1]) * scale;
    fftw_destroy_plan(plan);
    fftw_free(out);
    fftw_free(in);
}

int64_t spectrum::binOf(double freq) const
{
    return static_cast<int64_t>(std::floor(freq / binHz() + 0.5));
}

double spectrum::component(double freq) const
{
    const int64_t centre = binOf(freq);
    double sum = 0;
    for (int64_t k = std::max<int64_t>(1, centre - kLobe);
         k <= std::min<int64_t>(bins() - 1, centre + kLobe); ++k)
        sum += power[k];
    return sum;
}

double foldedHz(double freq, int rate)
{
    double f = std::fmod(freq, rate);
    return f > rate / 2.0 ? rate - f : f;
}

double powerDb(double ratio)
{
    return ratio > 1e-40 ? 10.0 * std::log10(ratio) : -400.0;
}

int64_t periodicFrames(double freq, int rate)
{
    int64_t best = rate;
    double bestError = 1;
    for (int64_t n = rate; n <= 4 * static_cast<int64_t>(rate); ++n) {
        const double cycles = freq * static_cast<double>(n) / rate;
        const double error = std::fabs(cycles - std::nearbyint(cycles));
        if (error < 1e-7)
            return n;
        if (error < bestError) {
            bestError = error;
            best = n;
        }
    }
    return best;
}

harmonics analyseHarmonics(const spectrum &s, double freq)
{
    harmonics h;
    const double fundamental = s.component(freq);
    h.fundamentalDb = powerDb(fundamental);
    h.levelDb[0] = 0;
    h.levelDb[1] = 0;
    h.inBand = 0;
    double sum = 0;
    for (int k = 0; k <= 10; ++k) {
        h.above[k] = false;
        h.foldsToHz[k] = k * freq;
    }
    for (int k = 2; k <= 10; ++k) {
        const bool inBand = k * freq < s.rate() / 2.0;
        h.above[k] = !inBand;
        h.foldsToHz[k] = foldedHz(k * freq, s.rate());
        const double p = inBand ? s.component(k * freq) : 0.0;
        h.inBand += inBand ? 1 : 0;
        h.levelDb[k] = powerDb(p / fundamental);
        sum += p;
    }
    h.thdDb = powerDb(sum / fundamental);

    // Bins that belong to DC, the fundamental or a harmonic below half the rate.
    std::vector<char> mark(static_cast<size_t>(s.bins()), 0);
    auto markLobe = [&](int64_t centre) {
        for (int64_t k = std::max<int64_t>(0, centre - spectrum::kLobe);
             k <= std::min<int64_t>(s.bins() - 1, centre + spectrum::kLobe); ++k)
            mark[k] = 1;
    };
    markLobe(0);
    // The bins outside DC and the fundamental are summed, never the whole minus the fundamental:
    // at a THD near the double's resolution that difference is rounding, even negative.
    markLobe(s.binOf(freq));
    double allButFundamental = 0, other = 0;
    for (int64_t k = 0; k < s.bins(); ++k)
        if (!mark[k])
            allButFundamental += s.at(k);
    for (int k = 2; k * freq < s.rate() / 2.0; ++k)
        markLobe(s.binOf(k * freq));
    for (int64_t k = 0; k < s.bins(); ++k)
        if (!mark[k])
            other += s.at(k);
    h.thdPlusNoiseDb = powerDb(allButFundamental / fundamental);
    h.otherDb = powerDb(other / fundamental);
    return h;
}

} // namespace measure
