// cmd_figures: "tubehost curve", "harmonics" and "aliasing": what the plug-in does to a sine,
// measured through its ABI, drawn as PNG and printed.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "host/chart.h"
#include "host/commands.h"
#include "host/host_error.h"
#include "host/measure.h"
#include "host/output_file.h"

namespace {

// Feeds sines of known frequency and level through the plug-in and turns the captured output into
// charts and printed figures, with CSV for the curve and the harmonics. Each command checks its
// output paths, captures through measure::captureSine with a setup from pluginSetup, and writes
// files only once the measuring is done. The curve plots the captured samples themselves, while
// the other commands pass them to measure::spectrum and measure::analyseHarmonics. The level sweep
// is reached through runHarmonics and relies on the path check made there. Curve and sweep share
// one family of six settings and its colours.
constexpr int kRate = measure::kRate;
const char *const kVoicing = "Dadezo Zurere btn";
const char *const kDrive = "Drive gain";

// One setting of the figures' families: voicing V or C at a drive in dB.
struct family_member {
    bool crunch;
    int driveDb;
};
// This is also the drawing order: the first three get wide lines and the last three thin ones on
// top, so both stay visible where two curves coincide.
const family_member kFamily[] = {{false, 0}, {false, 6}, {false, 12},
                                 {true, 0},  {true, 6},  {true, 12}};

// Turns a member into NAME=VALUE settings for pluginSetup: {true, 6} gives "Dadezo Zurere btn=1n"
// and "Drive gain=6".
std::vector<std::string> familySettings(const family_member &m)
{
    return {std::string(kVoicing) + (m.crunch ? "=1n" : "=0n"),
            std::string(kDrive) + "=" + std::to_string(m.driveDb)};
}

// Velvet in blues, Crunch in reds, darker with more drive.
colour familyColour(const family_member &m)
{
    // Maps 0 to 12 dB onto 0 to 1; 6 dB in crunch gives {0.79, 0.36, 0.15}. A family member above
    // about 13 dB would push a colour component below zero, so the factors below have to change
    // with the largest drive.
    const double t = m.driveDb / 12.0;
    return m.crunch ? colour{0.98 - 0.38 * t, 0.62 - 0.52 * t, 0.25 - 0.2 * t}
                    : colour{0.45 - 0.4 * t, 0.7 - 0.45 * t, 0.95 - 0.4 * t};
}

// Text through output_file: whole or not at all.
void writeText(const std::string &path, const std::string &text)
{
    output_file out(path);
    out.write(text.data(), text.size());
    out.commit();
}

// The arguments are all doubles, so fmt may only use floating conversions; that is why harmonic
// numbers go through %g and not %d. Arguments that fmt does not use are ignored, and text beyond
// 127 characters is cut.
std::string format(const char *fmt, double a, double b = 0, double c = 0)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, fmt, a, b, c);
    return buf;
}

// A dB figure as printed: below -300 dB the value is no more than the arithmetic's floor.
std::string dbText(double db)
{
    return db < -300 ? std::string("below -300 dB") : format("%.2f dB", db);
}

std::string percentText(double db)
{
    // The figure is an amplitude ratio, hence the division by 20: -40 dB prints as 1 %.
    return db < -300 ? std::string("0 %") : format("%.4g %%", 100.0 * std::pow(10.0, db / 20.0));
}

// Checks that the PNG (and the CSV) can be written before anything is measured.
void checkOutputs(const command_line &cl)
{
    output_file::check(cl.outPath);
    if (!cl.csvPath.empty()) {
        output_file::check(cl.csvPath);
        // The CSV is written after the PNG, so a shared path would leave only the CSV.
        output_file::checkDistinct(cl.outPath, cl.csvPath);
    }
}

} // namespace

// Draws output against input over one steady cycle. Without --set and without a program it draws
// the whole family, otherwise the one setting asked for.
int runCurve(const command_line &cl)
{
    checkOutputs(cl);
    struct curve {
        measure::capture points;
        colour c;
        double width;
    };
    std::vector<curve> curves;
    // Ten cycles of 1 kHz fill 441 frames and meet every phase in steps of 1/441 of a cycle.
    constexpr double kFreq = 1000;
    // Ten cycles and 441 frames share no factor, so no phase occurs twice. Another frequency or
    // frame count needs the same property, or the curve gets fewer distinct points.
    constexpr int64_t kFrames = 441;
    if (cl.settings.empty() && cl.program < 0) {
        for (const family_member &m : kFamily)
            curves.push_back(
                {measure::captureSine(pluginSetup(cl, familySettings(m)), kFreq, 1.0, kFrames),
                 familyColour(m), m.crunch ? 1.8 : 4.0});
    } else {
        curves.push_back(
            {measure::captureSine(pluginSetup(cl), kFreq, 1.0, kFrames), {0.8, 0.25, 0.1}, 2.5});
    }

    chart pic(760, 720);
    // The area is 600 by 600 pixels with equal ranges on both axes, so y = x runs at exactly 45
    // degrees.
    plot_area area(pic, 110, 60, 710, 660, -1, 1, -1, 1);
    area.grid(0.25, 0.25, "%.2f", "%.2f");
    area.labels("Transfer curve: a 1 kHz sine at full scale, steady state", "input sample",
                "output sample");
    area.line({-1, 1}, {-1, 1}, {0.45, 0.45, 0.45}, 1.2, 6);
    std::vector<plot_area::entry> legend;
    std::string csv = "curve,frame,input,output\n";
    std::printf("transfer curve of a 1 kHz sine at full scale through %s:\n",
                pluginPath(cl).c_str());
    for (const curve &k : curves) {
        const measure::capture &p = k.points;
        // In order of phase, one closed trip around the cycle.
        std::vector<int64_t> order(p.in.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = static_cast<int64_t>(i);
        // The phase in units of 1/kRate of a cycle, kept in integers so that the sort compares
        // exact values. Counted from a frame at phase 0, the frame 45 later has 45000 mod 44100 =
        // 900, and the next point in order is the frame 397 later, at phase 100. The settle offset
        // only decides where the trip starts.
        auto phaseOf = [&](int64_t i) {
            return ((measure::kSettleFrames + i) * static_cast<int64_t>(kFreq)) % kRate;
        };
        std::sort(order.begin(), order.end(),
                  [&](int64_t a, int64_t b) { return phaseOf(a) < phaseOf(b); });
        std::vector<double> x, y;
        for (int64_t i : order) {
            x.push_back(p.in[i]);
            y.push_back(p.out[i]);
        }
        // The first point is repeated to close the loop; front() needs at least one captured
        // frame. A plug-in whose output depends on earlier samples gives different values for
        // rising and falling input, which opens the curve into a visible loop.
        x.push_back(x.front());
        y.push_back(y.front());
        area.line(x, y, k.c, k.width);
        legend.push_back({p.label, k.c, k.width, 0, -1});
        // The iterator's distance from the start of p.out also indexes p.in, as both hold the same
        // frames. The input printed is thus the one at the extreme output, which need not be the
        // peak of the sine.
        const auto lo = std::min_element(p.out.begin(), p.out.end());
        const auto hi = std::max_element(p.out.begin(), p.out.end());
        std::printf("  %-26s output from %+.4f (input %+.4f) to %+.4f (input %+.4f)\n",
                    (p.label + ":").c_str(), static_cast<double>(*lo),
                    static_cast<double>(p.in[lo - p.out.begin()]), static_cast<double>(*hi),
                    static_cast<double>(p.in[hi - p.out.begin()]));
        // The CSV keeps the frames in time order, numbered from the start of the run and not by
        // phase. Nine significant digits are enough to read a 32-bit float back unchanged.
        for (size_t i = 0; i < p.in.size(); ++i)
            csv +=
                "\"" + p.label + "\"," +
                std::to_string(measure::kSettleFrames + static_cast<int64_t>(i)) + "," +
                format("%.9g,%.9g\n", static_cast<double>(p.in[i]), static_cast<double>(p.out[i]));
    }
    legend.push_back({"y = x", {0.45, 0.45, 0.45}, 1.2, 6, -1});
    area.legend(legend, 0);
    pic.save(cl.outPath);
    if (!cl.csvPath.empty())
        writeText(cl.csvPath, csv);
    std::printf("wrote %s%s%s\n", cl.outPath.c_str(), cl.csvPath.empty() ? "" : " and ",
                cl.csvPath.c_str());
    return 0;
}

namespace {

// Captures all six family members at 31 levels each, 186 captures in all, then prints, draws and
// exports the THD of the distinct ones.
int sweepLevels(const command_line &cl)
{
    struct sweep {
        family_member member;
        std::string label;
        // Runs parallel to levels: thd[i] was measured at levels[i], which the table, the chart
        // and the CSV rely on.
        std::vector<double> thd;
    };
    std::vector<double> levels;
    for (int db = -30; db <= 0; ++db)
        levels.push_back(db);
    std::vector<sweep> sweeps;
    const int64_t frames = measure::periodicFrames(cl.freqHz, kRate);
    for (const family_member &m : kFamily) {
        sweep s{m, "", {}};
        for (double level : levels) {
            const measure::capture c =
                measure::captureSine(pluginSetup(cl, familySettings(m)), cl.freqHz,
                                     std::pow(10.0, level / 20.0), frames);
            s.label = c.label;
            s.thd.push_back(
                measure::analyseHarmonics(measure::spectrum(c.out, kRate), cl.freqHz).thdDb);
        }
        // --set may make two members of the family one setting: it is drawn once, labelled by
        // what the plug-in showed.
        const bool drawn = std::any_of(sweeps.begin(), sweeps.end(),
                                       [&](const sweep &o) { return o.label == s.label; });
        // The label is known only after a capture, so a duplicate is measured in full and then
        // dropped. The first member with a label stays, and its colour and line width with it.
        if (!drawn)
            sweeps.push_back(s);
    }
    // The note under the chart describes the family at its own settings, so it is left out when
    // --set or a program may have changed them.
    const bool ownFamily = cl.settings.empty() && cl.program < 0;

    chart pic(860, 580);
    plot_area area(pic, 100, 60, 820, 480, -30, 0, -100, 0);
    area.grid(3, 10);
    area.labels(format("THD (harmonics 2 to 10) against input level, %g Hz sine", cl.freqHz),
                "sine peak (dBFS)", "THD (dB)");
    std::vector<plot_area::entry> legend;
    std::string csv = "setting,level_dbfs,thd_db\n";
    std::printf("THD (harmonics 2 to 10) of a %g Hz sine through %s, in dB:\n", cl.freqHz,
                pluginPath(cl).c_str());
    std::printf("%8s", "dBFS");
    for (const sweep &s : sweeps)
        std::printf("  %16s", s.label.c_str());
    std::printf("\n");
    for (size_t i = 0; i < levels.size(); ++i) {
        std::printf("%8.0f", levels[i]);
        // The floor keeps a THD of minus infinity, or one far below any meaning, from breaking the
        // column.
        for (const sweep &s : sweeps)
            std::printf("  %16.2f", std::max(-400.0, s.thd[i]));
        std::printf("\n");
    }
    for (const sweep &s : sweeps) {
        const colour c = familyColour(s.member);
        const double width = s.member.crunch ? 1.8 : 4.0;
        area.line(levels, s.thd, c, width);
        legend.push_back({s.label, c, width, 0, -1});
        for (size_t i = 0; i < levels.size(); ++i)
            csv += "\"" + s.label + "\"," + format("%g,%.4f\n", levels[i], s.thd[i]);
    }
    area.legend(legend, 1);
    if (ownFamily)
        pic.text(100, 560,
                 "Velvet at drive 0 dB stays below the chart (near -160 dB) until the input "
                 "reaches full scale.",
                 13);
    pic.save(cl.outPath);
    if (!cl.csvPath.empty())
        writeText(cl.csvPath, csv);
    std::printf("wrote %s%s%s\n", cl.outPath.c_str(), cl.csvPath.empty() ? "" : " and ",
                cl.csvPath.c_str());
    return 0;
}

} // namespace

// Measures one setting at one level and reports harmonics 1 to 10, THD, THD+N and the rest. With
// sweepLevel set it hands over to sweepLevels after the path check.
int runHarmonics(const command_line &cl)
{
    checkOutputs(cl);
    if (cl.sweepLevel)
        return sweepLevels(cl);
    // A whole number of cycles: the tone and its harmonics fall on bins and leak nowhere.
    const int64_t frames = measure::periodicFrames(cl.freqHz, kRate);
    const measure::capture c =
        measure::captureSine(pluginSetup(cl), cl.freqHz, std::pow(10.0, cl.levelDb / 20.0), frames);
    const measure::spectrum spectrum(c.out, kRate);
    const measure::harmonics h = measure::analyseHarmonics(spectrum, cl.freqHz);

    std::printf("harmonics of a %g Hz sine at %g dBFS through %s (%s), %s analysed:\n", cl.freqHz,
                cl.levelDb, pluginPath(cl).c_str(), c.label.c_str(),
                format("%.4g s", static_cast<double>(frames) / kRate).c_str());
    std::printf("fundamental: %s FS\n", dbText(h.fundamentalDb).c_str());
    std::string csv = "harmonic,frequency_hz,level_db,folds_to_hz\n";
    std::vector<std::string> warnings;
    // A folded harmonic closer than this to the fundamental or to DC cannot be told apart from it,
    // which is what the two warnings below test.
    const double lobeHz = spectrum.binHz() * measure::spectrum::kLobe;
    for (int k = 1; k <= 10; ++k) {
        if (!h.above[k]) {
            if (k > 1)
                std::printf("harmonic %d: %s\n", k, dbText(h.levelDb[k]).c_str());
            // The trailing comma leaves folds_to_hz empty. A folded harmonic leaves level_db empty
            // instead: at 5000 Hz the fifth gives "5,25000,,19100".
            csv += format("%g,%g,%.4f,\n", k, k * cl.freqHz, std::max(-400.0, h.levelDb[k]));
            continue;
        }
        const double at = h.foldsToHz[k];
        std::printf("harmonic %d: above half the rate (folds to %g Hz)\n", k, at);
        csv += format("%g,%g,,%g\n", k, k * cl.freqHz, at);
        // At 4410 Hz both cases occur: harmonic 9 (39690 Hz) folds onto 4410 Hz, and harmonic 10
        // (44100 Hz) onto 0 Hz.
        if (std::fabs(at - cl.freqHz) <= lobeHz)
            warnings.push_back(format("harmonic %g folds onto the fundamental (%g Hz): the "
                                      "fundamental's level includes it",
                                      k, at));
        else if (at <= lobeHz)
            warnings.push_back(
                format("harmonic %g folds onto DC (%g Hz), which no figure counts", k, at));
    }
    // Harmonics rise in frequency, so those in band are consecutive from 2 and the last is inBand
    // + 1. At 5000 Hz harmonics 2, 3 and 4 are in band, inBand is 3 and the line says "2 to 4".
    if (h.inBand == 0)
        std::printf("THD: none, no harmonic from 2 to 10 lies below half the rate\n");
    else
        std::printf("THD: %s (%s), harmonics 2 to %d, those below half the rate\n",
                    dbText(h.thdDb).c_str(), percentText(h.thdDb).c_str(), h.inBand + 1);
    std::printf("THD+N: %s (%s)\n", dbText(h.thdPlusNoiseDb).c_str(),
                percentText(h.thdPlusNoiseDb).c_str());
    std::printf("not harmonic: %s (aliasing and the output's rounding)\n",
                dbText(h.otherDb).c_str());
    for (const std::string &w : warnings)
        std::printf("warning: %s\n", w.c_str());

    constexpr double kFloor = -140;
    chart pic(760, 520);
    plot_area area(pic, 100, 60, 720, 420, 0.4, 10.6, kFloor, 0);
    area.grid(1, 20, "%g", "%g");
    area.labels(format("Harmonics of a %g Hz sine at %g dBFS", cl.freqHz, cl.levelDb) + ": " +
                    c.label,
                "harmonic (1 is the fundamental)", "dB relative to the fundamental");
    for (int k = 1; k <= 10; ++k) {
        const double db = h.levelDb[k];
        area.bar(k, 0.6, db, k == 1 ? colour{0.35, 0.35, 0.4} : colour{0.85, 0.4, 0.12});
        // Folding is tested first, so a folded harmonic never shows a level as if it were its own.
        const std::string value = h.above[k]    ? std::string("folded")
                                  : db < kFloor ? format("< %g", kFloor)
                                                : format("%.1f", db);
        // Pixel rows grow downwards, so subtracting 6 puts the text above the bar; the maximum
        // keeps it at the axis for bars below the floor.
        pic.text(area.px(k), area.py(std::max(kFloor, db)) - 6, value, 12, 0.5);
    }
    pic.text(100, 490,
             (h.inBand == 0 ? std::string("THD none (no harmonic below half the rate)")
                            : "THD " + format("%.1f dB", std::max(-400.0, h.thdDb)) + " (" +
                                  percentText(h.thdDb) + ")") +
                 "   THD+N " + format("%.1f dB", std::max(-400.0, h.thdPlusNoiseDb)) +
                 "   not harmonic " + format("%.1f dB", std::max(-400.0, h.otherDb)),
             14);
    pic.save(cl.outPath);
    if (!cl.csvPath.empty())
        writeText(cl.csvPath, csv);
    std::printf("wrote %s%s%s\n", cl.outPath.c_str(), cl.csvPath.empty() ? "" : " and ",
                cl.csvPath.c_str());
    return 0;
}

// Measures two fixed tones at one fixed setting, voicing 1n and drive 12, whatever the family
// holds, and draws one panel for each. One second of signal holds a whole number of cycles of both
// tones.
int runAliasing(const command_line &cl)
{
    checkOutputs(cl);
    const double tones[] = {5000, 10000};
    constexpr double kFloor = -160;
    constexpr double kMarkedDb = -60; // folded harmonics above this are marked
    chart pic(900, 800);
    std::printf("aliasing at %d Hz, sines at %g dBFS through %s:\n", kRate, cl.levelDb,
                pluginPath(cl).c_str());
    for (int t = 0; t < 2; ++t) {
        const double f0 = tones[t];
        const measure::capture c = measure::captureSine(
            pluginSetup(cl, {std::string(kVoicing) + "=1n", std::string(kDrive) + "=12"}), f0,
            std::pow(10.0, cl.levelDb / 20.0), kRate);
        const measure::spectrum s(c.out, kRate);
        const measure::harmonics h = measure::analyseHarmonics(s, f0);
        const double fundamental = s.component(f0);

        // The panels span rows 60 to 330 and 440 to 710, leaving room for titles and axis labels
        // between them.
        const double top = 60 + t * 380;
        plot_area area(pic, 100, top, 860, top + 270, 0, kRate / 2000.0, kFloor, 0);
        area.grid(2, 20);
        area.labels(format("%g kHz sine at %g dBFS, ", f0 / 1000, cl.levelDb) + c.label +
                        format(": not harmonic %.1f dB", h.otherDb),
                    "frequency (kHz)", "dB relative to the fundamental");
        // The spectrum as the highest bin under each pixel column.
        std::vector<double> x, y;
        // 760 is the panel's width in pixels (100 to 860), so a column covers about 29 Hz. Change
        // the two together.
        const double perPixel = (kRate / 2.0) / 760.0;
        for (int col = 0; col < 760; ++col) {
            int64_t a = s.binOf(col * perPixel), b = s.binOf((col + 1) * perPixel);
            double peak = 0;
            // The range excludes b, so neighbouring columns share no bin. Taking the highest bin
            // keeps a narrow peak that an average would flatten.
            for (int64_t k = a; k < b && k < s.bins(); ++k)
                peak = std::max(peak, s.peakAt(k));
            x.push_back((col + 0.5) * perPixel / 1000.0);
            // Peaks are divided by the peak at the tone's own bin, which puts the tone at 0 dB.
            // The maximum also gives an empty column a finite value, -170.
            y.push_back(std::max(kFloor - 10, measure::powerDb(peak / (s.peakAt(s.binOf(f0))))));
        }
        area.line(x, y, {0.45, 0.55, 0.75}, 1);

        // Harmonics: those below half the rate where they belong, the others where they fold.
        struct alias {
            int k;
            double at, db;
        };
        std::vector<alias> aliases;
        // In units of 100 Hz the tones are 50 and 100 and the rate is 441, with no common factor.
        // Two harmonics therefore land on one frequency only if their numbers add up to, or differ
        // by, a multiple of 441, which cannot happen up to 200.
        for (int k = 2; k <= 200; ++k) { // far from where folded and true harmonics meet
            const double f = k * f0;
            const double db =
                measure::powerDb(s.component(measure::foldedHz(f, kRate)) / fundamental);
            // True harmonics are marked at any level, folded ones only above kMarkedDb. At 10 kHz
            // harmonic 2 stays at 20 kHz, while harmonic 3 folds from 30 to 14.1 kHz.
            if (f < kRate / 2.0)
                area.marker(f / 1000, db, {0.2, 0.6, 0.2}, 0);
            else if (db > kMarkedDb)
                aliases.push_back({k, measure::foldedHz(f, kRate), db});
        }
        // Strongest first, because only the first four get a number on the chart and a printed
        // line; the rest get a marker alone.
        std::sort(aliases.begin(), aliases.end(),
                  [](const alias &a, const alias &b) { return a.db > b.db; });
        std::printf("  %5g Hz: %s: not harmonic (aliasing) %s below the fundamental\n", f0,
                    c.label.c_str(), format("%.1f dB", -h.otherDb).c_str());
        for (size_t i = 0; i < aliases.size(); ++i) {
            const alias &a = aliases[i];
            area.marker(a.at / 1000, a.db, {0.85, 0.1, 0.1}, 1);
            if (i < 4) {
                pic.text(area.px(a.at / 1000), area.py(a.db) - 12, format("H%g", a.k), 12, 0.5,
                         false, {0.75, 0.05, 0.05});
                std::printf("           harmonic %d (%g Hz) folds to %g Hz at %.1f dB\n", a.k,
                            a.k * f0, a.at, a.db);
            }
        }
        // The last field repeats the number given to area.marker above, with -1 for a plain line.
        // The text spells out 22.05 kHz and -60 dB, so it must follow kRate and kMarkedDb.
        area.legend({{"spectrum", {0.45, 0.55, 0.75}, 1, 0, -1},
                     {"harmonic", {0.2, 0.6, 0.2}, 1, 0, 0},
                     {"harmonic above 22.05 kHz, folded (above -60 dB; Hn: its number)",
                      {0.85, 0.1, 0.1},
                      1,
                      0,
                      1}},
                    1);
    }
    pic.save(cl.outPath);
    std::printf("wrote %s\n", cl.outPath.c_str());
    return 0;
}
