// Floating-point guards shared by the engine's block loop and its sample-by-sample reference:
// a finiteness test and the denormal flush around a block.
// Threads: [audio] throughout (also any thread that runs the reference).
#pragma once

#include <xmmintrin.h>

namespace tube_float {

// True for every value but NaN and the infinities; needs no library call.
inline bool isFinite(double v)
{
    return v - v == 0.0;
}

// Denormals on x86 cost many cycles per operation; flushing them keeps silence as cheap as
// signal. The caller's control word is restored on the way out.
class flush_denormals {
public:
    flush_denormals() : saved(_mm_getcsr())
    {
        _mm_setcsr(saved | kFlushToZero | kDenormalsAreZero);
    }
    ~flush_denormals() { _mm_setcsr(saved); }
    flush_denormals(const flush_denormals &) = delete;
    flush_denormals &operator=(const flush_denormals &) = delete;

    static constexpr unsigned kFlushToZero = 0x8000;      // MXCSR bit 15
    static constexpr unsigned kDenormalsAreZero = 0x0040; // MXCSR bit 6

private:
    unsigned saved;
};

} // namespace tube_float
