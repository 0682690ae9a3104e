// cmd_render: "tubehost render": a file or the demo signal through the plug-in, block by block.
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

#include "host/audio_file.h"
#include "host/commands.h"
#include "host/demo_signal.h"
#include "host/host_error.h"
#include "host/host_plugin.h"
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

int outputFormat(const command_line &cl, const sample_source &source)
{
    if (cl.format == "same")
        return source.format();
    if (cl.format == "pcm16")
        return audio_writer::pcmWav(16);
    if (cl.format == "pcm24")
        return audio_writer::pcmWav(24);
    return audio_writer::floatWav();
}

// A progress line on a terminal, redrawn when the whole percentage changes.
class progress_line {
public:
    progress_line(int64_t total, int rate)
        : total(total), shown(isatty(STDERR_FILENO) && total > kProgressAfterSeconds * rate)
    {
    }
    ~progress_line() { finish(); }
    // Clears the line, so that what follows starts on a clean line.
    void finish()
    {
        if (shown && last >= 0)
            std::fprintf(stderr, "\r%30s\r", "");
        last = -1;
    }
    void update(int64_t done)
    {
        if (!shown)
            return;
        const int percent = static_cast<int>(done * 100 / total);
        if (percent != last)
            std::fprintf(stderr, "\rtubehost: rendering %3d%%", percent);
        last = percent;
    }

private:
    int64_t total;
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

} // namespace

int runRender(const command_line &cl)
{
    sample_source source(cl.inPath);
    const int channels = source.channels();
    const int block = cl.blockSize;

    host_plugin plugin(pluginPath(cl));
    plugin.setSampleRate(source.sampleRate());
    plugin.setBlockSize(block);
    if (cl.program >= 0) {
        if (cl.program >= plugin.numPrograms())
            throw host_error("no program " + std::to_string(cl.program) + "; the plug-in has " +
                                 std::to_string(plugin.numPrograms()) + " (0 to " +
                                 std::to_string(plugin.numPrograms() - 1) + ")",
                             true);
        plugin.setProgram(cl.program);
    }
    for (const std::string &s : cl.settings)
        applySetting(plugin, s);
    std::vector<automation> ramps;
    for (const std::string &a : cl.automations)
        ramps.push_back(parseAutomation(plugin, a));

    const int64_t total = source.frames();
    const int64_t blocks = (total + block - 1) / block;
    applyAutomation(plugin, ramps, 0, blocks);

    audio_writer writer(cl.outPath, outputFormat(cl, source), channels, source.sampleRate());
    plugin.start(channels);
    std::printf("rendering %s with %s at %d Hz, %d-frame blocks:\n",
                cl.inPath.empty() ? "the demo signal" : cl.inPath.c_str(), plugin.path().c_str(),
                source.sampleRate(), block);
    printParameterTable(plugin, stdout);
    std::fflush(stdout);

    // Two inputs and two outputs always: a mono file leaves the second input silent and the
    // second output unused, as the mono arrangement tells the plug-in.
    std::vector<float> interleaved(static_cast<size_t>(block) * channels);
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
    progress_line progress(total, source.sampleRate());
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
            writer.write(interleaved.data(), n);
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
    progress.finish();
    plugin.stop();
    writer.commit();
    std::printf("wrote %s: %lld frames, %d channel%s, %d Hz\n", cl.outPath.c_str(),
                static_cast<long long>(done), channels, channels == 1 ? "" : "s",
                source.sampleRate());
    return 0;
}
