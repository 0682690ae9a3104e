// peak_window: the highest block peaks of the most recent stretch of audio, whatever the block
// size, for two signals at once (the input's and the output's level: their blocks end together).
#pragma once

#include <cstdint>
#include <vector>

// A sliding maximum over blocks, kept for both signals in one ring: every block that overlaps the
// most recent `window` frames is kept, in a ring from the oldest to the newest, split in two runs
// (a sliding maximum by two stacks). The newer run holds its running maximum from its oldest block
// on, so a push is a store and a max; the older run holds, per block, the maximum from that block
// to its own end, so the oldest block leaves with no search. When the older run is used up, the
// newer becomes the older in one walk over it. No step depends on how the peaks compare, so the
// branches follow the block sizes alone and a host's steady blocks cost no mispredictions.
//
// The storage is sized once, before audio runs, by blocks: a window of kMostBlocks blocks or
// fewer is exact; when more blocks than that are kept (blocks shorter than the window's
// kMostBlocks-th part), the newest kept block takes the next one in, so that its higher peak is
// held at most that block longer, never shorter.
class peak_window {
public:
    // One block's peaks, or the highest of several: the first signal's and the second's.
    struct pair {
        float first;
        float second;
    };

    static constexpr uint64_t kMostBlocks = 4096;

    // [ui] Sizes the ring for a window of this many frames (at least 1) and empties it.
    void configure(uint64_t windowFrames)
    {
        window = windowFrames > 0 ? windowFrames : 1;
        // At most one block per frame of the window, plus the one that reaches past its start.
        const uint64_t blocks = window < kMostBlocks ? window + 2 : kMostBlocks;
        ring.assign(static_cast<size_t>(blocks), entry{0, pair{0.f, 0.f}, pair{0.f, 0.f}});
        slots = ring.size();
        clear();
    }

    // [audio] Forgets every block.
    void clear()
    {
        head = 0;
        older = 0;
        newer = 0;
        newerHighest = pair{0.f, 0.f};
        now = 0;
    }

    // [audio] One block of `frames` frames (at least 1) whose peaks were `peak`.
    void push(uint32_t frames, pair peak)
    {
        now += frames;
        if (older + newer < slots) {
            newerHighest = newer > 0 ? higher(newerHighest, peak) : peak;
            at(older + newer) = entry{now, peak, newerHighest};
            ++newer;
        } else {
            // Full: the newest block takes this one in, and ends with it.
            entry &last = at(older + newer - 1);
            last.end = now;
            last.peak = higher(last.peak, peak);
            if (newer > 0) {
                last.highest = higher(last.highest, peak);
                newerHighest = last.highest;
            } else {
                restack(older);
            }
        }
        // A block that ended before the window's first frame has left it; the newest stays.
        while (older + newer > 1 && at(0).end + window <= now) {
            if (older == 0) {
                restack(newer);
                older = newer;
                newer = 0;
            }
            head = head + 1 == slots ? 0 : head + 1;
            --older;
        }
    }

    // [audio] The highest peaks of the blocks that overlap the window; 0 before any block.
    pair highest() const
    {
        const pair fromOlder = older > 0 ? at(0).highest : pair{0.f, 0.f};
        return newer > 0 ? higher(fromOlder, newerHighest) : fromOlder;
    }

private:
    struct entry {
        uint64_t end; // frame count at the block's end
        pair peak;    // the block's own peaks
        pair highest; // older run: the highest from here to its end; newer: from its start here
    };

    // a > b ? a : b for each signal, so that a NaN peak in b is kept as the single peak of a
    // block would be.
    static pair higher(pair a, pair b)
    {
        return pair{a.first > b.first ? a.first : b.first,
                    a.second > b.second ? a.second : b.second};
    }

    // The i-th kept block from the oldest (i below the ring's size): head + i wraps at most
    // once, so a subtraction does what a division would.
    size_t indexOf(size_t i) const
    {
        const size_t k = head + i;
        return k >= slots ? k - slots : k;
    }
    entry &at(size_t i) { return ring[indexOf(i)]; }
    const entry &at(size_t i) const { return ring[indexOf(i)]; }

    // The first `count` blocks become an older run: each holds the highest to the run's end.
    void restack(size_t count)
    {
        pair highestSoFar = pair{0.f, 0.f};
        for (size_t i = count; i-- > 0;) {
            entry &e = at(i);
            highestSoFar = i + 1 == count ? e.peak : higher(e.peak, highestSoFar);
            e.highest = highestSoFar;
        }
    }

    std::vector<entry> ring;
    size_t slots = 0;               // ring.size(), kept so that no run divides by the entry's size
    size_t head = 0;                // the oldest kept block
    size_t older = 0;               // blocks in the older run, from head
    size_t newer = 0;               // blocks in the newer run, after the older
    pair newerHighest = {0.f, 0.f}; // the newer run's highest
    uint64_t now = 0;
    uint64_t window = 1;
};
