// Floating-point guards shared by the engine's block loop and its sample-by-sample reference:
// a finiteness test and the denormal flush around a block.
// Threads: [audio] throughout (also any thread that runs the reference).
#pragma once

#if defined(__SSE__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 1)
#include <xmmintrin.h>
#endif

namespace tube_float {

// True for every value but NaN and the infinities; needs no library call.
inline bool isFinite(double v)
{
    return v - v == 0.0;
}

// The processor's floating-point control word, where the flush bits live: MXCSR on x86, FPCR on
// ARM64. Another processor has no word here (controlWord() is 0) and runs without flushing.
#if defined(__SSE__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 1)
using control_word = unsigned;
inline control_word controlWord()
{
    return _mm_getcsr();
}
inline void setControlWord(control_word w)
{
    _mm_setcsr(w);
}
// MXCSR bit 15 flushes subnormal results to zero, bit 6 reads subnormal operands as zero.
constexpr control_word kFlushBits = 0x8000 | 0x0040;
#elif defined(__aarch64__)
using control_word = unsigned long long;
inline control_word controlWord()
{
    control_word w;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(w));
    return w;
}
inline void setControlWord(control_word w)
{
    __asm__ __volatile__("msr fpcr, %0" : : "r"(w) : "memory");
}
// FPCR bit 24 (FZ) does both: subnormal operands and results of single and double precision
// become zero, as the two MXCSR bits do on x86.
constexpr control_word kFlushBits = 1ull << 24;
#else
using control_word = unsigned;
inline control_word controlWord()
{
    return 0;
}
inline void setControlWord(control_word) {}
constexpr control_word kFlushBits = 0;
#endif

// Denormals cost many cycles per operation on x86; flushing them keeps silence as cheap as
// signal, and the same flush on every processor keeps the results the same. The caller's control
// word is restored on the way out, its status flags too. Writing the word costs several
// nanoseconds (on x86 it holds up the floating-point pipeline, and a read right after a write
// waits for it), so a caller that flushes already has its word read again and written back only
// when the block changed its flags; any other caller's is written twice, flushed and restored.
class flush_denormals {
public:
    flush_denormals() : saved(controlWord()), wrote((saved & kFlushBits) != kFlushBits)
    {
        if (wrote)
            setControlWord(saved | kFlushBits);
    }
    ~flush_denormals()
    {
        if (wrote || controlWord() != saved)
            setControlWord(saved);
    }
    flush_denormals(const flush_denormals &) = delete;
    flush_denormals &operator=(const flush_denormals &) = delete;

private:
    control_word saved;
    bool wrote; // the flush bits were set here
};

} // namespace tube_float
