// vst3_hq_test: the OrvelleTubeHQ.vst3 bundle through its factory as a VST 3 host loads it
// (natively and under Wine): its own class ID, the factor after the six parameters (then the
// bypass and the preset), its delay through getLatencySamples with a restart asked for when the
// factor moves it, and renders equal to the HQ VST 2 file's at four rates.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/hq_reference.h"
#include "tests/support/recording_host.h"
#include "tests/vst3/vst3_host.h"
#include "vst2/aeffect.h"

namespace {

using namespace vst3_host;

// Both the ID and the index of the factor: the tests pass it as a parameter ID and also read the
// info at index 6.
constexpr v3_param_id kOversampling = 6;

// The static locals load the module once, on the first call, and keep it for the whole run. A
// failed load is not retried but is reported again on each call, and the file is returned even so,
// which is why the constructor below checks the factory for null.
module_file &bundle()
{
    static module_file file;
    static bool loaded = file.load(module_file::executableDir() +
                                   "../vst3/OrvelleTubeHQ.vst3/Contents/" TUBE_VST3_ARCH
                                   "/OrvelleTubeHQ" TUBE_VST3_SUFFIX);
    if (!loaded)
        ADD_FAILURE() << file.error();
    return file;
}

// "VST", "OrTH", "orvelletu", in this platform's order.
void classId(v3_tuid cid)
{
    const uint8_t textOrder[16] = {'V', 'S', 'T', 'O', 'r', 'T', 'H', 'o',
                                   'r', 'v', 'e', 'l', 'l', 'e', 't', 'u'};
#if V3_COM_COMPAT
    // COM layout stores the first four bytes reversed and the next two pairs swapped, the last
    // eight as written. So "VSTOrTHo" becomes "OTSVTroH" here, and the factory finds the class
    // only under those bytes.
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
#else
    const int order[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
#endif
    for (int i = 0; i < 16; ++i)
        cid[i] = static_cast<char>(textOrder[order[i]]);
}

// One plug-in object held through three interface pointers, each with its own reference that the
// destructor gives back.
struct instance {
    instance()
    {
        v3_plugin_factory **f = bundle().factory();
        v3_tuid cid;
        classId(cid);
        void *obj = nullptr;
        if (f && v3_cpp_obj(f)->create_instance(f, cid, v3_component_iid, &obj) == V3_OK)
            component = static_cast<v3_component **>(obj);
        // A constructor cannot stop a test with a fatal assertion, so the failure is only recorded
        // and the pointers stay null. Each test therefore checks the component before using the
        // instance.
        if (!component) {
            ADD_FAILURE() << "no instance of the HQ class ID";
            return;
        }
        EXPECT_EQ(v3_cpp_obj_initialize(component, nullptr), V3_OK);
        v3_cpp_obj_query_interface(component, v3_audio_processor_iid, &processor);
        v3_cpp_obj_query_interface(component, v3_edit_controller_iid, &controller);
        // Connected before a test sets anything, so that every restart request lands in the
        // handler's call list.
        v3_cpp_obj(controller)->set_component_handler(controller, handler.host());
    }
    // The handler is detached while it still exists, since members are destroyed only after this
    // body. Terminating comes before the last reference to the component is dropped.
    ~instance()
    {
        if (!component)
            return;
        v3_cpp_obj(component)->set_active(component, false);
        v3_cpp_obj_unref(processor);
        v3_cpp_obj(controller)->set_component_handler(controller, nullptr);
        v3_cpp_obj_unref(controller);
        v3_cpp_obj_terminate(component);
        v3_cpp_obj_unref(component);
    }
    // The order matters: arrangement and setup have to come before activation, because a rate set
    // on an active plug-in waits for the next activation. Blocks may hold up to 4096 frames.
    void start(double rate)
    {
        v3_speaker_arrangement stereo = V3_SPEAKER_L | V3_SPEAKER_R;
        v3_cpp_obj(processor)->set_bus_arrangements(processor, &stereo, 1, &stereo, 1);
        v3_process_setup s{V3_REALTIME, V3_SAMPLE_32, 4096, rate};
        v3_cpp_obj(processor)->setup_processing(processor, &s);
        v3_cpp_obj(component)->set_active(component, true);
        v3_cpp_obj(processor)->set_processing(processor, true);
    }
    void process(float **in, float **out, int32_t frames)
    {
        processBlock(processor, in, 2, out, 2, frames);
    }
    // Writes through the controller, not as a point of a block, so a change can be observed
    // without processing any audio.
    void set(v3_param_id id, double normalized)
    {
        v3_cpp_obj(controller)->set_parameter_normalised(controller, id, normalized);
    }
    uint32_t latency() { return v3_cpp_obj(processor)->get_latency_samples(processor); }

    component_handler handler;
    v3_component **component = nullptr;
    v3_audio_processor **processor = nullptr;
    v3_edit_controller **controller = nullptr;
};

TEST(Vst3Hq, ItsOwnClassIdAndTheFactorAfterTheSix)
{
    instance p;
    ASSERT_NE(p.component, nullptr);
    EXPECT_EQ(v3_cpp_obj(p.controller)->get_parameter_count(p.controller), 9)
        << "seven, the bypass and the preset";
    v3_param_info info{};
    ASSERT_EQ(v3_cpp_obj(p.controller)->get_parameter_info(p.controller, 6, &info), V3_OK);
    EXPECT_EQ(info.param_id, kOversampling);
    // Three steps make four positions, 0, 1/3, 2/3 and 1, for 2x, 4x, 8x and 16x.
    EXPECT_EQ(info.step_count, 3);
    EXPECT_FLOAT_EQ(static_cast<float>(info.default_normalised_value), 1 / 3.f) << "4x";
    // The factor takes index 6, so the bypass follows at 7.
    ASSERT_EQ(v3_cpp_obj(p.controller)->get_parameter_info(p.controller, 7, &info), V3_OK);
    EXPECT_EQ(info.param_id, 7u);
    EXPECT_TRUE(info.flags & V3_PARAM_IS_BYPASS);
    v3_str_128 text{};
    ASSERT_EQ(v3_cpp_obj(p.controller)
                  ->get_parameter_string_for_value(p.controller, kOversampling, 1.0 / 3, text),
              V3_OK);
    EXPECT_EQ(text[0], '4');
    EXPECT_EQ(text[1], 'x');
}

TEST(Vst3Hq, LatencyFollowsTheFactorAndTheHostIsAskedToRestart)
{
    instance p;
    ASSERT_NE(p.component, nullptr);
    p.start(44100);
    EXPECT_EQ(p.latency(), 62u) << "the default, 4x";
    p.set(kOversampling, 2.0 / 3); // 8x: a longer delay
    // 8 is the VST 3 restart flag for a changed latency. The new delay is readable at once,
    // without a block or a new activation.
    EXPECT_EQ(p.handler.calls, std::vector<std::string>{"restart 8"});
    EXPECT_EQ(p.latency(), 63u);
    p.set(kOversampling, 1.0); // 16x: the same delay
    // The count stays at one because the request depends on the delay, not on the factor: 8x and
    // 16x both give 63 samples.
    EXPECT_EQ(p.handler.calls.size(), 1u);
    p.set(kOversampling, 0.0); // 2x
    EXPECT_EQ(p.handler.calls, (std::vector<std::string>{"restart 8", "restart 8"}));
    EXPECT_EQ(p.latency(), 59u);
    p.set(kOversampling, 0.0);
    EXPECT_EQ(p.handler.calls.size(), 2u) << "no second restart for the delay already reported";
}

TEST(Vst3Hq, RendersEqualTheVst2FilesAtFourRates)
{
    ASSERT_TRUE(test_support::hqVst2Module().entry()) << test_support::hqVst2Module().error();
    test_support::recording_host vst2Host;
    // Four whole blocks, so the loop below needs no shorter last one.
    constexpr int32_t kFrames = 2048, kBlock = 512;
    for (double rate : {44100.0, 48000.0, 96000.0, 192000.0}) {
        for (int position = 0; position < 4; ++position) {
            SCOPED_TRACE(std::to_string(rate) + " Hz, position " + std::to_string(position));
            // A new instance for each rate and factor, so no filter state or earlier setting
            // reaches the next comparison.
            instance p;
            ASSERT_NE(p.component, nullptr);
            p.set(1, 0.75);
            p.set(3, 0.5);
            // The VST 3 side takes the normalized value and the reference the position itself:
            // position 2 is 2/3, which is 8x.
            p.set(kOversampling, position / 3.0);
            p.start(rate);
            AEffect *e = test_support::openHqReference(rate, kBlock, position);
            ASSERT_NE(e, nullptr);
            std::vector<float> in[2], a[2], b[2];
            test_support::sineInput(in, kFrames, 0.06);
            for (int c = 0; c < 2; ++c) {
                a[c].assign(kFrames, 0.f);
                b[c].assign(kFrames, 0.f);
            }
            for (int32_t at = 0; at < kFrames; at += kBlock) {
                float *ins[2] = {in[0].data() + at, in[1].data() + at};
                float *outA[2] = {a[0].data() + at, a[1].data() + at};
                float *outB[2] = {b[0].data() + at, b[1].data() + at};
                p.process(ins, outA, kBlock);
                e->processReplacing(e, ins, outB, kBlock);
            }
            // Compared exactly, with no tolerance and from the first frame, so a delay differing
            // by one sample would fail too.
            EXPECT_EQ(a[0], b[0]);
            EXPECT_EQ(a[1], b[1]);
            e->dispatcher(e, effClose, 0, 0, nullptr, 0);
        }
    }
}

} // namespace
