// hq_voice_avx2: the oversampled processor's engine loop in 256-bit registers (compiled with
// -mavx2), two frames of both channels per operation; run only where the processor has AVX2.
#define TUBE_HQ_WIDTH 4
#define TUBE_HQ_ENTRY runAvx2
#include "engine/hq_voice_body.h"
