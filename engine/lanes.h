// lanes: the two-lane double arithmetic of the engine's block loop (lane 0 channel 1, lane 1
// channel 2), chosen when the engine is compiled. On x86 each operation is one SSE2 instruction;
// on other processors the same operation is written with the compiler's vector extensions (NEON
// on ARM64, plain scalar code where a processor has no vector unit), and gives SSE2's result to
// the bit: IEEE arithmetic in each lane, comparisons false on NaN, and min and max returning
// their second operand whenever the comparison fails (on NaN, and for +0 against -0).
// Threads: [any] throughout: pure functions.
#pragma once

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define TUBE_LANES_SSE2 1
#include <emmintrin.h>
#else
#define TUBE_LANES_SSE2 0
#include <cstdint>
#endif

namespace tube_lanes {

#if TUBE_LANES_SSE2

using pair = __m128d;

inline pair splat(double v)
{
    return _mm_set1_pd(v);
}
inline pair make(double lane0, double lane1)
{
    return _mm_set_pd(lane1, lane0);
}
inline double lane0(pair v)
{
    return _mm_cvtsd_f64(v);
}
inline double lane1(pair v)
{
    return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v));
}

inline pair add(pair a, pair b)
{
    return _mm_add_pd(a, b);
}
inline pair sub(pair a, pair b)
{
    return _mm_sub_pd(a, b);
}
inline pair mul(pair a, pair b)
{
    return _mm_mul_pd(a, b);
}
inline pair div(pair a, pair b)
{
    return _mm_div_pd(a, b);
}

// a > b ? a : b and a < b ? a : b, lane by lane.
inline pair maxOf(pair a, pair b)
{
    return _mm_max_pd(a, b);
}
inline pair minOf(pair a, pair b)
{
    return _mm_min_pd(a, b);
}

// Masks: all bits set in a lane where the comparison holds, none elsewhere.
inline pair greater(pair a, pair b)
{
    return _mm_cmpgt_pd(a, b);
}
inline pair ordered(pair v) // not NaN
{
    return _mm_cmpord_pd(v, v);
}
inline pair bitAnd(pair a, pair b)
{
    return _mm_and_pd(a, b);
}
inline pair bitAndNot(pair notThis, pair b) // ~notThis & b
{
    return _mm_andnot_pd(notThis, b);
}
inline pair bitOr(pair a, pair b)
{
    return _mm_or_pd(a, b);
}

// Lane 0 from in1, lane 1 from in2 (0 without a second input), each float made double.
inline pair loadFloats(const float *in1)
{
    return _mm_cvtps_pd(_mm_load_ss(in1));
}
inline pair loadFloats(const float *in1, const float *in2)
{
    return _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(in1), _mm_load_ss(in2)));
}

// Both lanes rounded to float: lane 0 to *out1, lane 1 to *out2.
inline void storeFloats(pair v, float *out1, float *out2)
{
    const __m128 f = _mm_cvtpd_ps(v);
    _mm_store_ss(out1, f);
    _mm_store_ss(out2, _mm_shuffle_ps(f, f, 1));
}
// Lane 0 rounded to float, to *out.
inline void storeFloat(pair v, float *out)
{
    _mm_store_ss(out, _mm_cvtpd_ps(v));
}

// The two floats of an interleaved stereo frame, made double (lane 0 from p[0]), and back.
inline pair loadFrame(const float *p)
{
    return _mm_cvtps_pd(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64 *>(p)));
}
inline void storeFrame(pair v, float *p)
{
    _mm_storel_pi(reinterpret_cast<__m64 *>(p), _mm_cvtpd_ps(v));
}

// The larger lane: lane 0 where it is greater, else lane 1 (also when either is NaN).
inline double highestOfLanes(pair v)
{
    return _mm_cvtsd_f64(_mm_max_sd(v, _mm_unpackhi_pd(v, v)));
}

#else

typedef double pair __attribute__((vector_size(16)));
typedef int64_t pair_bits __attribute__((vector_size(16)));

inline pair splat(double v)
{
    return pair{v, v};
}
inline pair make(double lane0, double lane1)
{
    return pair{lane0, lane1};
}
inline double lane0(pair v)
{
    return v[0];
}
inline double lane1(pair v)
{
    return v[1];
}

inline pair add(pair a, pair b)
{
    return a + b;
}
inline pair sub(pair a, pair b)
{
    return a - b;
}
inline pair mul(pair a, pair b)
{
    return a * b;
}
inline pair div(pair a, pair b)
{
    return a / b;
}

inline pair greater(pair a, pair b)
{
    return (pair)(a > b);
}
inline pair ordered(pair v)
{
    return (pair)(v == v);
}
inline pair bitAnd(pair a, pair b)
{
    return (pair)((pair_bits)a & (pair_bits)b);
}
inline pair bitAndNot(pair notThis, pair b)
{
    return (pair)(~(pair_bits)notThis & (pair_bits)b);
}
inline pair bitOr(pair a, pair b)
{
    return (pair)((pair_bits)a | (pair_bits)b);
}

// As SSE2's max and min: the first operand only where the comparison holds.
inline pair maxOf(pair a, pair b)
{
    const pair takeA = greater(a, b);
    return bitOr(bitAnd(takeA, a), bitAndNot(takeA, b));
}
inline pair minOf(pair a, pair b)
{
    const pair takeA = greater(b, a);
    return bitOr(bitAnd(takeA, a), bitAndNot(takeA, b));
}

inline pair loadFloats(const float *in1)
{
    return pair{static_cast<double>(*in1), 0.0};
}
inline pair loadFloats(const float *in1, const float *in2)
{
    return pair{static_cast<double>(*in1), static_cast<double>(*in2)};
}

inline void storeFloats(pair v, float *out1, float *out2)
{
    *out1 = static_cast<float>(v[0]);
    *out2 = static_cast<float>(v[1]);
}
inline void storeFloat(pair v, float *out)
{
    *out = static_cast<float>(v[0]);
}

inline pair loadFrame(const float *p)
{
    return pair{static_cast<double>(p[0]), static_cast<double>(p[1])};
}
inline void storeFrame(pair v, float *p)
{
    p[0] = static_cast<float>(v[0]);
    p[1] = static_cast<float>(v[1]);
}

inline double highestOfLanes(pair v)
{
    return v[0] > v[1] ? v[0] : v[1];
}

#endif

// mask ? a : b, lane by lane.
inline pair select(pair mask, pair a, pair b)
{
    return bitOr(bitAnd(mask, a), bitAndNot(mask, b));
}

inline pair absolute(pair v)
{
    return bitAndNot(splat(-0.0), v);
}

} // namespace tube_lanes
