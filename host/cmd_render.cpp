// cmd_render: "tubehost render": a file or the demo signal through the plug-in, block by block.
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

#include "host/audio_file.h"
#include "host/commands.h"
#include "host/demo_signal.h"
#include "host/dither.h"
#include "host/host_error.h"
#include "host/host_plugin.h"
#include "host/output_format.h"
#include "host/parameter_setup.h"

namespace {

constexpr double kProgressAfterSeconds = 10.0; // shorter files finish before a line would help

volatile std::sig_atomic_t interrupted = 0;

extern "C" void onInterrupt(int)
{
    interrupted = 1;
}

// Frames come from a file or from the demo signal in memory.
class sample_source {
public:
    explicit sample_source(const std::string &path)
    {
        if (path.empty()) {
            demo = demo_signal::make();
            channelCount = demo_signal::kChannels;
            rate = demo_signal::kSampleRate;
            frameCount = static_cast<int64_t>(demo.size()) / channelCount;
        } else {
            file.reset(new audio_reader(path));
            channelCount = file->channels();
            rate = file->sampleRate();
            frameCount = file->frames();
        }
    }
    int channels() const { return channelCount; }
    int sampleRate() const { return rate; }
    int64_t frames() const { return frameCount; }
    int format() const { return file ? file->format() : audio_writer::floatWav(); }

    int64_t read(float *interleaved, int64_t n)
    {
        if (file)
            return file->read(interleaved, n);
        const int64_t got = std::min(n, frameCount - position);
        std::copy(demo.begin() + position * channelCount,
                  demo.begin() + (position + got) * channelCount, interleaved);
        position += got;
        return got;
    }

private:
    std::unique_ptr<audio_reader> file;
    std::vector<float> demo;
    int channelCount = 0;
    int rate = 0;
    int64_t frameCount = 0;
    int64_t position = 0;
};

// A progress line on a terminal, redrawn when the whole percentage changes. A single file gets
// one only when it is long; each of several files gets its own line, kept when it is done.
class progress_line {
public:
    progress_line(int64_t total, int rate, const std::string &label)
        : total(total), label(label),
          shown(isatty(STDERR_FILENO) && (!label.empty() || total > kProgressAfterSeconds * rate))
    {
    }
    ~progress_line() { finish(false); }
    // Clears the line (or, for one of several files, ends it with the outcome), so that what
    // follows starts on a clean line.
    void finish(bool written)
    {
        if (shown && last >= 0) {
            if (label.empty())
                std::fprintf(stderr, "\r%30s\r", "");
            else
                std::fprintf(stderr, "\rtubehost: %s%s\n", label.c_str(),
                             written ? "written    " : "not written");
        }
        last = -1;
    }
    void update(int64_t done)
    {
        if (!shown)
            return;
        const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
        if (percent != last)
            std::fprintf(stderr, "\rtubehost: %s%s%3d%%", label.empty() ? "rendering" : "",
                         label.c_str(), percent);
        last = percent;
    }

private:
    int64_t total;
    std::string label;
    bool shown;
    int last = -1;
};

void applyAutomation(host_plugin &plugin, const std::vector<automation> &ramps, int64_t block,
                     int64_t blocks)
{
    // The first block gets FROM, the last TO, those between evenly spaced values.
    const double t = blocks > 1 ? static_cast<double>(block) / static_cast<double>(blocks - 1) : 0;
    for (const automation &a : ramps)
        plugin.setParameter(a.index, static_cast<float>(a.from + (a.to - a.from) * t));
}

// Refuses an output that is the input under another name (a link, "./x.wav", a path through
// another folder): writing it would replace what is being read.
void refuseSameFile(const std::string &in, const std::string &out)
{
    struct stat a, b;
    if (!in.empty() && stat(in.c_str(), &a) == 0 && stat(out.c_str(), &b) == 0 &&
        a.st_dev == b.st_dev && a.st_ino == b.st_ino)
        throw host_error("--in " + in + " and the output " + out +
                             " are the same file; writing would replace the input, so nothing "
                             "was written",
                         true);
}

// Renders one input (empty: the demo signal) into one output file, written whole or not at all.
void renderOne(const command_line &cl, const std::string &inPath, const std::string &outPath,
               const std::string &label, bool showTable)
{
    refuseSameFile(inPath, outPath);
    struct stat st;
    if (stat(outPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        throw host_error("cannot write " + outPath + ": it is a folder");
    sample_source source(inPath);
    const int channels = source.channels();
    const int block = cl.blockSize;
    const output_format format =
        chooseOutputFormat(outPath, cl.format, source.format(), channels, source.sampleRate());

    const std::unique_ptr<host_plugin> loaded =
        openConfigured(pluginSetup(cl), source.sampleRate(), block);
    host_plugin &plugin = *loaded;
    std::vector<automation> ramps;
    for (const std::string &a : cl.automations)
        ramps.push_back(parseAutomation(plugin, a));

    const int64_t total = source.frames();
    const int64_t blocks = (total + block - 1) / block;
    applyAutomation(plugin, ramps, 0, blocks);

    audio_writer writer(outPath, format.sfFormat, channels, source.sampleRate());
    const bool dither = format.sixteenBit && cl.dither;
    tpdf_dither noise;
    plugin.start(channels);
    std::printf("rendering %s with %s at %d Hz, %d-frame blocks, to %s%s:\n",
                inPath.empty() ? "the demo signal" : inPath.c_str(), plugin.path().c_str(),
                source.sampleRate(), block, format.container.c_str(),
                dither ? " (16-bit, dithered)" : "");
    if (showTable)
        printParameterTable(plugin, stdout);
    std::fflush(stdout);

    // Two inputs and two outputs always: a mono file leaves the second input silent and the
    // second output unused, as the mono arrangement tells the plug-in.
    std::vector<float> interleaved(static_cast<size_t>(block) * channels);
    std::vector<int16_t> pcm16(dither ? interleaved.size() : 0);
    std::vector<float> in[2], out[2];
    for (int c = 0; c < 2; ++c) {
        in[c].assign(block, 0.f);
        out[c].assign(block, 0.f);
    }
    float *inputs[2] = {in[0].data(), in[1].data()};
    float *outputs[2] = {out[0].data(), out[1].data()};

    interrupted = 0;
    auto previous = std::signal(SIGINT, onInterrupt);
    auto previousTerm = std::signal(SIGTERM, onInterrupt);
    progress_line progress(total, source.sampleRate(), label);
    int64_t done = 0;
    try {
        for (int64_t b = 0;; ++b) {
            if (interrupted)
                throw host_error("interrupted; no output written");
            const int64_t n = source.read(interleaved.data(), block);
            if (n == 0)
                break;
            for (int64_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    in[c][i] = interleaved[i * channels + c];
            if (b > 0)
                applyAutomation(plugin, ramps, b, blocks);
            plugin.process(inputs, outputs, static_cast<int>(n));
            for (int64_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    interleaved[i * channels + c] = out[c][i];
            if (dither) {
                noise.toPcm16(interleaved.data(), pcm16.data(), n * channels);
                writer.writePcm16(pcm16.data(), n);
            } else {
                writer.write(interleaved.data(), n);
            }
            done += n;
            progress.update(done);
        }
    } catch (...) {
        std::signal(SIGINT, previous);
        std::signal(SIGTERM, previousTerm);
        throw;
    }
    std::signal(SIGINT, previous);
    std::signal(SIGTERM, previousTerm);
    plugin.stop();
    writer.commit();
    progress.finish(true);
    std::printf("wrote %s: %lld frames, %d channel%s, %d Hz\n", outPath.c_str(),
                static_cast<long long>(done), channels, channels == 1 ? "" : "s",
                source.sampleRate());
}

std::string baseName(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

int runRender(const command_line &cl)
{
    if (cl.outDir.empty()) {
        renderOne(cl, cl.inPaths.empty() ? std::string() : cl.inPaths[0], cl.outPath, "", true);
        return 0;
    }
    struct stat st;
    if (stat(cl.outDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw host_error("--out-dir " + cl.outDir + " is not a folder", true);
    // Each file is written whole or not at all; a fault in one file leaves the others to go on,
    // a fault in the command line (or an interruption) ends the run.
    const size_t count = cl.inPaths.size();
    size_t failed = 0;
    for (size_t i = 0; i < count; ++i) {
        const std::string &in = cl.inPaths[i];
        const std::string out = cl.outDir + (cl.outDir.back() == '/' ? "" : "/") + baseName(in);
        const std::string label =
            "[" + std::to_string(i + 1) + "/" + std::to_string(count) + "] " + baseName(in) + " ";
        try {
            renderOne(cl, in, out, label, i == 0);
        } catch (const host_error &e) {
            if (e.isUsage() || interrupted)
                throw;
            std::fflush(stdout);
            std::fprintf(stderr, "tubehost: %s\n", e.what());
            ++failed;
        }
    }
    if (failed > 0)
        throw host_error(std::to_string(failed) + " of " + std::to_string(count) +
                         " files not written; the others were written whole");
    return 0;
}
