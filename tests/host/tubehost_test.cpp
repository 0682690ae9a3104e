// tubehost_test: runs the built tubehost binary and checks what it prints, writes and refuses.
#include <dirent.h>
#include <fcntl.h>
#include <pty.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/parameter_table.h"
#include "engine/tube_engine_reference.h"
#include "tests/host/tubehost_support.h"
#include "tests/support/process.h"
#include "vst2/host/plugin_file.h"

namespace {

using namespace tubehost_support;

// The distance of two floats in units in the last place.
int64_t ulpDistance(float a, float b)
{
    // Turns a float's bits into a position on a line of integers where neighbouring floats are one
    // apart, across zero too. Counting steps on that line is what makes the distance meaningful
    // for values of different sign.
    auto key = [](float f) {
        int32_t i;
        // Copying the bytes reads the bit pattern without breaking the aliasing rules, which a
        // pointer cast would do.
        std::memcpy(&i, &f, sizeof i);
        // A negative float has its top bit set, so its integer is INT32_MIN plus the magnitude
        // bits; subtracting it from INT32_MIN gives minus the magnitude. -0.0f is INT32_MIN and
        // maps to 0, the same as +0.0f; the smallest negative float maps to -1 and the smallest
        // positive one to 1, so those two are 2 apart.
        return i < 0 ? static_cast<int64_t>(INT32_MIN) - i : static_cast<int64_t>(i);
    };
    // The keys are 64-bit because the two ends of the float line lie almost 2^32 apart, more than
    // a 32-bit difference can hold.
    return std::llabs(key(a) - key(b));
}

// "key: value" lines of the info output.
std::map<std::string, std::string> fields(const std::string &text)
{
    // When a key occurs twice the later line wins. Callers read with operator[], so a key that was
    // not printed comes back as an empty string and shows up as a failed comparison, not as a
    // crash.
    std::map<std::string, std::string> m;
    std::istringstream in(text);
    std::string line;
    // The key ends at the first colon, and white space must follow it. A value may hold further
    // colons: "a: b: c" gives "a" with the value "b: c".
    const std::regex row(R"(^([^:]+):\s+(.*)$)");
    std::smatch match;
    while (std::getline(in, line))
        if (std::regex_match(line, match, row))
            m[match[1]] = match[2];
    return m;
}

// The columns stay as printed text, so the tests also pin the number of digits ("0.333333") and
// the padding inside the quotes ("  0").
struct param_row {
    int index;
    std::string name, label, normalized, display, automatable;
};

// The rows of a parameter table as tubehost prints it (texts in double quotes).
std::vector<param_row> parameterRows(const std::string &text)
{
    // The rows come back in printed order. Several tests index this vector by parameter number,
    // which is right as long as the table is printed complete and in index order;
    // ParamsOfANewInstance checks that it is.
    std::vector<param_row> rows;
    std::istringstream in(text);
    std::string line;
    // The raw string needs its own delimiter "re" because the pattern contains a closing bracket
    // followed by a quote, which would end a plain raw string early.
    const std::regex row(
        R"re(^\s*(\d+)\s+"([^"]*)"\s+"([^"]*)"\s+(\S+)\s+"([^"]*)"\s+(yes|no)$)re");
    std::smatch m;
    // Lines of another shape are passed over, so the whole printout of params, render or bench can
    // be handed in as it is.
    while (std::getline(in, line))
        if (std::regex_match(line, m, row))
            rows.push_back({std::stoi(m[1]), m[2], m[3], m[4], m[5], m[6]});
    return rows;
}

// Answers the display text of the first row with this index. The marker for a missing row cannot
// be mistaken for a parameter whose display is empty, so a test that expected a text fails with a
// telling value.
std::string displayOf(const std::string &tableText, int index)
{
    for (const param_row &r : parameterRows(tableText))
        if (r.index == index)
            return r.display;
    return "(missing)";
}

TEST(TubehostIdentity, InfoShowsThePluginsIdentityAndCounts)
{
    const run_result r = runHost({"info"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Not const, because operator[] on a map may insert the key it looks up.
    std::map<std::string, std::string> f = fields(r.out);
    EXPECT_EQ(f["magic"], "VstP");
    // The two forms are one number: the characters are the bytes of a 32-bit value, highest first.
    // O r T s is 0x4F 0x72 0x54 0x73, and 0x4F725473 is 1332892787.
    EXPECT_EQ(f["unique id"], "OrTs (1332892787)");
    EXPECT_EQ(f["vendor"], "Orvelle");
    EXPECT_EQ(f["vendor version"], "3020");
    EXPECT_EQ(f["VST version"], "2400");
    EXPECT_EQ(f["category"], "effect (1)");
    EXPECT_EQ(f["inputs"], "2");
    EXPECT_EQ(f["outputs"], "2");
    EXPECT_EQ(f["programs"], "10");
    EXPECT_EQ(f["parameters"], "6");
    // The flags are searched for as parts of one line, so their order and further flags do not
    // matter here; one flag is required to be absent.
    const std::string flags = f["flags"];
    EXPECT_NE(flags.find("can-mono"), std::string::npos) << flags;
    EXPECT_NE(flags.find("can-replacing"), std::string::npos) << flags;
    EXPECT_EQ(flags.find("has-vu"), std::string::npos) << flags;
}

TEST(TubehostIdentity, InfoTakesThePluginPathAsArgument)
{
    // The path given is that of the plug-in beside tubehost, which the search would also find.
    // This shows that the argument is accepted; the error tests with other modules show that it is
    // the file used.
    const run_result r = runHost({"info", kBin + plugin_file::moduleFileName("OrvelleTube")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fields(r.out)["vendor"], "Orvelle");
}

// Where each way of installing puts the plug-in, with tubehost where it puts that: the search
// finds it without a path, and the first folder of the documented order wins.
TEST(TubehostIdentity, FindsThePluginWhereEachInstallPutsIt)
{
    const std::string file = plugin_file::moduleFileName("OrvelleTube");
    // One layout: where the copy of tubehost goes, where copies of the plug-in go, and which of
    // those folders must win. All paths are relative to a root made new for the case.
    struct install_case {
        const char *how;
        std::string bin;                  // tubehost's folder, under the test's root
        std::vector<std::string> plugins; // folders holding the plug-in, under the root
        std::string found;                // the one taken
    };
    // The first four rows hold the plug-in in one folder and show that the folder is searched. The
    // last two hold it in two folders and show the order: beside tubehost before ~/.vst, and the
    // prefix's lib/vst before ~/.vst.
    const install_case cases[] = {
        {"a build", "build/bin", {"build/bin"}, "build/bin"},
        {"the .deb", "usr/bin", {"usr/lib/vst"}, "usr/lib/vst"},
        {"install.sh --system", "usr/local/bin", {"usr/local/lib/vst"}, "usr/local/lib/vst"},
        {"install.sh", "home/.local/bin", {"home/.vst"}, "home/.vst"},
        {"next to it first",
         "home/.local/bin",
         {"home/.local/bin", "home/.vst"},
         "home/.local/bin"},
        {"the prefix before ~/.vst", "usr/bin", {"usr/lib/vst", "home/.vst"}, "usr/lib/vst"},
    };
    for (const install_case &ic : cases) {
        SCOPED_TRACE(ic.how);
        // Declared inside the loop so that a plug-in copied for one case is gone before the next;
        // a leftover would be found first and hide a broken search.
        temp_dir root;
        // Makes a folder with its parents: "usr/lib/vst" makes root/usr, root/usr/lib and
        // root/usr/lib/vst in turn. mkdir fails on a level that exists already, and that result is
        // ignored on purpose, since calls overlap ("usr/bin", then "usr/lib/vst").
        const auto makeDirs = [&](const std::string &path) {
            std::string at = root.path;
            std::istringstream parts(path);
            for (std::string part; std::getline(parts, part, '/');)
                mkdir((at += "/" + part).c_str(), 0755);
        };
        // HOME will point here, so the folder exists even in the cases that put nothing below it.
        makeDirs("home");
        makeDirs(ic.bin);
        // tubehost is copied and run from its new place, because the first folders searched follow
        // from where the program itself lies. Running the built one would find the build's
        // plug-in.
        const std::string host = root / (ic.bin + "/tubehost");
        ASSERT_EQ(test_support::runProgram("/bin/cp", {kTubehost, host}).status, 0);
        for (const std::string &folder : ic.plugins) {
            makeDirs(folder);
            ASSERT_EQ(
                test_support::runProgram("/bin/cp", {kBin + file, root / (folder + "/" + file)})
                    .status,
                0);
        }
        // HOME is replaced for this run, so that a plug-in in the ~/.vst of whoever runs the tests
        // cannot be picked up.
        const run_result r = test_support::runProgram(host, {"info"}, {"HOME=" + (root / "home")});
        ASSERT_EQ(r.status, 0) << r.err;
        // The full path is compared and not just success, as in the two-folder cases either copy
        // would load.
        EXPECT_EQ(fields(r.out)["plug-in"], root / (ic.found + "/" + file)) << r.out;
    }

    // Found nowhere: the message names every folder tried and how to name the file. (A machine
    // with the plug-in in a system folder finds it there, as it should.)
    temp_dir root;
    // Just the bin folder is made. The lib/vst and home folders that the message names do not
    // exist, which must not stop the search.
    mkdir((root / "bin").c_str(), 0755);
    const std::string host = root / "bin/tubehost";
    ASSERT_EQ(test_support::runProgram("/bin/cp", {kTubehost, host}).status, 0);
    const run_result r = test_support::runProgram(host, {"params"}, {"HOME=" + (root / "home")});
    // Looks in the two system folders in the order tubehost does, /usr/local/lib/vst before
    // /usr/lib/vst, since these cannot be moved under the test's root.
    const std::string system =
        access(("/usr/local/lib/vst/" + file).c_str(), F_OK) == 0 ? "/usr/local/lib/vst/" + file
        : access(("/usr/lib/vst/" + file).c_str(), F_OK) == 0     ? "/usr/lib/vst/" + file
                                                                  : "";
    // Skipping ends the test here, after the install cases above have run and counted.
    if (!system.empty())
        GTEST_SKIP() << "this machine has " << system;
    EXPECT_EQ(r.status, 1);
    // The whole message is compared, so this also pins the search order: tubehost's own folder,
    // lib/vst beside that folder, ~/.vst, then the two system folders. Changing the search means
    // changing this text.
    EXPECT_EQ(r.err, "tubehost: no " + file + " found; tubehost looked in " + root.path +
                         "/bin/, " + root.path + "/lib/vst/, " + root.path +
                         "/home/.vst/, /usr/local/lib/vst/ and /usr/lib/vst/; name the plug-in "
                         "file as the last argument (tubehost info /path/to/" +
                         file + ")\n");
}

TEST(TubehostIdentity, VersionIsTheProjects)
{
    const run_result r = runHost({"--version"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::regex_match(r.out, std::regex("tubehost [0-9]+\\.[0-9]+\\.[0-9]+, the "
                                                   "command-line host of OrvelleTube\n")))
        << r.out;
    // Ties the host's version to the plug-in's: the first digit of the vendor version must be the
    // major number. With "3020" the text looked for is " 3.".
    const run_result info = runHost({"info"});
    EXPECT_NE(r.out.find(" " + fields(info.out)["vendor version"].substr(0, 1) + "."),
              std::string::npos)
        << r.out << info.out;
}

TEST(TubehostTables, ParamsOfANewInstance)
{
    const run_result r = runHost({"params"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The normalized and display columns belong together. Input gain runs from -6 to 12 dB, so one
    // third is 18 / 3 - 6 = 0.0; output runs from -12 to 0 dB, so 1 is 0.0. A change of range or
    // default has to change both columns.
    const std::vector<param_row> expected = {
        {0, "Input gain", "dB", "0.333333", "0.0", "yes"},
        {1, "Drive gain", "dB", "0.000000", "0.0", "yes"},
        {2, "Output Attenuation", "dB", "1.000000", "0.0", "yes"},
        {3, "Dadezo Zurere btn", " ", "0.000000", "V", "yes"},
        {4, "Reru Dize button", " ", "0.000000", "Off", "yes"},
        {5, "Clip 2", " ", "0.000000", "  0", "no"},
    };
    const std::vector<param_row> rows = parameterRows(r.out);
    // Stops here on a wrong count, because the loop below indexes both lists with one counter.
    ASSERT_EQ(rows.size(), expected.size()) << r.out;
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(rows[i].index, expected[i].index);
        EXPECT_EQ(rows[i].name, expected[i].name);
        EXPECT_EQ(rows[i].label, expected[i].label);
        EXPECT_EQ(rows[i].normalized, expected[i].normalized);
        EXPECT_EQ(rows[i].display, expected[i].display);
        EXPECT_EQ(rows[i].automatable, expected[i].automatable);
    }
}

TEST(TubehostTables, ProgramsListsTenNamesAndMarksTheCurrentOne)
{
    const run_result r = runHost({"programs"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream in(r.out);
    std::string line;
    // The first group is the mark of the current program, a star or a space, and is required, so
    // the position of the mark is checked as well as its presence.
    const std::regex row(R"re(^([* ])\s+(\d+)\s+"([^"]*)"$)re");
    std::smatch m;
    int count = 0;
    while (std::getline(in, line)) {
        // Stricter than the table readers above: a line of another shape ends the test, so a
        // heading or note added to this printout would break it.
        ASSERT_TRUE(std::regex_match(line, m, row)) << line;
        // Numbers count from 0 and names from 1, so program 0 is "Prog 1" and program 9 is "Prog
        // 10".
        EXPECT_EQ(std::stoi(m[2]), count);
        EXPECT_EQ(m[3], "Prog " + std::to_string(count + 1));
        EXPECT_EQ(m[1], count == 0 ? "*" : " ");
        ++count;
    }
    EXPECT_EQ(count, 10);
}

// tubehost knows the LV2 symbols by a table of its own (it links nothing of the plug-in): each
// symbol the parameter table publishes sets its own parameter.
TEST(TubehostTables, EveryPublishedLv2SymbolSetsItsParameter)
{
    // One run for the defaults serves all symbols: each later run starts a new tubehost, so no
    // setting carries over from one symbol to the next.
    const std::vector<param_row> defaults = parameterRows(runHost({"params"}).out);
    int symbols = 0;
    for (const param_descriptor &d : kParameterTable) {
        if (d.role != lv2_role::control_input || !d.lv2Symbol)
            continue;
        SCOPED_TRACE(d.lv2Symbol);
        ++symbols;
        // Guards the indexing by d.index below, which would read past the end if tubehost printed
        // fewer rows than the table describes.
        ASSERT_GT(defaults.size(), static_cast<size_t>(d.index));
        // The end of the range away from the default, so that the value moves.
        const std::string value = std::stod(defaults[d.index].normalized) < 0.5 ? "=1n" : "=0n";
        // The same value is set twice, by symbol and by index, and the two printouts must be
        // equal. That proves the symbol reaches its own parameter and moves no other one, without
        // knowing what the display should say.
        const run_result r = runHost({"params", "--set", d.lv2Symbol + value});
        const run_result byIndex = runHost({"params", "--set", std::to_string(d.index) + value});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, byIndex.out);
        const std::vector<param_row> rows = parameterRows(r.out);
        ASSERT_EQ(rows.size(), defaults.size()) << r.out;
        EXPECT_EQ(rows[d.index].name, d.name);
        // Without this, a setting ignored in both runs would pass, since two unchanged tables are
        // equal too.
        EXPECT_NE(rows[d.index].display, defaults[d.index].display) << r.out;
    }
    // Guards against the loop passing because it skipped everything. A control input added to the
    // table with a symbol has to raise this count.
    EXPECT_EQ(symbols, 5);
}

TEST(TubehostTables, ParamsAndProgramsAfterProgramAndSet)
{
    const run_result r = runHost({"params", "--program", "2", "--set", "voicing=Crunch"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<param_row> rows = parameterRows(r.out);
    ASSERT_EQ(rows.size(), 6u) << r.out;
    // The program is chosen and the setting applied on top of it. If they were applied the other
    // way round, choosing the program could overwrite the voicing.
    EXPECT_EQ(rows[3].display, "C");
    const run_result p = runHost({"programs", "--program", "2"});
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_NE(p.out.find("*   2  \"Prog 3\""), std::string::npos) << p.out;
    // Ten programs numbered from 0 make 10 the first number out of range. It is refused with
    // status 2, as the other faults of the command line are.
    EXPECT_EQ(runHost({"params", "--program", "10"}).status, 2);
}

TEST(TubehostRender, DefaultSettingsOnlyRemoveDc)
{
    temp_dir dir;
    // render without --in renders the demo signal, so the file demo writes is the dry input of the
    // render below and the two can be compared sample by sample.
    const run_result demo = runHost({"demo", "--out", dir / "dry.wav"});
    ASSERT_EQ(demo.status, 0) << demo.err;
    const run_result wet = runHost({"render", "--out", dir / "wet.wav"});
    ASSERT_EQ(wet.status, 0) << wet.err;
    EXPECT_EQ(parameterRows(wet.out).size(), 6u) << "render prints the table it rendered with";

    const audio in = readAudio(dir / "dry.wav");
    const audio out = readAudio(dir / "wet.wav");
    ASSERT_EQ(in.channels, 2);
    EXPECT_EQ(in.rate, 44100);
    // Six seconds at 44100 frames a second, 264600 frames.
    EXPECT_EQ(in.frames(), 6 * 44100);
    EXPECT_EQ(out.channels, 2);
    EXPECT_EQ(out.rate, 44100);
    EXPECT_EQ(out.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    ASSERT_EQ(out.frames(), in.frames());

    float peak = 0;
    for (float v : in.samples)
        peak = std::max(peak, std::fabs(v));
    // Compared for equality, not nearness: the demo is scaled to a peak of exactly -6 dB, about
    // 0.5012, rounded once to float.
    EXPECT_EQ(peak, static_cast<float>(std::pow(10.0, -6.0 / 20.0)));

    // At the defaults the engine is its DC blocker, y = x - x1 + c * y1, clipped below full
    // scale; its input gain is that of 18 * float(1/3) - 6 dB, a hair above 1.
    constexpr double kDc = 0.99829175;
    // The gain is computed with the plug-in's own rounding. float(1/3) is about 1e-8 above a
    // third, so the decibels come to about 1.8e-7 and not 0. Using a gain of exactly 1 would leave
    // an error the tight limit below could notice.
    const double inputGain =
        std::pow(10.0, static_cast<float>(18.0 * static_cast<double>(1.f / 3.f) - 6.0) / 20.0);
    int64_t worst = 0, changed = 0;
    for (int c = 0; c < 2; ++c) {
        // The filter memory starts from zero for each channel, as in a new instance; carrying it
        // over from left to right would spoil the first samples of the right one.
        double x1 = 0, y1 = 0;
        for (int64_t i = 0; i < in.frames(); ++i) {
            const double x = static_cast<double>(in.at(i, c)) * inputGain;
            const double y = (x - x1) + y1 * kDc;
            // The memory takes the unclipped y, and clipping is applied to the output alone.
            // Feeding the clipped value back would be a different filter after a peak.
            x1 = x;
            y1 = y;
            const float expected = static_cast<float>(std::max(-0.9999, std::min(0.9999, y)));
            worst = std::max(worst, ulpDistance(expected, out.at(i, c)));
            changed += out.at(i, c) != in.at(i, c);
        }
    }
    // One step of the last place is allowed, as the two calculations may round differently.
    EXPECT_LE(worst, 1);
    // The count runs over both channels, 529200 samples, so more than 264600 means that more than
    // half of them changed. It keeps the comparison above from passing on a plain copy of the
    // input.
    EXPECT_GT(changed, in.frames()) << "the DC blocker changes most samples";
}

TEST(TubehostRender, DriveAndVoicingChangeTheSound)
{
    temp_dir dir;
    const run_result plain = runHost({"render", "--out", dir / "plain.wav"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    // Two ways of setting in one command: by name with a value in the parameter's unit, and by
    // index with a normalized value, marked by the trailing n.
    const run_result driven =
        runHost({"render", "--out", dir / "driven.wav", "--set", "Drive gain=12", "--set", "3=1n"});
    ASSERT_EQ(driven.status, 0) << driven.err;
    EXPECT_EQ(displayOf(driven.out, 1), "12.0");
    EXPECT_EQ(displayOf(driven.out, 3), "C");

    const audio a = readAudio(dir / "plain.wav");
    const audio b = readAudio(dir / "driven.wav");
    // The loop below indexes both files with one counter, so unequal lengths must stop the test
    // first.
    ASSERT_EQ(a.samples.size(), b.samples.size());
    double diff = 0;
    for (size_t i = 0; i < a.samples.size(); ++i)
        diff = std::max(diff, static_cast<double>(std::fabs(a.samples[i] - b.samples[i])));
    EXPECT_GT(diff, 0.01);
}

TEST(TubehostRender, MonoFileStaysMonoAtItsRateAndFormat)
{
    temp_dir dir;
    // Channels, rate and sample format all differ from those of a default render (2, 44100,
    // float), so falling back to a default in any of the three would show.
    writeAudio(dir / "mono.wav", 1, 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16,
               sine(1, 48000, 0.25, 440, 0.5));
    struct format_case {
        const char *option;
        int expected;
    };
    // "same" must follow the input, which is 16-bit here; the other two must override it.
    const format_case cases[] = {
        {"float", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        {"same", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        {"pcm24", SF_FORMAT_WAV | SF_FORMAT_PCM_24},
    };
    for (const format_case &fc : cases) {
        SCOPED_TRACE(fc.option);
        const std::string out = dir / (std::string("out-") + fc.option + ".wav");
        const run_result r =
            runHost({"render", "--in", dir / "mono.wav", "--out", out, "--format", fc.option});
        ASSERT_EQ(r.status, 0) << r.err;
        const audio a = readAudio(out);
        EXPECT_EQ(a.channels, 1);
        EXPECT_EQ(a.rate, 48000);
        EXPECT_EQ(a.format, fc.expected);
        // A quarter of a second at 48000 Hz, so nothing is cut off or padded at the end.
        EXPECT_EQ(a.frames(), 12000);
    }
}

TEST(TubehostRender, AutomationRampsAParameterOverTheFile)
{
    temp_dir dir;
    writeAudio(dir / "tone.wav", 2, 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT,
               sine(2, 44100, 1.0, 1000, 0.5));
    // Output attenuation from 0 dB down to -12 dB: the last block is a quarter as loud.
    const run_result r = runHost({"render", "--in", dir / "tone.wav", "--out", dir / "ramp.wav",
                                  "--automate", "Output=1:0"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Output=1:0 uses a prefix of "Output Attenuation" and goes from normalized 1, which is 0 dB,
    // to normalized 0, which is -12 dB. The table is that of the start, hence 0.0.
    EXPECT_EQ(displayOf(r.out, 2), "0.0") << "the table shows the ramp's start";
    const audio a = readAudio(dir / "ramp.wav");
    ASSERT_EQ(a.frames(), 44100);
    // The largest sample of 256 frames of the left channel. At 1 kHz and 44100 Hz that is nearly
    // six cycles, enough for some sample to lie close to a crest. The caller must leave 256 frames
    // after the start it gives.
    auto blockPeak = [&](int64_t from) {
        float p = 0;
        for (int64_t i = from; i < from + 256; ++i)
            p = std::max(p, std::fabs(a.at(i, 0)));
        return p;
    };
    const float first = blockPeak(2048);            // a few blocks in, past the filter's onset
    const float last = blockPeak(a.frames() - 256); // inside the last block
    // The expected ratio is 0.251. The tolerance is needed because the first block measured is not
    // the start of the ramp: by frame 2048 of 44100 about a twentieth of the way is gone.
    EXPECT_NEAR(last / first, std::pow(10.0, -12.0 / 20.0), 0.03);
}

TEST(TubehostRender, SettingsAcceptIndexNamePrefixAndOptionForms)
{
    struct setting_case {
        std::vector<std::string> options;
        std::string driveDisplay;
    };
    // Drive gain runs from 0 to 12 dB, so 0.5n is 6.0 and 20 ends at 12.0. In "--set=1=0.5n" the
    // first equals sign ends the option and the second ends the parameter. With two settings of
    // one parameter the later one counts.
    const setting_case cases[] = {
        {{"--set", "1=3"}, "3.0"},
        {{"--set", "drive gain=4.5"}, "4.5"},
        {{"--set", "DR=7"}, "7.0"},
        {{"--set=1=0.5n"}, "6.0"},
        {{"--set", "Drive gain=20"}, "12.0"},
        {{"--program", "9", "--set", "1=1n", "--block=64"}, "12.0"},
        // A text naming the value the parameter already has is a number all the same.
        {{"--set", "Drive gain=0"}, "0.0"},
        {{"--set", "Drive gain=6", "--set", "Drive gain=6.0"}, "6.0"},
        {{"--set", "Drive gain=12", "--set", "Drive gain=30"}, "12.0"},
    };
    temp_dir dir;
    // A short file keeps the many runs quick: 0.05 s is 2205 frames. What is checked here is the
    // table, not the sound.
    writeAudio(dir / "short.wav", 2, 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT,
               sine(2, 44100, 0.05, 440, 0.5));
    for (const setting_case &sc : cases) {
        std::vector<std::string> args = {"render", "--in", dir / "short.wav", "--out",
                                         dir / "out.wav"};
        args.insert(args.end(), sc.options.begin(), sc.options.end());
        SCOPED_TRACE(describe(args));
        const run_result r = runHost(args);
        ASSERT_EQ(r.status, 0) << r.err;
        // Parameter 1 is read by its index whatever way the setting named it, so a setting that
        // went to another parameter fails.
        EXPECT_EQ(displayOf(r.out, 1), sc.driveDisplay);
    }
}

TEST(TubehostRender, SetTakesDisplayTextsAndSaysWhatItClamped)
{
    temp_dir dir;
    writeAudio(dir / "short.wav", 2, 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT,
               sine(2, 44100, 0.05, 440, 0.5));
    struct shown_case {
        std::string setting;
        int index;
        std::string display;
        std::string note; // on standard error; empty: nothing
    };
    // The note column is the whole of standard error. A value inside the range must print nothing
    // there, and a clamped one must name the text as typed, the side it missed and the value set.
    // 1e40 is larger than a float can hold and still has to be reported as above the range.
    const shown_case cases[] = {
        {"4=On", 4, "On", ""},
        {"Reru=off", 4, "Off", ""},
        {"3=C", 3, "C", ""},
        {"Dadezo Zurere btn=v", 3, "V", ""},
        // The LV2 symbols, and the README's words for the positions, under the same rule as
        // the names: any case, a unique prefix, an underscore as a space.
        {"voicing=C", 3, "C", ""},
        {"voicing=Crunch", 3, "C", ""},
        {"3=crunch", 3, "C", ""},
        {"3=1", 3, "C", ""},
        {"voic=Velvet", 3, "V", ""},
        {"3=0", 3, "V", ""},
        {"levelling=on", 4, "On", ""},
        {"LEVEL=1", 4, "On", ""},
        {"4=0", 4, "Off", ""},
        {"input_gain=3", 0, "3.0", ""},
        {"input gain=-2", 0, "-2.0", ""},
        {"drive=9", 1, "9.0", ""},
        {"output=-4.5 dB", 2, "-4.5", ""},
        {"Drive gain=6 dB", 1, "6.0", ""},
        {"Drive gain=20", 1, "12.0",
         "tubehost: Drive gain: 20 is above the range, set to 12.0 dB\n"},
        {"Drive gain=1e40", 1, "12.0",
         "tubehost: Drive gain: 1e40 is above the range, set to 12.0 dB\n"},
        {"Drive gain=-3", 1, "0.0", "tubehost: Drive gain: -3 is below the range, set to 0.0 dB\n"},
        {"0=-30", 0, "-6.0", "tubehost: Input gain: -30 is below the range, set to -6.0 dB\n"},
    };
    for (const shown_case &sc : cases) {
        const std::vector<std::string> args = {"render",        "--in",  dir / "short.wav", "--out",
                                               dir / "out.wav", "--set", sc.setting};
        SCOPED_TRACE(describe(args));
        const run_result r = runHost(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(displayOf(r.out, sc.index), sc.display);
        // An exact comparison, so an empty note demands silence and not just the absence of a
        // warning.
        EXPECT_EQ(r.err, sc.note);
    }
}

TEST(TubehostErrors, BadInputGivesOneLineAndNoOutputFile)
{
    // Inputs and outputs get separate folders, so that the listing of the second shows exactly
    // what a failed run left behind.
    temp_dir in, out;
    writeAudio(in / "three.wav", 3, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16,
               sine(3, 44100, 0.01, 440, 0.5));
    writeAudio(in / "short.wav", 2, 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT,
               sine(2, 44100, 0.01, 440, 0.5));
    // The stream is a temporary that is closed at the end of the statement, so the text is on disk
    // before the first run reads it.
    std::ofstream(in / "text.txt") << "not audio\n";
    // Serves as an --out that is a folder, and is the one entry the listing after each case may
    // show.
    mkdir((out / "folder").c_str(), 0755);
    const std::string target = out / "x.wav";
    const std::string shortIn = in / "short.wav";

    struct error_case {
        std::vector<std::string> args;
        std::string message; // part of the error line
    };
    // Grouped by what fails: the command itself, options and their values, input files, output
    // paths, the plug-in file, then programs and ramps. text.txt comes twice in a row because one
    // message must contain both texts. The host_test modules are built next to tubehost, each
    // failing at a different step of loading.
    const error_case cases[] = {
        {{}, "no subcommand"},
        {{"play"}, "unknown subcommand play"},
        {{"--loud"}, "unknown option --loud"},
        {{"render", "--in", shortIn, "--out", target, "--loud"}, "unknown option --loud"},
        {{"info", "--in", shortIn}, "unknown option --in"},
        {{"render", "--in", shortIn}, "needs --out"},
        {{"render", "--in", shortIn, "--out"}, "--out needs a value"},
        {{"render", "--out", target, "--block"}, "--block needs a value"},
        {{"render", "--in", shortIn, "--out", target, "--block", "0"}, "positive whole number"},
        {{"render", "--in", shortIn, "--out", target, "--block", "-64"}, "positive whole number"},
        {{"render", "--in", shortIn, "--out", target, "--block", "1.5"}, "positive whole number"},
        {{"render", "--in", shortIn, "--out", target, "--block", "lots"}, "positive whole number"},
        {{"render", "--in", in / "missing.wav", "--out", target}, "cannot read"},
        {{"render", "--in", in / "text.txt", "--out", target}, "cannot read"},
        {{"render", "--in", in / "text.txt", "--out", target}, "not a sound file"},
        {{"render", "--in", in / "three.wav", "--out", target}, "3 channels"},
        {{"render", "--in", shortIn, "--out", out / "no/such/folder.wav"}, "cannot write"},
        {{"render", "--in", shortIn, "--out", out / "folder"}, "it is a folder"},
        {{"render", "--in", shortIn, "--out", target, in / "none.so"}, "no plug-in file"},
        {{"render", "--in", shortIn, "--out", target, in / "text.txt"}, "cannot load"},
        {{"render", "--in", shortIn, "--out", target, kBin + "host_test_no_entry.so"},
         "no VST 2 entry function"},
        {{"render", "--in", shortIn, "--out", target, kBin + "host_test_null_effect.so"},
         "returned no effect"},
        {{"render", "--in", shortIn, "--out", target, kBin + "host_test_bad_magic.so"},
         "magic Nope"},
        {{"info", kBin + "host_test_bad_magic.so"}, "magic Nope"},
        {{"render", "--in", shortIn, "--out", target, "--program", "10"}, "no program 10"},
        {{"render", "--in", shortIn, "--out", target, "--automate", "1=0:2"}, "runs from 0 to 1"},
        {{"render", "--in", shortIn, "--out", target, "--automate", "1=0"}, "NAME=FROM:TO"},
        {{"params", "one", "two"}, "unexpected argument"},
    };
    for (const error_case &ec : cases) {
        SCOPED_TRACE(describe(ec.args));
        const run_result r = runHost(ec.args);
        EXPECT_GT(r.status, 0);
        // Ten characters are the length of "tubehost: ", so this requires the message to begin
        // with the program's name.
        EXPECT_EQ(r.err.compare(0, 10, "tubehost: "), 0) << r.err;
        EXPECT_NE(r.err.find(ec.message), std::string::npos) << r.err;
        // One newline is one line: a second message, or a usage text printed after the error,
        // would fail.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        // The whole folder is compared and not just the target, so a temporary file left under
        // another name is caught as well.
        EXPECT_EQ(out.entries(), std::vector<std::string>{"folder"}) << "nothing left behind";
    }
}

TEST(TubehostErrors, SetNamesTheChoicesAndWritesNothing)
{
    // Each case names an output inside this folder and expects it to stay empty: a setting has to
    // be checked before the output is opened.
    temp_dir dir;
    const std::string target = dir / "x.wav";
    struct set_case {
        std::string setting;
        std::vector<std::string> mentions;
    };
    // Among the six names only "D" is an ambiguous prefix: "Drive gain" and "Dadezo Zurere btn".
    const set_case cases[] = {
        {"Volume=3", {"no parameter named \"Volume\"", "\"Input gain\"", "\"Clip 2\"", "0n to 1n"}},
        {"d=3", {"ambiguous", "\"Drive gain\"", "\"Dadezo Zurere btn\""}},
        {"6=0.5n", {"no parameter 6", "\"Clip 2\""}},
        {"dadezo=2",
         {"3 \"Dadezo Zurere btn\" (voicing) takes V or C (0 or 1; Velvet or Crunch)", "0n to 1n"}},
        {"voicing=0.5", {"takes V or C"}},
        {"levelling=maybe", {"(levelling) takes Off or On (0 or 1)"}},
        {"x_gain=1",
         {"no parameter named \"x_gain\"", "0 \"Input gain\" (input_gain): -6.0 to 12.0 dB",
          "2 \"Output Attenuation\" (output): -12.0 to 0.0 dB",
          "3 \"Dadezo Zurere btn\" (voicing): V or C",
          "4 \"Reru Dize button\" (levelling): Off or On"}},
        {"1=1.5n", {"runs from 0 to 1"}},
        {"1=lots n", {"runs from 0 to 1"}},
        {"Drive gain", {"NAME=VALUE"}},
        {"Drive gain=nan", {"\"nan\" is not a finite number"}},
        {"Drive gain=-inf", {"not a finite number"}},
        {"Drive gain=6,5", {"\",5\" after the number", "6.5"}},
        {"Drive gain=6 volts", {"\"volts\" after the number", "with or without dB"}},
        // The plug-in answers yes to a text with no number and keeps its value.
        {"Drive=abc", {"reads no number from \"abc\"", "\"Drive gain\"", "stays at 0.0 dB"}},
        {"Output=", {"reads no number", "\"Output Attenuation\"", "0.0 dB"}},
        {"0=loud", {"reads no number", "\"Input gain\"", "0.0 dB"}},
    };
    for (const set_case &sc : cases) {
        SCOPED_TRACE(sc.setting);
        // There is no --in, so the input is the demo signal and the setting is the sole thing that
        // can be refused.
        const run_result r = runHost({"render", "--out", target, "--set", sc.setting});
        EXPECT_GT(r.status, 0);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        // The mentions are looked for separately, so the wording between them may change; together
        // with the newline count they must stand on one line.
        for (const std::string &m : sc.mentions)
            EXPECT_NE(r.err.find(m), std::string::npos) << r.err;
        EXPECT_TRUE(dir.entries().empty()) << "no output file";
    }
}

TEST(TubehostUsage, HelpPrintsUsage)
{
    for (const char *flag : {"--help", "-h", "help"}) {
        const run_result r = runHost({flag});
        EXPECT_EQ(r.status, 0);
        // Searching backwards from position 0 can match at the very start alone, so this asks
        // whether the text begins with the usage line.
        EXPECT_EQ(r.out.rfind("usage: tubehost", 0), 0u) << r.out;
        EXPECT_NE(r.out.find("--automate NAME=FROM:TO"), std::string::npos);
    }
}

TEST(TubehostUsage, EachCommandsHelpShowsItsOwnUsage)
{
    // "shows" are parts the command's help must contain; "hides" are options of other commands
    // that must not slip into it.
    struct help_case {
        std::string command;
        std::vector<std::string> shows, hides;
    };
    const help_case cases[] = {
        {"render", {"--out-dir FOLDER", "--no-dither", "--automate"}, {"--csv", "--sweep-level"}},
        {"harmonics", {"--sweep-level", "--freq HZ", "--csv FILE"}, {"--in FILE", "--no-dither"}},
        {"bench", {"--block N", "--set NAME=VALUE"}, {"--out FILE", "--in FILE"}},
        {"demo", {"demo --out FILE"}, {"--set", "--in FILE"}},
        {"programs", {"programs [--program N] [PLUGIN]"}, {"--set NAME", "--out"}},
        {"params", {"--program N", "--set NAME=VALUE"}, {"--out", "--in FILE"}},
        {"render", {"--container EXT"}, {"--csv"}},
    };
    for (const help_case &hc : cases) {
        for (const char *flag : {"--help", "-h"}) {
            SCOPED_TRACE(hc.command + " " + flag);
            const run_result r = runHost({hc.command, flag});
            EXPECT_EQ(r.status, 0);
            // The usage must open with this command's own name, which the general help does not
            // do.
            EXPECT_EQ(r.out.rfind("usage: tubehost " + hc.command, 0), 0u) << r.out;
            // The list of commands belongs to the general help; finding it here would mean the
            // command's name had been ignored.
            EXPECT_EQ(r.out.find("commands:"), std::string::npos) << r.out;
            for (const std::string &s : hc.shows)
                EXPECT_NE(r.out.find(s), std::string::npos) << s << "\n" << r.out;
            for (const std::string &s : hc.hides)
                EXPECT_EQ(r.out.find(s), std::string::npos) << s << "\n" << r.out;
        }
    }
}

// The command line each command's first line in --help shows, its bracketed parts left out and
// each FILE a new file in dir: "render --out FILE [--in FILE]" gives render --out dir/3.wav.
std::map<std::string, std::vector<std::string>> helpCommandLines(const std::string &help,
                                                                 const temp_dir &dir)
{
    // Filled in the order of the help, but the map hands the commands back in alphabetical order.
    std::map<std::string, std::vector<std::string>> lines;
    // The section runs from its heading to the first blank line after it. The heading is a
    // precondition: without it substr throws, and the calling test fails.
    const size_t from = help.find("\ncommands:\n");
    const size_t to = help.find("\n\n", from + 1);
    std::istringstream in(help.substr(from, to - from));
    // Two spaces, the command, its words one space apart, then two spaces or the end of the line.
    // The double space is what separates the command line from its description, so the help must
    // keep to it. "  demo --out FILE  writes" gives "demo" and " --out FILE".
    const std::regex commandLine(R"(^  ([a-z]+)((?: \S+)*)(?:  |$).*)");
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
        // A command can have several lines; the first one counts and later ones are skipped.
        if (!std::regex_match(line, m, commandLine) || lines.count(m[1]))
            continue;
        std::vector<std::string> args = {m[1]};
        std::istringstream words(m[2]);
        // The number of brackets open at the current word. A word is kept when it lies outside
        // them all.
        int depth = 0;
        for (std::string w; words >> w;) {
            const bool opens = w[0] == '[';
            // Opening brackets are counted before the word is judged and closing ones after it, so
            // both ends of an optional part are dropped. In "--out FILE [--in FILE]" the depth is
            // 0 for the first two words, 1 at "[--in", still 1 at "FILE]", and 0 again after it.
            depth += static_cast<int>(std::count(w.begin(), w.end(), '['));
            // A word starting with FILE becomes a path in dir, numbered by the commands stored so
            // far, and keeps what follows as its ending: with three stored, FILE gives 3.wav and
            // FILE.png gives 3.png. The number differs between commands, so they do not overwrite
            // each other's files.
            if (depth == 0 && !opens)
                args.push_back(w.compare(0, 4, "FILE") != 0 ? w
                               : w == "FILE" ? dir / (std::to_string(lines.size()) + ".wav")
                                             : dir / (std::to_string(lines.size()) + w.substr(4)));
            depth -= static_cast<int>(std::count(w.begin(), w.end(), ']'));
        }
        // Stored after the words are done, because the file names above use the size of the map,
        // which must not change halfway through a command.
        lines[m[1]] = args;
    }
    return lines;
}

TEST(TubehostUsage, EveryCommandInTheHelpRunsAsShown)
{
    temp_dir dir;
    const std::map<std::string, std::vector<std::string>> lines =
        helpCommandLines(runHost({"--help"}).out, dir);
    // Keeps the test from passing on an empty list when the layout of the help no longer fits the
    // pattern.
    EXPECT_GE(lines.size(), 10u);
    for (const auto &command : lines) {
        SCOPED_TRACE(describe(command.second));
        // With no display the editor's window cannot open: the command ran as far as that.
        const run_result r = test_support::runProgram(kTubehost, command.second, {"DISPLAY"});
        // Two endings are accepted: the one command that needs a display stops with status 1 and
        // says so, and the rest must succeed. The decision rests on the message, so no command's
        // name is built in here.
        if (r.err.find("needs an X display") != std::string::npos)
            EXPECT_EQ(r.status, 1) << r.err;
        else
            EXPECT_EQ(r.status, 0) << r.err;
    }
}

TEST(TubehostBench, PrintsFiguresForSignalAndEachSilenceSlice)
{
    const run_result r = runHost({"bench"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Without settings of its own bench does not time the defaults of a new instance (0.0, V, Off)
    // but drive 6.0, voicing C and levelling on; this table is where it says so.
    EXPECT_EQ(displayOf(r.out, 1), "6.0");
    EXPECT_EQ(displayOf(r.out, 3), "C");
    EXPECT_EQ(displayOf(r.out, 4), "On");
    const std::regex figure(
        R"(^(signal|silence) [0-9-]+ s\s+[0-9.]+ ns/frame\s+[0-9.]+x real time$)");
    std::istringstream in(r.out);
    std::string line;
    int figures = 0;
    // A match counts as 1, so the sum is the number of figure lines; the table and other lines add
    // nothing.
    while (std::getline(in, line))
        figures += std::regex_match(line, figure);
    EXPECT_EQ(figures, 7) << r.out;
}

// ---- What the plug-in does to a signal: curve, harmonics, aliasing ----

constexpr double kPi = 3.14159265358979323846;
// Must be the rate the curve, harmonics and aliasing commands work at, since the engine below is
// set to it and half of it decides which harmonics fold.
constexpr int kRate = 44100;

// The plug-in's default input gain: a normalized 1/3 on -6 to +12 dB, rounded as it rounds.
float defaultInputGainDb()
{
    // The product is taken in double and rounded to float at the end. The result is about 1.8e-7
    // dB and not 0, and the reference engine is given exactly this value so that its output can
    // match the plug-in's closely.
    return static_cast<float>(18.0 * static_cast<double>(1.f / 3.f) - 6.0);
}

// "key: -12.34 dB" from tubehost's printout; minus infinity for "below -300 dB", NaN when the
// line is missing.
double printedDb(const std::string &text, const std::string &key)
{
    // The colon is part of the search, which keeps "THD" from matching the "THD+N" line and
    // "harmonic 1" from matching "harmonic 10". The first occurrence in the text is the one read.
    const size_t at = text.find(key + ": ");
    // Comparisons with NaN are false, so a missing line fails both the nearness and the less-than
    // checks made with this value.
    if (at == std::string::npos)
        return std::nan("");
    const char *value = text.c_str() + at + key.size() + 2;
    // "below -300 dB": the level is under anything the host prints.
    if (std::strncmp(value, "below ", 6) == 0)
        return -std::numeric_limits<double>::infinity();
    // Reading stops by itself at the " dB" after the number.
    return std::strtod(value, nullptr);
}

// The shaper as the engine's documentation states it, for one input sample (clip, two passes
// of x (h - (h - 1) x) for the positive half, h^2 x clipped at -1 for the negative one).
double shaper(double x, double h)
{
    // Clipping comes first, so the passes below work on values from 0 to 1, a range that they map
    // onto itself for the gains used here.
    x = std::max(-1.0, std::min(1.0, x));
    // With h = 2 an input of 0.5 becomes 0.5 * (2 - 0.5) = 0.75 and then 0.75 * (2 - 0.75) =
    // 0.9375. Full scale stays at 1, and with h = 1 the curve is the straight line y = x.
    if (x > 0) {
        x = x * (h - (h - 1) * x);
        return x * (h - (h - 1) * x);
    }
    // The negative half is straight until it clips: with h = 2 an input of -0.2 gives -0.8 and
    // -0.5 gives -1. This difference between the halves is what produces even harmonics.
    return std::max(-1.0, x * h * h);
}

// The gain of one pass. The shaper applies it twice, so half the drive goes into each, and voicing
// C adds 6 dB to each, 12 dB together. Drive 12 with V and drive 0 with C therefore both give
// 10^(6/20), about 1.995.
double shaperGain(double driveDb, bool crunch)
{
    return std::pow(10.0, (0.5 * driveDb + (crunch ? 6.0 : 0.0)) / 20.0);
}

// Powers of the Fourier series of shaper(peak sin t), harmonics 1 to count, by the trapezoid
// rule over a fine grid of one period: no sampling at 44.1 kHz, so no aliasing.
std::vector<double> shaperHarmonicPowers(double peak, double h, int count)
{
    constexpr int kPoints = 1 << 16;
    const double inputGain = std::pow(10.0, defaultInputGainDb() / 20.0);
    // One period of the shaped sine, and tables of the cosine and sine at the same points, so that
    // the harmonics below need no further trigonometry.
    std::vector<double> y(kPoints), c(kPoints), sn(kPoints);
    for (int m = 0; m < kPoints; ++m) {
        const double t = 2 * kPi * m / kPoints;
        y[m] = shaper(inputGain * peak * std::sin(t), h);
        c[m] = std::cos(t);
        sn[m] = std::sin(t);
    }
    // One longer than count, so that power[k] is harmonic k; entry 0 stays zero and stands for
    // nothing.
    std::vector<double> power(static_cast<size_t>(count) + 1, 0.0);
    for (int k = 1; k <= count; ++k) {
        double a = 0, b = 0;
        for (int m = 0; m < kPoints; ++m) {
            // Harmonic k at point m has the angle k * m / kPoints of a turn, so its cosine and
            // sine are in the tables at k * m modulo kPoints. For k = 3 and m = 30000 that is
            // 90000 - 65536 = 24464. The product is taken in 64 bits so that it cannot overflow.
            const int i = static_cast<int>((static_cast<int64_t>(k) * m) % kPoints);
            a += y[m] * c[i];
            b += y[m] * sn[i];
        }
        // 2 / kPoints turns the sums into the amplitudes of the cosine and sine parts.
        a *= 2.0 / kPoints;
        b *= 2.0 / kPoints;
        // Adding the squares makes the result independent of phase. It is the amplitude squared,
        // twice the mean power, which does not matter as callers use ratios of these values.
        power[k] = a * a + b * b;
    }
    return power;
}

// One line of the CSV: the curve it belongs to, the frame it was recorded at, and the sample going
// in and coming out there.
struct csv_point {
    std::string curve;
    int64_t frame;
    float in, out;
};

std::vector<csv_point> readCurveCsv(const std::string &path)
{
    std::vector<csv_point> points;
    std::istringstream in(slurp(path));
    std::string line;
    std::getline(in, line); // the header
    // The curve's name is quoted because it contains a comma itself ("V, drive 0.0 dB"); splitting
    // the line at commas would cut it in two.
    const std::regex row(R"re(^"([^"]*)",(\d+),(\S+),(\S+)$)re");
    std::smatch m;
    // A line of another shape is dropped without a word, which is why the callers check how many
    // points they got.
    while (std::getline(in, line))
        if (std::regex_match(line, m, row))
            points.push_back({m[1], std::stoll(m[2]), std::stof(m[3]), std::stof(m[4])});
    return points;
}

bool isPng(const std::string &path)
{
    // Compares the eight bytes of the PNG signature. Text shorter than that gives false and no
    // exception.
    return slurp(path).compare(0, 8, "\x89PNG\r\n\x1a\n") == 0;
}

TEST(TubehostCurve, PointsAreTheEngineReferenceLoopsOutput)
{
    temp_dir dir;
    struct curve_case {
        double driveDb;
        bool crunch;
        int leveller;
    };
    // Three points of the engine: mild drive with V, full drive with C, and C with the leveller
    // on, which adds state that changes over time.
    const curve_case cases[] = {{6, false, 0}, {12, true, 0}, {3, true, 1}};
    for (const curve_case &cc : cases) {
        SCOPED_TRACE(std::to_string(cc.driveDb) + (cc.crunch ? " C" : " V") +
                     (cc.leveller ? " levelling" : ""));
        const run_result r =
            runHost({"curve", "--set", "Drive gain=" + std::to_string(cc.driveDb), "--set",
                     std::string("Dadezo Zurere btn=") + (cc.crunch ? "1n" : "0n"), "--set",
                     "Reru Dize button=" + std::to_string(cc.leveller), "--out", dir / "c.png",
                     "--csv", dir / "c.csv"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(isPng(dir / "c.png"));
        const std::vector<csv_point> points = readCurveCsv(dir / "c.csv");
        // Ten cycles at 44.1 frames each are 441 frames, the shortest run that ends where it
        // began, so the curve closes.
        ASSERT_EQ(points.size(), 441u) << "ten whole cycles of 1 kHz";

        // The same sine through the engine's sample-by-sample reference loop.
        tube_engine engine;
        // The engine gets what the command line sets, plus the defaults of the parameters it
        // leaves alone. A changed default in the plug-in has to be followed here.
        engine.setSampleRate(kRate);
        engine.setInputGain(defaultInputGainDb());
        engine.setOutputGain(0);
        engine.setDrive(static_cast<float>(cc.driveDb));
        engine.setVoicing(cc.crunch ? 1 : 0);
        engine.setLeveller(cc.leveller);
        engine.setStereoInput(true);
        engine.setStereoOutput(true);
        // The settings are fixed for the run, while the state is handed to each block and updated
        // by it. Taking the state anew for each block would restart the filter.
        const tube_engine_reference::settings k = tube_engine_reference::settingsOf(engine);
        tube_engine_reference::state st = tube_engine_reference::stateOf(engine);
        // The reference runs from frame 0 and not from the first recorded point, because the
        // output at a point depends on the filter's history before it.
        const int64_t total = points.back().frame + 1;
        std::vector<float> in(static_cast<size_t>(total)), out[2];
        for (int64_t n = 0; n < total; ++n)
            in[n] =
                static_cast<float>(std::sin(2.0 * kPi * 1000.0 * static_cast<double>(n) / kRate));
        out[0].resize(in.size());
        out[1].resize(in.size());
        // The last block is shorter when the length is not a multiple of 512: 44541 frames would
        // be 86 blocks and one of 509. Passing 512 there would run past the ends of the buffers.
        for (int64_t start = 0; start < total; start += 512) {
            // Both inputs are the same sine, so the two outputs have the same input and comparing
            // the left one is enough.
            float *ins[2] = {&in[start], &in[start]};
            float *outs[2] = {&out[0][start], &out[1][start]};
            tube_engine_reference::processBlock(
                k, st, ins, outs, static_cast<int32_t>(std::min<int64_t>(512, total - start)));
        }
        double worst = 0, spread = 0;
        for (const csv_point &p : points) {
            ASSERT_GE(p.frame, 44100) << "recorded after the DC blocker has settled";
            // Equal inputs show that the frame numbers and the sine agree. If this fails, the
            // comparison of the outputs means nothing.
            EXPECT_EQ(p.in, in[p.frame]) << p.frame;
            worst = std::max(worst, static_cast<double>(std::fabs(p.out - out[0][p.frame])));
            spread = std::max(spread, static_cast<double>(std::fabs(p.out - p.in)));
        }
        // The outputs agree to rounding; the line after this one makes sure it was not a straight
        // line that was compared.
        EXPECT_LE(worst, 1e-7);
        EXPECT_GT(spread, 0.05) << "the curve bends away from y = x";
    }
}

TEST(TubehostCurve, FamilyOfSixSettingsAndTheSameBytesEveryRun)
{
    temp_dir dir;
    const run_result a = runHost({"curve", "--out", dir / "a.png", "--csv", dir / "a.csv"});
    ASSERT_EQ(a.status, 0) << a.err;
    // Run again without --csv: writing the CSV must not change the picture either.
    const run_result b = runHost({"curve", "--out", dir / "b.png"});
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_TRUE(isPng(dir / "a.png"));
    EXPECT_EQ(slurp(dir / "a.png"), slurp(dir / "b.png")) << "the PNG repeats byte for byte";

    std::map<std::string, std::vector<csv_point>> curves;
    // Groups the points by curve and keeps their order in the file, so that the same position in
    // two curves is the same point of the sine.
    for (const csv_point &p : readCurveCsv(dir / "a.csv"))
        curves[p.curve].push_back(p);
    const std::vector<std::string> names = {"V, drive 0.0 dB",  "V, drive 6.0 dB",
                                            "V, drive 12.0 dB", "C, drive 0.0 dB",
                                            "C, drive 6.0 dB",  "C, drive 12.0 dB"};
    // With six curves found and each of the six names holding 441 points, there is neither a
    // missing curve nor an extra one.
    ASSERT_EQ(curves.size(), names.size());
    for (const std::string &n : names) {
        ASSERT_EQ(curves[n].size(), 441u) << n;
        EXPECT_NE(a.out.find(n + ":"), std::string::npos) << a.out;
    }
    // Voicing C is voicing V with 12 dB more drive: the two curves are one.
    for (size_t i = 0; i < 441; ++i)
        EXPECT_EQ(curves["V, drive 12.0 dB"][i].out, curves["C, drive 0.0 dB"][i].out);
    // At drive 0 dB, voicing V, the shaper is straight: the curve is y = x less the DC
    // blocker's slight phase lag at 1 kHz.
    for (const csv_point &p : curves["V, drive 0.0 dB"])
        EXPECT_NEAR(p.out, p.in, 0.08);
}

TEST(TubehostHarmonics, ThdOfKnownSettingsMatchesTheShapersFourierSeries)
{
    struct thd_case {
        double driveDb;
        bool crunch;
        double levelDb;
    };
    // A straight shaper, the strongest one, and a middle one at a louder level. The first leaves
    // no distortion to measure, so it tests the floor of the measurement itself.
    const thd_case cases[] = {{0, false, -20}, {12, true, -20}, {6, false, -6}};
    double thdV0 = 0, thdC12 = 0;
    temp_dir dir;
    for (const thd_case &tc : cases) {
        SCOPED_TRACE(std::to_string(tc.driveDb) + (tc.crunch ? " C " : " V ") +
                     std::to_string(tc.levelDb));
        const run_result r =
            runHost({"harmonics", "--set", "Drive gain=" + std::to_string(tc.driveDb), "--set",
                     std::string("Dadezo Zurere btn=") + (tc.crunch ? "1n" : "0n"), "--level",
                     std::to_string(tc.levelDb), "--out", dir / "h.png", "--csv", dir / "h.csv"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(isPng(dir / "h.png"));
        const double thd = printedDb(r.out, "THD");
        const double thdN = printedDb(r.out, "THD+N");
        ASSERT_FALSE(std::isnan(thd)) << r.out;
        // THD+N counts the harmonics and everything else, so it cannot lie below THD. The 0.01
        // allows for the rounding of the printed numbers.
        EXPECT_GE(thdN, thd - 0.01) << r.out;
        const std::string csv = slurp(dir / "h.csv");
        EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 11) << "a header and ten rows";

        // The level is turned into a peak, -20 dB being 0.1. The expected values come from the
        // shaper's formula alone and not from a second run of the plug-in.
        const std::vector<double> p = shaperHarmonicPowers(std::pow(10.0, tc.levelDb / 20.0),
                                                           shaperGain(tc.driveDb, tc.crunch), 10);
        double sum = 0;
        for (int k = 2; k <= 10; ++k) {
            sum += p[k];
            // The tiny addend keeps the logarithm finite when a harmonic has no power at all: the
            // result is then -3000 dB, which the comparison below leaves out.
            const double expected = 10 * std::log10(p[k] / p[1] + 1e-300);
            // Harmonics weaker than -100 dB are left out, as rounding can weigh as much as they
            // do.
            if (expected > -100) {
                EXPECT_NEAR(printedDb(r.out, "harmonic " + std::to_string(k)), expected, 0.05)
                    << "harmonic " << k;
            }
        }
        const double expectedThd = 10 * std::log10(sum / p[1] + 1e-300);
        // A distortion that exists is compared with the formula; for the straight shaper there is
        // no figure to match, so it just has to stay below -120 dB.
        if (expectedThd > -120) {
            EXPECT_NEAR(thd, expectedThd, 0.05) << r.out;
        } else {
            EXPECT_LT(thd, -120) << "a straight shaper leaves only rounding";
        }
        if (tc.driveDb == 0)
            thdV0 = thd;
        if (tc.crunch)
            thdC12 = thd;
    }
    // Holds too when the straight setting is printed as "below" and read as minus infinity.
    EXPECT_GT(thdC12, thdV0 + 100);
}

TEST(TubehostHarmonics, SweepDrawsThdAgainstLevelForSixSettings)
{
    temp_dir dir;
    const run_result r =
        runHost({"harmonics", "--sweep-level", "--out", dir / "s.png", "--csv", dir / "s.csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(isPng(dir / "s.png"));
    std::istringstream in(slurp(dir / "s.csv"));
    std::string line;
    std::getline(in, line);
    // Curve, then level in dBFS, then THD in dB. The level is a whole number, so it can serve as a
    // key without trouble from rounding.
    std::map<std::string, std::map<int, double>> thd;
    const std::regex row(R"re(^"([^"]*)",(-?\d+),(\S+)$)re");
    std::smatch m;
    while (std::getline(in, line))
        if (std::regex_match(line, m, row))
            thd[m[1]][std::stoi(m[2])] = std::stod(m[3]);
    ASSERT_EQ(thd.size(), 6u);
    // Steps of 1 dB from -30 to 0, both ends included, are 31 levels.
    for (auto &t : thd)
        EXPECT_EQ(t.second.size(), 31u) << t.first << ": -30 to 0 dBFS";
    // Below clipping the shaper's THD grows 1 dB per dB of level (its second harmonic rules),
    // and more drive means more distortion.
    EXPECT_NEAR(thd["V, drive 6.0 dB"][-20] - thd["V, drive 6.0 dB"][-30], 10, 0.3);
    EXPECT_GT(thd["V, drive 12.0 dB"][-20], thd["V, drive 6.0 dB"][-20]);
    EXPECT_GT(thd["C, drive 12.0 dB"][-20], thd["C, drive 6.0 dB"][-20]);
    // The checks above compare figures of the sweep with one another and would pass if all of them
    // were off by the same amount. This one ties a point, drive 6 with C at -10 dBFS, to the
    // formula.
    const std::vector<double> p =
        shaperHarmonicPowers(std::pow(10.0, -10 / 20.0), shaperGain(6, true), 10);
    double sum = 0;
    for (int k = 2; k <= 10; ++k)
        sum += p[k];
    EXPECT_NEAR(thd["C, drive 6.0 dB"][-10], 10 * std::log10(sum / p[1]), 0.05);
}

TEST(TubehostHarmonics, ToneBetweenBinsLeaksNothingAndFoldedHarmonicsAreNamed)
{
    temp_dir dir;
    struct tone_case {
        std::string freq;
        std::vector<std::string> settings;
        int firstFolded;                   // the lowest harmonic above half the rate; 11: none
        std::vector<std::string> mentions; // in the printout
        bool straight;                     // drive 0: only rounding is left
    };
    // Half the rate is 22050 Hz. For 5000.1 Hz the fourth harmonic is 20000.4 and the fifth
    // 25000.5, so folding starts at 5. For 20000 Hz the second is 40000 and folds to 44100 - 40000
    // = 4100. For 14700 Hz the second, 29400, folds onto 14700 itself, and the third is 44100,
    // which folds to 0.
    const tone_case cases[] = {
        // Not a whole number of cycles in a second: a straight shaper still shows only rounding.
        {"1000.5", {}, 11, {}, true},
        {"1234.25", {}, 11, {}, true},
        {"5000.1", {}, 5, {"harmonics 2 to 4, those below half the rate"}, true},
        {"20000",
         {"--set", "Drive gain=12", "--set", "3=1n"},
         2,
         {"harmonic 2: above half the rate (folds to 4100 Hz)",
          "THD: none, no harmonic from 2 to 10 lies below half the rate"},
         false},
        {"14700",
         {},
         2,
         {"harmonic 2: above half the rate (folds to 14700 Hz)",
          "warning: harmonic 2 folds onto the fundamental", "warning: harmonic 3 folds onto DC"},
         false},
    };
    for (const tone_case &tc : cases) {
        std::vector<std::string> args = {"harmonics",   "--freq", tc.freq,      "--out",
                                         dir / "h.png", "--csv",  dir / "h.csv"};
        args.insert(args.end(), tc.settings.begin(), tc.settings.end());
        SCOPED_TRACE(describe(args));
        const run_result r = runHost(args);
        ASSERT_EQ(r.status, 0) << r.err;
        for (const std::string &m : tc.mentions)
            EXPECT_NE(r.out.find(m), std::string::npos) << m << "\n" << r.out;
        // At drive 0 the shaper adds nothing, so anything found beside the tone would be the
        // measurement's own leakage. That is what a frequency between two bins would bring out.
        if (tc.straight) {
            EXPECT_LT(printedDb(r.out, "not harmonic"), -140) << r.out;
            EXPECT_LT(printedDb(r.out, "THD"), -140) << r.out;
        }
        // The CSV leaves the level of a folded harmonic empty and says where it lands.
        std::istringstream csv(slurp(dir / "h.csv"));
        std::string line;
        std::getline(csv, line);
        EXPECT_EQ(line, "harmonic,frequency_hz,level_db,folds_to_hz");
        int k = 0;
        while (std::getline(csv, line)) {
            ++k;
            EXPECT_EQ(line.find("-400"), std::string::npos) << line;
            // An empty level leaves two commas side by side, which a row with a level does not
            // have.
            const bool folded = line.find(",,") != std::string::npos;
            // Checked both ways: the rows from the first folded harmonic on must be empty, and the
            // ones before it must not be.
            EXPECT_EQ(folded, k >= tc.firstFolded) << line;
        }
        EXPECT_EQ(k, 10);
    }
}

TEST(TubehostHarmonics, SweepWithSetLabelsEachCurveByWhatItDrew)
{
    temp_dir dir;
    struct sweep_case {
        std::vector<std::string> settings;
        std::vector<std::string> labels; // the CSV's, in order
    };
    // Whatever --set fixes is no longer varied. A fixed drive leaves one curve for each voicing,
    // and a fixed voicing leaves the three drives.
    const sweep_case cases[] = {
        {{"--set", "Drive gain=3"}, {"V, drive 3.0 dB", "C, drive 3.0 dB"}},
        {{"--set", "3=C"}, {"C, drive 0.0 dB", "C, drive 6.0 dB", "C, drive 12.0 dB"}},
    };
    for (const sweep_case &sc : cases) {
        std::vector<std::string> args = {"harmonics",   "--sweep-level", "--out",
                                         dir / "s.png", "--csv",         dir / "s.csv"};
        args.insert(args.end(), sc.settings.begin(), sc.settings.end());
        SCOPED_TRACE(describe(args));
        const run_result r = runHost(args);
        ASSERT_EQ(r.status, 0) << r.err;
        std::istringstream in(slurp(dir / "s.csv"));
        std::string line;
        std::getline(in, line);
        std::vector<std::string> labels;
        while (std::getline(in, line)) {
            // Takes the text between the quotes: in "V, drive 3.0 dB",-30 the closing quote is at
            // position 16, so 15 characters are taken from position 1.
            const std::string label = line.substr(1, line.find('"', 1) - 1);
            // Rows of one curve follow one another, so a repeat of the last label is skipped. A
            // label that came back later would be added again, so mixed rows would fail the
            // comparison.
            if (labels.empty() || labels.back() != label)
                labels.push_back(label);
        }
        EXPECT_EQ(labels, sc.labels);
    }
}

TEST(TubehostAliasing, LevelIsThatOfTheHarmonicsAboveHalfTheRate)
{
    temp_dir dir;
    const run_result r = runHost({"aliasing", "--out", dir / "a.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(isPng(dir / "a.png"));
    // Sampling folds every harmonic above 22.05 kHz back below it; those are all that is not
    // a harmonic. Their power, from the shaper's Fourier series at drive 12 dB, voicing C,
    // -6 dBFS, against the printed level below the fundamental.
    for (double f0 : {5000.0, 10000.0}) {
        SCOPED_TRACE(f0);
        // 400 harmonics reach 2 MHz for a 5 kHz tone. The range has to go far beyond half the
        // rate, because it is the harmonics up there that are summed.
        const std::vector<double> p =
            shaperHarmonicPowers(std::pow(10.0, -6 / 20.0), shaperGain(12, true), 400);
        double folded = 0;
        for (int k = 2; k <= 400; ++k)
            if (k * f0 > kRate / 2.0)
                folded += p[k];
        // Negated because the printout says how far below the fundamental the level lies. For 5000
        // Hz the sum starts at harmonic 5, for 10000 Hz at harmonic 3.
        const double expected = -10 * std::log10(folded / p[1]);
        // The white space in front of the frequency keeps 5000 from matching inside a longer
        // number such as 15000.
        const std::regex line("\\s" + std::to_string(static_cast<int>(f0)) +
                              R"( Hz: .*not harmonic \(aliasing\) ([0-9.]+) dB below)");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(r.out, m, line)) << r.out;
        EXPECT_NEAR(std::stod(m[1]), expected, 1.0) << r.out;
    }
}

// ---- Other plug-ins: Debian's ZamTube (one input, one output) and ZamComp (two in, one out) ----

const std::string kZamTube = "/usr/lib/vst/ZamTube-vst.so";
const std::string kZamComp = "/usr/lib/vst/ZamComp-vst.so";

TEST(TubehostPeers, BenchTimesAnyPluginWithItsOwnSettingsAndSet)
{
    struct bench_case {
        std::vector<std::string> args;
        int index;           // a parameter --set moved
        std::string display; // what it shows then
    };
    // The columns say what can be checked: an empty display means that no text is compared, and
    // index -1 that no parameter was moved. For the first plug-in the normalized value is checked
    // instead of its text.
    const bench_case cases[] = {
        {{"bench", "--set", "0=0.5n", kZamTube}, 0, ""},
        {{"bench", kZamComp}, -1, ""},
        {{"bench", "--set", "Drive gain=9"}, 1, "9.0"},
    };
    for (const bench_case &bc : cases) {
        SCOPED_TRACE(describe(bc.args));
        // The setup's test group installs the peer plug-ins: one missing is a fault of the run.
        if (bc.args.back().front() == '/' && access(bc.args.back().c_str(), R_OK) != 0) {
            // Adds a failure and goes on with the next case, so one missing plug-in does not keep
            // the others from being tested.
            ADD_FAILURE() << bc.args.back()
                          << " is not installed (scripts/setup test installs zam-plugins)";
            continue;
        }
        const run_result r = runHost(bc.args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("signal 0-60 s"), std::string::npos) << r.out;
        if (!bc.display.empty()) {
            EXPECT_EQ(displayOf(r.out, bc.index), bc.display);
        }
        if (bc.index == 0) {
            const std::vector<param_row> rows = parameterRows(r.out);
            ASSERT_FALSE(rows.empty()) << r.out;
            EXPECT_EQ(rows[0].normalized, "0.500000");
        }
    }
}

TEST(TubehostPeers, OneOutputPluginRendersEachChannelThroughItsOwnInstance)
{
    // Both rates need this plug-in, so here a missing file ends the test at once.
    ASSERT_EQ(access(kZamTube.c_str(), R_OK), 0)
        << kZamTube << " is not installed (scripts/setup test installs zam-plugins)";
    for (int rate : {48000, 96000}) {
        SCOPED_TRACE(rate);
        temp_dir dir;
        // Left and right differ, so that a channel rendered through the other's instance shows.
        const std::vector<float> left = sine(1, rate, 0.2, 220, 0.5),
                                 right = sine(1, rate, 0.2, 1500, 0.25);
        // The two mono signals are interleaved into one stereo file. They are also written as
        // files of their own, so that the channels of the stereo render can be compared with mono
        // renders.
        std::vector<float> stereo;
        for (size_t i = 0; i < left.size(); ++i) {
            stereo.push_back(left[i]);
            stereo.push_back(right[i]);
        }
        writeAudio(dir / "st.wav", 2, rate, SF_FORMAT_WAV | SF_FORMAT_FLOAT, stereo);
        writeAudio(dir / "l.wav", 1, rate, SF_FORMAT_WAV | SF_FORMAT_FLOAT, left);
        writeAudio(dir / "r.wav", 1, rate, SF_FORMAT_WAV | SF_FORMAT_FLOAT, right);
        const run_result r =
            runHost({"render", "--in", dir / "st.wav", "--out", dir / "o.wav", kZamTube});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("each channel goes through an instance of its own"), std::string::npos)
            << r.out;
        for (const char *mono : {"l", "r"}) {
            const run_result m = runHost({"render", "--in", dir / (std::string(mono) + ".wav"),
                                          "--out", dir / (std::string(mono) + "o.wav"), kZamTube});
            ASSERT_EQ(m.status, 0) << m.err;
        }
        const audio o = readAudio(dir / "o.wav"), lo = readAudio(dir / "lo.wav"),
                    ro = readAudio(dir / "ro.wav");
        ASSERT_EQ(o.frames(), lo.frames());
        double rightEnergy = 0;
        for (int64_t i = 0; i < o.frames(); ++i) {
            // The samples must be equal to the last bit, and the first difference ends the test,
            // so that a mismatch reports one frame and not thousands.
            ASSERT_EQ(o.at(i, 0), lo.at(i, 0)) << "frame " << i;
            ASSERT_EQ(o.at(i, 1), ro.at(i, 0)) << "frame " << i;
            rightEnergy += o.at(i, 1) * o.at(i, 1);
        }
        // Equal files could both be silent; the energy of the right channel rules that out.
        EXPECT_GT(rightEnergy, 1.0) << "the right channel is not silent";
    }
}

// ---- The command line of render ----

// A short stereo file with a sine, and one that is digital silence.
struct render_inputs {
    // The folder is removed together with this object, so a test must keep the object for as long
    // as it uses the paths.
    temp_dir dir;
    render_inputs()
    {
        writeAudio(dir / "tone.wav", 2, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                   sine(2, 44100, 0.1, 440, 0.5));
        writeAudio(dir / "silence.wav", 2, 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT,
                   std::vector<float>(2 * 4410, 0.f));
    }
    std::string tone() const { return dir / "tone.wav"; }
};

TEST(TubehostOutput, ContainerFollowsTheExtension)
{
    render_inputs inputs;
    temp_dir out;
    struct container_case {
        std::string name;
        std::vector<std::string> options;
        int format;
    };
    // Without --format a container gets 32-bit float where it can hold it, FLAC gets 24 bits, and
    // Ogg and MP3 get their own coding. "same" takes the 16 bits of tone.wav. The ending counts in
    // any case, as x.AIFF shows.
    const container_case cases[] = {
        {"x.wav", {}, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        {"x.flac", {}, SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
        {"x16.flac", {"--format", "pcm16"}, SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        {"x.ogg", {}, SF_FORMAT_OGG | SF_FORMAT_VORBIS},
        {"x.aif", {}, SF_FORMAT_AIFF | SF_FORMAT_FLOAT},
        {"x.AIFF", {"--format", "pcm24"}, SF_FORMAT_AIFF | SF_FORMAT_PCM_24},
        {"x.w64", {}, SF_FORMAT_W64 | SF_FORMAT_FLOAT},
        {"x.caf", {"--format", "same"}, SF_FORMAT_CAF | SF_FORMAT_PCM_16},
        {"x.au", {}, SF_FORMAT_AU | SF_FORMAT_FLOAT},
        {"x.mp3", {}, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III}, // the encoder pads the end
    };
    for (const container_case &cc : cases) {
        std::vector<std::string> args = {"render", "--in", inputs.tone(), "--out", out / cc.name};
        args.insert(args.end(), cc.options.begin(), cc.options.end());
        SCOPED_TRACE(describe(args));
        const run_result r = runHost(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const audio a = readAudio(out / cc.name);
        EXPECT_EQ(a.format, cc.format);
        // The mask keeps the container and drops the sample format. The length, 0.1 s or 4410
        // frames, is not checked for MP3.
        if ((cc.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_MPEG) {
            EXPECT_EQ(a.frames(), 4410);
        }
    }
    // Each case writes one file under a name of its own, so the number of files must be the number
    // of cases.
    EXPECT_EQ(out.entries().size(), std::size(cases)) << "no temporary left behind";
}

TEST(TubehostOutput, ImpossibleContainerOrFormatIsAnErrorAndNoFile)
{
    render_inputs inputs;
    temp_dir out;
    struct refusal {
        std::string name;
        std::vector<std::string> options;
        std::vector<std::string> mentions;
    };
    const refusal cases[] = {
        {"x.m4a", {}, {"libsndfile writes no .m4a files", ".wav", ".flac", ".ogg", ".aiff"}},
        {"noextension", {}, {"no extension", ".wav"}},
        {"x.flac", {"--format", "float"}, {"FLAC takes no 32-bit float", "pcm16 or pcm24"}},
        {"x.ogg", {"--format", "pcm16"}, {"lossy", "leave --format out"}},
    };
    for (const refusal &rc : cases) {
        std::vector<std::string> args = {"render", "--in", inputs.tone(), "--out", out / rc.name};
        args.insert(args.end(), rc.options.begin(), rc.options.end());
        SCOPED_TRACE(describe(args));
        const run_result r = runHost(args);
        // Status 2, not 1: the request itself cannot be met, whatever the files contain.
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        for (const std::string &m : rc.mentions)
            EXPECT_NE(r.err.find(m), std::string::npos) << r.err;
        EXPECT_TRUE(out.entries().empty()) << "no file";
    }
}

TEST(TubehostOutput, SixteenBitIsDitheredReproduciblyUnlessTurnedOff)
{
    render_inputs inputs;
    temp_dir out;
    // The input is silence, so whatever is not zero in the output was added by the dither.
    const std::string silence = inputs.dir / "silence.wav";
    // Renders the silence under the given name and reads the file back as integers, not floats, so
    // that single steps of the 16-bit format can be counted.
    auto render = [&](const std::string &name, std::vector<std::string> options) {
        std::vector<std::string> args = {"render", "--in", silence, "--out", out / name};
        args.insert(args.end(), options.begin(), options.end());
        const run_result r = runHost(args);
        EXPECT_EQ(r.status, 0) << r.err;
        SF_INFO info{};
        SNDFILE *f = sf_open((out / name).c_str(), SFM_READ, &info);
        std::vector<int> v(static_cast<size_t>(info.frames * info.channels));
        if (f) {
            sf_read_int(f, v.data(), static_cast<sf_count_t>(v.size()));
            sf_close(f);
        }
        return v; // 16-bit steps in the top 16 bits of each int
    };
    const std::vector<int> dithered = render("d.wav", {"--format", "pcm16"});
    // 4410 frames of two channels. The averages below divide by this number.
    ASSERT_EQ(dithered.size(), 8820u);
    double sum = 0, squares = 0;
    for (int v : dithered) {
        // A 16-bit step sits in the upper half of the int, so one step reads as 65536, and
        // dividing gives -1, 0 or 1.
        const int lsb = v / 65536;
        EXPECT_LE(std::abs(lsb), 1) << "TPDF of one LSB reaches one step either side";
        sum += lsb;
        squares += lsb * lsb;
    }
    // The difference of two uniform values in [0, 1) LSB, rounded, is a step off zero a
    // quarter of the time; its mean is zero.
    EXPECT_NEAR(squares / dithered.size(), 0.25, 0.02);
    // With 8820 samples the mean scatters by about 0.5 / 94, or 0.005, so the limit is nearly four
    // times that. The noise is the same on each run, so the result does not vary from one run to
    // the next.
    EXPECT_NEAR(sum / dithered.size(), 0, 0.02);
    EXPECT_EQ(render("d2.wav", {"--format", "pcm16"}), dithered);
    EXPECT_EQ(slurp(out / "d.wav"), slurp(out / "d2.wav")) << "the same noise on every run";
    EXPECT_EQ(render("d.flac", {"--format", "pcm16"}), dithered) << "in any container";

    // With dither off, or in a format that is not dithered, silence must come out as silence to
    // the last bit.
    const std::vector<int> zeros(dithered.size(), 0);
    EXPECT_EQ(render("plain.wav", {"--format", "pcm16", "--no-dither"}), zeros);
    EXPECT_EQ(render("p24.wav", {"--format", "pcm24"}), zeros) << "24-bit is not dithered";
    EXPECT_EQ(render("f.wav", {}), zeros) << "float is not dithered";
}

TEST(TubehostOutput, OutputThatIsTheInputIsRefused)
{
    temp_dir dir;
    mkdir((dir / "sub").c_str(), 0755);
    writeAudio(dir / "x.wav", 2, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16,
               sine(2, 44100, 0.05, 440, 0.5));
    ASSERT_EQ(symlink((dir / "x.wav").c_str(), (dir / "link.wav").c_str()), 0);
    // A hard link has a path of its own and is no link to follow, so comparing names or resolved
    // paths would not notice it; the identity of the file itself has to be compared.
    ASSERT_EQ(link((dir / "x.wav").c_str(), (dir / "hard.wav").c_str()), 0);
    const std::string before = slurp(dir / "x.wav");
    // The same path, a detour through a folder, a symbolic link as output, a link as input with a
    // hard link as output, and a folder in which the output would take the input's name.
    const std::vector<std::vector<std::string>> cases = {
        {"render", "--in", dir / "x.wav", "--out", dir / "x.wav"},
        {"render", "--in", dir / "x.wav", "--out", dir / "sub/../x.wav"},
        {"render", "--in", dir / "x.wav", "--out", dir / "link.wav"},
        {"render", "--in", dir / "link.wav", "--out", dir / "hard.wav"},
        {"render", "--in", dir / "x.wav", "--out-dir", dir.path + "/"},
    };
    for (const std::vector<std::string> &args : cases) {
        SCOPED_TRACE(describe(args));
        const run_result r = runHost(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("are the same file"), std::string::npos) << r.err;
        // Opening a file for writing empties it, so the refusal has to come before the output is
        // opened.
        EXPECT_EQ(slurp(dir / "x.wav"), before) << "the input stays as it was";
        // Sorted so that the comparison does not depend on the order in which the folder lists its
        // files.
        std::vector<std::string> names = dir.entries();
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"hard.wav", "link.wav", "sub", "x.wav"}));
    }
}

TEST(TubehostOutput, NoNumberTextNamesTheValueThatStays)
{
    temp_dir dir;
    // Settings are applied in order, so when the second one fails the parameter holds the 6 dB of
    // the first. The message must give that value and not the default of 0.0.
    const run_result r =
        runHost({"render", "--out", dir / "x.wav", "--set", "Drive gain=6", "--set", "Drive=six"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("\"Drive gain\" stays at 6.0 dB"), std::string::npos) << r.err;
    EXPECT_TRUE(dir.entries().empty());
}

TEST(TubehostOutput, SeveralInputsEachWrittenWholeOrNotAtAll)
{
    render_inputs inputs;
    temp_dir out;
    writeAudio(inputs.dir / "mono.flac", 1, 48000, SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
               sine(1, 48000, 0.1, 440, 0.5));
    std::ofstream(inputs.dir / "broken.wav") << "not audio\n";
    const std::string tone = inputs.tone(), mono = inputs.dir / "mono.flac";

    // The broken file stands in the middle, so the file after it shows that the batch goes on
    // after a failure.
    const run_result r = runHost({"render", "--in", tone, "--in", inputs.dir / "broken.wav", "--in",
                                  mono, "--out-dir", out.path, "--set", "Drive gain=9"});
    // One failed input makes the whole run fail with status 1, although the other two are written.
    EXPECT_EQ(r.status, 1);
    // The slash binds tighter than the plus, so the path is joined first and then added to the
    // text.
    EXPECT_NE(r.err.find("cannot read " + inputs.dir / "broken.wav"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("1 of 3 files not written"), std::string::npos) << r.err;
    std::vector<std::string> names = out.entries();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"mono.flac", "tone.wav"}));
    const audio m = readAudio(out / "mono.flac");
    // Channels and rate are those of this input, not of the stereo file rendered before it.
    EXPECT_EQ(m.channels, 1);
    EXPECT_EQ(m.rate, 48000);
    EXPECT_EQ(m.frames(), 4800);

    // Each output is what a render of that file alone gives.
    temp_dir single;
    const run_result one =
        runHost({"render", "--in", tone, "--out", single / "tone.wav", "--set", "Drive gain=9"});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(readAudio(single / "tone.wav").samples, readAudio(out / "tone.wav").samples);

    struct usage_case {
        std::vector<std::string> args;
        std::string message;
    };
    // The second case gives two inputs from different folders that share the name tone.wav; in one
    // output folder the second would overwrite the first.
    const usage_case refusals[] = {
        {{"render", "--in", tone, "--in", mono, "--out", single / "y.wav"}, "need --out-dir"},
        {{"render", "--in", tone, "--in", single / "tone.wav", "--out-dir", out.path},
         "would both be written as tone.wav"},
        {{"render", "--in", tone, "--out-dir", single / "missing"}, "is not a folder"},
        {{"render", "--out-dir", out.path}, "needs one or more --in"},
    };
    for (const usage_case &uc : refusals) {
        SCOPED_TRACE(describe(uc.args));
        const run_result e = runHost(uc.args);
        EXPECT_EQ(e.status, 2);
        EXPECT_NE(e.err.find(uc.message), std::string::npos) << e.err;
    }
    // The file from the render above is still the only one: no refused run made y.wav or the
    // missing folder.
    EXPECT_EQ(single.entries(), std::vector<std::string>{"tone.wav"});
}

TEST(TubehostOutput, BatchChecksEverythingOnceThenWritesInTheContainerAsked)
{
    render_inputs inputs;
    std::vector<std::string> ins;
    for (const char *name : {"a.wav", "b.wav", "c.wav", "d.wav", "e.wav"}) {
        writeAudio(inputs.dir / name, 2, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                   sine(2, 44100, 0.05, 440, 0.5));
        ins.push_back(inputs.dir / name);
    }
    temp_dir out;
    // Runs render on the five inputs with the extra arguments at the end, where a plug-in path has
    // to stand.
    const auto batch = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = {"render"};
        for (const std::string &in : ins)
            args.insert(args.end(), {"--in", in});
        args.insert(args.end(), {"--out-dir", out.path});
        args.insert(args.end(), extra.begin(), extra.end());
        return runHost(args);
    };
    // A setting, a ramp or a plug-in that cannot be used: one line before any file, nothing
    // written.
    struct refusal {
        std::vector<std::string> extra;
        int status;
        std::string message;
    };
    // A request that cannot be met gives status 2 and a plug-in file that is not there gives 1. A
    // ramp is normalized, so 3 is outside it even though 3 dB would be a fair drive.
    const refusal refusals[] = {
        {{"--set", "voicing=Medium"}, 2, "(voicing) takes V or C"},
        {{"--set", "Volume=3"}, 2, "no parameter named \"Volume\""},
        {{"--program", "12"}, 2, "no program 12"},
        {{"--automate", "drive=0:3"}, 2, "runs from 0 to 1"},
        {{"--container", "xyz"}, 2, "libsndfile writes no .xyz files"},
        {{inputs.dir / "none.so"}, 1, "no plug-in file"},
    };
    for (const refusal &rf : refusals) {
        SCOPED_TRACE(rf.message);
        const run_result r = batch(rf.extra);
        EXPECT_EQ(r.status, rf.status);
        // With five inputs a check made once per file would print five lines, so a single newline
        // shows that it was made once, up front.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(rf.message), std::string::npos) << r.err;
        EXPECT_TRUE(out.entries().empty());
    }
    // A clamped setting is reported once for the batch.
    const run_result clamped = batch({"--set", "drive=20"});
    ASSERT_EQ(clamped.status, 0) << clamped.err;
    // The whole of standard error is compared: five files rendered, one note.
    EXPECT_EQ(clamped.err, "tubehost: Drive gain: 20 is above the range, set to 12.0 dB\n");

    // --container: the outputs are named as the inputs with its extension, written in it, and
    // the summary names them.
    temp_dir mixed, flacs;
    writeAudio(mixed / "song.oga", 2, 48000, SF_FORMAT_OGG | SF_FORMAT_VORBIS,
               sine(2, 48000, 0.1, 440, 0.5));
    writeAudio(mixed / "take.flac", 1, 48000, SF_FORMAT_FLAC | SF_FORMAT_PCM_24,
               sine(1, 48000, 0.1, 440, 0.5));
    const run_result r = runHost({"render", "--in", mixed / "song.oga", "--in", mixed / "take.flac",
                                  "--out-dir", flacs.path, "--container", "wav"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> names = flacs.entries();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"song.wav", "take.wav"}));
    // The inputs are Ogg and FLAC, so the WAV container and the float format come from --container
    // and its default, not from the input.
    EXPECT_EQ(readAudio(flacs / "song.wav").format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    EXPECT_EQ(readAudio(flacs / "take.wav").channels, 1);
    EXPECT_NE(r.out.find("wrote 2 of 2 files into " + flacs.path + ": song.wav, take.wav\n"),
              std::string::npos)
        << r.out;
    // Two inputs that the extension would give one name are refused before anything is done.
    writeAudio(mixed / "take.wav", 1, 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16,
               sine(1, 48000, 0.1, 440, 0.5));
    // take.flac and take.wav differ as inputs, but both become take.wav under the new extension,
    // so the clash has to be looked for among the output names.
    const run_result twice =
        runHost({"render", "--in", mixed / "take.flac", "--in", mixed / "take.wav", "--out-dir",
                 out.path, "--container", "wav"});
    EXPECT_EQ(twice.status, 2);
    EXPECT_NE(twice.err.find("would both be written as take.wav"), std::string::npos) << twice.err;
    // One file: --container picks the container whatever the name says.
    const run_result single = runHost(
        {"render", "--in", mixed / "take.wav", "--out", out / "take.out", "--container", "flac"});
    ASSERT_EQ(single.status, 0) << single.err;
    // The ending .out means nothing to libsndfile, so the container can have come from the option
    // alone.
    EXPECT_EQ(readAudio(out / "take.out").format & SF_FORMAT_TYPEMASK, SF_FORMAT_FLAC);
}

// Runs tubehost on a pseudo-terminal and answers what it wrote there (stdout and stderr).
std::string runOnTerminal(const std::vector<std::string> &args)
{
    std::vector<std::string> all = {kTubehost};
    all.insert(all.end(), args.begin(), args.end());
    // execv wants pointers to writable characters. They point into the strings of "all", which
    // must therefore not be changed or destroyed from here on.
    std::vector<char *> argv;
    for (std::string &a : all)
        argv.push_back(&a[0]);
    // The list must end with a null pointer, by which execv finds its end.
    argv.push_back(nullptr);
    int master = -1;
    // The child gets the new terminal as its input, output and error; the parent gets the other
    // end in master. Both streams therefore arrive in one text, in the order they were written.
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        execv(kTubehost.c_str(), argv.data());
        // Reached when the program could not be started. _exit leaves the copied process at once,
        // without running the exit handlers of the test program.
        _exit(127);
    }
    std::string text;
    char buf[4096];
    // Ends on 0 and on an error alike, because on Linux reading the master fails with EIO once the
    // child has closed its side; that is the normal end here.
    for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<size_t>(n));
    close(master);
    // Waits after reading to the end, not before: a child that fills the terminal's buffer would
    // block, and both would wait for ever. The wait also keeps the ended child from staying behind
    // as a zombie.
    waitpid(pid, nullptr, 0);
    return text;
}

TEST(TubehostOutput, EachOfSeveralFilesGetsAProgressLineOnATerminal)
{
    render_inputs inputs;
    temp_dir out;
    writeAudio(inputs.dir / "second.wav", 2, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16,
               sine(2, 44100, 0.1, 440, 0.5));
    const std::string shown = runOnTerminal({"render", "--in", inputs.tone(), "--in",
                                             inputs.dir / "second.wav", "--out-dir", out.path});
    EXPECT_NE(shown.find("tubehost: [1/2] tone.wav 100%"), std::string::npos) << shown;
    // The carriage return puts the cursor back to the start of the line, so the final state is
    // drawn over the progress on the same line.
    EXPECT_NE(shown.find("\rtubehost: [1/2] tone.wav written"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\rtubehost: [2/2] second.wav written"), std::string::npos) << shown;
    EXPECT_EQ(out.entries().size(), 2u);
    // Off a terminal (a file, a pipe) no progress is drawn.
    const run_result r = runHost({"render", "--in", inputs.tone(), "--in",
                                  inputs.dir / "second.wav", "--out-dir", out.path});
    // The outputs of the first run are still in the folder, so this also shows that existing files
    // that are not inputs are replaced without complaint.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

} // namespace
