// realtime_player: the block loop, paced by std::chrono::steady_clock, looping the signal.
#include "host/realtime_player.h"

#include <chrono>

#include "host/host_plugin.h"

namespace {

// Behind the clock by more than this, the player starts counting time afresh rather than
// hurrying to catch up (a stalled machine, a debugger).
constexpr auto kMaxLag = std::chrono::milliseconds(200);

} // namespace

realtime_player::realtime_player(host_plugin &p, const std::vector<float> &interleaved,
                                 int sampleRate, int blockSize)
    : plugin(p), rate(sampleRate), block(blockSize)
{
    const size_t frames = interleaved.size() / 2;
    left.resize(frames);
    right.resize(frames);
    for (size_t i = 0; i < frames; ++i) {
        left[i] = interleaved[2 * i];
        right[i] = interleaved[2 * i + 1];
    }
    inLeft.assign(block, 0.f);
    inRight.assign(block, 0.f);
    outLeft.assign(block, 0.f);
    outRight.assign(block, 0.f);
}

realtime_player::~realtime_player()
{
    stop();
}

void realtime_player::start()
{
    if (thread.joinable() || left.empty())
        return;
    playing.store(true);
    thread = std::thread(&realtime_player::run, this);
}

void realtime_player::stop()
{
    playing.store(false);
    if (thread.joinable())
        thread.join();
}

void realtime_player::run()
{
    using clock = std::chrono::steady_clock;
    float *inputs[2] = {inLeft.data(), inRight.data()};
    float *outputs[2] = {outLeft.data(), outRight.data()};
    const size_t frames = left.size();
    size_t position = 0;
    clock::time_point origin = clock::now();
    long long sinceOrigin = 0; // frames played since origin
    while (playing.load(std::memory_order_relaxed)) {
        for (int i = 0; i < block; ++i) {
            inLeft[i] = left[position];
            inRight[i] = right[position];
            if (++position == frames)
                position = 0;
        }
        plugin.process(inputs, outputs, block);
        blockCount.fetch_add(1, std::memory_order_relaxed);
        sinceOrigin += block;

        // The block's due time counted from the origin in whole nanoseconds, so no error adds
        // up from block to block.
        const clock::time_point due =
            origin + std::chrono::nanoseconds(sinceOrigin * 1000000000LL / rate);
        const clock::time_point now = clock::now();
        if (now > due + kMaxLag) {
            origin = now;
            sinceOrigin = 0;
            continue;
        }
        std::this_thread::sleep_until(due);
    }
}
