// tubehost_files_test: what the built tubehost leaves on the disk: big WAVs that stay readable,
// integer samples rounded as they should be, outputs written (not replaced) whatever the path
// names, and no partial file however the run ends.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/tubehost_support.h"

namespace {

using namespace tubehost_support;

constexpr uid_t kNobody = 65534; // the unprivileged user for the permission cases

bool has(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

std::vector<std::string> sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// Names of a folder that a run may have left behind: tubehost's temporary files.
std::vector<std::string> leftovers(const temp_dir &dir, const std::string &sub = "")
{
    std::vector<std::string> found;
    // This is a substring match, as in ".o.wav.tubehost-partial", so a test must not give its own
    // files a name containing "tubehost".
    for (const std::string &n : dir.entries(sub))
        if (has(n, "tubehost"))
            found.push_back(n);
    return found;
}

// How a run is started beyond its arguments.
struct launch {
    std::vector<std::string> args;
    bool unprivileged = false; // as the user nobody when the test runs as root
    // In bytes, set as both the soft and the hard limit, so the program cannot raise it again
    // unless it is privileged.
    rlim_t fileSizeLimit = RLIM_INFINITY;
    bool stdoutWithoutReader = false; // standard output a pipe whose reader has gone: "| true"
};

// A run that has been started but not yet waited for. The two paths lie in the scratch folder
// given to start, which has to outlive the call to finish.
struct started {
    pid_t pid;
    std::string outFile, errFile;
};

// Returns as soon as the child is forked, so that a test can watch the output folder and send a
// signal while tubehost works. Pair it with finish, which reaps the child and reads what it
// printed. A failed pipe call gives pid -1.
started start(const launch &l, const temp_dir &scratch)
{
    started s{-1, scratch / "stdout", scratch / "stderr"};
    int pipeEnds[2] = {-1, -1};
    if (l.stdoutWithoutReader) {
        if (pipe(pipeEnds) != 0)
            return s;
        // The read end is closed before the fork, so no process holds it and the child's first
        // write to standard output already finds the reader gone.
        close(pipeEnds[0]);
    }
    std::vector<std::string> all = {kTubehost};
    all.insert(all.end(), l.args.begin(), l.args.end());
    std::vector<char *> argv;
    // The pointers refer to the strings inside "all", which must not grow or change from here
    // until execv. Taking &a[0] gives the writable char pointer that execv's argument type asks
    // for.
    for (std::string &a : all)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    s.pid = fork();
    if (s.pid == 0) {
        // With the pipe in use, the stdout file is not created, and the run's printed text is
        // lost. Both files are opened before the change of user, while the test's own rights still
        // apply.
        const int out = l.stdoutWithoutReader
                            ? pipeEnds[1]
                            : open(s.outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        const int err = open(s.errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        dup2(out, 1);
        dup2(err, 2);
        // A fresh process group: the signal cases reach tubehost and nothing else.
        setpgid(0, 0);
        // Resource limits survive execv, so setting this one in the child confines tubehost and
        // leaves the test process alone. It also covers the files that capture stdout and stderr.
        const rlimit limit{l.fileSizeLimit, l.fileSizeLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
        if (l.unprivileged && geteuid() == 0) {
            // The order matters: once setuid has given up root, the process may no longer change
            // its groups or its group id. Exit status 126 separates a failure here from the
            // statuses the tests expect of tubehost.
            if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
                _exit(126);
        }
        execv(kTubehost.c_str(), argv.data());
        // Reached only when execv fails. _exit, unlike exit, does not flush the stdio buffers
        // copied from the test process, which would print its pending output twice.
        _exit(127);
    }
    if (l.stdoutWithoutReader)
        close(pipeEnds[1]);
    return s;
}

// Waits for the child and then reads its files, which are complete by that time. Status -1 stands
// for an end by signal, so a test that expects 1 after a signal also proves that tubehost handled
// it and exited by itself.
run_result finish(const started &s)
{
    int wstatus = 0;
    waitpid(s.pid, &wstatus, 0);
    return {WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1, slurp(s.outFile), slurp(s.errFile)};
}

// The captured output goes to a scratch folder of its own, so it does not appear among the entries
// that the tests count in the output folder.
run_result runWith(const launch &l)
{
    temp_dir scratch;
    chmod(scratch.path.c_str(), 0777);
    return finish(start(l, scratch));
}

// A folder the unprivileged user may use, as a user's own folder is.
struct shared_dir : temp_dir {
    shared_dir() { chmod(path.c_str(), 0777); }
};

// A WAV of silence of any length that takes no room: the header, then a hole in the file.
void writeSparseSilence(const std::string &path, int rate, int64_t frames)
{
    // Two channels of two bytes each: 57,600,000 frames give 230,400,000 bytes. The sum with the
    // 36 header bytes has to fit in 32 bits, or the sizes in the header wrap.
    const uint32_t bytes = static_cast<uint32_t>(frames * 2 * 2);
    // Low byte first, as RIFF wants: 16 becomes the bytes 16, 0, 0, 0. The braced list keeps the
    // zero bytes, where a string made from a C literal would stop at the first.
    auto le32 = [](uint32_t v) {
        return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    };
    auto le16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    // This makes 44 bytes in all. The RIFF size leaves out its own 8-byte start, hence 36 plus the
    // data; the byte rate is four times the sample rate, since a stereo frame of 16-bit samples
    // takes four bytes.
    const std::string header = "RIFF" + le32(36 + bytes) + "WAVEfmt " + le32(16) + le16(1) +
                               le16(2) + le32(static_cast<uint32_t>(rate)) +
                               le32(static_cast<uint32_t>(rate * 4)) + le16(4) + le16(16) + "data" +
                               le32(bytes);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, header.data(), header.size()), static_cast<ssize_t>(header.size()));
    // Extending the file with ftruncate writes no data: the new part reads as zeros, which is
    // silence in 16-bit PCM.
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(header.size() + bytes)), 0);
    close(fd);
}

// Waits until tubehost's temporary file appears in the folder (it is rendering), at most 10 s.
bool waitForPartial(const temp_dir &dir, const std::string &sub = "")
{
    for (int i = 0; i < 1000; ++i) {
        if (!leftovers(dir, sub).empty())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The samples of a file as libsndfile's ints: each step of the file's resolution at the top.
std::vector<int> readInts(const std::string &path)
{
    SF_INFO info{};
    SNDFILE *f = sf_open(path.c_str(), SFM_READ, &info);
    std::vector<int> v;
    // A file that cannot be opened gives an empty vector, which the size check in the rounding
    // test turns into a failure before any sample is compared.
    if (!f)
        return v;
    v.resize(static_cast<size_t>(info.frames * info.channels));
    sf_read_int(f, v.data(), static_cast<sf_count_t>(v.size()));
    sf_close(f);
    return v;
}

// ---- Size: a WAV past 4 GiB is RF64, never a wrapped header ----

TEST(TubehostFiles, OutputPastTheContainersSizeLimitIsRf64OrRefusedBeforeWriting)
{
    // The decision is taken from the length of the input; a small limit stands in for 4 GiB.
    temp_dir dir;
    writeAudio(dir / "in.wav", 2, 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16,
               sine(2, 48000, 0.1, 440, 0.5));
    const std::string limit = "TUBEHOST_TEST_SIZE_LIMIT=10000";
    struct size_case {
        std::string name;
        std::vector<std::string> env;
        int major; // 0: refused
    };
    // The input is 0.1 s at 48 kHz, or 4800 frames. Even at 16 bits, two channels take 4800 * 4 =
    // 19200 bytes, past the limit of 10000. WAV may then change its container to RF64, AIFF and AU
    // have to refuse, and the last three stay as they are.
    const size_case cases[] = {
        {"small.wav", {}, SF_FORMAT_WAV},
        {"big.wav", {limit}, SF_FORMAT_RF64},
        {"big.aiff", {limit}, 0},
        {"big.au", {limit}, 0},
        {"big.w64", {limit}, SF_FORMAT_W64},
        {"big.caf", {limit}, SF_FORMAT_CAF},
        {"big.flac", {limit}, SF_FORMAT_FLAC},
    };
    for (const size_case &sc : cases) {
        const std::vector<std::string> args = {"render", "--in", dir / "in.wav", "--out",
                                               dir / sc.name};
        SCOPED_TRACE(describe(args) + (sc.env.empty() ? "" : " with " + sc.env[0]));
        // Called directly rather than through runHost, because this call can pass the environment
        // variable that lowers the limit.
        const run_result r = test_support::runProgram(kTubehost, args, sc.env);
        if (sc.major == 0) {
            EXPECT_EQ(r.status, 2);
            // The message has to offer a way out as well as the reason: it names a container
            // without the limit.
            EXPECT_TRUE(has(r.err, "can hold") && has(r.err, ".w64")) << r.err;
            EXPECT_TRUE(readAudio(dir / sc.name).samples.empty()) << "nothing written";
            continue;
        }
        ASSERT_EQ(r.status, 0) << r.err;
        const audio a = readAudio(dir / sc.name);
        EXPECT_EQ(a.format & SF_FORMAT_TYPEMASK, sc.major);
        EXPECT_EQ(a.frames(), 4800);
    }
    // Moving to RF64 may change the container but not one sample of the audio.
    EXPECT_EQ(readAudio(dir / "big.wav").samples, readAudio(dir / "small.wav").samples);
    // sox, a reader nobody here wrote, reads the RF64 file's length from its ds64 chunk.
    const run_result sox = test_support::runProgram("/usr/bin/soxi", {"-s", dir / "big.wav"});
    // The length is compared if soxi succeeded or printed an error. A failure without any message
    // is taken as having no soxi to ask, and the check is left out.
    if (sox.status == 0 || !sox.err.empty()) {
        EXPECT_EQ(sox.out, "4800\n") << sox.err;
    }
    EXPECT_TRUE(leftovers(dir).empty());
}

// ---- Rounding: integer samples are the nearest steps, clipped at full scale ----

TEST(TubehostFiles, IntegerOutputIsTheNearestStepOfTheFloatRender)
{
    struct rounding_case {
        std::string out;
        std::vector<std::string> options;
        int inputFormat; // the input's own format, for --format same
        int bits;
    };
    // The 16-bit rows turn dither off because dither adds noise on purpose, and a dithered sample
    // need not be the nearest step. The "same" rows take their resolution from the input's format,
    // so it is listed for each row.
    const rounding_case cases[] = {
        {"x16.wav", {"--format", "pcm16", "--no-dither"}, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 16},
        {"x16.flac", {"--format", "pcm16", "--no-dither"}, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 16},
        {"x24.wav", {"--format", "pcm24"}, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 24},
        {"x32.wav", {"--format", "same"}, SF_FORMAT_WAV | SF_FORMAT_PCM_32, 32},
        {"x8.wav", {"--format", "same"}, SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 8},
        {"x8.aiff", {"--format", "same"}, SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, 8},
    };
    for (int rate : {44100, 96000}) {
        // A -100 dBFS sine (a third of a 16-bit step), then a -1 dBFS one.
        std::vector<float> signal = sine(2, rate, 0.1, 997, std::pow(10.0, -100 / 20.0));
        const std::vector<float> loud = sine(2, rate, 0.1, 1499, std::pow(10.0, -1 / 20.0));
        signal.insert(signal.end(), loud.begin(), loud.end());
        for (const rounding_case &rc : cases) {
            temp_dir dir;
            // The signed 8-bit row needs an AIFF input, because 8-bit WAV samples are unsigned.
            const std::string in =
                dir /
                ((rc.inputFormat & SF_FORMAT_TYPEMASK) == SF_FORMAT_AIFF ? "in.aiff" : "in.wav");
            writeAudio(in, 2, rate, rc.inputFormat, signal);
            std::vector<std::string> args = {"render", "--in", in, "--out", dir / rc.out};
            args.insert(args.end(), rc.options.begin(), rc.options.end());
            SCOPED_TRACE(describe(args) + " at " + std::to_string(rate) + " Hz");
            const run_result r = runHost(args);
            ASSERT_EQ(r.status, 0) << r.err;
            // A second render of the same input, kept as float, is the reference. The integer file
            // is compared with what the effect put out, not with the input signal, so the effect's
            // own colouring does not count as an error.
            const run_result f =
                runHost({"render", "--in", in, "--out", dir / "f.wav", "--format", "float"});
            ASSERT_EQ(f.status, 0) << f.err;

            const audio reference = readAudio(dir / "f.wav");
            const std::vector<int> got = readInts(dir / rc.out);
            ASSERT_EQ(got.size(), reference.samples.size());
            // For 16 bits the scale is 32767 and the shift is 16. A float of 1.0 thus maps to the
            // highest step, while the lowest step, -32768, lies one beyond the scale.
            const double scale = std::ldexp(1.0, rc.bits - 1) - 1;
            const int shift = 32 - rc.bits;
            double error = 0, ideal = 0, quietOffset = 0;
            int64_t mismatches = 0;
            for (size_t i = 0; i < got.size(); ++i) {
                const double x = static_cast<double>(reference.samples[i]) * scale;
                // nearbyint follows the current rounding mode, by default to the even neighbour on
                // a tie, so 2.5 gives 2. The clip allows -32768 to 32767 at 16 bits.
                const double nearest = std::max(-scale - 1, std::min(scale, std::nearbyint(x)));
                // Undoes libsndfile's placement at the top of an int: step 5 of a 16-bit file is
                // read as 327680, and dividing by 65536 gives 5 again. At 32 bits the shift is 0
                // and the value stays as it is.
                const double step = static_cast<double>(got[i] / (int64_t(1) << shift));
                mismatches += step != nearest ? 1 : 0;
                error += (step - x) * (step - x);
                ideal += (nearest - x) * (nearest - x);
                // The quiet and the loud sine are equally long, so the first half of the samples
                // is the quiet one. Rounding downwards instead of to the nearest step would move
                // this mean by about half a step, far past the 0.01 allowed below.
                if (i < got.size() / 2)
                    quietOffset += step - x;
            }
            EXPECT_EQ(mismatches, 0) << "every sample is the nearest step";
            EXPECT_NEAR(error, ideal, 1e-9 * (ideal + 1)) << "the error is the rounding's";
            EXPECT_NEAR(quietOffset / (got.size() / 2.0), 0, 0.01)
                << "no offset on a quiet sine (a step's fraction)";
        }
    }
}

// ---- Metadata and the habits of sox: tags, markers, repeatable bytes ----

struct tagged_input {
    std::string title = "Take 3", artist = "The Valves", comment = "warm", date = "2026-12-24";
    // Counted in samples at 48 kHz: 48000 * 3600 = 172,800,000. This fits in the low 32-bit word
    // of the broadcast extension, so the high word is 0.
    int64_t timeReference = 48000LL * 3600; // one hour into the day
    uint32_t cuePosition = 1200;
};

// Writes 0.1 s of stereo audio with four text tags and, on request, a broadcast extension and one
// cue point. All metadata is set before the first sample, since libsndfile takes the broadcast
// extension only until audio has been written.
void writeTagged(const std::string &path, int format, const tagged_input &t, bool markers)
{
    SF_INFO info{};
    info.channels = 2;
    info.samplerate = 48000;
    info.format = format;
    SNDFILE *f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    sf_set_string(f, SF_STR_TITLE, t.title.c_str());
    sf_set_string(f, SF_STR_ARTIST, t.artist.c_str());
    sf_set_string(f, SF_STR_COMMENT, t.comment.c_str());
    sf_set_string(f, SF_STR_DATE, t.date.c_str());
    if (markers) {
        SF_BROADCAST_INFO b{};
        std::strcpy(b.description, "session");
        b.time_reference_low = static_cast<uint32_t>(t.timeReference);
        b.time_reference_high = static_cast<uint32_t>(t.timeReference >> 32);
        ASSERT_EQ(sf_command(f, SFC_SET_BROADCAST_INFO, &b, sizeof b), SF_TRUE);
        SF_CUES cues{};
        cues.cue_count = 1;
        cues.cue_points[0].indx = 1;
        cues.cue_points[0].position = t.cuePosition;
        cues.cue_points[0].sample_offset = t.cuePosition;
        // The field is an integer that holds four letters; copying the bytes keeps them in reading
        // order whatever the machine's byte order.
        std::memcpy(&cues.cue_points[0].fcc_chunk, "data", 4);
        ASSERT_EQ(sf_command(f, SFC_SET_CUE, &cues, sizeof cues), SF_TRUE);
    }
    const std::vector<float> s = sine(2, 48000, 0.1, 440, 0.5);
    // libsndfile counts frames here, not samples, so the interleaved stereo length is halved: 9600
    // values are 4800 frames.
    sf_writef_float(f, s.data(), static_cast<sf_count_t>(s.size() / 2));
    sf_close(f);
}

TEST(TubehostFiles, TagsAndMarkersGoFromInputToOutput)
{
    const tagged_input t;
    struct metadata_case {
        std::string in, out;
        int inFormat;
        bool markersKept; // both containers hold the broadcast extension and cue points
    };
    // The rows cover three outcomes: markers kept from WAV to WAV, markers dropped with a notice
    // from WAV to FLAC, and no markers to begin with for the FLAC inputs, where a notice would be
    // wrong.
    const metadata_case cases[] = {
        {"in.wav", "o.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, true},
        {"in.wav", "o.flac", SF_FORMAT_WAV | SF_FORMAT_PCM_24, false},
        {"in.flac", "o.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, false},
        {"in.flac", "o.ogg", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, false},
    };
    for (const metadata_case &mc : cases) {
        temp_dir dir;
        const bool markers = (mc.inFormat & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV;
        writeTagged(dir / mc.in, mc.inFormat, t, markers);
        const std::vector<std::string> args = {"render", "--in", dir / mc.in, "--out",
                                               dir / mc.out};
        SCOPED_TRACE(describe(args));
        const run_result r = runHost(args);
        ASSERT_EQ(r.status, 0) << r.err;
        SF_INFO info{};
        SNDFILE *f = sf_open((dir / mc.out).c_str(), SFM_READ, &info);
        ASSERT_NE(f, nullptr);
        // A missing tag becomes an empty string, so it fails the comparison instead of crashing on
        // a null pointer. The copy also stays valid after the file is closed.
        auto tag = [&](int type) {
            const char *s = sf_get_string(f, type);
            return std::string(s ? s : "");
        };
        EXPECT_EQ(tag(SF_STR_TITLE), t.title);
        EXPECT_EQ(tag(SF_STR_ARTIST), t.artist);
        EXPECT_EQ(tag(SF_STR_COMMENT), t.comment);
        EXPECT_EQ(tag(SF_STR_DATE), t.date);
        SF_BROADCAST_INFO b{};
        SF_CUES cues{};
        const bool hasBroadcast = sf_command(f, SFC_GET_BROADCAST_INFO, &b, sizeof b) == SF_TRUE;
        const bool hasCues = sf_command(f, SFC_GET_CUE, &cues, sizeof cues) == SF_TRUE;
        sf_close(f);
        if (mc.markersKept) {
            ASSERT_TRUE(hasBroadcast);
            // The shift binds tighter than the bitwise or, so the high word moves up first and the
            // low word fills in below it. The cast to 64 bits has to come before the shift, which
            // would otherwise be as wide as the type shifted.
            EXPECT_EQ(static_cast<int64_t>(b.time_reference_low) |
                          static_cast<int64_t>(b.time_reference_high) << 32,
                      t.timeReference);
            ASSERT_TRUE(hasCues);
            ASSERT_EQ(cues.cue_count, 1u);
            EXPECT_EQ(cues.cue_points[0].sample_offset, t.cuePosition);
        } else if (markers) {
            // The input had markers that the output's container is not expected to carry, so the
            // run has to tell the user, naming the cue points, rather than lose them silently.
            EXPECT_TRUE(has(r.out, "dropped from the input's metadata")) << r.out;
            EXPECT_TRUE(has(r.out, "cue points")) << r.out;
        } else {
            EXPECT_FALSE(has(r.out, "dropped")) << r.out;
        }
    }
}

TEST(TubehostFiles, OutputsRepeatByteForByteAndReadInSox)
{
    temp_dir dir;
    writeAudio(dir / "in.wav", 2, 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT,
               sine(2, 44100, 0.1, 440, 0.5));
    writeAudio(dir / "in64.wav", 2, 44100, SF_FORMAT_WAV | SF_FORMAT_DOUBLE,
               sine(2, 44100, 0.1, 440, 0.5));
    writeAudio(dir / "in8.aiff", 2, 44100, SF_FORMAT_AIFF | SF_FORMAT_PCM_S8,
               sine(2, 44100, 0.1, 440, 0.5));
    // Tags (as every file sox writes has), and tags with a broadcast extension and cue points.
    writeTagged(dir / "tags.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, tagged_input(), false);
    writeTagged(dir / "marks.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, tagged_input(), true);
    struct repeat_case {
        std::string in, out;
        std::vector<std::string> options;
        // soxi's output for 0.1 s at 44.1 kHz, including its line end. The tagged inputs run at 48
        // kHz, so their rows say 4800 instead.
        std::string frames = "4410\n";
    };
    const repeat_case cases[] = {
        {"in.wav", "f.wav", {}},
        {"in.wav", "f.aiff", {}},
        {"in64.wav", "d.wav", {"--format", "same"}},
        {"in8.aiff", "s8.aiff", {"--format", "same"}},
        {"tags.wav", "t.wav", {}, "4800\n"},
        {"marks.wav", "m.wav", {}, "4800\n"},
        {"tags.wav", "t64.wav", {"--format", "float"}, "4800\n"},
    };
    for (const repeat_case &rc : cases) {
        std::vector<std::string> args = {"render", "--in", dir / rc.in, "--out", dir / rc.out};
        args.insert(args.end(), rc.options.begin(), rc.options.end());
        SCOPED_TRACE(describe(args));
        ASSERT_EQ(runHost(args).status, 0);
        // The bytes are kept in memory because the second run writes to the same path. That also
        // keeps the arguments identical, so a difference cannot come from another file name.
        const std::string first = slurp(dir / rc.out);
        // A header's time stamp counts seconds: the second run is in another one.
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        ASSERT_EQ(runHost(args).status, 0);
        EXPECT_EQ(slurp(dir / rc.out), first) << "the same bytes";
        EXPECT_FALSE(has(first, "PEAK")) << "no chunk with a time stamp";
        // The tags are still there, read back by libsndfile.
        if (rc.in != "in.wav" && rc.in != "in64.wav" && rc.in != "in8.aiff") {
            SF_INFO info{};
            SNDFILE *f = sf_open((dir / rc.out).c_str(), SFM_READ, &info);
            ASSERT_NE(f, nullptr);
            const char *title = sf_get_string(f, SF_STR_TITLE);
            EXPECT_EQ(std::string(title ? title : ""), tagged_input().title);
            sf_close(f);
        }
        // sox reads it, and quietly: no "missing extended part of fmt chunk" for float WAV.
        if (access("/usr/bin/soxi", X_OK) == 0) {
            const run_result soxi = test_support::runProgram("/usr/bin/soxi", {"-s", dir / rc.out});
            EXPECT_EQ(soxi.status, 0) << soxi.err;
            EXPECT_EQ(soxi.out, rc.frames) << soxi.err;
            // The null output makes sox decode the whole file and discard it. Its warnings go to
            // standard error, so an empty text there means it had nothing to complain about.
            const run_result sox = test_support::runProgram("/usr/bin/sox", {dir / rc.out, "-n"});
            EXPECT_EQ(sox.status, 0);
            EXPECT_EQ(sox.err, "");
        }
    }
    // Opus takes five rates, and the message names them.
    const run_result opus = runHost({"render", "--in", dir / "in.wav", "--out", dir / "o.opus"});
    EXPECT_EQ(opus.status, 1);
    EXPECT_TRUE(has(opus.err, "8000, 12000, 16000, 24000, and 48000")) << opus.err;
}

// ---- What the output path names: written, never replaced ----

// One command that writes a file, with the extension its output takes.
struct writer_command {
    std::string name;
    std::string extension;
    // Takes a folder for anything else the command writes, then the path under test. The second
    // argument may lie outside the folder, as /dev/null does.
    std::function<std::vector<std::string>(const temp_dir &, const std::string &)> args;
};

// Writes the one input file that render needs and returns the commands that the path tests share.
// The folder has to exist for as long as the commands are used, since the render arguments name a
// file inside it.
std::vector<writer_command> writerCommands(const temp_dir &inputs)
{
    writeAudio(inputs / "in.wav", 2, 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16,
               sine(2, 48000, 0.05, 440, 0.5));
    chmod(inputs.path.c_str(), 0755); // the unprivileged cases read it too
    const std::string in = inputs / "in.wav";
    return {
        {"render", ".wav",
         [in](const temp_dir &, const std::string &out) {
             return std::vector<std::string>{"render", "--in", in, "--out", out};
         }},
        {"demo", ".wav",
         [](const temp_dir &, const std::string &out) {
             return std::vector<std::string>{"demo", "--out", out};
         }},
        {"harmonics --out", ".png",
         [](const temp_dir &, const std::string &out) {
             return std::vector<std::string>{"harmonics", "--out", out};
         }},
        {"curve --csv", ".csv",
         [](const temp_dir &d, const std::string &out) {
             // The CSV is a side output of curve, so its image needs a place too: c.png in the
             // given folder, which must therefore be writable for the user who runs the command.
             return std::vector<std::string>{"curve", "--out", d / "c.png", "--csv", out};
         }},
    };
}

// What a file begins with, by its extension.
std::string signatureOf(const std::string &extension)
{
    if (extension == ".wav")
        return "RIFF";
    // The hex escape ends after 89 because P is not a hex digit, so the string is the four bytes
    // that open a PNG file.
    if (extension == ".png")
        return "\x89PNG";
    // Whatever is neither .wav nor .png is taken for a CSV, whose heading line starts with this
    // word.
    return "curve,";
}

TEST(TubehostFiles, AFifoOrADeviceIsWrittenInPlace)
{
    temp_dir inputs;
    for (const writer_command &wc : writerCommands(inputs)) {
        SCOPED_TRACE(wc.name);
        {
            temp_dir dir;
            const std::string fifo = dir / ("p" + wc.extension);
            ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
            std::string received;
            // Opening a FIFO blocks until the other end is open as well, so the reader needs a
            // thread of its own, started before tubehost. The loop ends when the last writer
            // closes and read returns 0. The main thread looks at the received bytes only after
            // the join.
            std::thread reader([&] {
                const int fd = open(fifo.c_str(), O_RDONLY);
                char buf[65536];
                for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
                    received.append(buf, static_cast<size_t>(n));
                close(fd);
            });
            const run_result r = runHost(wc.args(dir, fifo));
            // A run that never opened the FIFO leaves the reader waiting: a writer releases it.
            const int release = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            // Without blocking, opening for writing fails when no reader is left, which is the
            // normal case after a complete run. Otherwise the brief open and close lets the
            // waiting reader see the end of the data, and the join below can return.
            if (release >= 0)
                close(release);
            reader.join();
            EXPECT_EQ(r.status, 0) << r.err;
            struct stat st;
            // lstat looks at the name itself, so a regular file renamed over the FIFO would be
            // noticed.
            ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
            EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "still a FIFO";
            EXPECT_EQ(
                received.compare(0, signatureOf(wc.extension).size(), signatureOf(wc.extension)), 0)
                << "the reader got the whole file";
            if (wc.extension == ".wav") {
                // A FIFO cannot be seeked, so a header whose sizes are filled in at the end would
                // stay unfinished. Saving the received bytes and reading them as audio shows that
                // the sizes were right from the start.
                std::ofstream(dir / "got.wav", std::ios::binary) << received;
                EXPECT_GT(readAudio(dir / "got.wav").frames(), 0) << "a complete header";
            }
            EXPECT_TRUE(leftovers(dir).empty());
        }
        // The usual "only the numbers" idiom, for root and for a user alike.
        for (bool unprivileged : {false, true}) {
            // The folder is open to others because the curve command puts its image there even
            // when its CSV goes to /dev/null, also in the unprivileged run.
            shared_dir dir;
            const run_result r = runWith({wc.args(dir, "/dev/null"), unprivileged});
            EXPECT_EQ(r.status, 0) << r.err;
            struct stat st;
            // Root has the right to rename a file over /dev/null, which would damage the whole
            // system; the root run therefore needs this check most.
            ASSERT_EQ(lstat("/dev/null", &st), 0);
            EXPECT_TRUE(S_ISCHR(st.st_mode)) << "/dev/null is still the device";
        }
        // A full disk, as /dev/full is: an error that says so.
        temp_dir dir;
        const run_result full = runHost(wc.args(dir, "/dev/full"));
        EXPECT_EQ(full.status, 1);
        EXPECT_TRUE(has(full.err, "No space left on device")) << full.err;
    }
}

// Each row pairs a function that prepares the target with one that judges the result, and every
// row that can run goes through all the writer commands in a fresh folder. Leftover temporary
// files are checked in one place, after the row's own check.
TEST(TubehostFiles, ARegularFileIsReplacedWithItsModeOwnerAndLinks)
{
    temp_dir inputs;
    struct target_case {
        std::string what;
        // Makes the target in dir, returns the path given to tubehost.
        std::function<std::string(const temp_dir &, const std::string &ext)> make;
        // Checks what the run did (status, message, the files), given the same ext.
        std::function<void(const run_result &, const temp_dir &, const std::string &ext)> check;
        bool unprivileged = false;
        bool needsRoot = false;
    };
    // The old contents, such as "old", do not match any of the signatures, so this also proves
    // that the file was written anew.
    auto writtenFile = [](const std::string &path, const std::string &ext) {
        const std::string s = slurp(path);
        return s.compare(0, signatureOf(ext).size(), signatureOf(ext)) == 0;
    };
    // A missing file gives -1, which equals no expected mode. The mask keeps the set-id and sticky
    // bits, so a stray one fails the comparison.
    auto modeOf = [](const std::string &path) {
        struct stat st;
        return lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
    };
    const target_case cases[] = {
        {"a private file stays private",
         [](const temp_dir &d, const std::string &ext) {
             // The stream is a temporary that is closed at the end of the statement, so the text
             // is in the file before the mode changes.
             std::ofstream(d / ("o" + ext)) << "old";
             // Under the usual umask of 022 a new file would get 0644, so finding 0640 afterwards
             // shows that the mode was carried over from the old file.
             chmod((d / ("o" + ext)).c_str(), 0640);
             return d / ("o" + ext);
         },
         [&](const run_result &r, const temp_dir &d, const std::string &ext) {
             EXPECT_EQ(r.status, 0) << r.err;
             EXPECT_TRUE(writtenFile(d / ("o" + ext), ext));
             EXPECT_EQ(modeOf(d / ("o" + ext)), 0640);
         }},
        {"a link is written through, into its target's folder",
         [](const temp_dir &d, const std::string &ext) {
             mkdir((d / "sub").c_str(), 0755);
             std::ofstream(d / ("sub/real" + ext)) << "old";
             // The link's text is relative and is resolved from the folder that holds the link,
             // not from the working folder of the run.
             EXPECT_EQ(symlink(("sub/real" + ext).c_str(), (d / ("o" + ext)).c_str()), 0);
             return d / ("o" + ext);
         },
         [&](const run_result &r, const temp_dir &d, const std::string &ext) {
             EXPECT_EQ(r.status, 0) << r.err;
             struct stat st;
             ASSERT_EQ(lstat((d / ("o" + ext)).c_str(), &st), 0);
             EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
             EXPECT_TRUE(writtenFile(d / ("sub/real" + ext), ext));
             // The shared check after each row looks only at the top folder, so the folder of the
             // link's target needs its own.
             EXPECT_TRUE(leftovers(d, "sub").empty());
         }},
        {"a dangling link makes its target",
         [](const temp_dir &d, const std::string &ext) {
             EXPECT_EQ(symlink(("new" + ext).c_str(), (d / ("o" + ext)).c_str()), 0);
             return d / ("o" + ext);
         },
         [&](const run_result &r, const temp_dir &d, const std::string &ext) {
             EXPECT_EQ(r.status, 0) << r.err;
             EXPECT_TRUE(writtenFile(d / ("new" + ext), ext));
         }},
        {"the longest name the file system takes",
         [](const temp_dir &d, const std::string &ext) {
             // The whole name is 255 bytes, for .wav 251 letters and the 4 of the extension. A
             // temporary name made by simply adding to it would be too long for the file system,
             // so the run has to find a shorter one.
             return d / (std::string(255 - ext.size(), 'n') + ext);
         },
         [&](const run_result &r, const temp_dir &d, const std::string &ext) {
             EXPECT_EQ(r.status, 0) << r.err;
             EXPECT_TRUE(writtenFile(d / (std::string(255 - ext.size(), 'n') + ext), ext));
         }},
        {"what a killed run left is removed",
         [](const temp_dir &d, const std::string &ext) {
             // This is the temporary name for the target: for o.wav it is .o.wav.tubehost-partial.
             // That it has gone is seen by the shared leftovers check, not by this row's own.
             std::ofstream(d / (".o" + ext + ".tubehost-partial")) << "half";
             return d / ("o" + ext);
         },
         [&](const run_result &r, const temp_dir &d, const std::string &ext) {
             EXPECT_EQ(r.status, 0) << r.err;
             EXPECT_TRUE(writtenFile(d / ("o" + ext), ext));
         }},
        {"a read-only file is refused",
         [](const temp_dir &d, const std::string &ext) {
             std::ofstream(d / ("o" + ext)) << "keep";
             // Root passes over permission bits, so this row runs unprivileged; as root it would
             // find nothing to refuse.
             chmod((d / ("o" + ext)).c_str(), 0444);
             return d / ("o" + ext);
         },
         [&](const run_result &r, const temp_dir &d, const std::string &ext) {
             EXPECT_EQ(r.status, 1);
             EXPECT_TRUE(has(r.err, "Permission denied")) << r.err;
             EXPECT_EQ(slurp(d / ("o" + ext)), "keep");
             EXPECT_EQ(modeOf(d / ("o" + ext)), 0444);
         },
         true},
        {"a folder the user may not write is refused",
         [](const temp_dir &d, const std::string &ext) {
             // Mode 0555 lets the user enter and list the folder but not create anything in it.
             // Replacing a file through a temporary one needs that right, even where the target
             // itself does not exist yet.
             mkdir((d / "locked").c_str(), 0555);
             return d / ("locked/o" + ext);
         },
         [&](const run_result &r, const temp_dir &d, const std::string &ext) {
             EXPECT_EQ(r.status, 1);
             EXPECT_TRUE(has(r.err, "is not writable")) << r.err;
             EXPECT_TRUE(d.entries("locked").empty()) << ext;
         },
         true},
        {"a file of another user keeps its owner where root writes it",
         [](const temp_dir &d, const std::string &ext) {
             std::ofstream(d / ("o" + ext)) << "old";
             // Root only: an unprivileged run keeps the file its own, and the case says so.
             if (chown((d / ("o" + ext)).c_str(), kNobody, kNobody) != 0 && geteuid() == 0)
                 ADD_FAILURE() << "chown as root failed";
             chmod((d / ("o" + ext)).c_str(), 0600);
             return d / ("o" + ext);
         },
         [&](const run_result &r, const temp_dir &d, const std::string &ext) {
             EXPECT_EQ(r.status, 0) << r.err;
             struct stat st;
             ASSERT_EQ(stat((d / ("o" + ext)).c_str(), &st), 0);
             // A file newly made by root would belong to root, so the owner and group have to be
             // put back when the old file is replaced.
             EXPECT_EQ(st.st_uid, kNobody);
             EXPECT_EQ(st.st_gid, kNobody);
             EXPECT_EQ(st.st_mode & 07777, 0600u);
         },
         false, true},
    };
    const std::vector<writer_command> commands = writerCommands(inputs);
    std::string notRun;
    for (const target_case &tc : cases) {
        // A row that cannot be set up is noted and passed over, so the other rows still run for an
        // ordinary user.
        if (tc.needsRoot && geteuid() != 0) {
            notRun += "\n  " + tc.what;
            continue;
        }
        for (const writer_command &wc : commands) {
            SCOPED_TRACE(tc.what + ", " + wc.name);
            shared_dir dir;
            const std::string target = tc.make(dir, wc.extension);
            const run_result r = runWith({wc.args(dir, target), tc.unprivileged});
            tc.check(r, dir, wc.extension);
            EXPECT_TRUE(leftovers(dir).empty());
        }
    }
    // The rows that only root can set up: the case counts as skipped, not passed, without them.
    if (!notRun.empty())
        GTEST_SKIP() << "needs root to give a file to another user:" << notRun;
}

TEST(TubehostFiles, CsvThatIsTheImageIsRefused)
{
    temp_dir dir;
    // The folder has to exist, or the path sub/../x.png below could not be resolved.
    mkdir((dir / "sub").c_str(), 0755);
    std::ofstream(dir / "old.png") << "old";
    EXPECT_EQ(symlink("old.png", (dir / "link.csv").c_str()), 0);
    struct spelling {
        std::string out, csv;
    };
    // The same file is spelled as the same text, with a dot, through a parent folder, and through
    // a link. In the first three rows x.png does not exist yet, so looking up two existing files
    // would not be enough to find them equal.
    const spelling cases[] = {
        {dir / "x.png", dir / "x.png"},
        {dir / "x.png", dir.path + "/./x.png"},
        {dir / "x.png", dir / "sub/../x.png"},
        {dir / "old.png", dir / "link.csv"},
    };
    for (const spelling &sp : cases) {
        for (const char *command : {"curve", "harmonics"}) {
            const std::vector<std::string> args = {command, "--out", sp.out, "--csv", sp.csv};
            SCOPED_TRACE(describe(args));
            const run_result r = runHost(args);
            EXPECT_EQ(r.status, 2);
            EXPECT_TRUE(has(r.err, "are the same file")) << r.err;
            EXPECT_EQ(slurp(dir / "old.png"), "old");
            // Neither x.png nor a temporary file may appear: the refusal has to come before
            // anything is written.
            EXPECT_EQ(sorted(dir.entries()),
                      (std::vector<std::string>{"link.csv", "old.png", "sub"}));
        }
    }
}

// ---- However a run ends, no partial file ----

TEST(TubehostFiles, ASignalEndsTheRenderWithNoPartialFile)
{
    temp_dir dir;
    // Ten minutes at 96 kHz: a render long enough to be caught in the middle.
    writeSparseSilence(dir / "long.wav", 96000, 96000LL * 600);
    const int signals[] = {SIGINT, SIGTERM, SIGHUP};
    for (int sig : signals) {
        SCOPED_TRACE(strsignal(sig));
        temp_dir scratch;
        const started s =
            start({{"render", "--in", dir / "long.wav", "--out", dir / "o.w64"}}, scratch);
        // The signal is sent only after the temporary file has been seen, so there is something to
        // clean up. Sent earlier, it could arrive before rendering began and the test would prove
        // little.
        ASSERT_TRUE(waitForPartial(dir)) << "the render began";
        kill(s.pid, sig);
        const run_result r = finish(s);
        // A process killed by the signal itself would give -1 from finish, so 1 means that
        // tubehost caught it and left in order.
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(has(r.err, "interrupted; no output written")) << r.err;
        // The folder is back to its input alone, which also gives the next signal a clean start: a
        // leftover file would make waitForPartial return too early.
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"long.wav"});
    }
}

TEST(TubehostFiles, AClosedPipeOrAFileSizeLimitIsReportedAndCleanedUp)
{
    temp_dir dir;
    writeAudio(dir / "in.wav", 2, 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT,
               sine(2, 44100, 1.0, 440, 0.5));
    // Standard output read by a program that has exited ("| true"): the file is still whole.
    const run_result piped = runWith(
        {{"render", "--in", dir / "in.wav", "--out", dir / "o.wav"}, false, RLIM_INFINITY, true});
    // A write to a pipe without a reader raises SIGPIPE, which by default ends the process. Status
    // 0 shows that losing the printed text does not cost the user the audio file.
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(readAudio(dir / "o.wav").frames(), 44100);
    // "ulimit -f": the write that passes it fails, with the system's words.
    for (const char *out : {"big.wav", "big.png"}) {
        SCOPED_TRACE(out);
        const std::vector<std::string> args =
            std::string(out) == "big.wav"
                ? std::vector<std::string>{"render", "--in", dir / "in.wav", "--out", dir / out}
                : std::vector<std::string>{"aliasing", "--out", dir / out};
        // One second of stereo at 44.1 kHz is 88,200 samples, far more than 4096 bytes hold.
        // Passing the limit also raises SIGXFSZ, which ends a process by default, so the expected
        // message requires that the signal did not stop the run before it could report the failed
        // write.
        const run_result r = runWith({args, false, 4096});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(has(r.err, "File too large")) << r.err;
    }
    // The unfinished big.wav and big.png are gone, while o.wav from the earlier run is untouched.
    EXPECT_EQ(sorted(dir.entries()), (std::vector<std::string>{"in.wav", "o.wav"}));
}

// ---- A batch is checked whole before its first file is written ----

TEST(TubehostFiles, ABatchRefusesBeforeWritingAndSaysWhatWasWritten)
{
    temp_dir dir;
    mkdir((dir / "b").c_str(), 0755);
    mkdir((dir / "bo").c_str(), 0755);
    for (const char *name : {"b/a.wav", "b/d.wav", "bo/e.wav", "b/v.ogg"})
        writeAudio(dir / name, 2, 44100,
                   std::strstr(name, ".ogg") ? SF_FORMAT_OGG | SF_FORMAT_VORBIS
                                             : SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                   sine(2, 44100, 0.05, 440, 0.5));
    struct batch_case {
        std::vector<std::string> args;
        std::string message;
    };
    // An output takes its input's name inside the output folder. In the first row bo/e.wav would
    // thus be written onto itself; it stands second, so a run that checked its files one by one
    // would already have written a.wav. In the second row v.ogg cannot take pcm16.
    const batch_case refusals[] = {
        {{"render", "--in", dir / "b/a.wav", "--in", dir / "bo/e.wav", "--in", dir / "b/d.wav",
          "--out-dir", dir / "bo"},
         "are the same file"},
        {{"render", "--in", dir / "b/a.wav", "--in", dir / "b/v.ogg", "--format", "pcm16",
          "--out-dir", dir / "bo"},
         "leave --format out"},
    };
    for (const batch_case &bc : refusals) {
        SCOPED_TRACE(describe(bc.args));
        const run_result r = runHost(bc.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(has(r.err, bc.message)) << r.err;
        EXPECT_TRUE(has(r.err, "1 of 3 outputs refused; nothing was written") ||
                    has(r.err, "1 of 2 outputs refused; nothing was written"))
            << r.err;
        // The folder still holds just the input that was there before, so the acceptable files of
        // the batch were not written either.
        EXPECT_EQ(dir.entries("bo"), std::vector<std::string>{"e.wav"});
    }

    // Interrupted in its second file: the first stays, and the summary says so.
    writeSparseSilence(dir / "b/long.wav", 96000, 96000LL * 600);
    temp_dir scratch;
    const started s = start(
        {{"render", "--in", dir / "b/a.wav", "--in", dir / "b/long.wav", "--out-dir", dir / "bo"}},
        scratch);
    for (int i = 0; i < 1000 && leftovers(dir, "bo").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The partial file in bo is the second one's only once a.wav is there.
    for (int i = 0; i < 1000; ++i) {
        // The names are read before the temporary files are looked up. In the other order, a
        // temporary file seen first could still be that of a.wav, finished just before the names
        // were read.
        const std::vector<std::string> names = dir.entries("bo");
        if (std::find(names.begin(), names.end(), "a.wav") != names.end() &&
            !leftovers(dir, "bo").empty())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Both waits give up after about ten seconds without failing by themselves; the signal is sent
    // in any case, and the checks below then report what went wrong.
    kill(s.pid, SIGINT);
    const run_result r = finish(s);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.err, "interrupted; 1 of 2 written whole (a.wav), the others not written"))
        << r.err;
    // e.wav is the input from the start of the test; a.wav is the one finished output. Neither
    // long.wav nor its temporary file may remain.
    EXPECT_EQ(sorted(dir.entries("bo")), (std::vector<std::string>{"a.wav", "e.wav"}));
}

} // namespace
