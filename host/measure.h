// measure: sines through a loaded plug-in and what their spectra hold, for the curve, harmonics
// and aliasing figures. Everything is measured through the plug-in's ABI, as a host hears it.
// Threads: [ui] throughout, tubehost's main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/parameter_setup.h"

namespace measure {

constexpr int kRate = 44100;
// One second before anything is recorded: the DC blocker (a corner near 12 Hz) has settled to
// far below the output's float resolution by then.
constexpr int64_t kSettleFrames = kRate;

// Sample n of the test sine: float(peak * sin(2 pi freq n / rate)), computed in double.
float sineSample(double freq, double peak, int64_t n);

// A sine through a plug-in freshly loaded and set up as s says (the figure's own settings, then
// the command line's), both channels alike: the first kSettleFrames are thrown away, the next
// frames recorded (left channel in and out; the output read initialDelay frames later, so that
// out[i] is what in[i] became). label describes the settings the plug-in showed.
struct capture {
    std::vector<float> in, out;
    std::string label;
};
capture captureSine(const plugin_setup &s, double freq, double peak, int64_t frames);

// The power spectrum of a recording under a Blackman-Harris window, scaled so that the bins of
// one sine of amplitude A add up to A^2.
class spectrum {
public:
    spectrum(const std::vector<float> &x, int rate);
    int rate() const { return sampleRate; }
    int64_t bins() const { return static_cast<int64_t>(power.size()); }
    double binHz() const { return static_cast<double>(sampleRate) / size; }
    double at(int64_t bin) const { return power[bin]; }
    // The bin scaled so that a sine on it reads its amplitude squared (for drawing).
    double peakAt(int64_t bin) const { return power[bin] * peakScale; }
    int64_t binOf(double freq) const;
    // The power of the component at freq: the window's main lobe around its bin.
    double component(double freq) const;
    // Half the width of the main lobe in bins.
    static constexpr int kLobe = 4;

private:
    int sampleRate;
    int64_t size;
    std::vector<double> power;
    double peakScale;
};

// The number of frames, from one to four seconds, that holds a whole number of cycles of freq
// (or comes nearest to it): there a tone and its harmonics fall on bins and leak nowhere.
int64_t periodicFrames(double freq, int rate);

// The fundamental and harmonics of a sine's recording, in dB relative to the fundamental.
struct harmonics {
    double fundamentalDb;  // the fundamental itself, in dBFS (peak)
    double levelDb[11];    // [2] to [10]: harmonic k relative to the fundamental; [1] = 0
    bool above[11];        // harmonic k lies at or above half the rate (its level: -400)
    double foldsToHz[11];  // where such a harmonic lands when sampled
    int inBand;            // how many of harmonics 2 to 10 lie below half the rate
    double thdDb;          // the harmonics from 2 to 10 that lie below half the rate
    double thdPlusNoiseDb; // everything but DC and the fundamental
    double otherDb;        // everything but DC and the harmonics below half the rate: aliasing
};
harmonics analyseHarmonics(const spectrum &s, double freq);

// Where a harmonic above half the rate lands when sampled.
double foldedHz(double freq, int rate);

// dB of a power ratio, and of an amplitude ratio; very small values give -400.
double powerDb(double ratio);

} // namespace measure
