// tubehost_hq_test: the oversampled plug-in file (OrvelleTube HQ) through tubehost as a user runs
// it: its identity and delay, renders that line up with their input at every factor and rate,
// and its aliasing measured by an FFT of our own (FFTW) beside tubehost's figures.
#include <fftw3.h>
#include <sndfile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/tubehost_support.h"

namespace {

using namespace tubehost_support;

const std::string kHq = kBin + "OrvelleTubeHQ.so";
const std::string kPlain = kBin + "OrvelleTube.so";

std::string field(const std::string &text, const std::string &key)
{
    std::istringstream in(text);
    std::string line;
    const std::regex row("^" + key + R"(:\s+(.*)$)");
    std::smatch m;
    while (std::getline(in, line))
        if (std::regex_match(line, m, row))
            return m[1];
    return "(missing)";
}

TEST(TubehostHq, InfoShowsItsOwnIdentityAndTheDelayOfItsFilters)
{
    const run_result hq = runHost({"info", kHq});
    ASSERT_EQ(hq.status, 0) << hq.err;
    EXPECT_EQ(field(hq.out, "unique id"), "OrTH (1332892744)");
    EXPECT_EQ(field(hq.out, "parameters"), "7");
    EXPECT_EQ(field(hq.out, "initial delay"), "62 frames");
    const run_result plain = runHost({"info", kPlain});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(field(plain.out, "unique id"), "OrTs (1332892787)");
    EXPECT_EQ(field(plain.out, "parameters"), "6");
    EXPECT_EQ(field(plain.out, "initial delay"), "0 frames");

    const run_result params = runHost({"params", "--set", "Oversampling=4x", kHq});
    ASSERT_EQ(params.status, 0) << params.err;
    EXPECT_TRUE(std::regex_search(params.out,
                                  std::regex(R"re(6\s+"Oversampling"\s+" "\s+0.333333\s+"4x")re")))
        << params.out;
    // A choice whose texts show numbers is named by them: 2 is 2x, not the third position.
    const run_result byNumber = runHost({"params", "--set", "oversampling=2", kHq});
    ASSERT_EQ(byNumber.status, 0) << byNumber.err;
    EXPECT_TRUE(std::regex_search(byNumber.out,
                                  std::regex(R"re(6\s+"Oversampling"\s+" "\s+0.000000\s+"2x")re")))
        << byNumber.out;
    const run_result refused = runHost({"params", "--set", "oversampling=3", kHq});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("\"Oversampling\" takes 2x, 4x, 8x or 16x (2, 4, 8 or 16)"),
              std::string::npos)
        << refused.err;
}

// The rms of a - b with b moved by lag frames (b[i + lag] against a[i]), channel 0.
double residual(const audio &a, const audio &b, int lag)
{
    double sum = 0;
    int64_t n = 0;
    for (int64_t i = 200; i + 200 < a.frames(); ++i) {
        const double d = a.at(i, 0) - b.at(i + lag, 0);
        sum += d * d;
        ++n;
    }
    return std::sqrt(sum / static_cast<double>(n));
}

// At the default settings both variants only remove DC: a compensated HQ render matches the
// plain one sample for sample in time (its filters change nothing below 20 kHz), and a
// render moved by a frame either way is far off.
TEST(TubehostHq, RenderLinesUpWithItsInputAtEveryFactorAndRate)
{
    temp_dir dir;
    struct row {
        int rate;
        const char *factor;
    };
    const row rows[] = {{44100, "2x"},  {44100, "4x"},  {44100, "8x"},  {44100, "16x"},
                        {48000, "16x"}, {96000, "16x"}, {192000, "2x"}, {192000, "16x"}};
    for (const row &r : rows) {
        SCOPED_TRACE(std::to_string(r.rate) + " Hz, " + r.factor);
        std::vector<float> in = sine(2, r.rate, 0.5, 1000, 0.3);
        const std::vector<float> upper = sine(2, r.rate, 0.5, 5300, 0.2);
        for (size_t i = 0; i < in.size(); ++i)
            in[i] += upper[i];
        writeAudio(dir / "in.wav", 2, r.rate, SF_FORMAT_WAV | SF_FORMAT_FLOAT, in);
        const run_result d =
            runHost({"render", "--in", dir / "in.wav", "--out", dir / "plain.wav", kPlain});
        ASSERT_EQ(d.status, 0) << d.err;
        const run_result h = runHost({"render", "--in", dir / "in.wav", "--out", dir / "hq.wav",
                                      "--set", std::string("Oversampling=") + r.factor, kHq});
        ASSERT_EQ(h.status, 0) << h.err;
        EXPECT_NE(h.out.find("delays its output by"), std::string::npos) << h.out;
        const audio plain = readAudio(dir / "plain.wav");
        const audio hq = readAudio(dir / "hq.wav");
        ASSERT_EQ(hq.frames(), plain.frames());
        const double aligned = residual(plain, hq, 0);
        EXPECT_LT(aligned, 1e-3) << "rms of the difference at lag 0";
        EXPECT_GT(residual(plain, hq, 1), 20 * aligned);
        EXPECT_GT(residual(plain, hq, -1), 20 * aligned);
    }
}

// What is not a harmonic, in dB below the fundamental, by an FFT of our own: a Hann window over
// a whole number of cycles, each harmonic (and DC) taking its bin and two either side.
double nonHarmonicDb(const audio &a, double f0)
{
    const int n = a.rate; // one second: every harmonic and every folded one on a bin
    const int64_t from = a.frames() - n;
    double *in = fftw_alloc_real(n);
    fftw_complex *out = fftw_alloc_complex(n / 2 + 1);
    fftw_plan plan = fftw_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE);
    for (int i = 0; i < n; ++i)
        in[i] = a.at(from + i, 0) * (0.5 - 0.5 * std::cos(2 * M_PI * i / n));
    fftw_execute(plan);
    std::vector<double> power(n / 2 + 1);
    for (int k = 0; k <= n / 2; ++k)
        power[k] = out[k][0] * out[k][0] + out[k][1] * out[k][1];
    fftw_destroy_plan(plan);
    fftw_free(out);
    fftw_free(in);

    std::vector<bool> harmonic(power.size(), false);
    for (int k = 0; k <= 2; ++k)
        harmonic[k] = true; // DC
    double fundamental = 0;
    for (int h = 1; h * f0 < n / 2.0; ++h) {
        const int bin = static_cast<int>(std::lround(h * f0));
        for (int k = bin - 2; k <= bin + 2 && k <= n / 2; ++k) {
            harmonic[k] = true;
            if (h == 1)
                fundamental += power[k];
        }
    }
    double other = 0;
    for (size_t k = 0; k < power.size(); ++k)
        other += harmonic[k] ? 0 : power[k];
    return 10 * std::log10(fundamental / other);
}

// tubehost's own figure for the 10 kHz sine.
double tubehostAliasingDb(const std::vector<std::string> &sets, const std::string &plugin,
                          const std::string &png)
{
    std::vector<std::string> args = {"aliasing", "--out", png};
    args.insert(args.end(), sets.begin(), sets.end());
    args.push_back(plugin);
    const run_result r = runHost(args);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::regex line(R"(10000 Hz: .*not harmonic \(aliasing\) ([0-9.]+) dB below)");
    std::smatch m;
    if (!std::regex_search(r.out, m, line)) {
        ADD_FAILURE() << r.out;
        return 0;
    }
    return std::stod(m[1]);
}

// At drive 12 dB, voicing C, -6 dBFS and 44.1 kHz: the default factor keeps what is not a
// harmonic 50 dB below a 10 kHz fundamental, each factor folds less than the one below it, and
// the FFT here agrees with tubehost's figure within half a dB.
TEST(TubehostHq, AliasingBelowA10kHzSineByAnFftOfOurOwn)
{
    temp_dir dir;
    const std::vector<float> in = sine(1, 44100, 2.0, 10000, std::pow(10.0, -6.0 / 20.0));
    writeAudio(dir / "in.wav", 1, 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT, in);
    struct row {
        std::string plugin;
        std::vector<std::string> sets; // the factor, or nothing for the default
        double atLeastDb, atMostDb;
    };
    const row rows[] = {
        {kPlain, {}, 3, 5},
        {kHq, {"--set", "Oversampling=2x"}, 28, 34},
        {kHq, {}, 54, 62}, // the default, 4x
        {kHq, {"--set", "Oversampling=8x"}, 72, 80},
        {kHq, {"--set", "Oversampling=16x"}, 87, 96},
    };
    double previous = 0;
    for (const row &r : rows) {
        SCOPED_TRACE(r.plugin + (r.sets.empty() ? " at its default" : " " + r.sets[1]));
        std::vector<std::string> args = {"render",        "--in",          dir / "in.wav",
                                         "--out",         dir / "out.wav", "--set",
                                         "Drive gain=12", "--set",         "Dadezo Zurere btn=1n"};
        args.insert(args.end(), r.sets.begin(), r.sets.end());
        args.push_back(r.plugin);
        const run_result render = runHost(args);
        ASSERT_EQ(render.status, 0) << render.err;
        const double fft = nonHarmonicDb(readAudio(dir / "out.wav"), 10000);
        EXPECT_GE(fft, r.atLeastDb);
        EXPECT_LE(fft, r.atMostDb);
        EXPECT_GT(fft, previous);
        previous = fft;
        const double reported = tubehostAliasingDb(r.sets, r.plugin, dir / "a.png");
        EXPECT_NEAR(reported, fft, 0.5);
        const std::string name = r.plugin == kPlain ? "plain"
                                 : r.sets.empty()
                                     ? "hq_default"
                                     : "hq_" + r.sets[1].substr(r.sets[1].find('=') + 1);
        RecordProperty(name + "_fft_db", std::to_string(fft));
        RecordProperty(name + "_tubehost_db", std::to_string(reported));
    }
}

} // namespace
