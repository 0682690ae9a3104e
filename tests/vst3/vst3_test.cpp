// The built VST 3 bundle loaded through its factory, as a VST 3 host loads it (under Wine for
// the Windows builds): the factory and its class, the interfaces, buses and arrangements, the
// parameters and their texts, processing against the VST 2 build sample for sample at several
// rates with changes at their offsets, the state, and hosts that break the rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "core/parameters.h"
#include "core/plugin_info.h"
#include "core/presets.h"
#include "core/tube_model.h"
#include "tests/support/signals.h"
#include "tests/support/vst2_reference.h"
#include "tests/vst3/vst3_host.h"
#include "vst2/aeffect.h"
#include "vst2/host/plugin_file.h"

namespace {

using namespace vst3_host;
using test_support::change;
using test_support::differences;
using test_support::stereo;
using test_support::vst2Module;
using test_support::vst2Render;

// ---- The bundle and the VST 2 build beside it ----

std::string bundlePath()
{
    // Relative to the test program, not to the working directory. The closing slash matters, since
    // callers append the path inside the bundle directly.
    return module_file::executableDir() + "../vst3/" TUBE_PLUGIN_NAME ".vst3/";
}

std::string modulePath()
{
    // The bundle layout of VST 3: a folder for the architecture under Contents, with the binary
    // named after the plug-in. The build supplies the macros, and adjacent literals join into one
    // string.
    return bundlePath() + "Contents/" TUBE_VST3_ARCH "/" TUBE_PLUGIN_NAME TUBE_VST3_SUFFIX;
}

// Loads the module at the first call and shares it between all tests. A failed load is not tried
// again, but each later call reports it anew, so every test that needs the module fails with the
// reason.
module_file &bundle()
{
    static module_file file;
    static bool loaded = file.load(modulePath());
    if (!loaded)
        ADD_FAILURE() << file.error();
    return file;
}

v3_plugin_factory **factory()
{
    return bundle().factory();
}

// Narrows each UTF-16 unit to one char, which is right for plain ASCII. The input must end in a
// zero, since nothing else stops the loop.
std::string text(const int16_t *s)
{
    std::string out;
    for (; *s; ++s)
        out += static_cast<char>(*s);
    return out;
}

// The reverse of `text`, also for ASCII: each char becomes one unit, and a zero is added because
// the plug-in gets a bare pointer without a length. "9" becomes {57, 0}.
std::vector<int16_t> utf16(const std::string &s)
{
    std::vector<int16_t> out(s.begin(), s.end());
    out.push_back(0);
    return out;
}

// The class ID as the rule's text form gives it, in this platform's order.
std::vector<uint8_t> expectedClassId()
{
    // "VST", "OrTs", "orvelletu": the published bytes, hex 5653544F7254736F7276656C6C657475.
    const uint8_t textOrder[16] = {0x56, 0x53, 0x54, 0x4F, 0x72, 0x54, 0x73, 0x6F,
                                   0x72, 0x76, 0x65, 0x6C, 0x6C, 0x65, 0x74, 0x75};
#if V3_COM_COMPAT
    // The COM layout stores the first four bytes reversed and the next two pairs swapped, and
    // leaves the last eight alone. The text bytes 56 53 54 4F become 4F 54 53 56 in memory.
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
#else
    const int order[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
#endif
    std::vector<uint8_t> id(16);
    for (int i = 0; i < 16; ++i)
        id[static_cast<size_t>(i)] = textOrder[order[i]];
    return id;
}

// ---- One instance ----

constexpr v3_speaker_arrangement kStereo = V3_SPEAKER_L | V3_SPEAKER_R;
constexpr v3_speaker_arrangement kMono = V3_SPEAKER_M;

class instance {
public:
    instance()
    {
        v3_tuid cid;
        const std::vector<uint8_t> id = expectedClassId();
        std::memcpy(cid, id.data(), 16);
        void *obj = nullptr;
        // The factory is null when the bundle did not load; the check keeps that a test failure
        // instead of a crash.
        if (factory() &&
            v3_cpp_obj(factory())->create_instance(factory(), cid, v3_component_iid, &obj) == V3_OK)
            component = static_cast<v3_component **>(obj);
        // A constructor cannot stop the test, so it records the failure and leaves the pointers
        // null. That is why tests assert `component`, `processor` or `controller` before going on.
        if (!component) {
            ADD_FAILURE() << "no instance";
            return;
        }
        // Initialization comes before any other use of the component. The host context is null, so
        // the plug-in has to do without one.
        EXPECT_EQ(v3_cpp_obj_initialize(component, nullptr), V3_OK);
        EXPECT_EQ(v3_cpp_obj_query_interface(component, v3_audio_processor_iid, &processor), V3_OK);
        EXPECT_EQ(v3_cpp_obj_query_interface(component, v3_edit_controller_iid, &controller),
                  V3_OK);
    }
    ~instance()
    {
        if (!component)
            return;
        // A test may end while processing is on, and the component must be inactive before it is
        // terminated. This also has to come before the processor is released, because `activate`
        // calls it.
        if (active)
            activate(false);
        if (processor)
            v3_cpp_obj_unref(processor);
        if (controller) {
            // The handler belongs to the test, so the controller is told to let go of it before
            // its own reference is dropped.
            v3_cpp_obj(controller)->set_component_handler(controller, nullptr);
            v3_cpp_obj_unref(controller);
        }
        // Balances the initialize of the constructor. The component's reference goes last, as the
        // terminate call still needs the object.
        v3_cpp_obj_terminate(component);
        v3_cpp_obj_unref(component);
    }
    // A copy would release the same three references a second time.
    instance(const instance &) = delete;
    instance &operator=(const instance &) = delete;

    v3_result arrange(v3_speaker_arrangement in, v3_speaker_arrangement out)
    {
        return v3_cpp_obj(processor)->set_bus_arrangements(processor, &in, 1, &out, 1);
    }
    v3_result setup(double rate, int32_t size = V3_SAMPLE_32)
    {
        v3_process_setup s{V3_REALTIME, size, 4096, rate};
        return v3_cpp_obj(processor)->setup_processing(processor, &s);
    }
    v3_result activate(bool on)
    {
        active = on;
        const v3_result r = v3_cpp_obj(component)->set_active(component, on);
        v3_cpp_obj(processor)->set_processing(processor, on);
        return r;
    }
    // Ready to process at a rate, in the given arrangement.
    void start(double rate, v3_speaker_arrangement in = kStereo,
               v3_speaker_arrangement out = kStereo)
    {
        EXPECT_EQ(arrange(in, out), V3_OK);
        EXPECT_EQ(setup(rate), V3_OK);
        EXPECT_EQ(activate(true), V3_OK);
    }
    // One block over the given channels (nullptr: no buffers), with its changes.
    v3_result process(float **in, int32_t inChannels, float **out, int32_t outChannels,
                      int32_t frames, param_changes *changes, param_changes *reported = nullptr)
    {
        return processBlock(processor, in, inChannels, out, outChannels, frames,
                            changes ? changes->host() : nullptr,
                            reported ? reported->host() : nullptr);
    }
    double value(v3_param_id id)
    {
        return v3_cpp_obj(controller)->get_parameter_normalised(controller, id);
    }
    std::vector<double> values()
    {
        std::vector<double> v;
        for (v3_param_id id = 0; id < kNumParams; ++id)
            v.push_back(value(id));
        return v;
    }
    v3_result set(v3_param_id id, double v)
    {
        return v3_cpp_obj(controller)->set_parameter_normalised(controller, id, v);
    }
    std::vector<uint8_t> save()
    {
        memory_stream s;
        EXPECT_EQ(v3_cpp_obj(component)->get_state(component, s.host()), V3_OK);
        return s.bytes;
    }
    v3_result load(const std::vector<uint8_t> &bytes, size_t chunk = SIZE_MAX)
    {
        memory_stream s;
        s.bytes = bytes;
        s.chunk = chunk;
        return v3_cpp_obj(component)->set_state(component, s.host());
    }
    std::string display(v3_param_id id, double normalized)
    {
        v3_str_128 out{};
        EXPECT_EQ(
            v3_cpp_obj(controller)->get_parameter_string_for_value(controller, id, normalized, out),
            V3_OK);
        return text(out);
    }
    v3_result parse(v3_param_id id, const std::string &typed, double &normalized)
    {
        std::vector<int16_t> s = utf16(typed);
        return v3_cpp_obj(controller)
            ->get_parameter_value_for_string(controller, id, s.data(), &normalized);
    }

    v3_component **component = nullptr;
    v3_audio_processor **processor = nullptr;
    v3_edit_controller **controller = nullptr;
    bool active = false;
};

// ---- Signals, settings and renders ----

stereo testInput(int frames)
{
    // The swell's factor runs between 0.2 and 1.7 and repeats about every 4488 frames. The second
    // channel is one radian ahead: at frame 0 the factors are 0.2 and about 1.46. The channels
    // therefore differ, and swapped ones would show up in a comparison.
    stereo s;
    s.ch[0] = test_support::testSignal(7u, 0.9f, frames);
    s.ch[1] = test_support::testSignal(1234u, 0.6f, frames);
    // A swell past full scale on both, so that the clip and levelling stages work too.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
            s.ch[c][static_cast<size_t>(i)] *=
                static_cast<float>(0.2 + 1.5 * std::fabs(std::sin(0.0007 * i + c)));
    return s;
}

// Normalized values of the five settings, as a host writes them (the indicator left alone).
using settings = std::vector<float>;
// The position in the list is the parameter's ID. The list stops at ID 4, so no render ever writes
// the indicator, ID 5.
const settings kDefaults = {defaultNormalized(0), 0.f, 1.f, 0.f, 0.f};
// Tests pick entries by index, so new ones belong at the end. The third entry's 0.625 for the
// attenuation, for instance, is -12 + 0.625 * 12 = -4.5 dB.
const std::vector<settings> kSettings = {
    kDefaults,
    {defaultNormalized(0), 0.75f, 1.f, 0.5f, 0.f}, // drive 9 dB, voicing C
    {1.f, 1.f, 0.625f, 0.5f, 1.f},                 // everything up, levelling on
    {0.f, 0.275f, 0.f, 0.f, 1.f},                  // everything down
    {0.37f, 0.52f, 0.99f, 0.25f, 0.f},
};

// One change per setting, all on the same frame, with the index as the parameter ID.
std::vector<change> changesOf(int32_t frame, const settings &s)
{
    std::vector<change> out;
    for (size_t i = 0; i < s.size(); ++i)
        out.push_back({frame, static_cast<v3_param_id>(i), s[i]});
    return out;
}

// The bundle in blocks of `block` frames, each change a point of its block at its offset.
stereo vst3Render(instance &fx, const stereo &in, int32_t inChannels, int32_t outChannels,
                  int32_t block, const std::vector<change> &changes)
{
    // The instance comes from the caller and keeps its state, so the caller decides on rate,
    // arrangement and activation. The second channel is not blanked here for mono output; the test
    // does that.
    const int32_t frames = static_cast<int32_t>(in.ch[0].size());
    stereo src = in, out;
    out.ch[0].assign(static_cast<size_t>(frames), 0.f);
    out.ch[1].assign(static_cast<size_t>(frames), 0.f);
    size_t next = 0;
    for (int32_t done = 0; done < frames; done += block) {
        const int32_t n = std::min(block, frames - done);
        // A new list for each block, since offsets count from the block's first frame. A block
        // without changes still passes an empty list, not a null pointer.
        param_changes points;
        // Takes the changes up to the block's last frame. In blocks of 333, a change at frame 1023
        // falls in the block that starts at 999 and gets offset 24.
        while (next < changes.size() && changes[next].frame < done + n) {
            points.add(changes[next].id, changes[next].frame - done, changes[next].value);
            ++next;
        }
        // Two pointers are always supplied, and the channel counts tell the plug-in how many of
        // them it may use.
        float *ins[2] = {src.ch[0].data() + done, src.ch[1].data() + done};
        float *outs[2] = {out.ch[0].data() + done, out.ch[1].data() + done};
        EXPECT_EQ(fx.process(ins, inChannels, outs, outChannels, n, &points), V3_OK);
    }
    return out;
}

float peak(const std::vector<float> &v)
{
    float p = 0.f;
    for (float x : v)
        p = std::max(p, std::fabs(x));
    return p;
}

// Frames where two outputs differ, with the first one; "" when they are equal bit for bit.

// ---- Factory and class ----

TEST(Vst3Factory, FactoryAndClassInfoFromTheIdentity)
{
    ASSERT_NE(factory(), nullptr);
    v3_factory_info info{};
    ASSERT_EQ(v3_cpp_obj(factory())->get_factory_info(factory(), &info), V3_OK);
    EXPECT_STREQ(info.vendor, "Orvelle");
    EXPECT_EQ(info.flags, 0x10); // strings in UTF-16
    ASSERT_EQ(v3_cpp_obj(factory())->num_classes(factory()), 1);
    const std::vector<uint8_t> cid = expectedClassId();

    v3_class_info c1{};
    ASSERT_EQ(v3_cpp_obj(factory())->get_class_info(factory(), 0, &c1), V3_OK);
    EXPECT_EQ(std::vector<uint8_t>(c1.class_id, c1.class_id + 16), cid);
    EXPECT_STREQ(c1.category, "Audio Module Class");
    EXPECT_STREQ(c1.name, "OrvelleTube");
    // One past the last class must be refused.
    EXPECT_NE(v3_cpp_obj(factory())->get_class_info(factory(), 1, &c1), V3_OK);

    v3_plugin_factory_2 **f2 = nullptr;
    // A successful query adds a reference, which is why `f2`, and `f3` further down, are released
    // after their checks.
    ASSERT_EQ(v3_cpp_obj_query_interface(factory(), v3_plugin_factory_2_iid, &f2), V3_OK);
    v3_class_info_2 c2{};
    ASSERT_EQ(v3_cpp_obj(f2)->get_class_info_2(f2, 0, &c2), V3_OK);
    EXPECT_EQ(std::vector<uint8_t>(c2.class_id, c2.class_id + 16), cid);
    EXPECT_STREQ(c2.sub_categories, "Fx|Distortion");
    EXPECT_STREQ(c2.vendor, "Orvelle");
    EXPECT_STREQ(c2.version, plugin_info::kVersionText);
    // Searching backwards from position 0 can match only at the start, so this checks the prefix
    // and leaves the rest of the version open.
    EXPECT_EQ(std::string(c2.sdk_version).rfind("VST 3", 0), 0u);
    v3_cpp_obj_unref(f2);

    v3_plugin_factory_3 **f3 = nullptr;
    ASSERT_EQ(v3_cpp_obj_query_interface(factory(), v3_plugin_factory_3_iid, &f3), V3_OK);
    v3_class_info_3 c3{};
    ASSERT_EQ(v3_cpp_obj(f3)->get_class_info_utf16(f3, 0, &c3), V3_OK);
    EXPECT_EQ(text(c3.name), "OrvelleTube");
    EXPECT_EQ(text(c3.vendor), "Orvelle");
    EXPECT_EQ(text(c3.version), plugin_info::kVersionText);
    EXPECT_STREQ(c3.sub_categories, "Fx|Distortion");
    // Hosts may offer no context, and a null one has to be accepted.
    EXPECT_EQ(v3_cpp_obj(f3)->set_host_context(f3, nullptr), V3_OK);
    v3_cpp_obj_unref(f3);
}

TEST(Vst3Factory, ModuleInfoNamesTheClassAndTheVst2PluginItReplaces)
{
    std::ifstream file(bundlePath() + "Contents/Resources/moduleinfo.json");
    ASSERT_TRUE(file.good());
    std::stringstream all;
    all << file.rdbuf();
    const std::string json = all.str();
    // The file holds the ID in its text order on every platform, so the reordering of
    // `expectedClassId` does not apply here.
    const std::string id = "5653544F7254736F7276656C6C657475";
    EXPECT_NE(json.find("\"CID\": \"" + id + "\""), std::string::npos);
    EXPECT_NE(json.find("\"New\": \"" + id + "\""), std::string::npos);
    // These are plain text searches, with line breaks and indentation included. A change in how
    // the file is laid out breaks them even if its content stays the same. The same ID stands as
    // old and new, so a host can swap the VST 2 plug-in for this class.
    EXPECT_NE(json.find("\"Old\": [\n        \"" + id + "\""), std::string::npos);
    EXPECT_NE(json.find("\"Vendor\": \"Orvelle\""), std::string::npos);
    EXPECT_NE(json.find("\"Version\": \"" + std::string(plugin_info::kVersionText) + "\""),
              std::string::npos);
    EXPECT_NE(json.find("\"Fx\",\n        \"Distortion\""), std::string::npos);
}

TEST(Vst3Factory, OneObjectAnswersItsInterfacesAndNoOther)
{
    ASSERT_NE(factory(), nullptr);
    const std::vector<uint8_t> cid = expectedClassId();
    v3_tuid ours, other;
    std::memcpy(ours, cid.data(), 16);
    std::memcpy(other, cid.data(), 16);
    other[15] ^= 1;
    void *obj = reinterpret_cast<void *>(1);
    EXPECT_NE(v3_cpp_obj(factory())->create_instance(factory(), other, v3_component_iid, &obj),
              V3_OK);
    EXPECT_EQ(obj, nullptr);
    EXPECT_NE(v3_cpp_obj(factory())->create_instance(factory(), ours, v3_bstream_iid, &obj), V3_OK);
    EXPECT_EQ(obj, nullptr);

    // Made for each of its interfaces; the others reached from it; a connection point or a
    // stream is none of them.
    for (const uint8_t *iid :
         {v3_component_iid, v3_audio_processor_iid, v3_edit_controller_iid, v3_funknown_iid}) {
        void *made = nullptr;
        ASSERT_EQ(v3_cpp_obj(factory())->create_instance(factory(), ours, iid, &made), V3_OK);
        auto **unknown = static_cast<v3_funknown **>(made);
        v3_component **component = nullptr;
        v3_edit_controller **controller = nullptr;
        v3_audio_processor **processor = nullptr;
        EXPECT_EQ(v3_cpp_obj_query_interface(unknown, v3_component_iid, &component), V3_OK);
        EXPECT_EQ(v3_cpp_obj_query_interface(unknown, v3_edit_controller_iid, &controller), V3_OK);
        EXPECT_EQ(v3_cpp_obj_query_interface(unknown, v3_audio_processor_iid, &processor), V3_OK);
        // The processor asks nothing of the process context: the engine reads no transport.
        v3_process_context_requirements **requirements = nullptr;
        ASSERT_EQ(
            v3_cpp_obj_query_interface(unknown, v3_process_context_requirements_iid, &requirements),
            V3_OK);
        ASSERT_NE(requirements, nullptr);
        EXPECT_EQ(v3_cpp_obj(requirements)->get_process_context_requirements(requirements), 0u);
        v3_cpp_obj_unref(requirements);
        v3_funknown **none = nullptr;
        EXPECT_EQ(v3_cpp_obj_query_interface(unknown, v3_bstream_iid, &none), V3_NO_INTERFACE);
        EXPECT_EQ(none, nullptr);
        // A single component: no controller class to make beside it.
        v3_tuid controllerClass{};
        EXPECT_NE(v3_cpp_obj(component)->get_controller_class_id(component, controllerClass),
                  V3_OK);
        // Initialized once through each base, terminated as often.
        EXPECT_EQ(v3_cpp_obj_initialize(component, nullptr), V3_OK);
        EXPECT_EQ(v3_cpp_obj_initialize(controller, nullptr), V3_OK);
        EXPECT_EQ(v3_cpp_obj_terminate(controller), V3_OK);
        EXPECT_EQ(v3_cpp_obj_terminate(component), V3_OK);
        v3_cpp_obj_unref(processor);
        v3_cpp_obj_unref(controller);
        v3_cpp_obj_unref(component);
        EXPECT_EQ(v3_cpp_obj_unref(unknown), 0u);
    }
}

// ---- Buses ----

TEST(Vst3Buses, OneAudioBusEachWayStereoOrMonoOnEitherSide)
{
    instance fx;
    ASSERT_NE(fx.component, nullptr);
    EXPECT_EQ(v3_cpp_obj(fx.component)->get_bus_count(fx.component, V3_AUDIO, V3_INPUT), 1);
    EXPECT_EQ(v3_cpp_obj(fx.component)->get_bus_count(fx.component, V3_AUDIO, V3_OUTPUT), 1);
    EXPECT_EQ(v3_cpp_obj(fx.component)->get_bus_count(fx.component, V3_EVENT, V3_INPUT), 0);
    EXPECT_EQ(v3_cpp_obj(fx.component)->get_bus_count(fx.component, V3_EVENT, V3_OUTPUT), 0);
    v3_bus_info info{};
    EXPECT_NE(v3_cpp_obj(fx.component)->get_bus_info(fx.component, V3_AUDIO, V3_INPUT, 1, &info),
              V3_OK);
    EXPECT_NE(v3_cpp_obj(fx.component)->get_bus_info(fx.component, V3_EVENT, V3_INPUT, 0, &info),
              V3_OK);

    struct arrangement_case {
        const char *what;
        // Lists rather than single values, so that a case can also offer no bus or too many.
        std::vector<v3_speaker_arrangement> in, out;
        bool taken;
    };
    const v3_speaker_arrangement surround =
        kStereo | V3_SPEAKER_C | V3_SPEAKER_LFE | V3_SPEAKER_LS | V3_SPEAKER_RS;
    const arrangement_case cases[] = {
        {"stereo", {kStereo}, {kStereo}, true},
        {"mono", {kMono}, {kMono}, true},
        {"mono in, stereo out", {kMono}, {kStereo}, true},
        {"stereo in, mono out", {kStereo}, {kMono}, true},
        {"5.1", {surround}, {surround}, false},
        {"left alone", {V3_SPEAKER_L}, {V3_SPEAKER_L}, false},
        {"no buses", {}, {}, false},
        {"two input buses", {kStereo, kStereo}, {kStereo}, false},
    };
    for (const arrangement_case &c : cases) {
        SCOPED_TRACE(c.what);
        // From mono each way, so that a refusal shows as the arrangement kept.
        ASSERT_EQ(fx.arrange(kMono, kMono), V3_OK);
        // Copies, because the interface takes pointers to data it may change and the cases are
        // const.
        std::vector<v3_speaker_arrangement> in = c.in, out = c.out;
        const v3_result r =
            v3_cpp_obj(fx.processor)
                ->set_bus_arrangements(fx.processor, in.data(), static_cast<int32_t>(in.size()),
                                       out.data(), static_cast<int32_t>(out.size()));
        EXPECT_EQ(r == V3_OK, c.taken);
        for (int32_t direction : {V3_INPUT, V3_OUTPUT}) {
            // For a refused case this is the mono set just before. The condition also keeps the
            // empty lists of the "no buses" case from being indexed.
            const v3_speaker_arrangement expected =
                c.taken ? (direction == V3_INPUT ? c.in[0] : c.out[0]) : kMono;
            v3_speaker_arrangement got = 0;
            EXPECT_EQ(
                v3_cpp_obj(fx.processor)->get_bus_arrangement(fx.processor, direction, 0, &got),
                V3_OK);
            EXPECT_EQ(got, expected);
            ASSERT_EQ(
                v3_cpp_obj(fx.component)->get_bus_info(fx.component, V3_AUDIO, direction, 0, &info),
                V3_OK);
            // The component's bus info must follow an arrangement that was set on the processor:
            // two channels for stereo, one for mono.
            EXPECT_EQ(info.channel_count, expected == kStereo ? 2 : 1);
            EXPECT_EQ(info.bus_type, V3_MAIN);
            EXPECT_EQ(info.flags & V3_DEFAULT_ACTIVE, static_cast<uint32_t>(V3_DEFAULT_ACTIVE));
            EXPECT_EQ(text(info.bus_name), direction == V3_INPUT ? "Input" : "Output");
        }
    }
    // Not while processing.
    fx.start(48000, kStereo, kStereo);
    // `start` has left the object active, and the buses may not change under a running process
    // call.
    EXPECT_NE(fx.arrange(kMono, kMono), V3_OK);
    EXPECT_EQ(v3_cpp_obj(fx.processor)->can_process_sample_size(fx.processor, V3_SAMPLE_32), V3_OK);
    EXPECT_NE(v3_cpp_obj(fx.processor)->can_process_sample_size(fx.processor, V3_SAMPLE_64), V3_OK);
    // No delay is reported, which fits the renders below: they compare the outputs frame by frame
    // without an offset.
    EXPECT_EQ(v3_cpp_obj(fx.processor)->get_latency_samples(fx.processor), 0u);
}

// ---- Parameters ----

constexpr v3_param_id kBypassId = kNumParams, kPresetId = kNumParams + 1;

TEST(Vst3Params, TheTablesParametersThenTheBypassAndThePreset)
{
    instance fx;
    ASSERT_NE(fx.controller, nullptr);
    ASSERT_EQ(v3_cpp_obj(fx.controller)->get_parameter_count(fx.controller), kNumParams + 2);
    struct row {
        const char *title, *units;
        int32_t steps;
        int32_t flags;
    };
    const int32_t automate = V3_PARAM_CAN_AUTOMATE;
    const row rows[kNumParams] = {
        {"Input gain", "dB", 0, automate},         {"Drive gain", "dB", 0, automate},
        {"Output Attenuation", "dB", 0, automate}, {"Dadezo Zurere btn", "", 1, automate},
        {"Reru Dize button", "", 1, automate},     {"Clip 2", "", 1, V3_PARAM_READ_ONLY},
    };
    for (int32_t i = 0; i < kNumParams; ++i) {
        SCOPED_TRACE(rows[i].title);
        v3_param_info info{};
        ASSERT_EQ(v3_cpp_obj(fx.controller)->get_parameter_info(fx.controller, i, &info), V3_OK);
        EXPECT_EQ(info.param_id, static_cast<v3_param_id>(i));
        EXPECT_EQ(text(info.title), rows[i].title);
        EXPECT_EQ(text(info.units), rows[i].units);
        EXPECT_EQ(info.step_count, rows[i].steps);
        EXPECT_EQ(info.flags, rows[i].flags);
        EXPECT_EQ(info.default_normalised_value, defaultNormalized(i));
        EXPECT_EQ(fx.value(static_cast<v3_param_id>(i)), defaultNormalized(i));
    }
    // After the table's rows, so that sessions keep their ids: the host's bypass, then the
    // factory preset as a program change (a list of the preset names).
    v3_param_info info{};
    ASSERT_EQ(v3_cpp_obj(fx.controller)->get_parameter_info(fx.controller, kNumParams, &info),
              V3_OK);
    EXPECT_EQ(info.param_id, kBypassId);
    EXPECT_EQ(text(info.title), "Bypass");
    EXPECT_EQ(info.step_count, 1);
    EXPECT_EQ(info.flags, V3_PARAM_CAN_AUTOMATE | V3_PARAM_IS_BYPASS);
    EXPECT_EQ(fx.value(kBypassId), 0.0);
    EXPECT_EQ(fx.display(kBypassId, 1.0), "On");
    ASSERT_EQ(v3_cpp_obj(fx.controller)->get_parameter_info(fx.controller, kNumParams + 1, &info),
              V3_OK);
    EXPECT_EQ(info.param_id, kPresetId);
    EXPECT_EQ(info.step_count, kNumFactoryPresets - 1);
    EXPECT_EQ(info.flags, V3_PARAM_IS_LIST | V3_PARAM_PROGRAM_CHANGE);
    EXPECT_EQ(info.unit_id, 0);
    for (int32_t p = 0; p < kNumFactoryPresets; ++p) {
        const double n = static_cast<double>(p) / (kNumFactoryPresets - 1);
        EXPECT_EQ(fx.display(kPresetId, n), factoryPreset(p)->name);
        double typed = -1;
        EXPECT_EQ(fx.parse(kPresetId, factoryPreset(p)->name, typed), V3_OK);
        EXPECT_EQ(typed, n);
        EXPECT_EQ(
            v3_cpp_obj(fx.controller)->normalised_parameter_to_plain(fx.controller, kPresetId, n),
            p);
    }
    EXPECT_NE(v3_cpp_obj(fx.controller)->get_parameter_info(fx.controller, kNumParams + 2, &info),
              V3_OK);
    EXPECT_NE(v3_cpp_obj(fx.controller)->get_parameter_info(fx.controller, -1, &info), V3_OK);
}

TEST(Vst3Params, PlainValuesInDecibelsAndPositions)
{
    instance fx;
    ASSERT_NE(fx.controller, nullptr);
    auto plain = [&](v3_param_id id, double n) {
        return v3_cpp_obj(fx.controller)->normalised_parameter_to_plain(fx.controller, id, n);
    };
    auto normal = [&](v3_param_id id, double p) {
        return v3_cpp_obj(fx.controller)->plain_parameter_to_normalised(fx.controller, id, p);
    };
    struct plain_case {
        v3_param_id id;
        double normalized, plain;
    };
    // The decibel ranges are linear: ID 0 is -6 + 18n, ID 1 is 12n and ID 2 is -12 + 12n. So 0.75
    // on ID 1 is 9 dB. Each case is checked in both directions.
    const plain_case cases[] = {
        {0, 0.0, -6.0}, {0, 1.0, 12.0},  {1, 0.75, 9.0}, {1, 0.0, 0.0},
        {2, 1.0, 0.0},  {2, 0.0, -12.0}, {3, 0.5, 1.0},  {4, 1.0, 1.0},
    };
    for (const plain_case &c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " at " + std::to_string(c.normalized));
        EXPECT_NEAR(plain(c.id, c.normalized), c.plain, 1e-6);
        EXPECT_NEAR(normal(c.id, c.plain), c.normalized, 1e-6);
    }
    EXPECT_NEAR(normal(1, 40.0), 1.0, 1e-9);  // beyond the range: its end
    EXPECT_NEAR(normal(1, -40.0), 0.0, 1e-9); // likewise
    // A NaN passes ordinary range comparisons unnoticed, so it needs its own case: it must come
    // out as 0.
    EXPECT_EQ(normal(1, std::numeric_limits<double>::quiet_NaN()), 0.0);
}

TEST(Vst3Params, ValuesShownAndTypedAsTheModelShowsAndReadsThem)
{
    instance fx;
    ASSERT_NE(fx.controller, nullptr);
    struct text_case {
        v3_param_id id;
        double normalized;
        const char *shown;
    };
    const text_case shown[] = {
        {0, 0.0, "-6.0"}, {1, 0.75, "9.0"}, {2, 0.625, "-4.5"}, {3, 0.0, "V"},
        {3, 0.5, "C"},    {4, 0.0, "Off"},  {4, 1.0, "On"},     {5, 0.0, "  0"},
    };
    for (const text_case &c : shown) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(fx.display(c.id, c.normalized), c.shown);
    }
    struct typed_case {
        v3_param_id id;
        const char *typed;
        v3_result result;
        double normalized;
    };
    const typed_case typed[] = {
        {1, "9", V3_OK, 0.75},    {1, "30", V3_OK, 1.0},  {1, "-3", V3_OK, 0.0},
        {0, "12", V3_OK, 1.0},    {2, "-12", V3_OK, 0.0}, {4, "1", V3_OK, 1.0},
        {1, "abc", V3_FALSE, -1}, // no number: refused, nothing written
        {4, "On", V3_OK, 1.0},    {4, "Off", V3_OK, 0.0}, {3, "C", V3_OK, 0.5},
        {3, "V", V3_OK, 0.0},     {3, "1", V3_FALSE, -1},
    };
    for (const typed_case &c : typed) {
        SCOPED_TRACE(c.typed);
        double n = -1;
        EXPECT_EQ(fx.parse(c.id, c.typed, n), c.result);
        EXPECT_NEAR(n, c.normalized, 1e-6);
    }
    // The voicing takes no typed text; nothing typed changes a value.
    double n = -1;
    EXPECT_NE(fx.parse(3, "1", n), V3_OK);
    for (v3_param_id id = 0; id < kNumParams; ++id)
        EXPECT_EQ(fx.value(id), defaultNormalized(static_cast<int32_t>(id)));
}

TEST(Vst3Params, EveryParametersTextReadsBackToItsValue)
{
    instance fx;
    ASSERT_NE(fx.controller, nullptr);
    for (v3_param_id id = 0; id < kNumParams; ++id) {
        // Every row, the voicing (which takes no typed number) among them.
        const param_descriptor &d = parameterDescriptor(static_cast<int32_t>(id));
        for (int step = 0; step <= 24; ++step) {
            const double wanted = step / 24.0;
            const std::string shown = fx.display(id, wanted);
            SCOPED_TRACE(std::string(d.name) + " " + shown);
            double n = -1;
            ASSERT_EQ(fx.parse(id, shown, n), V3_OK);
            // Read back to the value the text shows: the same text again.
            EXPECT_EQ(fx.display(id, n), shown);
        }
    }
}

// ---- Processing, against the VST 2 build ----

class Vst3Render : public testing::TestWithParam<double> {};

// Runs all four channel layouts with all five settings at each rate of the suite, 20 pairs of
// renders per rate. Equality is bit for bit, so any difference in the order of calculations
// between the two builds shows.
TEST_P(Vst3Render, EqualsTheVst2BuildSampleForSample)
{
    ASSERT_TRUE(vst2Module().entry());
    const double rate = GetParam();
    // 6000 frames in blocks of 512 are eleven full blocks and a last one of 368, so a short final
    // block is covered too.
    const stereo in = testInput(6000);
    struct layout {
        v3_speaker_arrangement in, out;
    };
    for (const layout &l : {layout{kStereo, kStereo}, layout{kMono, kMono}, layout{kMono, kStereo},
                            layout{kStereo, kMono}})
        for (size_t s = 0; s < kSettings.size(); ++s) {
            const int32_t ic = l.in == kStereo ? 2 : 1, oc = l.out == kStereo ? 2 : 1;
            SCOPED_TRACE(std::to_string(ic) + " in, " + std::to_string(oc) + " out, settings " +
                         std::to_string(s));
            // All settings fall on frame 0: points at offset 0 of the first block on one side,
            // setParameter calls before the first piece on the other.
            const std::vector<change> once = changesOf(0, kSettings[s]);
            // A new object for each case, so that neither values nor signal history come from the
            // one before.
            instance fx;
            ASSERT_NE(fx.processor, nullptr);
            fx.start(rate, l.in, l.out);
            stereo actual = vst3Render(fx, in, ic, oc, 512, once);
            // Matches what vst2Render does with its second channel. For mono output that channel
            // means nothing and must not affect the comparison.
            if (oc == 1)
                actual.ch[1].assign(actual.ch[1].size(), 0.f);
            EXPECT_EQ(differences(actual, vst2Render(in, rate, ic, oc, 512, once)), "");
            // Two silent outputs would also be equal, so this makes sure that there was something
            // to compare.
            EXPECT_GT(peak(actual.ch[0]), 0.1f); // the signal came through
        }
}

TEST_P(Vst3Render, ChangesTakeEffectAtTheirOffsetsInsideTheBlock)
{
    ASSERT_TRUE(vst2Module().entry());
    const double rate = GetParam();
    const stereo in = testInput(8192);
    // Each setting of the table in turn at frames inside the host's blocks, some on the same
    // frame, one on a block's first frame and one on its last; a drive ramp of points too.
    std::vector<change> changes = changesOf(0, kSettings[0]);
    // Frame 1023 is the last of a block of 1024 and 1024 the first of the next; 4095 is the last
    // of a block of 4096. With blocks of 333 the same frames fall at other offsets.
    const int32_t at[] = {100, 1023, 1024, 2500, 4095};
    // Frame 100 takes the second entry of the table and so on; the modulo brings the fifth frame
    // back to the first entry, the defaults.
    for (size_t k = 0; k < sizeof at / sizeof at[0]; ++k)
        for (const change &c : changesOf(at[k], kSettings[(k + 1) % kSettings.size()]))
            changes.push_back(c);
    // Eleven points, from 5000 to 5370, raise the drive from 0 to 0.925. They come after the last
    // frame in `at`, which keeps the list sorted as both renders need it.
    for (int32_t f = 5000; f < 5400; f += 37)
        changes.push_back({f, 1, static_cast<float>(f - 5000) / 400.f});
    // The reference below is always rendered in blocks of 64. Equality therefore also shows that
    // the host's block size has no effect on the sound.
    for (int32_t block : {1024, 4096, 333}) {
        SCOPED_TRACE("blocks of " + std::to_string(block));
        instance fx;
        ASSERT_NE(fx.processor, nullptr);
        fx.start(rate);
        const stereo actual = vst3Render(fx, in, 2, 2, block, changes);
        EXPECT_EQ(differences(actual, vst2Render(in, rate, 2, 2, 64, changes)), "");
    }
}

// ---- Factory presets ----

TEST(Vst3Presets, AProgramListOfTheFactoryPresetsOnTheRootUnit)
{
    instance fx;
    ASSERT_NE(fx.controller, nullptr);
    v3_unit_information **units = nullptr;
    ASSERT_EQ(v3_cpp_obj_query_interface(fx.controller, v3_unit_information_iid, &units), V3_OK);
    ASSERT_NE(units, nullptr);
    ASSERT_EQ(v3_cpp_obj(units)->get_unit_count(units), 1);
    v3_unit_info unit{};
    ASSERT_EQ(v3_cpp_obj(units)->get_unit_info(units, 0, &unit), V3_OK);
    EXPECT_EQ(unit.id, 0);
    EXPECT_EQ(unit.parent_unit_id, -1);
    ASSERT_EQ(v3_cpp_obj(units)->get_program_list_count(units), 1);
    v3_program_list_info list{};
    ASSERT_EQ(v3_cpp_obj(units)->get_program_list_info(units, 0, &list), V3_OK);
    EXPECT_EQ(list.id, unit.program_list_id);
    ASSERT_EQ(list.programCount, kNumFactoryPresets);
    for (int32_t p = 0; p < kNumFactoryPresets; ++p) {
        v3_str_128 name{};
        ASSERT_EQ(v3_cpp_obj(units)->get_program_name(units, list.id, p, name), V3_OK);
        EXPECT_EQ(text(name), factoryPreset(p)->name);
    }
    v3_str_128 name{};
    EXPECT_NE(v3_cpp_obj(units)->get_program_name(units, list.id, kNumFactoryPresets, name), V3_OK);
    EXPECT_NE(v3_cpp_obj(units)->get_program_name(units, list.id + 1, 0, name), V3_OK);
    v3_cpp_obj_unref(units);
}

// A preset chosen as hosts choose one (the controller's value, then the same value as a point
// of the next block) sets every parameter as the model's table has it, renders as the model with
// that preset, and tells the host the new values as output changes of the next block that has
// room for them (once).
TEST(Vst3Presets, ChoosingOneSetsItsParametersAndRendersAsTheModelWithIt)
{
    const stereo in = testInput(4096);
    for (int32_t p = 0; p < kNumFactoryPresets; ++p) {
        SCOPED_TRACE(factoryPreset(p)->name);
        instance fx;
        ASSERT_NE(fx.controller, nullptr);
        fx.start(48000);
        const double n = static_cast<double>(p) / (kNumFactoryPresets - 1);
        // A parameter moved before the choice is set by it.
        ASSERT_EQ(fx.set(1, 0.1), V3_OK);
        ASSERT_EQ(fx.set(kPresetId, n), V3_OK);
        tube_model model;
        model.setSampleRate(48000.f);
        model.setStereoIO(true, true);
        model.applyPreset(p);
        for (int32_t i = 0; i < kNumParams; ++i)
            EXPECT_EQ(fx.value(static_cast<v3_param_id>(i)), model.normalized(i)) << i;
        EXPECT_EQ(fx.value(kPresetId), n);
        const stereo actual =
            vst3Render(fx, in, 2, 2, 512, {{0, kPresetId, static_cast<float>(n)}});
        stereo expected = in;
        for (int32_t at = 0; at < 4096; at += 512) {
            float *io[2] = {expected.ch[0].data() + at, expected.ch[1].data() + at};
            model.processBlock(io, io, 512);
        }
        EXPECT_EQ(differences(actual, expected), "");
        for (int round = 0; round < 2; ++round) {
            param_changes reported;
            std::vector<float> l(64), r(64);
            float *io[2] = {l.data(), r.data()};
            ASSERT_EQ(fx.process(io, 2, io, 2, 64, nullptr, &reported), V3_OK);
            if (round == 1) {
                EXPECT_TRUE(reported.queues.empty()) << "reported twice";
                break;
            }
            ASSERT_EQ(reported.queues.size(), 5u); // every setting, not the clip indicator
            for (const param_changes::queue &q : reported.queues) {
                ASSERT_EQ(q.points.size(), 1u);
                EXPECT_EQ(q.points[0].first, 0);
                EXPECT_EQ(q.points[0].second, model.normalized(static_cast<int32_t>(q.id))) << q.id;
            }
        }
    }
}

// ---- Bypass ----

// The bypass switched on and off during a 100 Hz sine at -6 dBFS, as points inside blocks: the
// input itself once faded, the processed sine once faded back, and no step from one sample to
// the next larger than the sine's own beyond the fade's share (under 5 %, core_test measures it).
TEST_P(Vst3Render, TheBypassFadesToTheInputAndBackWithoutAStep)
{
    const double rate = GetParam();
    const int32_t frames = static_cast<int32_t>(rate * 0.2);
    stereo in;
    for (int c = 0; c < 2; ++c)
        for (int32_t i = 0; i < frames; ++i)
            in.ch[c].push_back(
                static_cast<float>(0.5 * std::sin(2 * 3.14159265358979323846 * 100 * i / rate)));
    float sineStep = 0;
    for (int32_t i = 1; i < frames; ++i)
        sineStep = std::max(sineStep, std::fabs(in.ch[0][i] - in.ch[0][i - 1]));
    const int32_t on = frames / 4 + 77, off = frames / 2 + 5;
    const int32_t fade = static_cast<int32_t>(std::ceil(rate * 0.010));
    instance fx, reference;
    ASSERT_NE(fx.processor, nullptr);
    fx.start(rate);
    reference.start(rate);
    const stereo out = vst3Render(fx, in, 2, 2, 512, {{on, kBypassId, 1.f}, {off, kBypassId, 0.f}});
    const stereo processed = vst3Render(reference, in, 2, 2, 512, {});
    for (int c = 0; c < 2; ++c) {
        float largest = 0;
        for (int32_t i = static_cast<int32_t>(rate / 100); i < frames; ++i)
            largest = std::max(largest, std::fabs(out.ch[c][i] - out.ch[c][i - 1]));
        EXPECT_LE(largest, sineStep * 1.05f);
        for (int32_t i = 0; i < on; ++i)
            ASSERT_EQ(out.ch[c][i], processed.ch[c][i]) << "frame " << i;
        for (int32_t i = on + fade; i < off; ++i)
            ASSERT_EQ(out.ch[c][i], in.ch[c][i]) << "frame " << i;
        for (int32_t i = off + fade; i < frames; ++i)
            ASSERT_EQ(out.ch[c][i], processed.ch[c][i]) << "frame " << i;
    }
    EXPECT_EQ(fx.value(kBypassId), 0.0);
}

// Test names may hold only letters, digits and underscores, so the rate is cut to a whole number,
// as in "44100Hz".
INSTANTIATE_TEST_SUITE_P(Rates, Vst3Render, testing::Values(44100.0, 48000.0, 96000.0, 192000.0),
                         [](const testing::TestParamInfo<double> &info) {
                             return std::to_string(static_cast<int>(info.param)) + "Hz";
                         });

// ---- State ----

TEST(Vst3State, TheBankAndProgramComeBackInAnotherInstanceAndSoundTheSame)
{
    // Two instances live side by side. Both process their first block only at the end of the test,
    // so their renders start from the same signal history.
    instance a;
    ASSERT_NE(a.component, nullptr);
    a.start(96000);
    const settings driven = kSettings[2];
    for (size_t i = 0; i < driven.size(); ++i)
        a.set(static_cast<v3_param_id>(i), driven[i]);
    // Saved right after the host's write, before any block: the state already holds it.
    const std::vector<uint8_t> saved = a.save();
    instance b;
    ASSERT_NE(b.component, nullptr);
    // Attached before the load, so that the restart request sent by the load is recorded.
    component_handler handler;
    v3_cpp_obj(b.controller)->set_component_handler(b.controller, handler.host());
    // Read in pieces, as a host's stream may hand it out.
    ASSERT_EQ(b.load(saved, 7), V3_OK);
    // The values are read before `b` has processed anything, so loading alone must bring the
    // controller up to date.
    EXPECT_EQ(b.values(), a.values());
    // Saving what was just loaded gives the same bytes, so nothing is lost or rounded on the way.
    EXPECT_EQ(b.save(), saved);
    EXPECT_EQ(handler.calls, std::vector<std::string>{"restart 4"}); // the values changed
    // The controller takes the component's state too, and keeps none of its own.
    memory_stream s;
    s.bytes = saved;
    // Hosts hand the component's state to the controller as a separate step. Here both are one
    // object, and the second reading has to be accepted as well.
    EXPECT_EQ(v3_cpp_obj(b.controller)->set_component_state(b.controller, s.host()), V3_OK);
    memory_stream own;
    EXPECT_EQ(v3_cpp_obj(b.controller)->get_state(b.controller, own.host()), V3_OK);
    EXPECT_TRUE(own.bytes.empty());
    b.start(96000);
    const stereo in = testInput(4096);
    // No changes are sent with these blocks, so the loaded values, and in `a` the ones set before
    // the save, must reach the sound by themselves.
    EXPECT_EQ(differences(vst3Render(a, in, 2, 2, 512, {}), vst3Render(b, in, 2, 2, 512, {})), "");
}

// The bypass as the processor had it comes back through the component state, in this instance's
// controller (as a host's controller takes the state) and in another instance; a state saved
// before the bypass existed (the bank record alone) loads with the bypass off.
TEST(Vst3State, TheBypassComesBackWithTheState)
{
    instance fx, other;
    ASSERT_NE(fx.component, nullptr);
    fx.start(48000);
    std::vector<float> l(64), r(64);
    float *io[2] = {l.data(), r.data()};
    param_changes on;
    on.add(kBypassId, 0, 1.0);
    ASSERT_EQ(fx.process(io, 2, io, 2, 64, &on), V3_OK);
    const std::vector<uint8_t> saved = fx.save();
    memory_stream s;
    s.bytes = saved;
    ASSERT_EQ(v3_cpp_obj(fx.controller)->set_component_state(fx.controller, s.host()), V3_OK);
    EXPECT_EQ(fx.value(kBypassId), 1.0);
    ASSERT_EQ(other.load(saved), V3_OK);
    EXPECT_EQ(other.value(kBypassId), 1.0);
    const std::vector<uint8_t> older(saved.begin(), saved.end() - 1);
    ASSERT_EQ(other.load(older), V3_OK);
    EXPECT_EQ(other.value(kBypassId), 0.0);
}

TEST(Vst3State, AForeignOrDamagedStreamIsRefusedAndChangesNothing)
{
    instance fx;
    ASSERT_NE(fx.component, nullptr);
    fx.set(1, 0.5);
    const std::vector<uint8_t> good = fx.save();
    ASSERT_EQ(good.size(), 12u + 10u * (6u * 4u + 52u) + 1u); // the bank, then the bypass
    auto with = [&good](size_t at, uint8_t byte) {
        std::vector<uint8_t> v = good;
        v[at] = byte;
        return v;
    };
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    std::vector<uint8_t> nan = good;
    const float notANumber = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(nan.data() + 12 + 4, &notANumber, 4);
    std::vector<uint8_t> unnamed = good;
    std::memset(unnamed.data() + 12 + 24, 'x', 52);
    struct bad_case {
        const char *what;
        std::vector<uint8_t> bytes;
    };
    const bad_case cases[] = {
        {"empty", {}},
        {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 2)}, // into the bank
        {"one byte too long", longer},
        {"a bypass byte of 2", with(good.size() - 1, 2)},
        {"another magic", with(0, 'X')},
        {"version 2", with(4, 2)},
        {"program 10", with(8, 10)},
        {"a value above 1", with(12 + 3, 0x40)},
        {"a value that is no number", nan},
        {"a name without its end", unnamed},
    };
    // Another program and value than the refused streams hold.
    fx.set(1, 0.25);
    const std::vector<uint8_t> before = fx.save();
    for (const bad_case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(fx.load(c.bytes), V3_OK);
        EXPECT_EQ(fx.save(), before);
    }
    EXPECT_EQ(fx.load(good), V3_OK);
    EXPECT_EQ(fx.value(1), 0.5);
}

// A stream that miscounts (a count past what was asked, as one that wraps a 32-bit count, a
// negative one, none at all) fails the save and the load cleanly: nothing is read or written
// outside the record, and a refused load changes nothing.
TEST(Vst3State, AStreamThatMiscountsFailsCleanly)
{
    instance fx;
    ASSERT_NE(fx.component, nullptr);
    fx.set(1, 0.5);
    const std::vector<uint8_t> good = fx.save();
    fx.set(1, 0.25);
    const std::vector<uint8_t> before = fx.save();
    const struct {
        const char *what;
        std::vector<int32_t> reports;
    } cases[] = {
        {"10 bytes, then INT32_MAX - 5", {10, INT32_MAX - 5}},
        {"INT32_MAX at once", {INT32_MAX}},
        {"10 bytes, then -4", {10, -4}},
        {"10 bytes, then none", {10, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        memory_stream out;
        out.reports = c.reports;
        EXPECT_NE(v3_cpp_obj(fx.component)->get_state(fx.component, out.host()), V3_OK);
        memory_stream in;
        in.bytes = good;
        in.reports = c.reports;
        EXPECT_NE(v3_cpp_obj(fx.component)->set_state(fx.component, in.host()), V3_OK);
        EXPECT_EQ(fx.save(), before);
    }
}

// ---- Hosts that break the rules ----

// Changes that claim 2^31 - 1 queues of 2^31 - 1 points for the drive; each point read is counted.
struct endless_changes {
    int64_t reads = 0;
    struct queue_table : v3_funknown {
        v3_param_value_queue queue;
    };
    struct changes_table : v3_funknown {
        v3_param_changes changes;
    };
    static v3_param_id V3_API id(void *) { return kDrive; }
    static int32_t V3_API count(void *) { return INT32_MAX; }
    static v3_result V3_API point(void *s, int32_t i, int32_t *offset, double *value)
    {
        ++objectOf<endless_changes>(s)->reads;
        *offset = i < 32 ? i : 32;
        *value = 0.5;
        return V3_OK;
    }
    static v3_result V3_API add(void *, int32_t, double, int32_t *) { return V3_FALSE; }
    static v3_param_value_queue **V3_API data(void *s, int32_t)
    {
        return reinterpret_cast<v3_param_value_queue **>(&objectOf<endless_changes>(s)->queueSlot);
    }
    static v3_param_value_queue **V3_API addData(void *, v3_param_id *, int32_t *)
    {
        return nullptr;
    }
    static constexpr queue_table kQueue = {{noInterface, staticRef, staticRef},
                                           {id, count, point, add}};
    static constexpr changes_table kChanges = {{noInterface, staticRef, staticRef},
                                               {count, data, addData}};
    slot<endless_changes> queueSlot{&kQueue, this};
    slot<endless_changes> changesSlot{&kChanges, this};
};

// A host's changes that claim 2^31 - 1 queues of 2^31 - 1 points each: the block reads no more
// of them than it can use, and the values still apply.
TEST(Vst3Hostile, ChangesThatClaimBillionsOfPointsAreReadNoFurtherThanTheBlockUses)
{
    endless_changes lying;
    instance fx;
    ASSERT_NE(fx.processor, nullptr);
    fx.start(48000);
    const int32_t frames = 64;
    std::vector<float> a(frames, 0.25f), b(frames, 0.25f), o1(frames), o2(frames);
    float *ins[2] = {a.data(), b.data()};
    float *outs[2] = {o1.data(), o2.data()};
    EXPECT_EQ(processBlock(fx.processor, ins, 2, outs, 2, frames,
                           reinterpret_cast<v3_param_changes **>(&lying.changesSlot)),
              V3_OK);
    // A queue per parameter a few times over, a point per frame and the end, each read at most
    // twice (once more where it ends a piece of the block).
    EXPECT_LE(lying.reads, int64_t{2} * 4 * kNumParams * (frames + 1));
    EXPECT_EQ(fx.value(kDrive), 0.5);
}

TEST(Vst3Hostile, MissingAndShortBuffersAndEmptyBlocks)
{
    instance fx;
    ASSERT_NE(fx.processor, nullptr);
    fx.start(44100);
    std::vector<float> a(256, 0.5f), b(256, 0.5f), o1(256, 7.f), o2(256, 7.f);
    float *ins[2] = {a.data(), b.data()};
    float *outs[2] = {o1.data(), o2.data()};
    float *missing[2] = {a.data(), nullptr};
    EXPECT_NE(v3_cpp_obj(fx.processor)->process(fx.processor, nullptr), V3_OK);

    // No inputs: the outputs are silenced. Changes apply with any buffers or none.
    param_changes drive;
    drive.add(1, 10, 0.5);
    EXPECT_EQ(fx.process(nullptr, 0, outs, 2, 256, &drive), V3_OK);
    EXPECT_EQ(o1, std::vector<float>(256, 0.f));
    EXPECT_EQ(fx.value(1), 0.5);
    param_changes more;
    more.add(1, 0, 0.25);
    more.add(77, 0, 1.0);                                     // no such parameter
    more.add(2, 3, std::numeric_limits<double>::quiet_NaN()); // no value
    more.add(0, 500, 2.0);                                    // beyond the block and the range
    EXPECT_EQ(fx.process(nullptr, 0, nullptr, 0, 0, &more), V3_OK);
    EXPECT_EQ(fx.value(1), 0.25);
    EXPECT_EQ(fx.value(2), 1.0);
    EXPECT_EQ(fx.value(0), 1.0);
    // Too few input channels or one missing: nothing read, the outputs silenced.
    for (int32_t channels : {1, 2}) {
        o1.assign(256, 7.f);
        EXPECT_EQ(fx.process(channels == 1 ? ins : missing, channels, outs, 2, 256, nullptr),
                  V3_OK);
        EXPECT_EQ(o1, std::vector<float>(256, 0.f));
    }
    // Too few output channels: the one there is silenced.
    o1.assign(256, 7.f);
    EXPECT_EQ(fx.process(ins, 2, outs, 1, 256, nullptr), V3_OK);
    EXPECT_EQ(o1, std::vector<float>(256, 0.f));
    // A null second output channel: the first is silenced.
    float *halfOut[2] = {o1.data(), nullptr};
    o1.assign(256, 7.f);
    EXPECT_EQ(fx.process(ins, 2, halfOut, 2, 256, nullptr), V3_OK);
    EXPECT_EQ(o1, std::vector<float>(256, 0.f));
    EXPECT_EQ(fx.process(ins, 2, outs, 2, 0, nullptr), V3_OK);
    EXPECT_EQ(fx.process(ins, 2, outs, 2, -5, nullptr), V3_OK);
    // 64-bit samples are refused.
    v3_process_data d{};
    d.symbolic_sample_size = V3_SAMPLE_64;
    d.nframes = 256;
    EXPECT_NE(v3_cpp_obj(fx.processor)->process(fx.processor, &d), V3_OK);
    EXPECT_NE(fx.setup(44100, V3_SAMPLE_64), V3_OK);
    // Whole blocks still run afterwards, in place too.
    EXPECT_EQ(fx.process(ins, 2, ins, 2, 256, nullptr), V3_OK);
    EXPECT_TRUE(std::isfinite(a[255]));
}

TEST(Vst3Hostile, RatesThatAreNotFiniteAndPositiveChangeNothing)
{
    ASSERT_TRUE(vst2Module().entry());
    const stereo in = testInput(4096);
    const std::vector<change> driven = changesOf(0, kSettings[1]);
    const stereo expected = vst2Render(in, 48000, 2, 2, 512, driven);
    // The rates every format refuses alike: none, negative, no number, infinite, one a float
    // holds as 0, below 1 Hz, above 1.5 MHz.
    for (double bad : {0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(),
                       std::numeric_limits<double>::infinity(), 1e300, 5e-324, 0.5, 1.6e6, 1e9}) {
        SCOPED_TRACE(bad);
        instance fx;
        ASSERT_NE(fx.processor, nullptr);
        fx.start(48000);
        fx.activate(false);
        EXPECT_NE(fx.setup(bad), V3_OK);
        fx.activate(true);
        EXPECT_EQ(differences(vst3Render(fx, in, 2, 2, 512, driven), expected), "");
    }
}

TEST(Vst3Hostile, ActivationAndSetupInOddOrders)
{
    ASSERT_TRUE(vst2Module().entry());
    const stereo in = testInput(4096);
    const std::vector<change> driven = changesOf(0, kSettings[2]);
    struct order_case {
        const char *what;
        // The steps run from left to right on a new instance. An empty list means that processing
        // starts straight after creation.
        std::vector<std::string> steps; // "setup RATE", "on", "off"
        double rate;                    // the rate the render must have
    };
    // Two rules are covered. Without any setup the rate is 44100, and a setup given while active
    // waits for the next activation: the last two cases differ only in "off", "on", and end at
    // 192000 and 48000.
    const order_case cases[] = {
        {"processing without setup or activation", {}, 44100},
        {"activated without setup", {"on"}, 44100},
        {"activated twice", {"setup 96000", "on", "on"}, 96000},
        {"deactivated before activation", {"off", "setup 48000", "on"}, 48000},
        {"setup while active takes effect at the next activation",
         {"setup 48000", "on", "setup 192000", "off", "on"},
         192000},
        {"setup while active and never again activated",
         {"setup 48000", "on", "setup 192000"},
         48000},
    };
    for (const order_case &c : cases) {
        SCOPED_TRACE(c.what);
        instance fx;
        ASSERT_NE(fx.processor, nullptr);
        // The results of the steps are not checked, because some are out of order on purpose; what
        // counts is the sound at the end.
        for (const std::string &step : c.steps) {
            // Any step other than "on" and "off" is read as a setup. Its first six characters,
            // "setup ", are skipped, so "setup 96000" gives 96000.
            if (step == "on")
                fx.activate(true);
            else if (step == "off")
                fx.activate(false);
            else
                fx.setup(std::stod(step.substr(6)));
        }
        // The rate is judged by ear, so to speak: the output matches the reference bit for bit
        // only if the plug-in runs at the expected rate.
        EXPECT_EQ(differences(vst3Render(fx, in, 2, 2, 512, driven),
                              vst2Render(in, c.rate, 2, 2, 512, driven)),
                  "");
    }
}

} // namespace
