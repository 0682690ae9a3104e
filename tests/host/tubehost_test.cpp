// tubehost_test: runs the built tubehost binary and checks what it prints, writes and refuses.
#include <dirent.h>
#include <fcntl.h>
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
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "vst2/host/plugin_file.h"

extern char **environ;

namespace {

const std::string kBin = plugin_file::executableDir();
const std::string kTubehost = kBin + "tubehost";

struct run_result {
    int status; // exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

std::string slurp(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A fresh folder, removed with everything in it at the end of the test.
class temp_dir {
public:
    temp_dir()
    {
        const char *base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/tubehost_test.XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back(0);
        if (!mkdtemp(name.data()))
            throw std::runtime_error("mkdtemp failed");
        path = name.data();
    }
    ~temp_dir() { removeTree(path); }
    std::string operator/(const std::string &name) const { return path + "/" + name; }

    std::vector<std::string> entries(const std::string &sub = "") const
    {
        std::vector<std::string> names;
        DIR *d = opendir((sub.empty() ? path : path + "/" + sub).c_str());
        if (!d)
            return names;
        while (dirent *e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name);
        closedir(d);
        return names;
    }

    std::string path;

private:
    static void removeTree(const std::string &p)
    {
        struct stat st;
        if (lstat(p.c_str(), &st) != 0)
            return;
        if (S_ISDIR(st.st_mode)) {
            if (DIR *d = opendir(p.c_str())) {
                while (dirent *e = readdir(d))
                    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                        removeTree(p + "/" + e->d_name);
                closedir(d);
            }
            rmdir(p.c_str());
        } else {
            unlink(p.c_str());
        }
    }
};

// Runs tubehost with the arguments, its output and errors captured in files of the scratch folder.
run_result runHost(const std::vector<std::string> &args)
{
    temp_dir scratch;
    const std::string outFile = scratch / "stdout", errFile = scratch / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::vector<std::string> all = {kTubehost};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &a : all)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, kTubehost.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    run_result r{-1, "", ""};
    if (spawned != 0) {
        r.err = "spawn failed";
        return r;
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    r.out = slurp(outFile);
    r.err = slurp(errFile);
    return r;
}

std::string describe(const std::vector<std::string> &args)
{
    std::string s = "tubehost";
    for (const std::string &a : args)
        s += " '" + a + "'";
    return s;
}

struct audio {
    int channels = 0;
    int rate = 0;
    int format = 0;
    std::vector<float> samples; // interleaved
    int64_t frames() const
    {
        return channels ? static_cast<int64_t>(samples.size()) / channels : 0;
    }
    float at(int64_t frame, int channel) const { return samples[frame * channels + channel]; }
};

audio readAudio(const std::string &path)
{
    SF_INFO info{};
    SNDFILE *f = sf_open(path.c_str(), SFM_READ, &info);
    audio a;
    if (!f)
        return a;
    a.channels = info.channels;
    a.rate = info.samplerate;
    a.format = info.format;
    a.samples.resize(static_cast<size_t>(info.frames) * info.channels);
    sf_readf_float(f, a.samples.data(), info.frames);
    sf_close(f);
    return a;
}

void writeAudio(const std::string &path, int channels, int rate, int format,
                const std::vector<float> &interleaved)
{
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = format;
    SNDFILE *f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    sf_writef_float(f, interleaved.data(), static_cast<sf_count_t>(interleaved.size()) / channels);
    sf_close(f);
}

// A sine of the given length, the same on every channel.
std::vector<float> sine(int channels, int rate, double seconds, double freq, double amp)
{
    const int64_t frames = static_cast<int64_t>(seconds * rate);
    std::vector<float> s(static_cast<size_t>(frames) * channels);
    for (int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s[i * channels + c] =
                static_cast<float>(amp * std::sin(2 * 3.14159265358979 * freq * i / rate));
    return s;
}

// The distance of two floats in units in the last place.
int64_t ulpDistance(float a, float b)
{
    auto key = [](float f) {
        int32_t i;
        std::memcpy(&i, &f, sizeof i);
        return i < 0 ? static_cast<int64_t>(INT32_MIN) - i : static_cast<int64_t>(i);
    };
    return std::llabs(key(a) - key(b));
}

// "key: value" lines of the info output.
std::map<std::string, std::string> fields(const std::string &text)
{
    std::map<std::string, std::string> m;
    std::istringstream in(text);
    std::string line;
    const std::regex row(R"(^([^:]+):\s+(.*)$)");
    std::smatch match;
    while (std::getline(in, line))
        if (std::regex_match(line, match, row))
            m[match[1]] = match[2];
    return m;
}

struct param_row {
    int index;
    std::string name, label, normalized, display, automatable;
};

// The rows of a parameter table as tubehost prints it (texts in double quotes).
std::vector<param_row> parameterRows(const std::string &text)
{
    std::vector<param_row> rows;
    std::istringstream in(text);
    std::string line;
    const std::regex row(
        R"re(^\s*(\d+)\s+"([^"]*)"\s+"([^"]*)"\s+(\S+)\s+"([^"]*)"\s+(yes|no)$)re");
    std::smatch m;
    while (std::getline(in, line))
        if (std::regex_match(line, m, row))
            rows.push_back({std::stoi(m[1]), m[2], m[3], m[4], m[5], m[6]});
    return rows;
}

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
    std::map<std::string, std::string> f = fields(r.out);
    EXPECT_EQ(f["magic"], "VstP");
    EXPECT_EQ(f["unique id"], "OrTs (1332892787)");
    EXPECT_EQ(f["vendor"], "Orvelle");
    EXPECT_EQ(f["vendor version"], "3020");
    EXPECT_EQ(f["VST version"], "2400");
    EXPECT_EQ(f["category"], "effect (1)");
    EXPECT_EQ(f["inputs"], "2");
    EXPECT_EQ(f["outputs"], "2");
    EXPECT_EQ(f["programs"], "10");
    EXPECT_EQ(f["parameters"], "6");
    const std::string flags = f["flags"];
    EXPECT_NE(flags.find("can-mono"), std::string::npos) << flags;
    EXPECT_NE(flags.find("can-replacing"), std::string::npos) << flags;
    EXPECT_EQ(flags.find("has-vu"), std::string::npos) << flags;
}

TEST(TubehostIdentity, InfoTakesThePluginPathAsArgument)
{
    const run_result r = runHost({"info", kBin + plugin_file::moduleFileName("OrvelleTube")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fields(r.out)["vendor"], "Orvelle");
}

TEST(TubehostTables, ParamsOfANewInstance)
{
    const run_result r = runHost({"params"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<param_row> expected = {
        {0, "Input gain", "dB", "0.333333", "0.0", "yes"},
        {1, "Drive gain", "dB", "0.000000", "0.0", "yes"},
        {2, "Output Attenuation", "dB", "1.000000", "0.0", "yes"},
        {3, "Dadezo Zurere btn", " ", "0.000000", "V", "yes"},
        {4, "Reru Dize button", " ", "0.000000", "Off", "yes"},
        {5, "Clip 2", " ", "0.000000", "  0", "no"},
    };
    const std::vector<param_row> rows = parameterRows(r.out);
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
    const std::regex row(R"re(^([* ])\s+(\d+)\s+"([^"]*)"$)re");
    std::smatch m;
    int count = 0;
    while (std::getline(in, line)) {
        ASSERT_TRUE(std::regex_match(line, m, row)) << line;
        EXPECT_EQ(std::stoi(m[2]), count);
        EXPECT_EQ(m[3], "Prog " + std::to_string(count + 1));
        EXPECT_EQ(m[1], count == 0 ? "*" : " ");
        ++count;
    }
    EXPECT_EQ(count, 10);
}

TEST(TubehostRender, DefaultSettingsOnlyRemoveDc)
{
    temp_dir dir;
    const run_result demo = runHost({"demo", "--out", dir / "dry.wav"});
    ASSERT_EQ(demo.status, 0) << demo.err;
    const run_result wet = runHost({"render", "--out", dir / "wet.wav"});
    ASSERT_EQ(wet.status, 0) << wet.err;
    EXPECT_EQ(parameterRows(wet.out).size(), 6u) << "render prints the table it rendered with";

    const audio in = readAudio(dir / "dry.wav");
    const audio out = readAudio(dir / "wet.wav");
    ASSERT_EQ(in.channels, 2);
    EXPECT_EQ(in.rate, 44100);
    EXPECT_EQ(in.frames(), 6 * 44100);
    EXPECT_EQ(out.channels, 2);
    EXPECT_EQ(out.rate, 44100);
    EXPECT_EQ(out.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    ASSERT_EQ(out.frames(), in.frames());

    float peak = 0;
    for (float v : in.samples)
        peak = std::max(peak, std::fabs(v));
    EXPECT_EQ(peak, static_cast<float>(std::pow(10.0, -6.0 / 20.0)));

    // At the defaults the engine is its DC blocker, y = x - x1 + c * y1, clipped below full
    // scale; its input gain is that of 18 * float(1/3) - 6 dB, a hair above 1.
    constexpr double kDc = 0.99829175;
    const double inputGain =
        std::pow(10.0, static_cast<float>(18.0 * static_cast<double>(1.f / 3.f) - 6.0) / 20.0);
    int64_t worst = 0, changed = 0;
    for (int c = 0; c < 2; ++c) {
        double x1 = 0, y1 = 0;
        for (int64_t i = 0; i < in.frames(); ++i) {
            const double x = static_cast<double>(in.at(i, c)) * inputGain;
            const double y = (x - x1) + y1 * kDc;
            x1 = x;
            y1 = y;
            const float expected = static_cast<float>(std::max(-0.9999, std::min(0.9999, y)));
            worst = std::max(worst, ulpDistance(expected, out.at(i, c)));
            changed += out.at(i, c) != in.at(i, c);
        }
    }
    EXPECT_LE(worst, 1);
    EXPECT_GT(changed, in.frames()) << "the DC blocker changes most samples";
}

TEST(TubehostRender, DriveAndVoicingChangeTheSound)
{
    temp_dir dir;
    const run_result plain = runHost({"render", "--out", dir / "plain.wav"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    const run_result driven =
        runHost({"render", "--out", dir / "driven.wav", "--set", "Drive gain=12", "--set", "3=1n"});
    ASSERT_EQ(driven.status, 0) << driven.err;
    EXPECT_EQ(displayOf(driven.out, 1), "12.0");
    EXPECT_EQ(displayOf(driven.out, 3), "C");

    const audio a = readAudio(dir / "plain.wav");
    const audio b = readAudio(dir / "driven.wav");
    ASSERT_EQ(a.samples.size(), b.samples.size());
    double diff = 0;
    for (size_t i = 0; i < a.samples.size(); ++i)
        diff = std::max(diff, static_cast<double>(std::fabs(a.samples[i] - b.samples[i])));
    EXPECT_GT(diff, 0.01);
}

TEST(TubehostRender, MonoFileStaysMonoAtItsRateAndFormat)
{
    temp_dir dir;
    writeAudio(dir / "mono.wav", 1, 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16,
               sine(1, 48000, 0.25, 440, 0.5));
    struct format_case {
        const char *option;
        int expected;
    };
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
    EXPECT_EQ(displayOf(r.out, 2), "0.0") << "the table shows the ramp's start";
    const audio a = readAudio(dir / "ramp.wav");
    ASSERT_EQ(a.frames(), 44100);
    auto blockPeak = [&](int64_t from) {
        float p = 0;
        for (int64_t i = from; i < from + 256; ++i)
            p = std::max(p, std::fabs(a.at(i, 0)));
        return p;
    };
    const float first = blockPeak(2048);            // a few blocks in, past the filter's onset
    const float last = blockPeak(a.frames() - 256); // inside the last block
    EXPECT_NEAR(last / first, std::pow(10.0, -12.0 / 20.0), 0.03);
}

TEST(TubehostRender, SettingsAcceptIndexNamePrefixAndOptionForms)
{
    struct setting_case {
        std::vector<std::string> options;
        std::string driveDisplay;
    };
    const setting_case cases[] = {
        {{"--set", "1=3"}, "3.0"},
        {{"--set", "drive gain=4.5"}, "4.5"},
        {{"--set", "DR=7"}, "7.0"},
        {{"--set=1=0.5n"}, "6.0"},
        {{"--set", "Drive gain=20"}, "12.0"},
        {{"--program", "9", "--set", "1=1n", "--block=64"}, "12.0"},
    };
    temp_dir dir;
    writeAudio(dir / "short.wav", 2, 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT,
               sine(2, 44100, 0.05, 440, 0.5));
    for (const setting_case &sc : cases) {
        std::vector<std::string> args = {"render", "--in", dir / "short.wav", "--out",
                                         dir / "out.wav"};
        args.insert(args.end(), sc.options.begin(), sc.options.end());
        SCOPED_TRACE(describe(args));
        const run_result r = runHost(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(displayOf(r.out, 1), sc.driveDisplay);
    }
}

TEST(TubehostErrors, BadInputGivesOneLineAndNoOutputFile)
{
    temp_dir in, out;
    writeAudio(in / "three.wav", 3, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16,
               sine(3, 44100, 0.01, 440, 0.5));
    writeAudio(in / "short.wav", 2, 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT,
               sine(2, 44100, 0.01, 440, 0.5));
    std::ofstream(in / "text.txt") << "not audio\n";
    mkdir((out / "folder").c_str(), 0755);
    const std::string target = out / "x.wav";
    const std::string shortIn = in / "short.wav";

    struct error_case {
        std::vector<std::string> args;
        std::string message; // part of the error line
    };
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
        EXPECT_EQ(r.err.compare(0, 10, "tubehost: "), 0) << r.err;
        EXPECT_NE(r.err.find(ec.message), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(out.entries(), std::vector<std::string>{"folder"}) << "nothing left behind";
    }
}

TEST(TubehostErrors, SetNamesTheChoicesAndWritesNothing)
{
    temp_dir dir;
    const std::string target = dir / "x.wav";
    struct set_case {
        std::string setting;
        std::vector<std::string> mentions;
    };
    // Among the six names only "D" is an ambiguous prefix: "Drive gain" and "Dadezo Zurere btn".
    const set_case cases[] = {
        {"Volume=3", {"no parameter named \"Volume\"", "\"Input gain\"", "\"Clip 2\"", "0.5n"}},
        {"d=3", {"ambiguous", "\"Drive gain\"", "\"Dadezo Zurere btn\""}},
        {"6=0.5n", {"no parameter 6", "\"Clip 2\""}},
        {"3=C", {"\"Dadezo Zurere btn\" takes no text", "3=0.5n"}},
        {"dadezo=1", {"takes no text", "0.5n"}},
        {"1=1.5n", {"runs from 0 to 1"}},
        {"1=lots n", {"runs from 0 to 1"}},
        {"Drive gain", {"NAME=VALUE"}},
    };
    for (const set_case &sc : cases) {
        SCOPED_TRACE(sc.setting);
        const run_result r = runHost({"render", "--out", target, "--set", sc.setting});
        EXPECT_GT(r.status, 0);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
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
        EXPECT_EQ(r.out.rfind("usage: tubehost", 0), 0u) << r.out;
        EXPECT_NE(r.out.find("--automate NAME=FROM:TO"), std::string::npos);
    }
}

TEST(TubehostBench, PrintsFiguresForSignalAndEachSilenceSlice)
{
    const run_result r = runHost({"bench"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(displayOf(r.out, 1), "6.0");
    EXPECT_EQ(displayOf(r.out, 3), "C");
    EXPECT_EQ(displayOf(r.out, 4), "On");
    const std::regex figure(
        R"(^(signal|silence) [0-9-]+ s\s+[0-9.]+ ns/frame\s+[0-9.]+x real time$)");
    std::istringstream in(r.out);
    std::string line;
    int figures = 0;
    while (std::getline(in, line))
        figures += std::regex_match(line, figure);
    EXPECT_EQ(figures, 7) << r.out;
}

} // namespace
