// cmd_demo: "tubehost demo --out FILE": writes the built-in demo signal itself.
#include <cstdio>

#include "host/audio_file.h"
#include "host/commands.h"
#include "host/demo_signal.h"

// Generates the whole demo signal in memory and writes it as a float WAV; the frame count, samples
// divided by channels, is given to the writer beforehand, and commit follows the last write.
int runDemo(const command_line &cl)
{
    const std::vector<float> samples = demo_signal::make();
    const int64_t frames = static_cast<int64_t>(samples.size() / demo_signal::kChannels);
    audio_writer writer(cl.outPath, audio_writer::floatWav(), demo_signal::kChannels,
                        demo_signal::kSampleRate, frames);
    writer.write(samples.data(), frames);
    writer.commit();
    std::printf("wrote %s\n", cl.outPath.c_str());
    return 0;
}
