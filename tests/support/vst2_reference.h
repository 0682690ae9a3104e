// The VST 2 build as the reference every format's renders are compared with: the plug-in file
// beside the test program, loaded as a host loads it, rendered at a rate, on its channels, with
// parameter changes at their frames; and the comparison of two renders, bit for bit.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/plugin_info.h"
#include "vst2/aeffect.h"
#include "vst2/host/plugin_file.h"

namespace test_support {

// Two channels of a render, of equal length.
struct stereo {
    std::vector<float> ch[2];
};

// A host's write of a normalized value at a frame of the whole signal.
struct change {
    int32_t frame;
    uint32_t id;
    float value;
};

inline VstIntPtr VSTCALLBACK referenceHost(AEffect *, VstInt32 opcode, VstInt32, VstIntPtr, void *,
                                           float)
{
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

// The VST 2 file of this build, loaded once (a failure is the test's).
inline plugin_file &vst2Module()
{
    static plugin_file file;
    static bool loaded =
        file.load(plugin_file::executableDir() + plugin_file::moduleFileName(TUBE_PLUGIN_NAME));
    if (!loaded)
        ADD_FAILURE() << file.error();
    return file;
}

// The VST 2 build at a rate and on its channels, in blocks of `block` frames split where the
// changes fall, each change written by setParameter. A mono output's second channel is silent.
inline stereo vst2Render(const stereo &in, double rate, int32_t inChannels, int32_t outChannels,
                         int32_t block, const std::vector<change> &changes)
{
    AEffect *fx = vst2Module().entry()(referenceHost);
    auto dispatch = [fx](VstInt32 op, VstInt32 index = 0, VstIntPtr value = 0, void *ptr = nullptr,
                         float opt = 0) { return fx->dispatcher(fx, op, index, value, ptr, opt); };
    dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
    dispatch(effSetBlockSize, 0, block);
    VstSpeakerArrangement ia{}, oa{};
    ia.type = inChannels == 2 ? kSpeakerArrStereo : kSpeakerArrMono;
    ia.numChannels = inChannels;
    oa.type = outChannels == 2 ? kSpeakerArrStereo : kSpeakerArrMono;
    oa.numChannels = outChannels;
    dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&ia), &oa);
    dispatch(effMainsChanged, 0, 1);
    const int32_t frames = static_cast<int32_t>(in.ch[0].size());
    stereo src = in, out;
    if (inChannels == 1)
        src.ch[1].assign(static_cast<size_t>(frames), 0.f);
    out.ch[0].assign(static_cast<size_t>(frames), 0.f);
    out.ch[1].assign(static_cast<size_t>(frames), 0.f);
    size_t next = 0;
    for (int32_t done = 0; done < frames;) {
        while (next < changes.size() && changes[next].frame <= done) {
            fx->setParameter(fx, static_cast<VstInt32>(changes[next].id), changes[next].value);
            ++next;
        }
        int32_t end = std::min(frames, (done / block + 1) * block);
        if (next < changes.size() && changes[next].frame < end)
            end = changes[next].frame;
        float *ins[2] = {src.ch[0].data() + done, src.ch[1].data() + done};
        float *outs[2] = {out.ch[0].data() + done, out.ch[1].data() + done};
        fx->processReplacing(fx, ins, outs, end - done);
        done = end;
    }
    dispatch(effMainsChanged, 0, 0);
    dispatch(effClose);
    if (outChannels == 1)
        out.ch[1].assign(static_cast<size_t>(frames), 0.f);
    return out;
}

// "" when two renders are the same bits, else how many samples differ and the first frame.
inline std::string differences(const stereo &a, const stereo &b)
{
    size_t count = 0, first = 0;
    for (int c = 0; c < 2; ++c) {
        if (a.ch[c].size() != b.ch[c].size())
            return "lengths differ";
        for (size_t i = 0; i < a.ch[c].size(); ++i)
            if (std::memcmp(&a.ch[c][i], &b.ch[c][i], sizeof(float)) != 0 && count++ == 0)
                first = i;
    }
    return count == 0 ? ""
                      : std::to_string(count) + " samples, first at frame " + std::to_string(first);
}

} // namespace test_support
