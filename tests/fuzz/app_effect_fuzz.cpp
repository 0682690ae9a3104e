// libFuzzer target: random host traffic (opcodes, indices, values, texts, audio blocks) against
// a live effect through its AEffect record, with every pointer argument a valid, exactly sized
// object. The sanitizers catch memory and undefined-behaviour faults; the target itself checks
// the output range, the peaks and the length of every text written.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/recording_host.h"
#include "vst2/app_effect.h"

namespace {

// This is both the length of each channel buffer in processOne and the longest block it asks for,
// so a valid block never reaches past its buffer.
constexpr int kMaxFrames = 512;
constexpr int kMaxSteps = 200;
// processOne compares with a strict greater-than, so a sample of exactly this size still passes.
constexpr float kOutputLimit = 0.9999f;
constexpr size_t kParamTextRoom = 64; // what hosts give for parameter texts
constexpr size_t kVendorTextRoom = kVstMaxVendorStrLen + 1;
constexpr size_t kOpaqueRoom = 1024; // for structures this interface leaves to the plug-in

[[noreturn]] void fail(const char *what, double value)
{
    std::fprintf(stderr, "app_effect_fuzz: %s (%g)\n", what, value);
    std::abort();
}

// One branch stays within -2 to 12, where off-by-one errors around small tables show; the other
// gives any 32-bit value, for indices far outside them.
VstInt32 pickIndex(FuzzedDataProvider &in)
{
    return in.ConsumeBool() ? in.ConsumeIntegralInRange<VstInt32>(-2, 12)
                            : in.ConsumeIntegral<VstInt32>();
}

// One of four sources is chosen: 0 to 1, a little outside that range, a fixed special value, or
// the whole finite range. NaN and the infinities come from the table alone, because the provider's
// own floats are finite.
float pickFloat(FuzzedDataProvider &in)
{
    static const float specials[] = {0.f,
                                     -0.f,
                                     1.f,
                                     0.5f,
                                     std::numeric_limits<float>::quiet_NaN(),
                                     std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity(),
                                     std::numeric_limits<float>::max(),
                                     std::numeric_limits<float>::denorm_min(),
                                     -1e10f,
                                     1e10f};
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
        return in.ConsumeProbability<float>();
    case 1:
        return in.ConsumeFloatingPointInRange(-2.f, 3.f);
    case 2:
        return specials[in.ConsumeIntegralInRange<size_t>(0, sizeof specials / sizeof specials[0] -
                                                                 1)];
    default:
        return in.ConsumeFloatingPoint<float>();
    }
}

// An exactly sized, writable text buffer holding a terminated string from the input.
std::unique_ptr<char[]> pickText(FuzzedDataProvider &in, size_t maxLength = 96)
{
    const std::string s = in.ConsumeRandomLengthString(maxLength);
    // The allocation has no slack behind the terminator, so a read past it leaves the heap block
    // and a sanitizer can see it. If the draw holds a zero byte, the bytes after it are copied
    // too, and a reader of the C string sees the shorter text.
    std::unique_ptr<char[]> text(new char[s.size() + 1]);
    std::memcpy(text.get(), s.c_str(), s.size() + 1); // stops at the first zero byte inside
    return text;
}

// Runs one opcode that writes a text, into a buffer of exactly the given size.
void textOpcode(AEffect *e, VstInt32 opcode, VstInt32 index, VstIntPtr value, size_t room)
{
    std::unique_ptr<char[]> buf(new char[room]);
    // Zeroing first means an opcode that writes nothing leaves an empty text and passes. The check
    // fails when all of the room is filled with nonzero bytes.
    std::memset(buf.get(), 0, room);
    e->dispatcher(e, opcode, index, value, buf.get(), 0);
    if (std::memchr(buf.get(), 0, room) == nullptr)
        fail("text without terminator", opcode);
}

// Works like textOpcode, but with value 0 and no extra byte for the terminator: kVstMaxProgNameLen
// has to cover the name and its zero, whereas kVendorTextRoom adds one.
void checkProgramName(AEffect *e, VstInt32 opcode, VstInt32 index)
{
    std::unique_ptr<char[]> buf(new char[kVstMaxProgNameLen]);
    std::memset(buf.get(), 0, kVstMaxProgNameLen);
    e->dispatcher(e, opcode, index, 0, buf.get(), 0);
    if (std::memchr(buf.get(), 0, kVstMaxProgNameLen) == nullptr)
        fail("program name without terminator", opcode);
}

// A dispatcher call with arguments that fit the opcode. effClose is left for the end, and
// effEditOpen, whose pointer is a window of the host's, is never sent.
void dispatchOne(AEffect *e, FuzzedDataProvider &in)
{
    VstInt32 opcode = in.ConsumeIntegralInRange<VstInt32>(-4, 90);
    // effClose deletes the effect, and the loop in LLVMFuzzerTestOneInput would go on using it;
    // effIdle is sent instead.
    if (opcode == effClose || opcode == effEditOpen)
        opcode = effIdle;
    const VstInt32 index = pickIndex(in);
    const VstIntPtr value = in.ConsumeBool() ? in.ConsumeIntegralInRange<VstIntPtr>(-2, 12)
                                             : in.ConsumeIntegral<VstIntPtr>();
    const float opt = pickFloat(in);

    switch (opcode) {
    case effSetProgramName:
    case effString2Parameter:
    case effCanDo: {
        std::unique_ptr<char[]> text = pickText(in);
        e->dispatcher(e, opcode, index, value, in.ConsumeBool() ? text.get() : nullptr, opt);
        break;
    }
    case effGetProgramName:
    case effGetProgramNameIndexed:
        checkProgramName(e, opcode, index);
        break;
    case effGetParamLabel:
    case effGetParamDisplay:
    case effGetParamName:
        textOpcode(e, opcode, index, value, kParamTextRoom);
        break;
    case effGetEffectName:
    case effGetVendorString:
    case effGetProductString:
    case effShellGetNextPlugin:
        textOpcode(e, opcode, index, value, kVendorTextRoom);
        break;
    case effGetErrorText:
        textOpcode(e, opcode, index, value, 256);
        break;
    case effEditGetRect: {
        ERect *rect = nullptr;
        e->dispatcher(e, opcode, index, value, &rect, opt);
        // The pointer starts as null, so an effect that sets no rectangle passes. An empty
        // rectangle passes too; only reversed edges fail.
        if (rect && (rect->right < rect->left || rect->bottom < rect->top))
            fail("editor rectangle", rect->right);
        break;
    }
    case effGetChunk: {
        void *chunk = nullptr;
        const VstIntPtr size = e->dispatcher(e, opcode, index, value, &chunk, opt);
        // Size 0 with a null pointer is a valid answer. The block is not freed here.
        if (size != 0 && !chunk)
            fail("chunk size without chunk", static_cast<double>(size));
        break;
    }
    case effSetChunk: {
        std::vector<uint8_t> chunk = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange(0, 256));
        // The added zero byte keeps the vector from being empty, so data() points at a real byte
        // and the size passed runs from 1 to 257.
        chunk.push_back(0);
        e->dispatcher(e, opcode, index, static_cast<VstIntPtr>(chunk.size()), chunk.data(), opt);
        break;
    }
    case effSetSpeakerArrangement: {
        VstSpeakerArrangement arr[2] = {};
        // The type and the channel count are drawn independently, so they may contradict each
        // other, and the effect has to cope with that.
        for (VstSpeakerArrangement &a : arr) {
            a.type = in.ConsumeBool() ? in.ConsumeIntegralInRange<VstInt32>(-3, 12)
                                      : in.ConsumeIntegral<VstInt32>();
            a.numChannels = in.ConsumeIntegralInRange<VstInt32>(0, 8);
        }
        const bool withIn = in.ConsumeBool(), withOut = in.ConsumeBool();
        // The input arrangement travels in value and the output one in the pointer argument.
        // Either can be missing, which gives four combinations.
        e->dispatcher(e, opcode, index, withIn ? reinterpret_cast<VstIntPtr>(&arr[0]) : 0,
                      withOut ? &arr[1] : nullptr, opt);
        break;
    }
    case effGetSpeakerArrangement: {
        VstSpeakerArrangement *arr[2] = {nullptr, nullptr};
        e->dispatcher(e, opcode, index, reinterpret_cast<VstIntPtr>(&arr[0]), &arr[1], opt);
        break;
    }
    default: {
        // Every other opcode takes no pointer or one to a structure of its own: give it a
        // large zeroed block (an event list with no events, empty properties).
        std::unique_ptr<uint8_t[]> opaque(new uint8_t[kOpaqueRoom]());
        e->dispatcher(e, opcode, index, value, in.ConsumeBool() ? opaque.get() : nullptr, opt);
        break;
    }
    }
}

// Runs one block and checks what it left behind: the range of the samples inside the block, and
// that nothing else was touched. Frame counts may be zero or negative, and then the whole of
// output 1 has to stay as it was.
void processOne(app_effect &fx, FuzzedDataProvider &in)
{
    AEffect *e = fx.getAeffect();
    const VstInt32 frames = in.ConsumeBool() ? in.ConsumeIntegralInRange(0, kMaxFrames)
                                             : in.ConsumeIntegralInRange(-8, 8);
    std::vector<float> buf[4];
    for (std::vector<float> &b : buf)
        b.assign(kMaxFrames, 0.f);
    const int filled = in.ConsumeIntegralInRange(0, kMaxFrames);
    // Samples alternate between the two inputs: i = 0 goes to buf[0][0], i = 1 to buf[1][0], and
    // the last possible one, i = 511, to buf[1][255]. The second half of both inputs therefore
    // stays silent.
    for (int i = 0; i < filled; ++i)
        buf[i % 2][i / 2] =
            in.ConsumeBool() ? pickFloat(in) : in.ConsumeFloatingPointInRange(-4.f, 4.f);
    for (int c = 2; c < 4; ++c)
        buf[c].assign(kMaxFrames, 0.25f);
    const bool inPlace = in.ConsumeBool();
    float *inputs[2] = {buf[0].data(), buf[1].data()};
    float *outputs[2] = {buf[2].data(), buf[3].data()};
    float **out = inPlace ? inputs : outputs;
    // A copy taken before the call, from whichever buffer serves as output 2; in place, that is
    // the second input.
    const std::vector<float> second(out[1], out[1] + kMaxFrames);
    const bool stereoOut = fx.state().secondOutputConnected.load();

    e->processReplacing(e, inputs, out, frames);

    for (int i = 0; i < frames; ++i) {
        const float s = out[0][i];
        // The isfinite test is needed beside the limit, since a comparison with NaN is false and
        // would let it through.
        if (!std::isfinite(s) || std::fabs(s) > kOutputLimit)
            fail("output 1 out of range", s);
        if (stereoOut && (!std::isfinite(out[1][i]) || std::fabs(out[1][i]) > kOutputLimit))
            fail("output 2 out of range", out[1][i]);
    }
    // Comparing bytes rather than floats matters in place, where the buffer may hold NaN from
    // pickFloat, which is unequal to itself.
    if (!stereoOut && std::memcmp(second.data(), out[1], sizeof(float) * kMaxFrames) != 0)
        fail("output 2 written while unused", 0);
    // In place, the tail holds input samples and not the 0.25 marker, so it cannot be checked this
    // way. With frames = -3 the scan starts at 0; with 512 it has nothing to look at.
    if (!inPlace)
        for (int i = frames > 0 ? frames : 0; i < kMaxFrames; ++i)
            if (out[0][i] != 0.25f)
                fail("output 1 written past the block", i);
}

} // namespace

// Each input gets a fresh effect, so a failure can be replayed from its bytes alone. Steps run
// until the bytes or the step limit are used up.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    app_effect *fx = new app_effect(test_support::versionOnlyHost);
    AEffect *e = fx->getAeffect();
    for (int step = 0; step < kMaxSteps && in.remaining_bytes() > 0; ++step) {
        switch (in.ConsumeIntegralInRange(0, 5)) {
        case 0:
        case 1:
            dispatchOne(e, in);
            break;
        case 2:
            e->setParameter(e, pickIndex(in), pickFloat(in));
            break;
        case 3:
            e->getParameter(e, pickIndex(in));
            break;
        case 4:
            processOne(*fx, in);
            break;
        default: {
            double inPeak = -1, outPeak = -1;
            fx->readPeaks(inPeak, outPeak);
            // The negated comparisons also catch NaN, and the starting value of -1 catches a peak
            // that readPeaks did not set.
            if (!(inPeak >= 0) || !(outPeak >= 0))
                fail("peak", inPeak < 0 ? inPeak : outPeak);
            break;
        }
        }
    }
    e->dispatcher(e, effClose, 0, 0, nullptr, 0); // deletes the effect
    return 0;
}
