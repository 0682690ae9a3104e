// realtime_player: plays a looped stereo signal through a plug-in in real time, on its own thread.
#pragma once

#include <atomic>
#include <thread>
#include <vector>

class host_plugin;

// Stands in for a sound card: a second thread calls processReplacing with fixed-size blocks at
// the pace of a steady clock, so the plug-in sees what it sees in a playing DAW. The output is
// discarded.
class realtime_player {
public:
    // [ui] interleaved: stereo frames, looped. The plug-in must have been started.
    realtime_player(host_plugin &plugin, const std::vector<float> &interleaved, int sampleRate,
                    int blockSize);
    // [ui] Stops the thread if it still runs.
    ~realtime_player();
    realtime_player(const realtime_player &) = delete;
    realtime_player &operator=(const realtime_player &) = delete;

    // [ui] Starts the thread.
    void start();
    // [ui] Ends the thread after its current block and waits for it.
    void stop();
    // [any] Blocks processed so far.
    long long blocks() const { return blockCount.load(std::memory_order_relaxed); }

private:
    // [audio] The loop: one block, then a wait until the clock reaches the next block's time
    // (a sound card would make the same wait; the plug-in's processing itself never waits).
    void run();

    host_plugin &plugin;
    std::vector<float> left, right;
    std::vector<float> inLeft, inRight, outLeft, outRight;
    int rate;
    int block;
    std::atomic<bool> playing{false};
    std::atomic<long long> blockCount{0};
    std::thread thread;
};
