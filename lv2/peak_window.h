// peak_window: the highest block peak of the most recent stretch of audio, whatever the block size.
#pragma once

#include <cstdint>
#include <vector>

// A sliding maximum over blocks: the blocks that overlap the most recent `window` frames are
// kept, each only while no later block has a peak as high (a monotonic queue, so each push costs
// amortized constant time). The storage is sized once, before audio runs, by blocks: a window
// of kMostBlocks blocks or fewer is exact; when more blocks than that are kept (blocks shorter
// than the window's kMostBlocks-th part), the newest kept block takes the next one in, so that
// its higher peak is held at most that block longer, never shorter.
class peak_window {
public:
    static constexpr uint64_t kMostBlocks = 4096;

    // [ui] Sizes the queue for a window of this many frames (at least 1) and empties it.
    void configure(uint64_t windowFrames)
    {
        window = windowFrames > 0 ? windowFrames : 1;
        // At most one block per frame of the window, plus the one that reaches past its start.
        const uint64_t blocks = window < kMostBlocks ? window + 2 : kMostBlocks;
        ring.assign(static_cast<size_t>(blocks), entry{0, 0.f});
        clear();
    }

    // [audio] Forgets every block.
    void clear()
    {
        head = 0;
        count = 0;
        now = 0;
    }

    // [audio] One block of `frames` frames (at least 1) whose peak was `peak`.
    void push(uint32_t frames, float peak)
    {
        now += frames;
        // A block no higher than the new one can never be the maximum again.
        while (count > 0 && at(count - 1).peak <= peak)
            --count;
        if (count < ring.size()) {
            at(count) = entry{now, peak};
            ++count;
        } else {
            at(count - 1).end = now; // full: a higher peak that ends with this block
        }
        // A block that ended before the window's first frame has left it.
        while (count > 1 && at(0).end + window <= now) {
            head = head + 1 == ring.size() ? 0 : head + 1;
            --count;
        }
    }

    // [audio] The highest peak of the blocks that overlap the window; 0 before any block.
    float highest() const { return count > 0 ? at(0).peak : 0.f; }

private:
    struct entry {
        uint64_t end; // frame count at the block's end
        float peak;
    };
    // The i-th kept block (i below the ring's size): head + i wraps at most once, so a
    // subtraction does what a division would.
    size_t indexOf(size_t i) const
    {
        const size_t k = head + i;
        return k >= ring.size() ? k - ring.size() : k;
    }
    entry &at(size_t i) { return ring[indexOf(i)]; }
    const entry &at(size_t i) const { return ring[indexOf(i)]; }

    std::vector<entry> ring;
    size_t head = 0;
    size_t count = 0;
    uint64_t now = 0;
    uint64_t window = 1;
};
