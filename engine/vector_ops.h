// vector_ops: the vector types and small operations that the wide loops share
// (engine/block_loop_body.h, engine/hq_voice_body.h), written once over the compiler's vector
// extensions. The including file defines W, the doubles per vector, in a namespace of internal
// linkage and includes this file inside it, after <cstdint>: each file compiled for another
// instruction set gets its own copies, which the linker never merges with another file's.
// Threads: [audio].

typedef double vd __attribute__((vector_size(8 * W)));
typedef int64_t vi __attribute__((vector_size(8 * W)));
typedef float vf __attribute__((vector_size(4 * W)));
typedef double d2 __attribute__((vector_size(16)));
typedef int64_t i2 __attribute__((vector_size(16)));

inline vd splat(double v)
{
    vd r;
    for (int k = 0; k < W; ++k)
        r[k] = v;
    return r;
}

// mask ? a : b, lane by lane.
template <class V, class I> inline V select(I mask, V a, V b)
{
    return (V)((mask & (I)a) | (~mask & (I)b));
}
// a > b ? a : b and a < b ? a : b: the second operand when the comparison fails (on NaN too),
// written as a comparison and a select.
inline vd selectMax(vd a, vd b)
{
    return select((vi)(a > b), a, b);
}
inline vd selectMin(vd a, vd b)
{
    return select((vi)(a < b), a, b);
}
inline vd absolute(vd v)
{
    return (vd)((vi)v & ~(vi)splat(-0.0));
}
inline vd zeroNaN(vd v)
{
    return (vd)((vi)v & (vi)(v == v));
}

inline vd load(const double *p)
{
    vd v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}
inline void store(double *p, vd v)
{
    __builtin_memcpy(p, &v, sizeof v);
}
inline d2 load2(const double *p)
{
    d2 v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}
inline void store2(double *p, d2 v)
{
    __builtin_memcpy(p, &v, sizeof v);
}
// count floats (1 to W) made double; lanes past count are 0.
inline vd loadFloats(const float *p, int32_t count)
{
    vf f;
    if (count >= W) {
        __builtin_memcpy(&f, p, sizeof f);
    } else {
        f = vf{};
        for (int32_t k = 0; k < count; ++k)
            f[k] = p[k];
    }
    return __builtin_convertvector(f, vd);
}
// The first count lanes (1 to W) rounded to float.
inline void storeFloats(float *p, vd v, int32_t count)
{
    const vf f = __builtin_convertvector(v, vf);
    if (count >= W) {
        __builtin_memcpy(p, &f, sizeof f);
    } else {
        for (int32_t k = 0; k < count; ++k)
            p[k] = f[k];
    }
}
// The largest lane, merged from the first (the lanes hold no NaN).
inline double highest(vd v)
{
    double m = v[0];
    for (int k = 1; k < W; ++k)
        m = v[k] > m ? v[k] : m;
    return m;
}
