// hq_voice_avx512: the oversampled processor's engine loop in 512-bit registers (compiled with
// -mavx512f), four frames of both channels per operation; run only where the processor has
// AVX-512.
#define TUBE_HQ_WIDTH 8
#define TUBE_HQ_ENTRY runAvx512
#include "engine/hq_voice_body.h"
