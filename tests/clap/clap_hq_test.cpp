// clap_hq_test: OrvelleTubeHQ.clap through its clap_entry as a CLAP host loads it (natively and
// under Wine): its own id, the factor after the six parameters, its delay through the latency
// extension (a restart asked for when the factor moves it while active, the host told at the
// next activation), and renders equal to the HQ VST 2 file's at four rates.
#include <clap/entry.h>
#include <clap/events.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/plugin-factory.h>
#include <clap/process.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "clap/host/clap_file.h"
#include "tests/support/hq_reference.h"
#include "tests/support/recording_host.h"
#include "vst2/aeffect.h"

namespace {

// The id's value is a position from 0 to 3, not the factor itself: position p means 2 << p, so 1
// is 4x and 3 is 16x.
constexpr clap_id kOversampling = 6;

// The static file and flag make the load and init happen once per process. A failed load is
// recorded as one test failure, and with no entry the result is null here and in later calls.
const clap_plugin_factory_t *factory()
{
    static clap_file file;
    static bool tried = false;
    const std::string path = clap_file::executableDir() + "../clap/OrvelleTubeHQ.clap";
    if (!tried) {
        tried = true;
        if (file.load(path))
            file.entry()->init(path.c_str());
        else
            ADD_FAILURE() << file.error();
    }
    return file.entry() ? static_cast<const clap_plugin_factory_t *>(
                              file.entry()->get_factory(CLAP_PLUGIN_FACTORY_ID))
                        : nullptr;
}

// A host that counts the plug-in's restart requests and latency notices.
struct test_host {
    test_host()
    {
        // The callbacks are lambdas without captures, because CLAP takes plain C function
        // pointers, so host_data is their only way back to this object. A test_host must therefore
        // stay at its address until the plug-in made with it is destroyed, and a copy would count
        // into the original.
        host.host_data = this;
        host.get_extension = [](const clap_host_t *h, const char *id) -> const void * {
            auto *self = static_cast<test_host *>(h->host_data);
            return std::strcmp(id, CLAP_EXT_LATENCY) == 0 ? &self->latency : nullptr;
        };
        host.request_restart = [](const clap_host_t *h) {
            ++static_cast<test_host *>(h->host_data)->restarts;
        };
        host.request_process = [](const clap_host_t *) {};
        host.request_callback = [](const clap_host_t *) {};
        latency.changed = [](const clap_host_t *h) {
            ++static_cast<test_host *>(h->host_data)->latencyNotices;
        };
    }
    clap_host_t host{CLAP_VERSION_INIT, nullptr, "clap_hq_test", "Orvelle", "", "1",
                     nullptr,           nullptr, nullptr,        nullptr};
    clap_host_latency_t latency{};
    int restarts = 0;
    int latencyNotices = 0;
};

// An input list of no more than one event: present decides whether size() answers 1 or 0. The list
// keeps a pointer to its own object as ctx, so the object must not be copied or moved.
struct one_event {
    clap_event_param_value_t event{};
    bool present = false;
    clap_input_events_t list{this, size, get};
    static uint32_t CLAP_ABI size(const clap_input_events_t *l)
    {
        return static_cast<one_event *>(l->ctx)->present ? 1 : 0;
    }
    static const clap_event_header_t *CLAP_ABI get(const clap_input_events_t *l, uint32_t)
    {
        return &static_cast<one_event *>(l->ctx)->event.header;
    }
    // The time is left at 0 from the zeroed event, which puts the change on the block's first
    // frame. A second call before the event is sent overwrites the first, and the -1 fields
    // address no particular note, port, channel or key.
    void set(clap_id id, double value)
    {
        event.header.size = sizeof event;
        event.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
        event.header.type = CLAP_EVENT_PARAM_VALUE;
        event.param_id = id;
        event.note_id = -1;
        event.port_index = event.channel = event.key = -1;
        event.value = value;
        present = true;
    }
};

// Accepts what the plug-in sends and drops it, so process and flush have a valid output list to
// push to.
clap_output_events_t kNoOutput{
    nullptr, [](const clap_output_events_t *, const clap_event_header_t *) { return true; }};

// One block of stereo audio through the plug-in, with at most one parameter event at frame 0.
void process(const clap_plugin_t *p, float **in, float **out, uint32_t frames, one_event &events)
{
    clap_audio_buffer_t input{in, nullptr, 2, 0, 0}, output{out, nullptr, 2, 0, 0};
    clap_process_t proc{};
    proc.steady_time = -1;
    proc.frames_count = frames;
    proc.audio_inputs = &input;
    proc.audio_outputs = &output;
    proc.audio_inputs_count = proc.audio_outputs_count = 1;
    proc.in_events = &events.list;
    proc.out_events = &kNoOutput;
    p->process(p, &proc);
    // Disarms the event once sent, so a value given to set() reaches one block and is not repeated
    // in the next.
    events.present = false;
}

TEST(ClapHq, ItsOwnIdAndTheFactorAfterTheSix)
{
    ASSERT_NE(factory(), nullptr);
    const clap_plugin_descriptor_t *d = factory()->get_plugin_descriptor(factory(), 0);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->id, "org.orvelle.tube-hq");
    EXPECT_STREQ(d->name, "OrvelleTube HQ");
    test_host host;
    const clap_plugin_t *p = factory()->create_plugin(factory(), &host.host, d->id);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->init(p));
    const auto *params =
        static_cast<const clap_plugin_params_t *>(p->get_extension(p, CLAP_EXT_PARAMS));
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(params->count(p), 8u) << "seven and the bypass";
    clap_param_info_t info{};
    ASSERT_TRUE(params->get_info(p, kOversampling, &info));
    EXPECT_STREQ(info.name, "Oversampling");
    EXPECT_TRUE(info.flags & CLAP_PARAM_IS_STEPPED);
    EXPECT_EQ(info.min_value, 0.0);
    EXPECT_EQ(info.max_value, 3.0);
    EXPECT_EQ(info.default_value, 1.0) << "4x";
    char text[64];
    for (int position = 0; position < 4; ++position) {
        ASSERT_TRUE(params->value_to_text(p, kOversampling, position, text, sizeof text));
        // atoi stops at the first character that is no digit, so text after the number does not
        // matter. Position 2 must read as 2 << 2 = 8.
        EXPECT_EQ(std::atoi(text), 2 << position);
    }
    p->destroy(p);
}

TEST(ClapHq, LatencyFollowsTheFactorThroughARestart)
{
    test_host host;
    const clap_plugin_t *p = factory()->create_plugin(factory(), &host.host, "org.orvelle.tube-hq");
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->init(p));
    const auto *latency =
        static_cast<const clap_plugin_latency_t *>(p->get_extension(p, CLAP_EXT_LATENCY));
    ASSERT_NE(latency, nullptr);
    ASSERT_TRUE(p->activate(p, 44100, 1, 256));
    EXPECT_EQ(latency->get(p), 62u) << "the default, 4x";
    EXPECT_EQ(host.latencyNotices, 1) << "from 0 before the first activation";
    // 8x: a longer delay, and a restart to report it; 16x then has the same delay.
    p->start_processing(p);
    std::vector<float> buffers[4];
    for (auto &b : buffers)
        b.assign(256, 0.f);
    float *in[2] = {buffers[0].data(), buffers[1].data()};
    float *out[2] = {buffers[2].data(), buffers[3].data()};
    one_event events;
    events.set(kOversampling, 2);
    process(p, in, out, 256, events);
    // The host only counts the request; the restart itself is the stop, deactivate and activate
    // below. Until then the plug-in must go on reporting 62, and the new 63 appears with the
    // second notice after activation.
    EXPECT_EQ(host.restarts, 1);
    EXPECT_EQ(latency->get(p), 62u) << "the delay the host was told, until it restarts";
    p->stop_processing(p);
    p->deactivate(p);
    ASSERT_TRUE(p->activate(p, 44100, 1, 256));
    EXPECT_EQ(latency->get(p), 63u);
    EXPECT_EQ(host.latencyNotices, 2);
    p->start_processing(p);
    events.set(kOversampling, 3); // 16x: the same delay, no restart
    process(p, in, out, 256, events);
    EXPECT_EQ(host.restarts, 1);
    events.set(kOversampling, 0); // 2x: a shorter delay
    process(p, in, out, 256, events);
    // From 63 down to 59 is a change as well, so the second request comes here, while the step
    // from 8x to 16x left the count at 1.
    EXPECT_EQ(host.restarts, 2);
    p->stop_processing(p);
    p->deactivate(p);
    ASSERT_TRUE(p->activate(p, 44100, 1, 256));
    EXPECT_EQ(latency->get(p), 59u);
    EXPECT_EQ(host.latencyNotices, 3);
    p->deactivate(p);
    p->destroy(p);
}

// Drive 9 dB, voicing C, each factor: the CLAP file's render equals the VST 2 file's.
TEST(ClapHq, RendersEqualTheVst2FilesAtFourRates)
{
    ASSERT_TRUE(test_support::hqVst2Module().entry()) << test_support::hqVst2Module().error();
    test_support::recording_host vst2Host;
    // 2048 is four whole blocks of 512, so the loop below can pass kBlock each time without
    // running past the buffers.
    constexpr uint32_t kFrames = 2048, kBlock = 512;
    for (double rate : {44100.0, 48000.0, 96000.0, 192000.0}) {
        for (int position = 0; position < 4; ++position) {
            SCOPED_TRACE(std::to_string(rate) + " Hz, position " + std::to_string(position));
            test_host host;
            const clap_plugin_t *p =
                factory()->create_plugin(factory(), &host.host, "org.orvelle.tube-hq");
            ASSERT_NE(p, nullptr);
            ASSERT_TRUE(p->init(p));
            const auto *params =
                static_cast<const clap_plugin_params_t *>(p->get_extension(p, CLAP_EXT_PARAMS));
            one_event events;
            // The values go in by flush before activation, so the plug-in activates with its
            // factor already chosen. Set during a block, a factor with another delay would ask for
            // a restart first. one_event holds a single event, hence one flush per value.
            for (auto [id, value] : {std::pair<clap_id, double>{1, 9.0},
                                     {3, 1.0},
                                     {kOversampling, static_cast<double>(position)}}) {
                events.set(id, value);
                params->flush(p, &events.list, &kNoOutput);
            }
            // flush() does not disarm the event as process() does; without this the last one would
            // be sent again with the first block.
            events.present = false;
            ASSERT_TRUE(p->activate(p, rate, 1, kBlock));
            p->start_processing(p);
            AEffect *e = test_support::openHqReference(rate, kBlock, position);
            ASSERT_NE(e, nullptr);
            std::vector<float> in[2], clapOut[2], vstOut[2];
            test_support::sineInput(in, kFrames, 0.07);
            for (int c = 0; c < 2; ++c) {
                clapOut[c].assign(kFrames, 0.f);
                vstOut[c].assign(kFrames, 0.f);
            }
            for (uint32_t at = 0; at < kFrames; at += kBlock) {
                float *ins[2] = {in[0].data() + at, in[1].data() + at};
                float *a[2] = {clapOut[0].data() + at, clapOut[1].data() + at};
                float *b[2] = {vstOut[0].data() + at, vstOut[1].data() + at};
                process(p, ins, a, kBlock, events);
                e->processReplacing(e, ins, b, kBlock);
            }
            // The vectors are compared exactly, with no tolerance and no shift, so the two formats
            // must agree in their delay as well as in each sample.
            EXPECT_EQ(clapOut[0], vstOut[0]);
            EXPECT_EQ(clapOut[1], vstOut[1]);
            // The reference is closed and the plug-in taken down within the pass, so the next rate
            // and position start from new instances.
            e->dispatcher(e, effClose, 0, 0, nullptr, 0);
            p->stop_processing(p);
            p->deactivate(p);
            p->destroy(p);
        }
    }
}

} // namespace
