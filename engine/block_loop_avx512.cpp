// block_loop_avx512: the block loop in 512-bit registers (compiled with -mavx512f), eight frames
// of a channel per operation; run only where the processor has AVX-512.
#define TUBE_BLOCK_WIDTH 8
#define TUBE_BLOCK_ENTRY runAvx512
#include "engine/block_loop_body.h"
