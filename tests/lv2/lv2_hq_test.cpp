// lv2_hq_test: the OrvelleTube HQ bundle through lilv, as LV2 hosts load it: its own URIs, its
// factor as a control input, its delay on a latency output (lv2:reportsLatency) that follows the
// factor, and renders equal to the HQ VST 2 file's bit for bit at four sample rates.
#include <gtest/gtest.h>
#include <lilv/lilv.h>

#include <string>
#include <vector>

#include "lv2/lv2_ports.h"
#include "tests/support/hq_reference.h"
#include "tests/support/lv2_world.h"
#include "tests/support/recording_host.h"
#include "vst2/aeffect.h"

namespace {

using namespace lv2port;

using test_support::lv2_world;

lv2_world &world()
{
    static lv2_world w(TUBE_LV2_HQ_BUNDLE);
    return w;
}

TEST(Lv2Hq, BothPluginsUnderTheirOwnUrisWithTheFactorAndALatencyPort)
{
    EXPECT_STREQ(kStereoUri, "urn:orvelle:tube-hq");
    EXPECT_STREQ(kMonoUri, "urn:orvelle:tube-hq:mono");
    for (const char *uri : {kStereoUri, kMonoUri}) {
        SCOPED_TRACE(uri);
        const LilvPlugin *p = world().plugin(uri);
        ASSERT_NE(p, nullptr);
        const bool stereo = std::string(uri) == kStereoUri;
        EXPECT_EQ(lilv_plugin_get_num_ports(p), portCount(stereo));
        LilvNode *symbol = lilv_new_string(world().world, "oversampling");
        const LilvPort *factor = lilv_plugin_get_port_by_symbol(p, symbol);
        lilv_node_free(symbol);
        ASSERT_NE(factor, nullptr);
        EXPECT_EQ(lilv_port_get_index(p, factor), 5u);
        LilvScalePoints *points = lilv_port_get_scale_points(p, factor);
        EXPECT_EQ(lilv_scale_points_size(points), 4u);
        lilv_scale_points_free(points);
        EXPECT_TRUE(lilv_plugin_has_latency(p));
        EXPECT_EQ(lilv_plugin_get_latency_port_index(p), kLatencyPort);
        LilvNode *name = lilv_plugin_get_name(p);
        EXPECT_EQ(std::string(lilv_node_as_string(name)),
                  stereo ? "OrvelleTube HQ" : "OrvelleTube HQ Mono");
        lilv_node_free(name);
    }
}

// The stereo plug-in instantiated at a rate (null if it is not), every control input at its
// described default, every output port into controls (kFirstAudioPort of them: -1 until the
// plug-in writes one) and the host's bypass into enabled (1: off).
LilvInstance *instantiate(const LilvPlugin *plugin, double rate, std::vector<float> &controls,
                          float &enabled)
{
    std::vector<float> defaults(portCount(true));
    lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
    LilvInstance *instance = lilv_plugin_instantiate(plugin, rate, nullptr);
    if (!instance)
        return nullptr;
    for (uint32_t p = 0; p < kFirstAudioPort; ++p) {
        controls[p] = p < kNumControlInputs ? defaults[p] : -1.f;
        lilv_instance_connect_port(instance, p, &controls[p]);
    }
    lilv_instance_connect_port(instance, enabledPort(true), &enabled);
    return instance;
}

// At each rate and factor, drive 9 dB and voicing C on the ports: the latency output reports
// what the VST 2 file reports, and the stereo render equals the VST 2 file's bit for bit.
TEST(Lv2Hq, LatencyFollowsTheFactorAndRendersEqualTheVst2Files)
{
    ASSERT_TRUE(test_support::hqVst2Module().entry()) << test_support::hqVst2Module().error();
    test_support::recording_host host;
    const LilvPlugin *plugin = world().plugin(kStereoUri);
    ASSERT_NE(plugin, nullptr);
    constexpr uint32_t kFrames = 3000, kBlock = 500;
    for (double rate : {44100.0, 48000.0, 96000.0, 192000.0}) {
        for (int position = 0; position < 4; ++position) {
            SCOPED_TRACE(std::to_string(rate) + " Hz, position " + std::to_string(position));
            std::vector<float> in[2], lv2Out[2], vstOut[2];
            test_support::sineInput(in, kFrames, 0.05);
            for (int c = 0; c < 2; ++c) {
                lv2Out[c].assign(kFrames, 0.f);
                vstOut[c].assign(kFrames, 0.f);
            }
            std::vector<float> controls(kFirstAudioPort, 0.f);
            float enabled = 1.f;
            LilvInstance *instance = instantiate(plugin, rate, controls, enabled);
            ASSERT_NE(instance, nullptr);
            controls[1] = 9.f;                          // drive
            controls[3] = 1.f;                          // voicing C
            controls[5] = static_cast<float>(position); // the factor
            AEffect *effect = test_support::openHqReference(rate, kBlock, position);
            ASSERT_NE(effect, nullptr);
            lilv_instance_activate(instance);
            for (uint32_t at = 0; at < kFrames; at += kBlock) {
                float *ins[2] = {in[0].data() + at, in[1].data() + at};
                float *outs[2] = {lv2Out[0].data() + at, lv2Out[1].data() + at};
                for (uint32_t a = 0; a < 2; ++a) {
                    lilv_instance_connect_port(instance, kFirstAudioPort + a, ins[a]);
                    lilv_instance_connect_port(instance, kFirstAudioPort + 2 + a, outs[a]);
                }
                lilv_instance_run(instance, kBlock);
                float *vstOuts[2] = {vstOut[0].data() + at, vstOut[1].data() + at};
                effect->processReplacing(effect, ins, vstOuts, kBlock);
            }
            EXPECT_EQ(controls[kLatencyPort], static_cast<float>(effect->initialDelay));
            EXPECT_EQ(effect->initialDelay, position == 0 ? 59 : position == 1 ? 62 : 63);
            EXPECT_EQ(lv2Out[0], vstOut[0]);
            EXPECT_EQ(lv2Out[1], vstOut[1]);
            effect->dispatcher(effect, effClose, 0, 0, nullptr, 0);
            lilv_instance_deactivate(instance);
            lilv_instance_free(instance);
        }
    }
}

// The host's bypass (lv2:enabled) fades to the input delayed as the processed output is: once
// faded, the output is the input exactly the reported delay later, at every factor.
TEST(Lv2Hq, BypassKeepsTheReportedDelay)
{
    const LilvPlugin *plugin = world().plugin(kStereoUri);
    ASSERT_NE(plugin, nullptr);
    constexpr uint32_t kFrames = 8192, kBlock = 512;
    for (int position = 0; position < 4; ++position) {
        SCOPED_TRACE("position " + std::to_string(position));
        std::vector<float> in[2], out[2];
        test_support::sineInput(in, kFrames, 0.03, 0.4);
        for (int c = 0; c < 2; ++c)
            out[c].assign(kFrames, 0.f);
        std::vector<float> controls(kFirstAudioPort, 0.f);
        float enabled = 1.f;
        LilvInstance *instance = instantiate(plugin, 44100, controls, enabled);
        ASSERT_NE(instance, nullptr);
        controls[1] = 12.f; // drive: the processed signal is far from the dry one
        controls[5] = static_cast<float>(position);
        lilv_instance_activate(instance);
        for (uint32_t at = 0; at < kFrames; at += kBlock) {
            if (at == 2048)
                enabled = 0.f;
            for (uint32_t a = 0; a < 2; ++a) {
                lilv_instance_connect_port(instance, kFirstAudioPort + a, in[a].data() + at);
                lilv_instance_connect_port(instance, kFirstAudioPort + 2 + a, out[a].data() + at);
            }
            lilv_instance_run(instance, kBlock);
        }
        const int delay = static_cast<int>(controls[kLatencyPort]);
        EXPECT_EQ(delay, position == 0 ? 59 : position == 1 ? 62 : 63);
        for (int c = 0; c < 2; ++c)
            for (uint32_t i = 4096; i < kFrames; ++i)
                ASSERT_EQ(out[c][i], in[c][i - delay]) << "channel " << c << ", frame " << i;
        lilv_instance_deactivate(instance);
        lilv_instance_free(instance);
    }
}

} // namespace
