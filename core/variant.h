// The plug-in variant a library is compiled for: "OrvelleTube" over tube_engine, or
// "OrvelleTube HQ" over the oversampled tube_engine_hq (TUBE_VARIANT_HQ, defined by the HQ
// model library tube_model_hq for everything that links it). The HQ variant adds one parameter
// at the end, the oversampling factor, and has its own identity (core/plugin_info.h).
// Threads: [any] throughout: types, constants and reads of whole values.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/tube_engine.h"

#if defined(TUBE_VARIANT_HQ)
#include "engine/tube_engine_hq.h"
using variant_engine = tube_engine_hq;
constexpr bool kOversampledVariant = true;
#else
using variant_engine = tube_engine;
constexpr bool kOversampledVariant = false;
#endif

// The output's delay in host samples: none for tube_engine.
inline int32_t engineLatency(const tube_engine &)
{
    return 0;
}

#if defined(TUBE_VARIANT_HQ)
// The oversampled engine's delay at the factor set.
inline int32_t engineLatency(const tube_engine_hq &engine)
{
    return engine.latency();
}

// The longest delay of any factor (for a host's range of the delay).
inline int32_t longestEngineLatency()
{
    int32_t longest = 0;
    for (int32_t index = 0; index < tube_oversampling::kMaxStages; ++index)
        longest = std::max(longest, tube_engine_hq::latencyOf(index));
    return longest;
}
#else
inline int32_t longestEngineLatency()
{
    return 0;
}
#endif
