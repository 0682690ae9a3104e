// The built CLAP file loaded through its clap_entry, as a CLAP host loads it: entry, factory and
// descriptor, ports, parameters, processing against the VST 2 build, events at
// their frames, the state record, texts, and hosts that break the rules.
#include <gtest/gtest.h>

#include <clap/events.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/plugin-factory.h>
#include <clap/process.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "clap/clap_ext.h"
#include "clap/host/clap_file.h"
#include "core/plugin_info.h"
#include "core/presets.h"
#include "core/tube_model.h"
#include "tests/support/signals.h"
#include "tests/support/vst2_reference.h"

namespace {

// ---- The module ----

// TUBE_CLAP_FILE names another file to test; by default the one this tree built.
std::string pluginPath()
{
    const char *env = std::getenv("TUBE_CLAP_FILE");
    // A variable set to an empty string counts as not set, so the default path is used.
    if (env && *env)
        return env;
    return clap_file::executableDir() + "../clap/OrvelleTube.clap";
}

const clap_plugin_entry_t *entry()
{
    // One module serves the whole test process. The flag is set before the load is tried, so a
    // failure is reported once and later calls just return what the file has for an entry, which
    // callers check for null.
    static clap_file file;
    static bool tried = false;
    if (!tried) {
        tried = true;
        if (file.load(pluginPath()))
            file.entry()->init(pluginPath().c_str());
        else
            ADD_FAILURE() << file.error();
    }
    return file.entry();
}

const clap_plugin_factory_t *factory()
{
    // Passes a failed load on as a null factory instead of calling through a null entry, so tests
    // can assert on the result.
    return entry() ? static_cast<const clap_plugin_factory_t *>(
                         entry()->get_factory(CLAP_PLUGIN_FACTORY_ID))
                   : nullptr;
}

// ---- The host ----

struct test_host {
    test_host()
    {
        // The callbacks are plain function pointers and find their test_host through host_data.
        // The object must keep its address while a plug-in holds &host, which is why instance owns
        // one and cannot be copied.
        host.host_data = this;
        host.get_extension = [](const clap_host_t *h, const char *id) -> const void * {
            auto *self = static_cast<test_host *>(h->host_data);
            // Two extensions are offered, preset loading and parameters. Another id, latency among
            // them, gets null, so the plug-in also has to work with a host that lacks it.
            if (std::strcmp(id, CLAP_EXT_PRESET_LOAD) == 0)
                return &self->presetLoad;
            return std::strcmp(id, CLAP_EXT_PARAMS) == 0 ? &self->params : nullptr;
        };
        // Errors and successful loads go into one list, so a test sees their order as well as
        // their number. A null key is written as "-", since a std::string cannot be made from a
        // null pointer.
        presetLoad.on_error = [](const clap_host_t *h, uint32_t, const char *, const char *key,
                                 int32_t, const char *) {
            static_cast<test_host *>(h->host_data)
                ->presetEvents.push_back(std::string("error ") + (key ? key : "-"));
        };
        presetLoad.loaded = [](const clap_host_t *h, uint32_t, const char *, const char *key) {
            static_cast<test_host *>(h->host_data)
                ->presetEvents.push_back(std::string("loaded ") + (key ? key : "-"));
        };
        host.request_restart = [](const clap_host_t *) {};
        host.request_process = [](const clap_host_t *) {};
        host.request_callback = [](const clap_host_t *) {};
        // Counts the calls whatever their flags, so tests can tell a load that was announced from
        // a refused one that must stay silent.
        params.rescan = [](const clap_host_t *h, clap_param_rescan_flags) {
            ++static_cast<test_host *>(h->host_data)->rescans;
        };
        params.clear = [](const clap_host_t *, clap_id, clap_param_clear_flags) {};
        params.request_flush = [](const clap_host_t *) {};
    }
    clap_host_t host{CLAP_VERSION_INIT, nullptr, "clap_test", "Orvelle", "", "1",
                     nullptr,           nullptr, nullptr,     nullptr};
    clap_host_params_t params{};
    clap_host_preset_load_t presetLoad{};
    int rescans = 0;
    std::vector<std::string> presetEvents;
};

// Parameter values for one block, in frame order.
struct event_list {
    // Events keep the order in which add() got them and are not sorted. CLAP wants a list ordered
    // by time, so the caller has to add them that way.
    std::vector<clap_event_param_value_t> events;
    // The list carries a pointer to its own event_list, so a copied or moved object would still
    // read the events of the original.
    clap_input_events_t list{this, size, get};

    void add(uint32_t time, clap_id id, double value)
    {
        // The zeroed event has a null cookie, which leaves the plug-in to find the parameter by
        // its id alone.
        clap_event_param_value_t e{};
        e.header.size = sizeof e;
        e.header.time = time;
        e.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
        e.header.type = CLAP_EVENT_PARAM_VALUE;
        e.param_id = id;
        e.note_id = -1;
        e.port_index = e.channel = e.key = -1;
        e.value = value;
        events.push_back(e);
    }
    static uint32_t CLAP_ABI size(const clap_input_events_t *l)
    {
        return static_cast<uint32_t>(static_cast<event_list *>(l->ctx)->events.size());
    }
    static const clap_event_header_t *CLAP_ABI get(const clap_input_events_t *l, uint32_t i)
    {
        // Points into the vector, so the pointer holds only until the next add(), which may move
        // the storage. The tests finish adding before they hand the list over.
        return &static_cast<event_list *>(l->ctx)->events[i].header;
    }
};

// A stream over a byte vector; reads hand out at most chunk bytes at a time.
struct byte_stream {
    std::vector<uint8_t> bytes;
    // Reading and writing are independent: out appends to bytes, while in moves readAt forward. A
    // saved state is therefore read from its start without rewinding.
    size_t readAt = 0;
    size_t chunk = SIZE_MAX;
    clap_ostream_t out{this, [](const clap_ostream_t *s, const void *buf, uint64_t n) -> int64_t {
                           auto *self = static_cast<byte_stream *>(s->ctx);
                           const auto *p = static_cast<const uint8_t *>(buf);
                           // Takes the whole write and reports n, so a save through this stream
                           // meets no short write. The streams that answer falsely are
                           // lying_stream's.
                           self->bytes.insert(self->bytes.end(), p, p + n);
                           return static_cast<int64_t>(n);
                       }};
    clap_istream_t in{this, [](const clap_istream_t *s, void *buf, uint64_t n) -> int64_t {
                          auto *self = static_cast<byte_stream *>(s->ctx);
                          size_t left = self->bytes.size() - self->readAt;
                          // Hands out the smallest of what was asked, what is left and chunk. With
                          // 20 bytes and a chunk of 7, large reads return 7, 7, 6 and then 0,
                          // which is how a CLAP stream marks its end.
                          size_t take = n < left ? static_cast<size_t>(n) : left;
                          if (take > self->chunk)
                              take = self->chunk;
                          if (take) // an empty stream has no data to point at
                              std::memcpy(buf, self->bytes.data() + self->readAt, take);
                          self->readAt += take;
                          return static_cast<int64_t>(take);
                      }};
};

// One instance, made through the factory and destroyed at the end.
class instance {
public:
    instance()
    {
        // Creation and init happen here, activation does not: tests activate at their own rate, or
        // leave it out on purpose. If the factory or the creation fails, plugin stays null, so a
        // test checks it before use where that failure should be its own message.
        if (factory())
            plugin = factory()->create_plugin(factory(), &host.host, plugin_info::kClapId);
        if (plugin && !plugin->init(plugin))
            ADD_FAILURE() << "init failed";
    }
    ~instance()
    {
        // Runs before the members are destroyed, so the host the plug-in points to is still there
        // during destroy.
        if (plugin)
            plugin->destroy(plugin);
    }
    // A copy would destroy the same plug-in twice and leave it with a pointer to the other
    // object's host.
    instance(const instance &) = delete;
    instance &operator=(const instance &) = delete;

    template <typename T> const T *extension(const char *id) const
    {
        // The cast is not checked: T must be the struct that belongs to the id. An extension the
        // plug-in does not have comes back as null.
        return static_cast<const T *>(plugin->get_extension(plugin, id));
    }
    const clap_plugin_params_t *params() const
    {
        return extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    }
    const clap_plugin_state_t *state() const
    {
        return extension<clap_plugin_state_t>(CLAP_EXT_STATE);
    }
    double value(clap_id id) const
    {
        // Starts as NaN, so if get_value fails without writing, the later comparison fails too
        // instead of matching a leftover 0.
        double v = std::numeric_limits<double>::quiet_NaN();
        EXPECT_TRUE(params()->get_value(plugin, id, &v));
        return v;
    }
    std::vector<double> values() const
    {
        std::vector<double> v;
        // Covers the table's parameters and stops before the bypass, id 6, so tests that care
        // about the bypass ask for value(6) themselves.
        for (clap_id id = 0; id < kNumParams; ++id)
            v.push_back(value(id));
        return v;
    }
    std::vector<uint8_t> save() const
    {
        byte_stream s;
        EXPECT_TRUE(state()->save(plugin, &s.out));
        return s.bytes;
    }
    // Values applied outside a block, as a host does while not processing.
    void flush(const event_list &events) { params()->flush(plugin, &events.list, nullptr); }

    // One stereo block in place of the host's buffers.
    clap_process_status process(std::vector<float> (&in)[2], std::vector<float> (&out)[2],
                                uint32_t offset, uint32_t frames, const event_list *events)
    {
        // The pointers lead into the whole signal at offset, so successive blocks line up without
        // copying. The caller keeps offset + frames within both vectors.
        float *ins[2] = {in[0].data() + offset, in[1].data() + offset};
        float *outs[2] = {out[0].data() + offset, out[1].data() + offset};
        clap_audio_buffer_t input{ins, nullptr, 2, 0, 0};
        clap_audio_buffer_t output{outs, nullptr, 2, 0, 0};
        clap_process_t p{};
        p.frames_count = frames;
        p.steady_time = -1;
        p.audio_inputs = &input;
        p.audio_outputs = &output;
        p.audio_inputs_count = 1;
        p.audio_outputs_count = 1;
        // A null argument becomes an empty list here, so callers without events still give the
        // plug-in a valid one. The block with a null in_events is built by hand in the ClapHostile
        // tests.
        p.in_events = events ? &events->list : &noEvents.list;
        return plugin->process(plugin, &p);
    }

    test_host host;
    const clap_plugin_t *plugin = nullptr;

private:
    event_list noEvents;
};

// ---- Signals and the reference ----

using test_support::stereo;

stereo testInput(int frames)
{
    // The channels get different signals and levels, so a render that swapped them or copied one
    // to the other would not match the reference.
    stereo s;
    s.ch[0] = test_support::testSignal(7u, 0.8f, frames);
    s.ch[1] = test_support::testSignal(1234u, 0.5f, frames);
    return s;
}

// A host's real value at a frame: a gain in dB, a switch's position (0 or 1).
struct change {
    uint32_t frame; // within the whole signal
    clap_id id;
    double value;
};

// The VST 2 file of this build, the reference of every format: the same rate, blocks and
// changes at their frames, each written as the normalized form the table gives the real value
// (the tests' values have exact normalized forms, so both formats hold the same real values).
stereo vst2Reference(const stereo &input, double rate, uint32_t block,
                     const std::vector<change> &changes)
{
    // Frames and ids pass through unchanged; only the value is converted, because VST 2 parameters
    // are normalized from 0 to 1 while CLAP events here carry dB or a switch position.
    std::vector<test_support::change> normalized;
    for (const change &c : changes)
        normalized.push_back(
            {static_cast<int32_t>(c.frame), c.id,
             realToNormalized(static_cast<int32_t>(c.id), static_cast<float>(c.value))});
    return test_support::vst2Render(input, rate, 2, 2, static_cast<int32_t>(block), normalized);
}

// The plug-in's output, block by block, each change sent as an event in its block.
stereo pluginOutput(instance &fx, const stereo &input, uint32_t block,
                    const std::vector<change> &changes)
{
    // A copy, because the process call takes buffers that are not const. The output has vectors of
    // its own, so these renders are not in place.
    stereo in = input, out;
    const uint32_t frames = static_cast<uint32_t>(in.ch[0].size());
    out.ch[0].assign(frames, 0.f);
    out.ch[1].assign(frames, 0.f);
    // Walks the changes once, so they must be in ascending order of frame; an earlier frame listed
    // late would get a time that does not fit its block.
    size_t next = 0;
    for (uint32_t done = 0; done < frames; done += block) {
        // The last block takes what remains: 6000 frames in blocks of 4096 are 4096 and then 1904.
        const uint32_t n = std::min(block, frames - done);
        event_list events;
        // A change belongs to the block that contains its frame, with its time counted from that
        // block's start. In blocks of 256, frame 255 goes to the first block at time 255, frame
        // 256 to the second at time 0, and frame 700 to the third at 700 - 512 = 188.
        while (next < changes.size() && changes[next].frame < done + n)
            events.add(changes[next].frame - done, changes[next].id, changes[next].value), ++next;
        EXPECT_EQ(fx.process(in.ch, out.ch, done, n, &events), CLAP_PROCESS_CONTINUE);
    }
    return out;
}

using test_support::differences;

// ---- Entry, factory, descriptor ----

TEST(ClapEntry, ItsInitAndDeinitCountAndTheFactoryIsTheOneItHas)
{
    ASSERT_NE(entry(), nullptr);
    EXPECT_TRUE(clap_version_is_compatible(entry()->clap_version));
    // Out of order and repeated: deinit first, then more inits than deinits.
    entry()->deinit();
    // entry() has made one init so far, so this second deinit has no init to match. Two inits and
    // one deinit follow, which leaves one init open; the factory must then still be there, for
    // this test and for those that run after it.
    entry()->deinit();
    EXPECT_TRUE(entry()->init(""));
    EXPECT_TRUE(entry()->init(nullptr));
    entry()->deinit();
    EXPECT_NE(factory(), nullptr);
    // An id the entry does not know must give null. It is a different string from the two
    // discovery ids that ClapPresets asks for with success.
    EXPECT_EQ(entry()->get_factory("clap.preset-discovery-factory"), nullptr);
    EXPECT_EQ(entry()->get_factory(nullptr), nullptr);
}

TEST(ClapEntry, OneDescriptorUnderThePublishedId)
{
    ASSERT_NE(factory(), nullptr);
    ASSERT_EQ(factory()->get_plugin_count(factory()), 1u);
    // One descriptor means index 0 is the only valid one, and an index past the end gives null.
    EXPECT_EQ(factory()->get_plugin_descriptor(factory(), 1), nullptr);
    const clap_plugin_descriptor_t *d = factory()->get_plugin_descriptor(factory(), 0);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(clap_version_is_compatible(d->clap_version));
    EXPECT_STREQ(d->id, "org.orvelle.tube"); // published: saved projects name it
    EXPECT_STREQ(d->name, "OrvelleTube");
    EXPECT_STREQ(d->vendor, "Orvelle");
    // Version and description may change together with plugin_info. The id, name and vendor above
    // are literals, so changing the constants alone makes this test fail.
    EXPECT_STREQ(d->version, plugin_info::kVersionText);
    EXPECT_STREQ(d->description, plugin_info::kDescription);
    std::set<std::string> features;
    // The features are an array that ends with a null pointer. Collected in a set, their order
    // does not matter, but one too many or too few does.
    for (const char *const *f = d->features; f && *f; ++f)
        features.insert(*f);
    EXPECT_EQ(features, (std::set<std::string>{"audio-effect", "distortion", "stereo", "mono"}));
}

TEST(ClapEntry, NoInstanceForAnotherIdOrWithoutAHost)
{
    ASSERT_NE(factory(), nullptr);
    test_host host;
    EXPECT_EQ(factory()->create_plugin(factory(), &host.host, "org.orvelle.other"), nullptr);
    EXPECT_EQ(factory()->create_plugin(factory(), &host.host, nullptr), nullptr);
    EXPECT_EQ(factory()->create_plugin(factory(), nullptr, plugin_info::kClapId), nullptr);
    // CLAP treats a major number below 1 as incompatible, so this host must be turned away
    // although its id and pointer are the ones that work elsewhere.
    host.host.clap_version.major = 0;
    EXPECT_EQ(factory()->create_plugin(factory(), &host.host, plugin_info::kClapId), nullptr);
}

// ---- Extensions ----

TEST(ClapExtensions, OneMainStereoPortEachWayAndNoLatency)
{
    instance fx;
    ASSERT_NE(fx.plugin, nullptr);
    const auto *ports = fx.extension<clap_plugin_audio_ports_t>(CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE(ports, nullptr);
    for (bool isInput : {true, false}) {
        ASSERT_EQ(ports->count(fx.plugin, isInput), 1u);
        clap_audio_port_info_t info{};
        ASSERT_TRUE(ports->get(fx.plugin, 0, isInput, &info));
        EXPECT_EQ(info.channel_count, 2u);
        EXPECT_TRUE(info.flags & CLAP_AUDIO_PORT_IS_MAIN);
        EXPECT_STREQ(info.port_type, CLAP_PORT_STEREO);
        // The only port is index 0, and a request for index 1 has to return false in both
        // directions.
        EXPECT_FALSE(ports->get(fx.plugin, 1, isInput, &info));
    }
    const auto *latency = fx.extension<clap_plugin_latency_t>(CLAP_EXT_LATENCY);
    ASSERT_NE(latency, nullptr);
    // The extension is there although the delay is 0, so a host gets an answer rather than having
    // to assume one.
    EXPECT_EQ(latency->get(fx.plugin), 0u);
    EXPECT_EQ(fx.plugin->get_extension(fx.plugin, "clap.unknown"), nullptr);
    EXPECT_EQ(fx.plugin->get_extension(fx.plugin, nullptr), nullptr);
}

struct param_case {
    clap_id id;
    const char *name;
    double min, max, def;
    bool stepped, readonly, automatable;
};

// The published parameters: ids are kept forever, as the VST 2 indices are.
const param_case kParams[] = {
    {0, "Input gain", -6, 12, 0, false, false, true},
    {1, "Drive gain", 0, 12, 0, false, false, true},
    {2, "Output Attenuation", -12, 0, 0, false, false, true},
    {3, "Dadezo Zurere btn", 0, 1, 0, true, false, true},
    {4, "Reru Dize button", 0, 1, 0, true, false, true},
    {5, "Clip 2", 0, 1, 0, true, true, false},
    {6, "Bypass", 0, 1, 0, true, false, true}, // the host's bypass, after the table's rows
};

TEST(ClapParams, TheTablesParametersInRealUnitsThenTheBypass)
{
    instance fx;
    ASSERT_NE(fx.params(), nullptr);
    // Six rows of the table and the bypass. The loop passes an id as the index for get_info as
    // well, which works because ids and positions agree from 0 to 6.
    ASSERT_EQ(fx.params()->count(fx.plugin), 7u);
    for (const param_case &c : kParams) {
        SCOPED_TRACE(c.name);
        clap_param_info_t info{};
        ASSERT_TRUE(fx.params()->get_info(fx.plugin, c.id, &info));
        EXPECT_EQ(info.id, c.id);
        EXPECT_STREQ(info.name, c.name);
        EXPECT_EQ(info.min_value, c.min);
        EXPECT_EQ(info.max_value, c.max);
        EXPECT_EQ(info.default_value, c.def);
        EXPECT_EQ(bool(info.flags & CLAP_PARAM_IS_STEPPED), c.stepped);
        EXPECT_EQ(bool(info.flags & CLAP_PARAM_IS_READONLY), c.readonly);
        EXPECT_EQ(bool(info.flags & CLAP_PARAM_IS_AUTOMATABLE), c.automatable);
        // Exactly one parameter, id 6, may carry the bypass flag, because a host ties its own
        // bypass control to the one so marked.
        EXPECT_EQ(bool(info.flags & CLAP_PARAM_IS_BYPASS), c.id == 6);
        EXPECT_NEAR(fx.value(c.id), c.def, 1e-6);
    }
    clap_param_info_t info{};
    // 7 is the first index and id past the bypass. Both calls must refuse it, and get_value must
    // also refuse a null destination for an id that exists.
    EXPECT_FALSE(fx.params()->get_info(fx.plugin, 7, &info));
    double v = 0;
    EXPECT_FALSE(fx.params()->get_value(fx.plugin, 7, &v));
    EXPECT_FALSE(fx.params()->get_value(fx.plugin, 0, nullptr));
}

struct value_case {
    clap_id id;
    double sent;     // the host's real value
    double expected; // what get_value then gives
};

// Real values as a host sends them: gains clamped to their range, switches at the nearer
// position; the indicator, NaN, infinities and unknown ids change nothing.
const value_case kValues[] = {
    {0, 4.5, 4.5}, {0, 99, 12},          {0, -1e300, -6},  {1, 7.25, 7.25}, {2, -3, -3},
    {2, 5, 0},     {3, 0.49, 0},         {3, 0.5, 1},      {4, 1, 1},       {4, 0.2, 0},
    {5, 1, 0},     {0, std::nan(""), 0}, {1, INFINITY, 0}, {99, 1, -1},
};

TEST(ClapParams, RealValuesReachTheModelAsTheTextInputSetsThem)
{
    for (const value_case &c : kValues) {
        SCOPED_TRACE("id " + std::to_string(c.id) + " <- " + std::to_string(c.sent));
        // A new instance per row, so the value starts at the default 0. That is why a row that
        // must change nothing, such as NaN sent to id 0, expects 0.
        instance fx;
        event_list events;
        events.add(0, c.id, c.sent);
        fx.flush(events);
        // Id 99 has no value to ask for, so the -1 in its row is not read; instead parameter 0 is
        // checked to be still at its default.
        if (c.id < kNumParams)
            EXPECT_NEAR(fx.value(c.id), c.expected, 1e-5);
        else
            EXPECT_NEAR(fx.value(0), 0, 1e-5);
    }
}

struct text_case {
    clap_id id;
    double value;
    const char *text;
};

TEST(ClapParams, ValuesShownAsTheModelShowsThem)
{
    instance fx;
    const text_case cases[] = {
        {0, 3, "3.0 dB"},      {1, 12, "12.0 dB"}, {2, -7.5, "-7.5 dB"}, {3, 0, "V"},
        {3, 1, "C"},           {4, 0, "Off"},      {4, 1, "On"},         {5, 1, "  1"},
        {0, -0.04, "-0.0 dB"}, {6, 0, "Off"},      {6, 1, "On"},
    };
    for (const text_case &c : cases) {
        char text[CLAP_NAME_SIZE];
        ASSERT_TRUE(fx.params()->value_to_text(fx.plugin, c.id, c.value, text, sizeof text));
        EXPECT_STREQ(text, c.text);
    }
    // Room for three characters and the end mark: "12.0 dB" is cut to "12." and still counts as
    // success. With a size of 0 not even the end mark fits, so the next call must fail.
    char small[4];
    ASSERT_TRUE(fx.params()->value_to_text(fx.plugin, 1, 12, small, sizeof small));
    EXPECT_STREQ(small, "12.");
    EXPECT_FALSE(fx.params()->value_to_text(fx.plugin, 1, 12, small, 0));
    EXPECT_FALSE(fx.params()->value_to_text(fx.plugin, 7, 0, small, sizeof small));
    // The id is valid here; it is the NaN that must be refused rather than printed.
    EXPECT_FALSE(fx.params()->value_to_text(fx.plugin, 0, std::nan(""), small, sizeof small));
}

TEST(ClapParams, TextsReadByTheModelsTextInputWithoutChangingIt)
{
    instance fx;
    event_list events;
    events.add(0, 0, 5.0);
    fx.flush(events);
    // Texts follow other rules than events. For the switch with id 4, the text "0.5" gives 0,
    // while the event value 0.5 in kValues turns switch 3 on. The number "1" is refused for id 3,
    // which takes the names of its positions.
    const struct {
        clap_id id;
        const char *text;
        bool taken;
        double value;
    } cases[] = {
        {0, "4.5", true, 4.5},
        {0, "4.5 dB", true, 4.5},
        {0, "99", true, 12},
        {0, "abc", false, 0},
        {2, "-20", true, -12},
        {4, "0.9995", true, 1},
        {4, "0.5", true, 0},
        {4, "x", false, 0},
        {3, "1", false, 0},
        // The switches' display texts, as value_to_text shows them.
        {4, "On", true, 1},
        {4, " off ", true, 0},
        {3, "C", true, 1},
        {3, "V", true, 0},
        {3, "Crunch", false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Starts at a value no row expects, so a call that returns true without writing is caught.
        // For a refused text v is not looked at.
        double v = -100;
        EXPECT_EQ(fx.params()->text_to_value(fx.plugin, c.id, c.text, &v), c.taken);
        if (c.taken) {
            EXPECT_NEAR(v, c.value, 1e-5);
        }
    }
    // text_to_value is a pure conversion: after texts for 4.5 and 12 dB on id 0, the parameter
    // must still hold the 5.0 flushed at the start.
    EXPECT_NEAR(fx.value(0), 5.0, 1e-6); // the instance kept its value
    double v = 0;
    EXPECT_FALSE(fx.params()->text_to_value(fx.plugin, 0, nullptr, &v));
    // The bypass is shown as text but not read from this one, which is why the round trip in the
    // next test stops at kNumParams.
    EXPECT_FALSE(fx.params()->text_to_value(fx.plugin, 6, "1", &v));
}

TEST(ClapParams, EveryParametersTextReadsBackToItsValue)
{
    // Every row, both switches and the indicator among them: the text shown for a value reads
    // back to a value shown as the same text (a gain's to within its display's 0.05 dB).
    instance fx;
    for (clap_id id = 0; id < static_cast<clap_id>(kNumParams); ++id) {
        clap_param_info_t info{};
        ASSERT_TRUE(fx.params()->get_info(fx.plugin, id, &info));
        // Adding 0.1 repeatedly gathers rounding errors, so the small margin keeps the last step
        // from being lost at the maximum. For the input gain this visits -6.0 to 12.0 dB. The
        // switches are visited between their positions too, at 0.3 for example.
        for (double x = info.min_value; x <= info.max_value + 1e-9; x += 0.1) {
            char text[CLAP_NAME_SIZE], again[CLAP_NAME_SIZE];
            double back = 1e9;
            ASSERT_TRUE(fx.params()->value_to_text(fx.plugin, id, x, text, sizeof text));
            SCOPED_TRACE(std::string(info.name) + " " + text);
            ASSERT_TRUE(fx.params()->text_to_value(fx.plugin, id, text, &back));
            // The comparison goes from text to value and back to text, because a switch shown for
            // x = 0.3 can only read back as a whole position, not as 0.3.
            ASSERT_TRUE(fx.params()->value_to_text(fx.plugin, id, back, again, sizeof again));
            EXPECT_STREQ(again, text);
            if (parameterDescriptor(static_cast<int32_t>(id)).kind == param_kind::gain_db) {
                // The display has one decimal, so rounding moves a gain by at most half of 0.1 dB;
                // the 1e-9 covers the floating-point error on top.
                EXPECT_NEAR(back, x, 0.05 + 1e-9);
            }
        }
    }
}

// ---- Processing ----

struct render_case {
    double rate;
    uint32_t block;
};

// A fixture without members: it exists so that the suite below can run one test body over its list
// of rates and block sizes.
class ClapRender : public ::testing::TestWithParam<render_case> {};

// Every rate and block size gives the VST 2 build's output sample for sample, with a drive and a
// voicing set before the first block.
TEST_P(ClapRender, EqualsTheVst2BuildSampleForSample)
{
    const render_case c = GetParam();
    instance fx;
    ASSERT_NE(fx.plugin, nullptr);
    // The largest block announced is the one pluginOutput uses, and its shorter last block stays
    // above the minimum of 1 or equal to it.
    ASSERT_TRUE(fx.plugin->activate(fx.plugin, c.rate, 1, c.block));
    ASSERT_TRUE(fx.plugin->start_processing(fx.plugin));
    const stereo input = testInput(6000);
    // The settings are stamped at frame 0, so they travel as events of the first block and not as
    // a flush before it.
    const std::vector<change> settings = {{0, 0, 3.0}, {0, 1, 9.0}, {0, 3, 1}, {0, 4, 1}};
    const stereo got = pluginOutput(fx, input, c.block, settings);
    EXPECT_EQ(differences(got, vst2Reference(input, c.rate, c.block, settings)), "");
    // Guards the check above: if both formats ignored the settings they would still agree, so the
    // render must also differ from one without them.
    EXPECT_NE(differences(got, vst2Reference(input, c.rate, c.block, {})), ""); // settings heard
    fx.plugin->stop_processing(fx.plugin);
    fx.plugin->deactivate(fx.plugin);
}

// Of these block sizes only 1 and 500 divide 6000 evenly. The others end with a short block, for
// example 1023 with five whole blocks and 885 frames, so block lengths that vary are covered as
// well.
INSTANTIATE_TEST_SUITE_P(RatesAndBlocks, ClapRender,
                         ::testing::Values(render_case{44100, 1}, render_case{44100, 64},
                                           render_case{44100, 4096}, render_case{48000, 500},
                                           render_case{48000, 128}, render_case{96000, 256},
                                           render_case{96000, 1023}, render_case{192000, 32},
                                           render_case{192000, 2048}));

// Changes inside blocks take effect at their frame: the plug-in's output equals the VST 2
// build's with the change made between the two halves of the block, and an event at the block's
// first or last frame or beyond its end (applied at the end) is no exception.
TEST(ClapEvents, ChangesTakeEffectAtTheirFrame)
{
    const stereo input = testInput(2048);
    // In blocks of 256 these reach the edges: 0 is a first frame, 255 a last one and 256 the first
    // of the next block. Two changes share frame 100, and 700 and 701 leave a stretch of a single
    // frame between them. The order must stay ascending for pluginOutput.
    const std::vector<change> changes = {{0, 1, 6.0},    {100, 0, 12.0}, {100, 3, 1},
                                         {255, 2, -6},   {256, 1, 0.0},  {700, 4, 1},
                                         {701, 0, -6.0}, {1500, 1, 12.0}};
    instance fx;
    ASSERT_TRUE(fx.plugin->activate(fx.plugin, 48000, 1, 256));
    const stereo got = pluginOutput(fx, input, 256, changes);
    EXPECT_EQ(differences(got, vst2Reference(input, 48000, 256, changes)), "");
    // One frame early is another output: the frame is heard.
    std::vector<change> early = changes;
    // Frame 99 still lies between its neighbours at 0 and 100, so the list stays in order and only
    // the moment of one change differs.
    early[1].frame = 99;
    EXPECT_NE(differences(got, vst2Reference(input, 48000, 256, early)), "");

    // An event stamped beyond a block's end is applied once its frames are done.
    instance late;
    ASSERT_TRUE(late.plugin->activate(late.plugin, 48000, 1, 64));
    stereo in = input, out = input;
    event_list events;
    // Time 500 lies far outside the block of 64. The block must sound as if the event were not
    // there yet, but the value must be in place when process returns.
    events.add(500, 0, 12.0);
    late.process(in.ch, out.ch, 0, 64, &events);
    EXPECT_NEAR(late.value(0), 12.0, 1e-6);
    // Stamped at 64, the change in the reference begins right after the frames compared. Only
    // those 64 are compared, because one block was processed and the rest of out is still the copy
    // of the input.
    const stereo ref = vst2Reference(input, 48000, 64, {{64, 0, 12.0}});
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(out.ch[0][i], ref.ch[0][i]);
}

// ---- Bypass ----

// The bypass switched on and off during a 100 Hz sine at -6 dBFS, as events inside blocks: the
// input itself once faded, the processed sine once faded back, and no step from one sample to
// the next larger than the sine's own beyond the fade's share (under 5 %, core_test measures it).
TEST(ClapBypass, FadesToTheInputAndBackWithoutAStepAtEveryRate)
{
    for (double rate : {44100.0, 48000.0, 96000.0, 192000.0}) {
        SCOPED_TRACE(rate);
        // 0.2 s, which is 8820 frames at 44.1 kHz and twenty periods of the sine.
        const uint32_t frames = static_cast<uint32_t>(rate * 0.2);
        stereo in;
        for (int c = 0; c < 2; ++c)
            for (uint32_t i = 0; i < frames; ++i)
                in.ch[c].push_back(static_cast<float>(
                    0.5 * std::sin(2 * 3.14159265358979323846 * 100 * i / rate)));
        // The sine's own largest step is measured from the samples, so the limit below fits each
        // rate without a table of numbers.
        float sineStep = 0;
        for (uint32_t i = 1; i < frames; ++i)
            sineStep = std::max(sineStep, std::fabs(in.ch[0][i] - in.ch[0][i - 1]));
        // The odd offsets put both switches inside a block of 512. At 44.1 kHz, on is 2205 + 33 =
        // 2238, frame 190 of its block, and off is 4410 + 9 = 4419, frame 323 of its block.
        const uint32_t on = frames / 4 + 33, off = frames / 2 + 9;
        // 10 ms rounded up to whole frames, 441 at 44.1 kHz. Within that span after each switch,
        // the output is held only to the limit on its steps.
        const uint32_t fade = static_cast<uint32_t>(std::ceil(rate * 0.010));
        // The reference runs the same input and is not bypassed, so it supplies the processed sine
        // for the frames before the bypass and after the fade back.
        instance fx, reference;
        ASSERT_TRUE(fx.plugin->activate(fx.plugin, rate, 1, 512));
        ASSERT_TRUE(reference.plugin->activate(reference.plugin, rate, 1, 512));
        const stereo out = pluginOutput(fx, in, 512, {{on, 6, 1.0}, {off, 6, 0.0}});
        const stereo processed = pluginOutput(reference, in, 512, {});
        for (int c = 0; c < 2; ++c) {
            float largest = 0;
            // Starts after one period of the sine, rate / 100 frames, so the beginning of the
            // processed signal does not count as a step.
            for (uint32_t i = static_cast<uint32_t>(rate / 100); i < frames; ++i)
                largest = std::max(largest, std::fabs(out.ch[c][i] - out.ch[c][i - 1]));
            EXPECT_LE(largest, sineStep * 1.05f);
            for (uint32_t i = 0; i < on; ++i)
                ASSERT_EQ(out.ch[c][i], processed.ch[c][i]) << "frame " << i;
            for (uint32_t i = on + fade; i < off; ++i)
                ASSERT_EQ(out.ch[c][i], in.ch[c][i]) << "frame " << i;
            // Exact equality with an instance that was never bypassed means the time in bypass may
            // leave no trace in the processing. A model that paused meanwhile and carried state
            // between samples could come back with different samples.
            for (uint32_t i = off + fade; i < frames; ++i)
                ASSERT_EQ(out.ch[c][i], processed.ch[c][i]) << "frame " << i;
        }
        EXPECT_EQ(fx.value(6), 0.0);
    }
}

// ---- Mono ----

// Two configurations, stereo (the default) and mono; mono is taken only while deactivated, the
// ports then report one channel each way, and a mono block runs the model's mono path.
TEST(ClapMono, TheMonoConfigurationRunsTheModelsMonoPath)
{
    instance fx;
    const auto *configs =
        fx.extension<clap_plugin_audio_ports_config_t>(CLAP_EXT_AUDIO_PORTS_CONFIG);
    const auto *ports = fx.extension<clap_plugin_audio_ports_t>(CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE(configs, nullptr);
    ASSERT_EQ(configs->count(fx.plugin), 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        clap_audio_ports_config_t c{};
        ASSERT_TRUE(configs->get(fx.plugin, i, &c));
        EXPECT_EQ(c.id, i);
        EXPECT_STREQ(c.name, i == 0 ? "Stereo" : "Mono");
        EXPECT_EQ(c.main_input_channel_count, i == 0 ? 2u : 1u);
        EXPECT_EQ(c.main_output_channel_count, i == 0 ? 2u : 1u);
        EXPECT_STREQ(c.main_input_port_type, i == 0 ? CLAP_PORT_STEREO : CLAP_PORT_MONO);
        EXPECT_TRUE(c.has_main_input && c.has_main_output);
    }
    clap_audio_ports_config_t none{};
    EXPECT_FALSE(configs->get(fx.plugin, 2, &none));
    // The two valid configurations are 0 and 1, so 2 is refused by select just as by get.
    EXPECT_FALSE(configs->select(fx.plugin, 2));
    ASSERT_TRUE(fx.plugin->activate(fx.plugin, 48000, 1, 256));
    // The refusal must also leave the way open: after deactivate the same call has to succeed, and
    // then the ports report the new channel count.
    EXPECT_FALSE(configs->select(fx.plugin, 1)) << "taken while active";
    fx.plugin->deactivate(fx.plugin);
    ASSERT_TRUE(configs->select(fx.plugin, 1));
    for (bool isInput : {true, false}) {
        clap_audio_port_info_t info{};
        ASSERT_TRUE(ports->get(fx.plugin, 0, isInput, &info));
        EXPECT_EQ(info.channel_count, 1u);
        EXPECT_STREQ(info.port_type, CLAP_PORT_MONO);
    }

    const std::vector<float> in = test_support::testSignal(99u, 0.9f, 4096);
    ASSERT_TRUE(fx.plugin->activate(fx.plugin, 96000, 1, 512));
    // The model is run directly as the reference, set up as the plug-in should be: same rate, one
    // channel each way, same drive and voicing. The settings are made before its first block
    // because the events are stamped at frame 0.
    tube_model model;
    model.setSampleRate(96000.f);
    model.setStereoIO(false, false);
    event_list events;
    events.add(0, 1, 9.0);
    events.add(0, 3, 1.0);
    model.setGainDb(1, 9.f);
    model.setSwitchPosition(3, 1);
    std::vector<float> out(in.size()), expected = in;
    // 4096 frames are eight whole blocks of 512, so the fixed frame count stays inside the
    // vectors.
    for (uint32_t at = 0; at < in.size(); at += 512) {
        // The cast only satisfies the type of CLAP's buffer pointers. The output goes to a
        // separate vector.
        float *ins[1] = {const_cast<float *>(in.data()) + at};
        float *outs[1] = {out.data() + at};
        clap_audio_buffer_t input{ins, nullptr, 1, 0, 0};
        clap_audio_buffer_t output{outs, nullptr, 1, 0, 0};
        clap_process_t p{};
        p.frames_count = 512;
        p.steady_time = -1;
        p.audio_inputs = &input;
        p.audio_outputs = &output;
        p.audio_inputs_count = 1;
        p.audio_outputs_count = 1;
        event_list none_;
        // The settings go with the first block alone; later blocks get an empty list that lives
        // until the end of the pass, past the process call.
        p.in_events = at == 0 ? &events.list : &none_.list;
        ASSERT_EQ(fx.plugin->process(fx.plugin, &p), CLAP_PROCESS_CONTINUE);
        // expected began as a copy of the input and is processed in place. The second channel is
        // null, because the model was set to one channel and has no other buffer to use.
        float *io[2] = {expected.data() + at, nullptr};
        model.processBlock(io, io, 512);
    }
    // Compares the bytes, which is stricter than comparing floats: even 0.0 against -0.0 would
    // fail.
    EXPECT_EQ(std::memcmp(out.data(), expected.data(), out.size() * sizeof(float)), 0);
    fx.plugin->deactivate(fx.plugin);
    ASSERT_TRUE(configs->select(fx.plugin, 0)); // and back to stereo
    clap_audio_port_info_t info{};
    ASSERT_TRUE(ports->get(fx.plugin, 0, true, &info));
    EXPECT_EQ(info.channel_count, 2u);
}

// ---- Factory presets ----

// What an indexer is told: locations declared, and per preset its name, load key, plug-in ids,
// flags, creator and description.
struct preset_index {
    struct preset {
        std::string name, key, description, creator;
        std::vector<std::string> plugins;
        uint32_t flags = 0;
    };
    // The structs are copied but their text pointers still belong to the provider, so they are to
    // be read before the provider is destroyed.
    std::vector<clap_preset_discovery_location_t> locations;
    std::vector<preset> presets;
    // Filled by position in the order of CLAP's struct, as the receiver below is. Both carry this
    // as their data pointer, so the object must not move while a provider uses it.
    clap_preset_discovery_indexer_t indexer{
        CLAP_VERSION_INIT, "clap_test",     "Orvelle",        "",       "1", this,
        declareFiletype,   declareLocation, declareSoundpack, extension};
    clap_preset_discovery_metadata_receiver_t receiver{
        this,       onError,        beginPreset,   addPluginId, setSoundpack, setFlags,
        addCreator, setDescription, setTimestamps, addFeature,  addExtraInfo};
    // The callbacks get their object back through this one cast from the data pointer, whether the
    // indexer or the receiver was called.
    static preset_index *of(const void *data)
    {
        return static_cast<preset_index *>(const_cast<void *>(data));
    }
    static bool CLAP_ABI declareFiletype(const clap_preset_discovery_indexer_t *,
                                         const clap_preset_discovery_filetype_t *)
    {
        return true;
    }
    static bool CLAP_ABI declareLocation(const clap_preset_discovery_indexer_t *i,
                                         const clap_preset_discovery_location_t *l)
    {
        of(i->indexer_data)->locations.push_back(*l);
        return true;
    }
    static bool CLAP_ABI declareSoundpack(const clap_preset_discovery_indexer_t *,
                                          const clap_preset_discovery_soundpack_t *)
    {
        return true;
    }
    static const void *CLAP_ABI extension(const clap_preset_discovery_indexer_t *, const char *)
    {
        return nullptr;
    }
    static void CLAP_ABI onError(const clap_preset_discovery_metadata_receiver_t *, int32_t,
                                 const char *message)
    {
        // A valid listing has no errors to report, so a message from the provider fails the test
        // that is running.
        ADD_FAILURE() << "provider error: " << message;
    }
    static bool CLAP_ABI beginPreset(const clap_preset_discovery_metadata_receiver_t *r,
                                     const char *name, const char *key)
    {
        // Begins a new entry, and the setters below write to the last one. The provider must
        // therefore call this before it gives a preset's details. Null texts become empty strings,
        // since std::string cannot take a null pointer.
        of(r->receiver_data)->presets.push_back({name ? name : "", key ? key : "", "", "", {}, 0});
        return true;
    }
    static void CLAP_ABI addPluginId(const clap_preset_discovery_metadata_receiver_t *r,
                                     const clap_universal_plugin_id_t *id)
    {
        // Joins the kind of plug-in and its id into one text, such as "clap:org.orvelle.tube", so
        // that one comparison checks both.
        of(r->receiver_data)->presets.back().plugins.push_back(std::string(id->abi) + ":" + id->id);
    }
    static void CLAP_ABI setSoundpack(const clap_preset_discovery_metadata_receiver_t *,
                                      const char *)
    {
    }
    static void CLAP_ABI setFlags(const clap_preset_discovery_metadata_receiver_t *r, uint32_t f)
    {
        of(r->receiver_data)->presets.back().flags = f;
    }
    static void CLAP_ABI addCreator(const clap_preset_discovery_metadata_receiver_t *r,
                                    const char *c)
    {
        of(r->receiver_data)->presets.back().creator = c;
    }
    static void CLAP_ABI setDescription(const clap_preset_discovery_metadata_receiver_t *r,
                                        const char *d)
    {
        of(r->receiver_data)->presets.back().description = d;
    }
    static void CLAP_ABI setTimestamps(const clap_preset_discovery_metadata_receiver_t *,
                                       clap_timestamp, clap_timestamp)
    {
    }
    static void CLAP_ABI addFeature(const clap_preset_discovery_metadata_receiver_t *, const char *)
    {
    }
    static void CLAP_ABI addExtraInfo(const clap_preset_discovery_metadata_receiver_t *,
                                      const char *, const char *)
    {
    }
};

// The discovery factory (by its id and the draft's) gives one provider, which declares the
// presets inside the plug-in and lists the table's rows under their symbols.
TEST(ClapPresets, TheDiscoveryFactoryListsTheFactoryPresets)
{
    ASSERT_NE(entry(), nullptr);
    const auto *presets = static_cast<const clap_preset_discovery_factory_t *>(
        entry()->get_factory(CLAP_PRESET_DISCOVERY_FACTORY_ID));
    ASSERT_NE(presets, nullptr);
    // Both ids must lead to the same object, not merely to an equal one, so a host that knows only
    // the draft's id gets the same list.
    EXPECT_EQ(entry()->get_factory(CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT), presets);
    ASSERT_EQ(presets->count(presets), 1u);
    const clap_preset_discovery_provider_descriptor_t *d = presets->get_descriptor(presets, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->vendor, "Orvelle");
    EXPECT_EQ(presets->get_descriptor(presets, 1), nullptr);
    preset_index index;
    // The provider is chosen by its id, so an unknown one gives null even though the factory has
    // just one to offer.
    EXPECT_EQ(presets->create(presets, &index.indexer, "another.provider"), nullptr);
    const clap_preset_discovery_provider_t *provider =
        presets->create(presets, &index.indexer, d->id);
    ASSERT_NE(provider, nullptr);
    // Locations are declared during init, which is why they are checked right after it and before
    // any metadata is asked for.
    ASSERT_TRUE(provider->init(provider));
    ASSERT_EQ(index.locations.size(), 1u);
    EXPECT_EQ(index.locations[0].kind,
              static_cast<uint32_t>(CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN));
    EXPECT_EQ(index.locations[0].location, nullptr);
    EXPECT_EQ(index.locations[0].flags,
              static_cast<uint32_t>(CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT));
    // A location of kind file is not this provider's. The exact count of presets below also shows
    // that the refused call listed nothing.
    EXPECT_FALSE(provider->get_metadata(provider, CLAP_PRESET_DISCOVERY_LOCATION_FILE, "/tmp",
                                        &index.receiver));
    ASSERT_TRUE(provider->get_metadata(provider, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr,
                                       &index.receiver));
    ASSERT_EQ(index.presets.size(), static_cast<size_t>(kNumFactoryPresets));
    for (int32_t p = 0; p < kNumFactoryPresets; ++p) {
        const preset_index::preset &got = index.presets[static_cast<size_t>(p)];
        EXPECT_EQ(got.name, factoryPreset(p)->name);
        EXPECT_EQ(got.key, factoryPreset(p)->symbol);
        EXPECT_EQ(got.description, factoryPreset(p)->use);
        EXPECT_EQ(got.creator, "Orvelle");
        // Comparing the whole list shows that a preset names this plug-in and no second one.
        EXPECT_EQ(got.plugins,
                  std::vector<std::string>{std::string("clap:") + plugin_info::kClapId});
        EXPECT_EQ(got.flags, static_cast<uint32_t>(CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT));
    }
    provider->destroy(provider);
}

// A preset loaded by its key sets every parameter as the model's table has it, tells the host,
// and renders as the model with it; an unknown key changes nothing and is reported.
TEST(ClapPresets, LoadingOneByItsKeySetsItAndRendersAsTheModel)
{
    for (int32_t p = 0; p < kNumFactoryPresets; ++p) {
        SCOPED_TRACE(factoryPreset(p)->name);
        instance fx;
        const auto *load = fx.extension<clap_plugin_preset_load_t>(CLAP_EXT_PRESET_LOAD);
        ASSERT_NE(load, nullptr);
        EXPECT_EQ(fx.extension<clap_plugin_preset_load_t>(CLAP_EXT_PRESET_LOAD_COMPAT), load);
        ASSERT_TRUE(load->from_location(fx.plugin, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr,
                                        factoryPreset(p)->symbol));
        // One rescan and one "loaded" notice per load: the host needs the first to read the values
        // again and the second to know which preset is active.
        EXPECT_EQ(fx.host.rescans, 1);
        EXPECT_EQ(fx.host.presetEvents,
                  std::vector<std::string>{std::string("loaded ") + factoryPreset(p)->symbol});
        tube_model model;
        model.setSampleRate(48000.f);
        model.setStereoIO(true, true);
        model.applyPreset(p);
        // Ids 0 to 4 are the values a user can set; the read-only indicator, id 5, and the bypass,
        // id 6, are left out. The comparison is exact because plug-in and model take their values
        // from the same table.
        for (clap_id id = 0; id < 5; ++id)
            EXPECT_EQ(fx.value(id), model.real(static_cast<int32_t>(id))) << id;
        // The preset was loaded while inactive, so the render also shows that activation keeps the
        // values and does not return to the defaults.
        ASSERT_TRUE(fx.plugin->activate(fx.plugin, 48000, 1, 512));
        const stereo input = testInput(2048);
        const stereo got = pluginOutput(fx, input, 512, {});
        stereo expected = input;
        for (uint32_t at = 0; at < 2048; at += 512) {
            float *io[2] = {expected.ch[0].data() + at, expected.ch[1].data() + at};
            model.processBlock(io, io, 512);
        }
        EXPECT_EQ(differences(got, expected), "");
        fx.plugin->deactivate(fx.plugin);
    }
    instance fx;
    const auto *load = fx.extension<clap_plugin_preset_load_t>(CLAP_EXT_PRESET_LOAD);
    const std::vector<double> before = fx.values();
    // Three refusals: a key not in the table, a location of the wrong kind, and a null key. Each
    // has to reach the host as one event, hence the three entries counted below.
    EXPECT_FALSE(
        load->from_location(fx.plugin, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "no_such"));
    EXPECT_FALSE(
        load->from_location(fx.plugin, CLAP_PRESET_DISCOVERY_LOCATION_FILE, "/tmp/x", "bus_glue"));
    EXPECT_FALSE(
        load->from_location(fx.plugin, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, nullptr));
    EXPECT_EQ(fx.values(), before);
    EXPECT_EQ(fx.host.presetEvents.size(), 3u);
    EXPECT_EQ(fx.host.presetEvents[0], "error no_such");
}

// ---- State ----

TEST(ClapState, TheBankAndProgramComeBackInAnotherInstance)
{
    instance a;
    event_list events;
    events.add(0, 0, 7.5);
    events.add(0, 1, 2.25);
    events.add(0, 2, -4.0);
    events.add(0, 3, 1);
    a.flush(events);
    // The saved bytes are kept to be compared later with what the second instance saves.
    const std::vector<uint8_t> saved = a.save();
    ASSERT_FALSE(saved.empty());

    instance b;
    byte_stream s;
    s.bytes = saved;
    // A loader that took one read for the whole record would fail here, since the first read
    // returns 7 bytes at most.
    s.chunk = 7; // a host's stream may hand out less than asked
    ASSERT_TRUE(b.state()->load(b.plugin, &s.in));
    // The bank keeps normalized values: the real ones come back to a float's rounding.
    for (clap_id id = 0; id < kNumParams; ++id)
        EXPECT_NEAR(b.value(id), a.value(id), 1e-5) << "id " << id;
    // The bytes must match exactly although the real values may differ by rounding: the stored
    // normalized numbers are taken over as they are, so saving again must not drift.
    EXPECT_EQ(b.save(), saved);
    EXPECT_EQ(b.host.rescans, 1); // the host is told to read the values again
}

// The bypass comes back with the state (one byte after the bank record); a state of the bank
// record alone, as saved before the bypass existed, loads with the bypass off.
TEST(ClapState, TheBypassComesBackWithTheState)
{
    instance a, b;
    event_list events;
    events.add(0, 6, 1.0);
    a.flush(events);
    const std::vector<uint8_t> saved = a.save();
    byte_stream s;
    s.bytes = saved;
    ASSERT_TRUE(b.state()->load(b.plugin, &s.in));
    EXPECT_EQ(b.value(6), 1.0);
    byte_stream older;
    // Drops the bypass byte. The bypass of b is on from the load above, so the shorter record must
    // switch it off and not merely leave it alone.
    older.bytes.assign(saved.begin(), saved.end() - 1);
    ASSERT_TRUE(b.state()->load(b.plugin, &older.in));
    EXPECT_EQ(b.value(6), 0.0);
}

TEST(ClapState, AForeignOrDamagedStreamIsRefusedAndChangesNothing)
{
    instance good;
    const std::vector<uint8_t> record = good.save();
    // Offsets within the record. Three fields of 4 bytes make the first program start at 12; a
    // program is 24 bytes of values, six floats, and a name of 52, so the second starts at 12 + 76
    // = 88.
    const size_t programs = 12, names = 24, program = 24 + 52;
    // Overwrites bytes of a good record in place and keeps its length, so a case is wrong in one
    // respect only. The bytes must fit between at and the end.
    auto with = [&](size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> r = record;
        std::copy(bytes.begin(), bytes.end(), r.begin() + static_cast<long>(at));
        return r;
    };
    const uint8_t nan[4] = {0x00, 0x00, 0xc0, 0x7f};
    // The truncated case takes two bytes off, because a record short of just the bypass byte is a
    // valid older state. The NaN goes into the first value of program 0 and the 2.0 into the first
    // of program 1, so programs that are not current are checked too.
    struct {
        const char *what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"truncated", std::vector<uint8_t>(record.begin(), record.end() - 2)}, // into the bank
        {"a bypass byte of 2", with(record.size() - 1, {2})},
        {"a byte more",
         [&] {
             std::vector<uint8_t> r = record;
             r.push_back(0);
             return r;
         }()},
        {"another magic", with(0, {'F', 'X', 'C', 'k'})},
        {"version 2", with(4, {2, 0, 0, 0})},
        {"program 10", with(8, {10, 0, 0, 0})},
        {"a value NaN", with(programs, {nan[0], nan[1], nan[2], nan[3]})},
        {"a value 2.0", with(programs + program, {0, 0, 0, 0x40})},
        {"a name without its end", with(programs + names, std::vector<uint8_t>(52, 'x'))},
    };
    instance fx;
    event_list events;
    // The good record holds the defaults. With the drive at 4 dB here, a load that applied part of
    // a record before refusing it would show in the comparison.
    events.add(0, 1, 4.0);
    fx.flush(events);
    const std::vector<double> before = fx.values();
    const std::vector<uint8_t> bank = fx.save();
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        byte_stream s;
        s.bytes = c.bytes;
        EXPECT_FALSE(fx.state()->load(fx.plugin, &s.in));
        EXPECT_EQ(fx.values(), before);
        // The saved bytes also cover what values() does not show: the other programs, the names
        // and the bypass.
        EXPECT_EQ(fx.save(), bank);
    }
    // Counted over the whole series: a refused load must not tell the host to read the values
    // again.
    EXPECT_EQ(fx.host.rescans, 0);
}

// ---- Hosts that break the rules ----

TEST(ClapHostile, ProcessingBeforeActivationTwiceActivatedAndAtBadRates)
{
    const stereo input = testInput(512);
    {
        instance fx; // never activated: the model runs at its default 44.1 kHz
        EXPECT_EQ(
            differences(pluginOutput(fx, input, 128, {}), vst2Reference(input, 44100, 128, {})),
            "");
    }
    // The rates every format refuses alike (VST 3's setupProcessing the same): none, negative,
    // no number, infinite, one a float holds as 0, below 1 Hz, above 1.5 MHz.
    for (double bad :
         {0.0, -48000.0, std::nan(""), double(INFINITY), 1e300, 5e-324, 0.5, 1.6e6, 1e9}) {
        SCOPED_TRACE(bad);
        instance fx;
        // A good activation first, so there is a rate to keep. The renders after the refusals run
        // while inactive and must equal the reference at 96 kHz, not at the default of 44.1.
        ASSERT_TRUE(fx.plugin->activate(fx.plugin, 96000, 1, 128));
        fx.plugin->deactivate(fx.plugin);
        EXPECT_FALSE(fx.plugin->activate(fx.plugin, bad, 1, 128)); // refused; the rate is kept
        EXPECT_FALSE(fx.plugin->activate(fx.plugin, bad, 1, 128)); // and again
        EXPECT_EQ(
            differences(pluginOutput(fx, input, 128, {}), vst2Reference(input, 96000, 128, {})),
            "");
    }
}

TEST(ClapHostile, MissingBuffersAndEmptyBlocksDoNotCrashAndEventsStillApply)
{
    instance fx;
    ASSERT_TRUE(fx.plugin->activate(fx.plugin, 48000, 1, 64));
    // Filled with 1 so that silence written by the plug-in can be told from a buffer left alone.
    std::vector<float> outL(64, 1.f), outR(64, 1.f);
    float *outs[2] = {outL.data(), outR.data()};
    float *none[2] = {nullptr, nullptr};
    clap_audio_buffer_t output{outs, nullptr, 2, 0, 0};
    clap_audio_buffer_t nullChannels{none, nullptr, 2, 0, 0};
    clap_audio_buffer_t noData{nullptr, nullptr, 2, 0, 0};
    clap_audio_buffer_t mono{outs, nullptr, 1, 0, 0};
    event_list events;
    events.add(10, 1, 3.0);
    // Among these, "no frames" still carries an event at frame 10, which must be applied although
    // no frame is rendered. The last cases use one buffer for input and output, as a host may do.
    struct {
        const char *what;
        const clap_audio_buffer_t *in;
        uint32_t inCount;
        clap_audio_buffer_t *out;
        uint32_t outCount;
        uint32_t frames;
        const clap_input_events_t *events;
    } cases[] = {
        {"no buffers", nullptr, 0, nullptr, 0, 64, &events.list},
        {"no input", nullptr, 0, &output, 1, 64, &events.list},
        {"null channels", &nullChannels, 1, &nullChannels, 1, 64, &events.list},
        {"no channel array", &noData, 1, &noData, 1, 64, &events.list},
        {"one channel", &mono, 1, &mono, 1, 64, &events.list},
        {"no frames", &output, 1, &output, 1, 0, &events.list},
        {"no events", &output, 1, &output, 1, 64, nullptr},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        event_list reset;
        // Sets the drive back to 0 before each case, so a 3.0 found afterwards must come from that
        // case's block and not from the one before.
        reset.add(0, 1, 0.0);
        fx.flush(reset);
        clap_process_t p{};
        p.frames_count = c.frames;
        p.audio_inputs = c.in;
        p.audio_inputs_count = c.inCount;
        p.audio_outputs = c.out;
        p.audio_outputs_count = c.outCount;
        p.in_events = c.events;
        EXPECT_EQ(fx.plugin->process(fx.plugin, &p), CLAP_PROCESS_CONTINUE);
        EXPECT_NEAR(fx.value(1), c.events ? 3.0 : 0.0, 1e-6);
    }
    // The buffers are not refilled between cases: once "no input" has silenced them, the later
    // cases read those zeros as their input and must leave zeros.
    EXPECT_EQ(outL, std::vector<float>(64, 0.f)); // an output without an input is silenced
    // Without a process struct there is nothing to work on, and this is the one call here that has
    // to answer with an error.
    EXPECT_EQ(fx.plugin->process(fx.plugin, nullptr), CLAP_PROCESS_ERROR);
}

// Output buses short of channels: whatever output channels exist are silenced and marked
// constant; a whole block marks none.
TEST(ClapHostile, OutputChannelsThatExistAreSilencedOnShortBuses)
{
    instance fx;
    ASSERT_TRUE(fx.plugin->activate(fx.plugin, 48000, 1, 64));
    std::vector<float> a(64, 0.5f), b(64, 0.5f), l(64), r(64);
    float *ins[2] = {a.data(), b.data()};
    float *outs[2] = {l.data(), r.data()};
    float *firstOnly[2] = {l.data(), nullptr};
    float *secondOnly[2] = {nullptr, r.data()};
    const struct {
        const char *what;
        float **out;
        uint32_t channels;
        uint64_t constant; // the mask the plug-in leaves
    } cases[] = {
        {"one channel", outs, 1, 1},
        {"a null second channel", firstOnly, 2, 1},
        {"a null first channel", secondOnly, 2, 2},
        {"both channels", outs, 2, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The 7 is a marker: a channel that the bus does not have must keep it, a silenced one
        // becomes 0, and a processed one holds something else.
        l.assign(64, 7.f);
        r.assign(64, 7.f);
        clap_audio_buffer_t input{ins, nullptr, 2, 0, 0};
        // Starts with all bits of the mask set, so the plug-in must write it in every case, to 0
        // for a whole block. Bit 0 is the first channel and bit 1 the second, so the value 2 means
        // that only the second is constant.
        clap_audio_buffer_t output{c.out, nullptr, c.channels, 0, ~uint64_t{0}};
        clap_process_t p{};
        p.frames_count = 64;
        p.audio_inputs = &input;
        p.audio_outputs = &output;
        p.audio_inputs_count = p.audio_outputs_count = 1;
        EXPECT_EQ(fx.plugin->process(fx.plugin, &p), CLAP_PROCESS_CONTINUE);
        EXPECT_EQ(output.constant_mask, c.constant);
        for (uint32_t ch = 0; ch < 2; ++ch) {
            // In the "one channel" case outs still has a pointer for the second channel, but the
            // count is 1, so that buffer must not be touched.
            const bool there = ch < c.channels && c.out[ch];
            const std::vector<float> &buffer = ch == 0 ? l : r;
            if (!there)
                EXPECT_EQ(buffer, std::vector<float>(64, 7.f)) << "channel " << ch;
            else if (c.constant)
                EXPECT_EQ(buffer, std::vector<float>(64, 0.f)) << "channel " << ch;
            else
                EXPECT_NE(buffer, std::vector<float>(64, 7.f)) << "channel " << ch;
        }
    }
}

// An event list that claims 2^32 - 1 events: a block, or a flush, reads no more of it than it
// can use, and the values still apply.
TEST(ClapHostile, AListThatClaimsBillionsOfEventsIsReadNoFurtherThanTheBlockUses)
{
    struct endless {
        // Counts the calls to get, whatever index they ask for. They all receive the same event at
        // frame 0, so the list has no end and its times give no hint to stop.
        uint64_t reads = 0;
        clap_event_param_value_t change{};
        clap_input_events_t list{
            this, [](const clap_input_events_t *) -> uint32_t { return UINT32_MAX; },
            [](const clap_input_events_t *l, uint32_t) -> const clap_event_header_t * {
                auto *self = static_cast<endless *>(l->ctx);
                ++self->reads;
                return &self->change.header;
            }};
    } lying;
    lying.change.header.size = sizeof lying.change;
    lying.change.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
    lying.change.header.type = CLAP_EVENT_PARAM_VALUE;
    lying.change.param_id = kDrive;
    lying.change.note_id = -1;
    lying.change.value = 4.0;
    instance fx;
    ASSERT_TRUE(fx.plugin->activate(fx.plugin, 48000, 1, 64));
    fx.params()->flush(fx.plugin, &lying.list, nullptr);
    // With six parameters this allows 24 reads, against the 4294967295 the list claims.
    EXPECT_LE(lying.reads, 4u * kNumParams);
    EXPECT_EQ(fx.value(kDrive), 4.0);
    // The count starts again and the value changes to 5, so both checks after the block speak for
    // the block and not for the flush.
    lying.reads = 0;
    lying.change.value = 5.0;
    std::vector<float> a(64, 0.5f), b(64, 0.5f), l(64), r(64);
    float *ins[2] = {a.data(), b.data()};
    float *outs[2] = {l.data(), r.data()};
    clap_audio_buffer_t input{ins, nullptr, 2, 0, 0};
    clap_audio_buffer_t output{outs, nullptr, 2, 0, 0};
    clap_process_t p{};
    p.frames_count = 64;
    p.audio_inputs = &input;
    p.audio_outputs = &output;
    p.audio_inputs_count = p.audio_outputs_count = 1;
    p.in_events = &lying.list;
    EXPECT_EQ(fx.plugin->process(fx.plugin, &p), CLAP_PROCESS_CONTINUE);
    // The limit grows with the block: 4 times 6 reads for each of 64 + 1 positions, doubled, is
    // 3120.
    EXPECT_LE(lying.reads, 2u * 4u * kNumParams * 65u); // each read at most twice
    EXPECT_EQ(fx.value(kDrive), 5.0);
}

// A stream that miscounts (more than asked, far more, a negative count, none) fails the save and
// the load cleanly; a refused load changes nothing.
TEST(ClapState, AStreamThatMiscountsFailsCleanly)
{
    struct lying_stream {
        std::vector<int64_t> reports; // what each call answers, in turn
        std::vector<uint8_t> bytes;   // what a load reads from
        size_t at = 0;
        int64_t next(uint64_t asked)
        {
            // Answers from the prepared reports first and then with what was asked, so a case
            // needs to list only the calls up to the false one.
            const int64_t r = reports.empty() ? static_cast<int64_t>(asked) : reports.front();
            if (!reports.empty())
                reports.erase(reports.begin());
            return r;
        }
        // A save's bytes are dropped here, because the test looks only at how the plug-in takes
        // the reported count.
        clap_ostream_t out{this, [](const clap_ostream_t *s, const void *, uint64_t n) {
                               return static_cast<lying_stream *>(s->ctx)->next(n);
                           }};
        clap_istream_t in{this, [](const clap_istream_t *s, void *buf, uint64_t n) {
                              auto *self = static_cast<lying_stream *>(s->ctx);
                              const int64_t r = self->next(n);
                              // Moves no more than it may, whatever it reports.
                              size_t take = std::min<size_t>(n, self->bytes.size() - self->at);
                              // A smaller count limits the copy, so a report of 10 moves 10 bytes.
                              // A count too large or negative leaves the copy at what was asked or
                              // is left, so the plug-in's buffer is not overrun while the report
                              // is still false.
                              if (r >= 0 && static_cast<uint64_t>(r) < take)
                                  take = static_cast<size_t>(r);
                              if (take)
                                  std::memcpy(buf, self->bytes.data() + self->at, take);
                              self->at += take;
                              return r;
                          }};
    };
    instance fx;
    event_list drive;
    drive.add(0, kDrive, 9.0);
    fx.flush(drive);
    const std::vector<uint8_t> good = fx.save();
    // The list still holds the 9.0, so this flush sends both values, and the later 3.0 wins. The
    // good record has 9 and the instance 3, so a load that was partly applied would be seen.
    drive.add(0, kDrive, 3.0);
    fx.flush(drive);
    const std::vector<uint8_t> before = fx.save();
    // Where a second report is given, the first call goes well and the failure comes in
    // mid-record. A report of 0 must end the attempt too, or a loop waiting for progress would not
    // finish.
    const struct {
        const char *what;
        std::vector<int64_t> reports;
    } cases[] = {
        {"10 bytes, then far more than asked", {10, INT64_MAX}},
        {"one more than asked", {static_cast<int64_t>(good.size()) + 1}},
        {"10 bytes, then -1", {10, -1}},
        {"10 bytes, then none", {10, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        lying_stream save;
        save.reports = c.reports;
        EXPECT_FALSE(fx.state()->save(fx.plugin, &save.out));
        lying_stream load;
        load.reports = c.reports;
        load.bytes = good;
        EXPECT_FALSE(fx.state()->load(fx.plugin, &load.in));
        // Checked after the save and the load alike: neither failure may change the instance.
        EXPECT_EQ(fx.save(), before);
    }
}

TEST(ClapHostile, EventsThatAreNotOurParameterValuesAreIgnored)
{
    instance fx;
    event_list events;
    events.add(0, 0, 6.0);
    // One header field is spoiled per event, and the values 6, 7 and 8 differ, so if one were
    // taken the result would tell which. The edit goes through the index because add() may move
    // the events.
    events.events[0].header.space_id = 7; // another event space
    events.add(0, 0, 7.0);
    events.events[1].header.type = CLAP_EVENT_PARAM_MOD;
    events.add(0, 0, 8.0);
    events.events[2].header.size = sizeof(clap_event_header_t); // too short for a value
    events.add(0, 5, 1.0);                                      // the read-only indicator
    fx.flush(events);
    EXPECT_NEAR(fx.value(0), 0.0, 1e-5);
    EXPECT_EQ(fx.value(5), 0.0);
}

} // namespace
