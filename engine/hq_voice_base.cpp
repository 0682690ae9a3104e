// hq_voice_base: the oversampled processor's engine loop in 128-bit registers (SSE2 on x86, NEON
// or scalar code elsewhere), and the choice of path.
#define TUBE_HQ_WIDTH 2
#define TUBE_HQ_ENTRY runBase
#include "engine/hq_voice_body.h"

#include "engine/block_loop.h"

tube_hq_voice::loop_fn tube_hq_voice::loopFor(int32_t)
{
#if TUBE_BLOCK_X86
    return tube_block::versionFor(tube_block::active(), runBase, runAvx2, runAvx512);
#else
    return runBase;
#endif
}
