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
#include "host/output_file.h"
#include "host/output_format.h"
#include "host/parameter_setup.h"

namespace {

constexpr double kProgressAfterSeconds = 10.0; // shorter files finish before a line would help

volatile std::sig_atomic_t interrupted = 0;

extern "C" void onInterrupt(int)
{
    interrupted = 1;
}

// Ctrl+C, a kill and a closed terminal end the render between two blocks, through the error
// path that removes the temporary file; the previous handlers return when it ends.
class interruption_guard {
public:
    interruption_guard()
    {
        interrupted = 0;
        for (int i = 0; i < 3; ++i)
            previous[i] = std::signal(kSignals[i], onInterrupt);
    }
    ~interruption_guard()
    {
        for (int i = 0; i < 3; ++i)
            std::signal(kSignals[i], previous[i]);
    }
    interruption_guard(const interruption_guard &) = delete;
    interruption_guard &operator=(const interruption_guard &) = delete;

private:
    static constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};
    void (*previous[3])(int);
};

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
    audio_metadata metadata() { return file ? file->metadata() : audio_metadata(); }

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

// The channels, rate, length and format of an input (empty: the demo signal), from its header.
struct input_shape {
    int channels, rate, format;
    int64_t frames;
};

input_shape shapeOf(const std::string &inPath)
{
    if (inPath.empty())
        return {demo_signal::kChannels, demo_signal::kSampleRate, audio_writer::floatWav(),
                static_cast<int64_t>(demo_signal::kSeconds * demo_signal::kSampleRate)};
    const audio_reader r(inPath);
    return {r.channels(), r.sampleRate(), r.format(), r.frames()};
}

// Everything that can refuse one render before a file is written: the output is the input, it
// cannot be written, the input cannot be read, the container cannot take the format or size.
void checkOne(const command_line &cl, const std::string &inPath, const std::string &outPath)
{
    refuseSameFile(inPath, outPath);
    output_file::check(outPath);
    const input_shape in = shapeOf(inPath);
    const output_format format =
        chooseOutputFormat(outPath, cl.format, in.format, in.channels, in.rate, cl.container);
    sizedFormat(outPath, format.sfFormat, in.channels, in.frames);
}

// Renders one input (empty: the demo signal) into one output file, written whole or not at all.
void renderOne(const command_line &cl, const std::string &inPath, const std::string &outPath,
               const std::string &label, bool showTable)
{
    checkOne(cl, inPath, outPath);
    sample_source source(inPath);
    const int channels = source.channels();
    const int block = cl.blockSize;
    const output_format format = chooseOutputFormat(outPath, cl.format, source.format(), channels,
                                                    source.sampleRate(), cl.container);

    // In a batch the settings were checked, and their clamps reported, before the first file.
    plugin_setup setup = pluginSetup(cl);
    setup.reportClamps = label.empty();
    const std::unique_ptr<host_plugin> loaded = openConfigured(setup, source.sampleRate(), block);
    host_plugin &plugin = *loaded;
    if (plugin.numOutputs() < 1)
        throw host_error(plugin.path() + " has no audio output; tubehost renders through effects");
    // A plug-in with one output renders one channel: a stereo file goes through two instances,
    // set up alike, one per channel, as a DAW runs a mono effect on a stereo track.
    std::unique_ptr<host_plugin> rightChannel;
    if (channels == 2 && plugin.numOutputs() == 1)
        rightChannel = openConfigured(setup, source.sampleRate(), block);
    std::vector<automation> ramps;
    for (const std::string &a : cl.automations)
        ramps.push_back(parseAutomation(plugin, a));

    const int64_t total = source.frames();
    // The automation's steps follow the input's blocks; the frames that flush the delay below
    // keep the last step.
    const int64_t blocks = (total + block - 1) / block;
    applyAutomation(plugin, ramps, 0, blocks);
    if (rightChannel)
        applyAutomation(*rightChannel, ramps, 0, blocks);

    audio_writer writer(outPath, format.sfFormat, channels, source.sampleRate(), source.frames());
    const bool dither = format.sixteenBit && cl.dither;
    tpdf_dither noise;
    plugin.start(rightChannel ? 1 : channels);
    if (rightChannel)
        rightChannel->start(1);
    std::printf("rendering %s with %s at %d Hz, %d-frame blocks, to %s%s:\n",
                inPath.empty() ? "the demo signal" : inPath.c_str(), plugin.path().c_str(),
                source.sampleRate(), block, format.container.c_str(),
                dither ? " (16-bit, dithered)" : "");
    const std::vector<std::string> dropped = writer.copyMetadata(source.metadata());
    if (!dropped.empty()) {
        std::string list;
        for (size_t i = 0; i < dropped.size(); ++i)
            list += (i == 0 ? "" : i + 1 == dropped.size() ? " and " : ", ") + dropped[i];
        std::printf("dropped from the input's metadata (%s holds none): %s\n",
                    format.container.c_str(), list.c_str());
    }
    if (rightChannel)
        std::printf("the plug-in has one output: each channel goes through an instance of its "
                    "own, set up alike\n");
    if (showTable)
        printParameterTable(plugin, stdout);
    // As a DAW compensates a plug-in's delay: the output drops the first initialDelay frames
    // (reported once set up) and the input is followed by as many frames of silence, so that
    // the file lines up with its input and keeps its length.
    const int64_t delay = plugin.initialDelay();
    if (delay > 0)
        std::printf("the plug-in delays its output by %lld frames: the render is moved back by "
                    "as many\n",
                    static_cast<long long>(delay));
    std::fflush(stdout);

    // Two inputs and two outputs always: a mono file leaves the second input silent and the
    // second output unused, as the mono arrangement tells the plug-in.
    std::vector<float> interleaved(static_cast<size_t>(block) * channels);
    std::vector<int16_t> pcm16(dither ? interleaved.size() : 0);
    std::vector<float> in[2], out[2], silence(block, 0.f), scratch(block, 0.f);
    for (int c = 0; c < 2; ++c) {
        in[c].assign(block, 0.f);
        out[c].assign(block, 0.f);
    }
    float *inputs[2] = {in[0].data(), in[1].data()};
    float *outputs[2] = {out[0].data(), out[1].data()};
    // Per channel: its own input and output first, silence and scratch for the second pins.
    float *leftIn[2] = {in[0].data(), silence.data()},
          *leftOut[2] = {out[0].data(), scratch.data()};
    float *rightIn[2] = {in[1].data(), silence.data()},
          *rightOut[2] = {out[1].data(), scratch.data()};

    progress_line progress(total, source.sampleRate(), label);
    int64_t done = 0;
    {
        int64_t tail = delay; // frames of silence still to follow the input
        int64_t skip = delay; // output frames still to drop
        for (int64_t b = 0;; ++b) {
            if (interrupted)
                throw host_error("interrupted; " + outPath + " not written");
            int64_t n = source.read(interleaved.data(), block);
            if (n == 0) {
                if (tail == 0)
                    break;
                n = std::min<int64_t>(block, tail);
                tail -= n;
                std::fill(interleaved.begin(), interleaved.begin() + n * channels, 0.f);
            }
            for (int64_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    in[c][i] = interleaved[i * channels + c];
            if (b > 0 && b < blocks) {
                applyAutomation(plugin, ramps, b, blocks);
                if (rightChannel)
                    applyAutomation(*rightChannel, ramps, b, blocks);
            }
            if (rightChannel) {
                plugin.process(leftIn, leftOut, static_cast<int>(n));
                rightChannel->process(rightIn, rightOut, static_cast<int>(n));
            } else {
                plugin.process(inputs, outputs, static_cast<int>(n));
            }
            const int64_t dropped = std::min(skip, n);
            skip -= dropped;
            const int64_t kept = n - dropped;
            for (int64_t i = 0; i < kept; ++i)
                for (int c = 0; c < channels; ++c)
                    interleaved[i * channels + c] = out[c][dropped + i];
            if (dither) {
                noise.toPcm16(interleaved.data(), pcm16.data(), kept * channels);
                writer.writePcm16(pcm16.data(), kept);
            } else {
                writer.write(interleaved.data(), kept);
            }
            done += kept;
            progress.update(done);
        }
    }
    plugin.stop();
    if (rightChannel)
        rightChannel->stop();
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
    const interruption_guard guard;
    if (cl.outDir.empty()) {
        try {
            renderOne(cl, cl.inPaths.empty() ? std::string() : cl.inPaths[0], cl.outPath, "", true);
        } catch (const host_error &e) {
            if (interrupted)
                throw host_error("interrupted; no output written");
            throw;
        }
        return 0;
    }
    struct stat st;
    if (stat(cl.outDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw host_error("--out-dir " + cl.outDir + " is not a folder", true);
    const size_t count = cl.inPaths.size();
    std::vector<std::string> outs;
    for (const std::string &in : cl.inPaths)
        outs.push_back(cl.outDir + (cl.outDir.back() == '/' ? "" : "/") + batchOutputName(cl, in));

    // The plug-in, the program, every --set and --automate, once for the whole batch: a fault
    // of one of them is reported once, and nothing is written.
    {
        const std::unique_ptr<host_plugin> plugin =
            openConfigured(pluginSetup(cl), 44100.0, cl.blockSize);
        if (plugin->numOutputs() < 1)
            throw host_error(plugin->path() +
                             " has no audio output; tubehost renders through effects");
        for (const std::string &a : cl.automations)
            parseAutomation(*plugin, a);
    }

    // Every output is checked before the first is written: a refusal of the command line
    // (an output that is an input, a format the container does not take) writes nothing; an
    // input that cannot be read is left out and the others go on.
    std::vector<bool> skip(count, false);
    size_t refused = 0, failed = 0;
    for (size_t i = 0; i < count; ++i) {
        try {
            checkOne(cl, cl.inPaths[i], outs[i]);
        } catch (const host_error &e) {
            std::fprintf(stderr, "tubehost: %s\n", e.what());
            skip[i] = true;
            if (e.isUsage())
                ++refused;
            else
                ++failed;
        }
    }
    if (refused > 0)
        throw host_error(std::to_string(refused) + " of " + std::to_string(count) +
                             " outputs refused; nothing was written",
                         true);

    // Each file is written whole or not at all; a fault in one file leaves the others to go on.
    std::vector<std::string> written;
    for (size_t i = 0; i < count && !interrupted; ++i) {
        if (skip[i])
            continue;
        const std::string &in = cl.inPaths[i];
        const std::string label =
            "[" + std::to_string(i + 1) + "/" + std::to_string(count) + "] " + baseName(in) + " ";
        try {
            renderOne(cl, in, outs[i], label, written.empty());
            written.push_back(batchOutputName(cl, in));
        } catch (const host_error &e) {
            if (interrupted)
                break;
            std::fflush(stdout);
            std::fprintf(stderr, "tubehost: %s\n", e.what());
            ++failed;
        }
    }
    std::string list;
    for (const std::string &w : written)
        list += (list.empty() ? "" : ", ") + w;
    const std::string whole = written.empty()
                                  ? "none was written"
                                  : std::to_string(written.size()) + " of " +
                                        std::to_string(count) + " written whole (" + list + ")";
    if (interrupted)
        throw host_error("interrupted; " + whole + ", the others not written");
    if (failed > 0)
        throw host_error(std::to_string(failed) + " of " + std::to_string(count) +
                         " files not written; " + whole);
    std::printf("wrote %zu of %zu files into %s: %s\n", written.size(), count, cl.outDir.c_str(),
                list.c_str());
    return 0;
}
