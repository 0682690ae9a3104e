// The factory presets: the table's rows, what applying one sets, and what each does to music
// (a drum, bass and vocal mix peaking at -6 dBFS): no output clip and no surprise in level.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/parameters.h"
#include "core/presets.h"
#include "core/tube_model.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Goes through the whole table once. Names and symbols are gathered in two sets, so a repeated one
// fails at its own insert, and each value is held against its row's bounds in real units.
TEST(FactoryPresets, TenNamedRowsWithStableSymbolsAndValuesInRange)
{
    EXPECT_GE(kNumFactoryPresets, 8);
    EXPECT_LE(kNumFactoryPresets, 12);
    std::set<std::string> names, symbols;
    for (const factory_preset &p : kFactoryPresets) {
        SCOPED_TRACE(p.name);
        EXPECT_TRUE(names.insert(p.name).second) << "a second row of that name";
        EXPECT_TRUE(symbols.insert(p.symbol).second) << "a second row of that symbol";
        EXPECT_LT(std::strlen(p.name), 52u); // the longest name every format shows whole
        EXPECT_GT(std::strlen(p.use), 10u);
        // Each character is cast to unsigned char before the ctype calls, which are undefined for
        // a negative char. A capital letter, a space or a hyphen in a symbol fails.
        for (const char *c = p.symbol; *c; ++c)
            EXPECT_TRUE(std::islower(static_cast<unsigned char>(*c)) ||
                        std::isdigit(static_cast<unsigned char>(*c)) || *c == '_')
                << p.symbol;
        for (int32_t i = 0; i < kNumParams; ++i) {
            const param_descriptor &d = parameterDescriptor(i);
            // Indicator rows are left out of the range check; gains, switches and choices all go
            // through it.
            if (d.kind == param_kind::indicator)
                continue;
            EXPECT_GE(presetValue(p, i), realLowerBound(i)) << d.name;
            EXPECT_LE(presetValue(p, i), realUpperBound(i)) << d.name;
        }
    }
    // The indices just outside the table, one below the first and one past the last, must give
    // null and not a neighbouring row.
    EXPECT_EQ(factoryPreset(-1), nullptr);
    EXPECT_EQ(factoryPreset(kNumFactoryPresets), nullptr);
}

// Hosts that hold normalized values (VST 3, and hosts that echo a preset's values back) get each
// preset value back from its normalized form exactly, so that every format renders a preset
// with the same samples.
TEST(FactoryPresets, EveryValueSurvivesItsNormalizedForm)
{
    for (const factory_preset &p : kFactoryPresets)
        for (int32_t i = 0; i < kNumParams; ++i) {
            // Only gain rows make the round trip; the other kinds are skipped.
            if (parameterDescriptor(i).kind != param_kind::gain_db)
                continue;
            const float v = presetValue(p, i);
            // The comparison is exact on purpose: a result off by one float step would already
            // give a host that echoes the value a different sample stream.
            EXPECT_EQ(normalizedToReal(i, realToNormalized(i, v)), v)
                << p.name << ", " << parameterDescriptor(i).name;
        }
}

// Sets up two models, one through applyPreset and one value by value through the setters a user's
// typing reaches, then demands equal results from both.
TEST(FactoryPresets, ApplyingOneSetsWhatTypingItsValuesSets)
{
    for (int32_t n = 0; n < kNumFactoryPresets; ++n) {
        const factory_preset &p = *factoryPreset(n);
        SCOPED_TRACE(p.name);
        tube_model applied, typed;
        // Both models leave their starting program for number 3 first, so that the bank comparison
        // below looks at the slot that was current while the values were set.
        typed.selectProgram(3);
        applied.selectProgram(3);
        ASSERT_TRUE(applied.applyPreset(n));
        for (int32_t i = 0; i < kNumParams; ++i) {
            // Gains go in as text and switches as positions. Rows of other kinds are set on
            // neither path, yet they are still compared below.
            if (parameterDescriptor(i).kind == param_kind::gain_db) {
                char text[32];
                // Nine significant digits identify every float, so 0.1f printed as 0.100000001
                // parses back to the same value. With fewer digits the exact comparison below
                // could fail through the text alone.
                std::snprintf(text, sizeof text, "%.9g", static_cast<double>(presetValue(p, i)));
                typed.setFromText(i, text);
            } else if (parameterDescriptor(i).kind == param_kind::switch_)
                typed.setSwitchPosition(i, static_cast<int32_t>(presetValue(p, i)));
        }
        // Checks the live value and the copy in bank slot 3: a preset that changed only the live
        // values would be lost on the next program change.
        for (int32_t i = 0; i < kNumParams; ++i) {
            EXPECT_EQ(applied.real(i), typed.real(i)) << parameterDescriptor(i).name;
            EXPECT_EQ(applied.state().programBank[3].values[i].load(),
                      typed.state().programBank[3].values[i].load())
                << "the current program keeps the value";
        }
    }
    // A refused index must also leave no trace: after both calls every parameter still has its
    // default.
    tube_model untouched;
    EXPECT_FALSE(untouched.applyPreset(kNumFactoryPresets));
    EXPECT_FALSE(untouched.applyPreset(-1));
    for (int32_t i = 0; i < kNumParams; ++i)
        EXPECT_EQ(untouched.normalized(i), defaultNormalized(i));
}

// Eight seconds at 44.1 kHz of a small band at 120 bpm: kick and snare, a filtered saw bass and
// a vowel-like voice, scaled to a peak of -6 dBFS.
std::vector<float> music()
{
    const double rate = 44100;
    // 352800 frames in beats of 22050, so the signal runs for 16 beats.
    const size_t frames = static_cast<size_t>(rate * 8), beat = static_cast<size_t>(rate / 2);
    std::vector<double> mix(frames, 0.0);
    // A fixed seed makes the noise, and so every level measured from it, the same on each run.
    uint32_t noise = 7;
    // Oscillator phases and filter memories live outside the loop because each sample continues
    // from the one before.
    double kickPhase = 0, bassPhase = 0, bassLow = 0, snareLow = 0;
    // A note lasts two beats: the four bass notes fill 8 beats and play twice, the eight of the
    // tune play once.
    const double bassNotes[] = {41.2, 41.2, 55.0, 49.0};
    const double tune[] = {220, 246.9, 261.6, 293.7, 261.6, 246.9, 220, 196};
    for (size_t i = 0; i < frames; ++i) {
        const size_t inBeat = i % beat, beatNo = i / beat;
        const double tb = static_cast<double>(inBeat) / rate, t = static_cast<double>(i) / rate;
        // A linear congruential generator; the unsigned product wraps at 32 bits by definition,
        // which is the modulus it needs.
        noise = noise * 1664525u + 1013904223u;
        // Keeps the upper 24 bits, the better ones of such a generator, and maps 0..16777215 to -1
        // up to just under 1.
        const double white = static_cast<double>(noise >> 8) / 8388608.0 - 1.0;
        double drums = 0;
        if (beatNo % 2 == 0) {
            // The kick's pitch falls from 140 Hz towards 50 Hz, so its phase is summed sample by
            // sample. It restarts at 0 on each kick, which makes every hit begin at a zero
            // crossing.
            kickPhase =
                inBeat == 0 ? 0 : kickPhase + 2 * kPi * (50 + 90 * std::exp(-tb * 30)) / rate;
            drums += std::sin(kickPhase) * std::exp(-tb * 9);
        } else {
            // A one-pole low-pass takes the edge off the noise before it is mixed with a 190 Hz
            // tone.
            snareLow = 0.6 * snareLow + 0.4 * white;
            drums +=
                (0.7 * snareLow + 0.4 * std::sin(2 * kPi * 190 * tb)) * std::exp(-tb * 18) * 0.7;
        }
        // This phase counts cycles, not radians: wrapped into 0..1 by the next line, it gives a
        // saw from -1 to 1 as 2 * phase - 1.
        bassPhase += bassNotes[(i / (2 * beat)) % 4] / rate;
        bassPhase -= std::floor(bassPhase);
        // A one-pole low-pass with a corner near 350 Hz at this rate.
        bassLow += 0.05 * (2 * bassPhase - 1 - bassLow);
        // The last factor ramps from 0 to 1 over the first 5 ms of a beat (0.005 * 200 = 1), so
        // the jump back to full level does not click.
        const double bass = bassLow * (0.6 + 0.4 * std::exp(-tb * 4)) * std::fmin(1.0, tb * 200);
        const double f = tune[(i / (2 * beat)) % 8] * (1 + 0.006 * std::sin(2 * kPi * 5.5 * t));
        double voice = 0;
        // Eight harmonics, weighted by two bell curves around 700 and 1200 Hz and a floor of 0.3 /
        // k. For a 220 Hz note the third harmonic, near 660 Hz, gets about 0.98 from the first
        // bell.
        for (int k = 1; k <= 8; ++k) {
            const double fk = f * k;
            const double amp = std::exp(-std::pow((fk - 700) / 300, 2)) +
                               0.6 * std::exp(-std::pow((fk - 1200) / 400, 2)) + 0.3 / k;
            voice += amp * std::sin(2 * kPi * fk * t);
        }
        voice *= 0.1 * (0.5 + 0.5 * std::sin(2 * kPi * 2 * t));
        mix[i] = 0.9 * drums + 0.8 * bass + 0.7 * voice;
    }
    double peak = 0;
    for (double v : mix)
        if (std::fabs(v) > peak)
            peak = std::fabs(v);
    // Dividing by the peak brings the loudest sample to 1, and the factor 10^(-6/20), about 0.501,
    // then sets it to -6 dBFS.
    std::vector<float> out(frames);
    for (size_t i = 0; i < frames; ++i)
        out[i] = static_cast<float>(mix[i] * std::pow(10.0, -6.0 / 20) / peak);
    return out;
}

// Ten times the logarithm of the mean square equals twenty times that of its root, so no square
// root is taken. Silence gives minus infinity.
double rmsDb(const std::vector<float> &x)
{
    // Summed in double: over some 350000 squares a float total would drop the small ones.
    double sum = 0;
    for (float v : x)
        sum += static_cast<double>(v) * v;
    return 10 * std::log10(sum / static_cast<double>(x.size()));
}

double peakDb(const std::vector<float> &x)
{
    float peak = 0;
    for (float v : x)
        if (std::fabs(v) > peak)
            peak = std::fabs(v);
    return 20 * std::log10(static_cast<double>(peak));
}

TEST(FactoryPresets, MusicAtMinus6DbfsNeverReachesTheOutputClipNorJumpsInLevel)
{
    const std::vector<float> in = music();
    const double inRms = rmsDb(in);
    // Each preset gets a new model, so no filter or leveller state carries over from the preset
    // before.
    for (int32_t n = 0; n < kNumFactoryPresets; ++n) {
        SCOPED_TRACE(factoryPreset(n)->name);
        tube_model model;
        model.applyPreset(n);
        // Rendering is in place and overwrites its buffers, so every preset starts from fresh
        // copies of the input.
        std::vector<float> left = in, right = in;
        for (size_t at = 0; at < in.size(); at += 512) {
            // The last block is shorter: 352800 frames are 689 blocks of 512 and one of 32.
            const int32_t frames = static_cast<int32_t>(std::min<size_t>(512, in.size() - at));
            float *io[2] = {left.data() + at, right.data() + at};
            model.processBlock(io, io, frames);
        }
        // Peaks well below the output clip (0.9999); the level within 5 dB of the input's.
        EXPECT_LT(peakDb(left), -3.0);
        EXPECT_NEAR(rmsDb(left), inRms, 5.0);
    }
}

} // namespace
