// block_loop_avx2: the block loop in 256-bit registers (compiled with -mavx2), four frames of a
// channel per operation; run only where the processor has AVX2.
#define TUBE_BLOCK_WIDTH 4
#define TUBE_BLOCK_ENTRY runAvx2
#include "engine/block_loop_body.h"
