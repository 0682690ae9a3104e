// Tests of the LV2 bundle through lilv, as a host loads it: the description, the ports, renders
// that equal the VST 2 build's bit for bit, and the level outputs.
#include <clap/events.h>
#include <clap/plugin-factory.h>
#include <clap/process.h>
#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/urid/urid.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "clap/clap_ext.h"
#include "clap/host/clap_file.h"
#include "core/plugin_info.h"
#include "core/presets.h"
#include "lv2/lv2_ports.h"
#include "lv2/peak_window.h"
#include "tests/lv2/published_ports.h"
#include "tests/support/lv2_world.h"
#include "vst2/host/plugin_file.h"

namespace {

using namespace lv2port;
using namespace published_port;

constexpr double kRate = 44100;
const char *const kLv2 = "http://lv2plug.in/ns/lv2core#";

// ---- The bundle through lilv ----

using test_support::lv2_world;

// The lilv world with the bundle built beside the test.
lv2_world &world()
{
    static lv2_world w(TUBE_LV2_BUNDLE);
    return w;
}

// One running instance with every port connected to storage of its own.
class lv2_instance {
public:
    lv2_instance(const char *uri, uint32_t maxBlock, double rate = kRate)
        : stereo(std::string(uri) == kStereoUri), controls(kFirstAudioPort, 0.f),
          audio(audioPortCount(stereo), std::vector<float>(maxBlock, 0.f))
    {
        const LilvPlugin *plugin = world().plugin(uri);
        const LV2_Feature *none[] = {nullptr};
        instance = plugin ? lilv_plugin_instantiate(plugin, rate, none) : nullptr;
        if (!instance)
            return;
        // Every control starts at its described default, as a host sets it.
        std::vector<float> defaults(lilv_plugin_get_num_ports(plugin));
        lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
        for (uint32_t p = 0; p < kFirstAudioPort; ++p) {
            controls[p] = p < kInputLevelPort ? defaults[p] : -1.f;
            lilv_instance_connect_port(instance, p, &controls[p]);
        }
        for (uint32_t a = 0; a < audio.size(); ++a)
            lilv_instance_connect_port(instance, kFirstAudioPort + a, audio[a].data());
        // The host's bypass, connected and off, as hosts that know it run the plug-in.
        lilv_instance_connect_port(instance, enabledPort(stereo), &enabled);
        lilv_instance_activate(instance);
    }
    ~lv2_instance()
    {
        if (instance) {
            lilv_instance_deactivate(instance);
            lilv_instance_free(instance);
        }
    }

    // Runs one block of the channels' frames from `at`, appending the outputs.
    void run(const std::vector<float> *in, std::vector<float> *out, size_t at, uint32_t frames)
    {
        const uint32_t channels = stereo ? 2 : 1;
        for (uint32_t c = 0; c < channels; ++c)
            std::copy(in[c].begin() + at, in[c].begin() + at + frames, audio[c].begin());
        lilv_instance_run(instance, frames);
        for (uint32_t c = 0; c < channels; ++c)
            out[c].insert(out[c].end(), audio[channels + c].begin(),
                          audio[channels + c].begin() + frames);
    }

    bool stereo;
    LilvInstance *instance = nullptr;
    std::vector<float> controls;
    float enabled = 1.f;
    std::vector<std::vector<float>> audio;
};

// ---- The VST 2 build, loaded as a host loads it ----

VstIntPtr VSTCALLBACK vstHost(AEffect *, VstInt32 opcode, VstInt32, VstIntPtr, void *, float)
{
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

plugin_file &vstModule()
{
    static plugin_file file;
    static bool loaded = file.load(plugin_file::executableDir() + "OrvelleTube.so");
    (void)loaded;
    return file;
}

// Control values as a host holds them, in port units (dB, voicing 0/1, levelling 0/1).
struct settings {
    float inputDb, driveDb, outputDb, voicing, levelling;
    float port(uint32_t p) const
    {
        const float v[] = {inputDb, driveDb, outputDb, voicing, levelling};
        return v[p];
    }
};

class vst_instance {
public:
    explicit vst_instance(bool stereo) : effect(vstModule().entry()(vstHost))
    {
        dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(kRate));
        dispatch(effSetBlockSize, 0, 512);
        dispatch(effMainsChanged, 0, 1);
        VstSpeakerArrangement in{}, out{};
        in.type = stereo ? kSpeakerArrStereo : kSpeakerArrMono;
        in.numChannels = stereo ? 2 : 1;
        out = in;
        dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&in), &out);
    }
    ~vst_instance() { dispatch(effClose); }

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void *ptr = nullptr, float opt = 0)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    // As tubehost --set does: gains as text ("Drive gain=9"), switches as normalized values.
    void apply(const settings &s)
    {
        for (int i = 0; i < 3; ++i) {
            char text[64];
            std::snprintf(text, sizeof text, "%.9g", static_cast<double>(s.port(i)));
            dispatch(effString2Parameter, i, 0, text);
        }
        effect->setParameter(effect, 3, s.voicing >= 0.5f ? 1.f : 0.f);
        effect->setParameter(effect, 4, s.levelling > 0.f ? 1.f : 0.f);
    }
    // Two channels always; in mono the second input is silent and the second output unused.
    void run(const std::vector<float> *in, std::vector<float> *out, size_t at, int frames,
             int channels)
    {
        std::vector<float> i0(in[0].begin() + at, in[0].begin() + at + frames), i1(frames, 0.f);
        if (channels == 2)
            i1.assign(in[1].begin() + at, in[1].begin() + at + frames);
        std::vector<float> o0(frames), o1(frames);
        float *inputs[2] = {i0.data(), i1.data()};
        float *outputs[2] = {o0.data(), o1.data()};
        effect->processReplacing(effect, inputs, outputs, frames);
        out[0].insert(out[0].end(), o0.begin(), o0.end());
        if (channels == 2)
            out[1].insert(out[1].end(), o1.begin(), o1.end());
    }

    AEffect *effect;
};

// A test signal that reaches every stage: two sines, a slow swell past full scale and a burst
// of noise, different on each channel.
std::vector<float> testSignal(int channel, size_t frames)
{
    std::vector<float> s(frames);
    uint32_t noise = 12345u + static_cast<uint32_t>(channel);
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double swell = 0.05 + 1.3 * std::fabs(std::sin(3.1 * t + channel));
        noise = noise * 1664525u + 1013904223u;
        const double n =
            (i / 2000) % 4 == 1 ? (static_cast<double>(noise >> 8) / 8388608.0 - 1) : 0;
        s[i] = static_cast<float>(swell * (0.6 * std::sin(2 * M_PI * (220 + 110 * channel) * t) +
                                           0.3 * std::sin(2 * M_PI * 3300 * t)) +
                                  0.2 * n);
    }
    return s;
}

// Frames where two renders first differ, or -1.
long firstDifference(const std::vector<float> &a, const std::vector<float> &b)
{
    if (a.size() != b.size())
        return 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0)
            return static_cast<long>(i);
    return -1;
}

// ---- The description ----

TEST(Lv2Description, BothPluginsLoadAndVerify)
{
    for (const char *uri : {kStereoUri, kMonoUri}) {
        SCOPED_TRACE(uri);
        const LilvPlugin *p = world().plugin(uri);
        ASSERT_NE(p, nullptr) << "not in the bundle " << TUBE_LV2_BUNDLE;
        EXPECT_TRUE(lilv_plugin_verify(p));
        LilvNode *name = lilv_plugin_get_name(p);
        EXPECT_STREQ(lilv_node_as_string(name),
                     uri == kStereoUri ? "OrvelleTube" : "OrvelleTube Mono");
        lilv_node_free(name);
        LilvNode *author = lilv_plugin_get_author_name(p);
        ASSERT_NE(author, nullptr);
        EXPECT_STREQ(lilv_node_as_string(author), "Orvelle");
        lilv_node_free(author);
        EXPECT_STREQ(lilv_node_as_uri(lilv_plugin_class_get_uri(lilv_plugin_get_class(p))),
                     (std::string(kLv2) + "DistortionPlugin").c_str());

        LilvNodes *required = lilv_plugin_get_required_features(p);
        EXPECT_EQ(lilv_nodes_size(required), 0u) << "the DSP needs no host feature";
        lilv_nodes_free(required);
        LilvNodes *optional = lilv_plugin_get_optional_features(p);
        EXPECT_TRUE(
            lilv_nodes_contains(optional, world().uri(std::string(kLv2) + "hardRTCapable")));
        lilv_nodes_free(optional);

        // The version is the project's: 3.0.2 is minor 0, micro 2.
        lv2_world::node minor{lilv_world_get(world().world, lilv_plugin_get_uri(p),
                                             world().uri(std::string(kLv2) + "minorVersion"),
                                             nullptr)};
        lv2_world::node micro{lilv_world_get(world().world, lilv_plugin_get_uri(p),
                                             world().uri(std::string(kLv2) + "microVersion"),
                                             nullptr)};
        ASSERT_TRUE(minor.n && micro.n);
        EXPECT_EQ(lilv_node_as_int(minor), 0);
        EXPECT_EQ(lilv_node_as_int(micro), 2);
    }
}

struct port_row {
    const char *symbol;
    bool input;
    bool audio;
    float min = 0, def = 0, max = 0;
    const char *property = nullptr; // a port property, or null
    bool db = false;
};

const port_row kControlRows[] = {
    {"input_gain", true, false, -6, 1.78813934e-07f, 12, nullptr, true},
    {"drive", true, false, 0, 0, 12, nullptr, true},
    {"output", true, false, -12, 0, 0, nullptr, true},
    {"voicing", true, false, 0, 0, 1, "enumeration", false},
    {"levelling", true, false, 0, 0, 1, "toggled", false},
    {"input_level", false, false, 0, NAN, 4, nullptr, false},
    {"output_level", false, false, 0, NAN, 4, nullptr, false},
};

TEST(Lv2Description, PortsAreAsPublished)
{
    for (const char *uri : {kStereoUri, kMonoUri}) {
        SCOPED_TRACE(uri);
        const LilvPlugin *p = world().plugin(uri);
        ASSERT_NE(p, nullptr);
        const bool stereo = uri == kStereoUri;
        std::vector<port_row> rows(std::begin(kControlRows), std::end(kControlRows));
        const std::vector<port_row> audioRows =
            stereo ? std::vector<port_row>{{"in_l", true, true},
                                           {"in_r", true, true},
                                           {"out_l", false, true},
                                           {"out_r", false, true}}
                   : std::vector<port_row>{{"in", true, true}, {"out", false, true}};
        rows.insert(rows.end(), audioRows.begin(), audioRows.end());
        rows.push_back({"enabled", true, false, 0, 1, 1, "toggled", false});
        ASSERT_EQ(lilv_plugin_get_num_ports(p), rows.size());
        for (uint32_t i = 0; i < rows.size(); ++i) {
            const port_row &r = rows[i];
            SCOPED_TRACE(r.symbol);
            const LilvPort *port = lilv_plugin_get_port_by_index(p, i);
            EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(p, port)), r.symbol);
            EXPECT_TRUE(lilv_port_is_a(
                p, port, world().uri(std::string(kLv2) + (r.input ? "InputPort" : "OutputPort"))));
            EXPECT_TRUE(lilv_port_is_a(
                p, port, world().uri(std::string(kLv2) + (r.audio ? "AudioPort" : "ControlPort"))));
            if (r.audio)
                continue;
            LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
            lilv_port_get_range(p, port, &def, &min, &max);
            ASSERT_TRUE(min && max);
            EXPECT_EQ(lilv_node_as_float(min), r.min);
            EXPECT_EQ(lilv_node_as_float(max), r.max);
            if (std::isnan(r.def)) {
                EXPECT_EQ(def, nullptr);
            } else {
                EXPECT_NE(def, nullptr);
                EXPECT_EQ(def ? lilv_node_as_float(def) : NAN, r.def);
            }
            lilv_node_free(def);
            lilv_node_free(min);
            lilv_node_free(max);
            if (r.property) {
                EXPECT_TRUE(
                    lilv_port_has_property(p, port, world().uri(std::string(kLv2) + r.property)));
            }
            lv2_world::node unit{
                lilv_port_get(p, port, world().uri("http://lv2plug.in/ns/extensions/units#unit"))};
            if (r.db) {
                EXPECT_TRUE(unit.n &&
                            lilv_node_equals(
                                unit, world().uri("http://lv2plug.in/ns/extensions/units#db")));
            } else {
                EXPECT_EQ(unit.n, nullptr);
            }
        }
        // The last port is the host's bypass, by its designation.
        lv2_world::node enabled{lilv_new_uri(world().world, LV2_CORE__enabled)};
        const LilvPort *bypass = lilv_plugin_get_port_by_designation(
            p, world().uri(std::string(kLv2) + "InputPort"), enabled);
        ASSERT_NE(bypass, nullptr);
        EXPECT_EQ(lilv_port_get_index(p, bypass), rows.size() - 1);
        // The voicing's scale points: V = 0, C = 1.
        LilvScalePoints *points =
            lilv_port_get_scale_points(p, lilv_plugin_get_port_by_index(p, kVoicingPort));
        ASSERT_NE(points, nullptr);
        std::vector<std::pair<float, std::string>> seen;
        LILV_FOREACH(scale_points, it, points)
        {
            const LilvScalePoint *sp = lilv_scale_points_get(points, it);
            seen.emplace_back(lilv_node_as_float(lilv_scale_point_get_value(sp)),
                              lilv_node_as_string(lilv_scale_point_get_label(sp)));
        }
        lilv_scale_points_free(points);
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, (std::vector<std::pair<float, std::string>>{{0.f, "V"}, {1.f, "C"}}));
    }
}

// ---- Renders against the VST 2 build ----

const settings kDefaults = {1.78813934e-07f, 0, 0, 0, 0};
const settings kSettings[] = {
    kDefaults,
    {0, 9, 0, 1, 0},       // drive 9 dB, voicing C: the README's demo setting
    {12, 12, -4.5f, 1, 1}, // everything up, levelling on
    {-6, 3.3f, -12, 0, 1}, // everything down
    {0.7f, 6.25f, -0.1f, 0, 0},
    {30, -5, 4, 1, 0}, // beyond the ranges: clamped, as the text input clamps
};

struct render {
    std::vector<float> out[2];
};

// The VST 2 build in 256-frame blocks, split at the frames where the settings change.
render vstRender(bool stereo, const std::vector<float> *in, size_t frames,
                 const std::vector<std::pair<size_t, settings>> &changes)
{
    vst_instance fx(stereo);
    render r;
    size_t at = 0;
    for (size_t c = 0; c < changes.size(); ++c) {
        fx.apply(changes[c].second);
        const size_t end = c + 1 < changes.size() ? changes[c + 1].first : frames;
        while (at < end) {
            const int n = static_cast<int>(std::min<size_t>(256, end - at));
            fx.run(in, r.out, at, n, stereo ? 2 : 1);
            at += static_cast<size_t>(n);
        }
    }
    return r;
}

// The bundle in blocks of `block` frames; settings change on the ports between two runs.
render lv2Render(bool stereo, const std::vector<float> *in, size_t frames, uint32_t block,
                 const std::vector<std::pair<size_t, settings>> &changes, double rate = kRate)
{
    lv2_instance fx(stereo ? kStereoUri : kMonoUri, block, rate);
    EXPECT_NE(fx.instance, nullptr);
    render r;
    if (!fx.instance)
        return r;
    size_t next = 0;
    for (size_t at = 0; at < frames;) {
        if (next < changes.size() && changes[next].first <= at) {
            for (uint32_t p = 0; p < kNumControlInputs; ++p)
                fx.controls[p] = changes[next].second.port(p);
            ++next;
        }
        const uint32_t n = static_cast<uint32_t>(std::min<size_t>(block, frames - at));
        fx.run(in, r.out, at, n);
        at += n;
    }
    return r;
}

TEST(Lv2Render, EqualsTheVst2BuildBitForBit)
{
    ASSERT_TRUE(vstModule().entry()) << vstModule().error();
    const size_t frames = 22050;
    const std::vector<float> in[2] = {testSignal(0, frames), testSignal(1, frames)};
    for (bool stereo : {true, false})
        for (const settings &s : kSettings) {
            SCOPED_TRACE(std::string(stereo ? "stereo" : "mono") + " drive " +
                         std::to_string(s.driveDb));
            const std::vector<std::pair<size_t, settings>> once = {{0, s}};
            const render expected = vstRender(stereo, in, frames, once);
            const render actual = lv2Render(stereo, in, frames, 512, once);
            for (int c = 0; c < (stereo ? 2 : 1); ++c)
                EXPECT_EQ(firstDifference(actual.out[c], expected.out[c]), -1) << "channel " << c;
        }
}

TEST(Lv2Render, AnyBlockSizeAndChangesBetweenRuns)
{
    ASSERT_TRUE(vstModule().entry()) << vstModule().error();
    const size_t frames = 20000;
    const std::vector<float> in[2] = {testSignal(0, frames), testSignal(1, frames)};
    for (uint32_t block : {1u, 2u, 7u, 64u, 441u, 1024u, 4096u})
        for (bool stereo : {true, false}) {
            SCOPED_TRACE(std::string(stereo ? "stereo" : "mono") + ", blocks of " +
                         std::to_string(block));
            // Each setting of the table in turn, changed at the first run after each sixth.
            std::vector<std::pair<size_t, settings>> changes;
            const size_t count = sizeof kSettings / sizeof kSettings[0];
            for (size_t k = 0; k < count; ++k) {
                const size_t at = (frames * k / count + block - 1) / block * block;
                if (at < frames)
                    changes.emplace_back(at, kSettings[(k + 1) % count]);
            }
            const render expected = vstRender(stereo, in, frames, changes);
            const render actual = lv2Render(stereo, in, frames, block, changes);
            for (int c = 0; c < (stereo ? 2 : 1); ++c)
                EXPECT_EQ(firstDifference(actual.out[c], expected.out[c]), -1) << "channel " << c;
        }
}

TEST(Lv2Render, NonFiniteControlKeepsTheSetting)
{
    // A NaN on a port is no value: the effect keeps the last one (here drive 9 dB, voicing C).
    const size_t frames = 4096;
    const std::vector<float> in[2] = {testSignal(0, frames), testSignal(1, frames)};
    const settings driven = {0, 9, 0, 1, 0};
    const render expected = vstRender(true, in, frames, {{0, driven}});
    lv2_instance fx(kStereoUri, 1024);
    ASSERT_NE(fx.instance, nullptr);
    render actual;
    for (size_t at = 0; at < frames; at += 1024) {
        for (uint32_t p = 0; p < kNumControlInputs; ++p)
            fx.controls[p] = at == 0 ? driven.port(p) : NAN;
        fx.run(in, actual.out, at, 1024);
    }
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(firstDifference(actual.out[c], expected.out[c]), -1) << "channel " << c;
}

// ---- Factory presets ----

// The port values a preset resource sets, by port index, read through lilv as hosts read them.
struct urid_map {
    std::vector<std::string> uris;
    LV2_URID_Map map{this, mapUri};
    static LV2_URID mapUri(LV2_URID_Map_Handle handle, const char *uri)
    {
        auto &uris = static_cast<urid_map *>(handle)->uris;
        const auto at = std::find(uris.begin(), uris.end(), uri);
        if (at != uris.end())
            return static_cast<LV2_URID>(at - uris.begin() + 1);
        uris.emplace_back(uri);
        return static_cast<LV2_URID>(uris.size());
    }
};

struct port_values {
    urid_map *map;
    std::vector<std::pair<std::string, float>> found;
};

void collectPortValue(const char *symbol, void *data, const void *value, uint32_t size,
                      uint32_t type)
{
    auto *values = static_cast<port_values *>(data);
    const LV2_URID floatType = urid_map::mapUri(values->map, "http://lv2plug.in/ns/ext/atom#Float");
    if (size == sizeof(float) && type == floatType)
        values->found.emplace_back(symbol, *static_cast<const float *>(value));
    else
        ADD_FAILURE() << symbol << " holds no float";
}

TEST(Lv2Presets, EachFactoryPresetIsListedAndRendersAsTheVst2BuildWithItsSettings)
{
    ASSERT_TRUE(vstModule().entry()) << vstModule().error();
    const size_t frames = 8192;
    const std::vector<float> in[2] = {testSignal(0, frames), testSignal(1, frames)};
    for (const char *uri : {kStereoUri, kMonoUri}) {
        SCOPED_TRACE(uri);
        const bool stereo = uri == kStereoUri;
        const LilvPlugin *plugin = world().plugin(uri);
        ASSERT_NE(plugin, nullptr);
        auto presetClass = world().uri("http://lv2plug.in/ns/ext/presets#Preset");
        LilvNodes *related = lilv_plugin_get_related(plugin, presetClass);
        ASSERT_NE(related, nullptr);
        EXPECT_EQ(lilv_nodes_size(related), static_cast<unsigned>(kNumFactoryPresets));
        for (const factory_preset &p : kFactoryPresets) {
            SCOPED_TRACE(p.name);
            auto presetUri = world().uri(std::string(uri) + ":preset:" + p.symbol);
            ASSERT_TRUE(lilv_nodes_contains(related, presetUri));
            lilv_world_load_resource(world().world, presetUri);
            auto label = world().uri("http://www.w3.org/2000/01/rdf-schema#label");
            LilvNode *name = lilv_world_get(world().world, presetUri, label, nullptr);
            ASSERT_NE(name, nullptr);
            EXPECT_STREQ(lilv_node_as_string(name), p.name);
            lilv_node_free(name);

            urid_map map;
            LilvState *state = lilv_state_new_from_world(world().world, &map.map, presetUri);
            ASSERT_NE(state, nullptr);
            port_values values{&map, {}};
            lilv_state_restore(state, nullptr, collectPortValue, &values, 0, nullptr);
            lilv_state_free(state);
            ASSERT_EQ(values.found.size(), kNumControlInputs);

            // The resource's values on the ports, against the VST 2 build set from the table
            // as tubehost --set sets it.
            const settings fromTable = {p.inputGainDb, p.driveDb, p.outputDb,
                                        static_cast<float>(p.voicing),
                                        static_cast<float>(p.leveller)};
            settings fromResource = fromTable;
            float *fields[] = {&fromResource.inputDb, &fromResource.driveDb, &fromResource.outputDb,
                               &fromResource.voicing, &fromResource.levelling};
            for (const auto &v : values.found) {
                bool known = false;
                for (uint32_t port = 0; port < kNumControlInputs; ++port)
                    if (v.first == parameterDescriptor(lv2PortParameter(port)).lv2Symbol) {
                        *fields[port] = v.second;
                        known = true;
                    }
                EXPECT_TRUE(known) << v.first;
            }
            const render expected = vstRender(stereo, in, frames, {{0, fromTable}});
            const render actual = lv2Render(stereo, in, frames, 512, {{0, fromResource}});
            for (int c = 0; c < (stereo ? 2 : 1); ++c)
                EXPECT_EQ(firstDifference(actual.out[c], expected.out[c]), -1) << "channel " << c;
        }
        lilv_nodes_free(related);
    }
}

// ---- Bypass ----

// A 100 Hz sine at -6 dBFS with the enabled port switched off and on: the input itself once
// faded, the processed signal again once faded back, and no step from one sample to the next
// larger than the sine's own beyond the fade's share (core_test's bypass tests measure it: under
// 5 % at every rate).
TEST(Lv2Bypass, TheEnabledPortFadesToTheInputAndBackWithoutAStep)
{
    for (double rate : {44100.0, 48000.0, 96000.0, 192000.0})
        for (const char *uri : {kStereoUri, kMonoUri}) {
            SCOPED_TRACE(std::string(uri) + " at " + std::to_string(rate));
            const uint32_t block = 128;
            const size_t frames = static_cast<size_t>(rate * 0.2) / block * block;
            std::vector<float> sine(frames);
            for (size_t i = 0; i < frames; ++i)
                sine[i] = static_cast<float>(
                    0.5 * std::sin(2 * M_PI * 100 * static_cast<double>(i) / rate));
            const std::vector<float> in[2] = {sine, sine};
            float sineStep = 0;
            for (size_t i = 1; i < frames; ++i)
                sineStep = std::max(sineStep, std::fabs(sine[i] - sine[i - 1]));
            lv2_instance fx(uri, block, rate), reference(uri, block, rate);
            ASSERT_NE(fx.instance, nullptr);
            ASSERT_NE(reference.instance, nullptr);
            render out, processed;
            const size_t off = frames / 4, on = frames / 2;
            const size_t fade = static_cast<size_t>(rate * 0.010) + block;
            for (size_t at = 0; at < frames; at += block) {
                fx.enabled = at >= off && at < on ? 0.f : 1.f;
                fx.run(in, out.out, at, block);
                reference.run(in, processed.out, at, block);
            }
            float largest = 0;
            for (size_t i = static_cast<size_t>(rate / 100); i < frames; ++i)
                largest = std::max(largest, std::fabs(out.out[0][i] - out.out[0][i - 1]));
            EXPECT_LE(largest, sineStep * 1.05f);
            for (size_t i = off + fade; i < on; ++i)
                ASSERT_EQ(out.out[0][i], sine[i]) << "frame " << i;
            for (size_t i = on + fade; i < frames; ++i)
                ASSERT_EQ(out.out[0][i], processed.out[0][i]) << "frame " << i;
        }
}

// ---- The CLAP file's mono configuration ----

// The CLAP file in its mono configuration renders what the LV2 mono plug-in renders, sample for
// sample, at every rate and with each setting of the table (real values, as both hosts send
// them), each a fresh instance of both.
TEST(Lv2ClapMono, TheClapMonoConfigurationRendersAsTheLv2MonoPlugin)
{
    static clap_file file;
    ASSERT_TRUE(file.load(TUBE_CLAP_FILE)) << file.error();
    ASSERT_TRUE(file.entry()->init(TUBE_CLAP_FILE));
    const auto *factory = static_cast<const clap_plugin_factory_t *>(
        file.entry()->get_factory(CLAP_PLUGIN_FACTORY_ID));
    ASSERT_NE(factory, nullptr);
    clap_host_t host{CLAP_VERSION_INIT,
                     nullptr,
                     "lv2_test",
                     "Orvelle",
                     "",
                     "1",
                     [](const clap_host_t *, const char *) -> const void * { return nullptr; },
                     [](const clap_host_t *) {},
                     [](const clap_host_t *) {},
                     [](const clap_host_t *) {}};
    const size_t frames = 8192;
    const std::vector<float> in[2] = {testSignal(0, frames), testSignal(0, frames)};
    for (double rate : {44100.0, 48000.0, 96000.0, 192000.0})
        for (const settings &s : kSettings) {
            SCOPED_TRACE(std::to_string(rate) + " Hz, drive " + std::to_string(s.driveDb));
            const render expected = lv2Render(false, in, frames, 512, {{0, s}}, rate);
            const clap_plugin_t *plugin =
                factory->create_plugin(factory, &host, plugin_info::kClapId);
            ASSERT_NE(plugin, nullptr);
            ASSERT_TRUE(plugin->init(plugin));
            const auto *configs = static_cast<const clap_plugin_audio_ports_config_t *>(
                plugin->get_extension(plugin, CLAP_EXT_AUDIO_PORTS_CONFIG));
            ASSERT_NE(configs, nullptr);
            ASSERT_TRUE(configs->select(plugin, 1)); // mono
            ASSERT_TRUE(plugin->activate(plugin, rate, 1, 512));
            ASSERT_TRUE(plugin->start_processing(plugin));
            // The settings as value events at the first frame.
            std::vector<clap_event_param_value_t> values;
            for (uint32_t port = 0; port < kNumControlInputs; ++port) {
                clap_event_param_value_t e{};
                e.header = {sizeof e, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
                e.param_id = static_cast<clap_id>(lv2PortParameter(port));
                e.note_id = -1;
                e.port_index = e.channel = e.key = -1;
                e.value = s.port(port);
                values.push_back(e);
            }
            struct list {
                std::vector<clap_event_param_value_t> *events;
                clap_input_events_t in;
            } first{&values, {nullptr, nullptr, nullptr}},
                none{nullptr, {nullptr, nullptr, nullptr}};
            for (list *l : {&first, &none}) {
                l->in.ctx = l;
                l->in.size = [](const clap_input_events_t *e) -> uint32_t {
                    const auto *self = static_cast<const list *>(e->ctx);
                    return self->events ? static_cast<uint32_t>(self->events->size()) : 0;
                };
                l->in.get = [](const clap_input_events_t *e,
                               uint32_t i) -> const clap_event_header_t * {
                    return &(*static_cast<const list *>(e->ctx)->events)[i].header;
                };
            }
            std::vector<float> src = in[0], out(frames, 0.f);
            for (size_t at = 0; at < frames; at += 512) {
                float *ins[1] = {src.data() + at};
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
                p.in_events = at == 0 ? &first.in : &none.in;
                ASSERT_EQ(plugin->process(plugin, &p), CLAP_PROCESS_CONTINUE);
            }
            plugin->stop_processing(plugin);
            plugin->deactivate(plugin);
            plugin->destroy(plugin);
            EXPECT_EQ(firstDifference(out, expected.out[0]), -1);
        }
    file.entry()->deinit();
}

// ---- Level outputs ----

TEST(Lv2Levels, HoldTheHighestPeakOfTheLast60Ms)
{
    // Pulses of falling height in silence; after every run each level output must equal the
    // highest input (and output) peak of the blocks that overlap the most recent 60 ms.
    const uint32_t window = static_cast<uint32_t>(std::ceil(kLevelHoldSeconds * kRate));
    const size_t frames = 30000;
    std::vector<float> in[2] = {std::vector<float>(frames, 0.f), std::vector<float>(frames, 0.f)};
    const size_t pulses[] = {100, 3000, 3100, 9000, 9001, 20000};
    float height = 0.9f;
    for (size_t at : pulses) {
        in[0][at] = height;
        in[1][at] = -height * 0.5f;
        height *= 0.7f;
    }
    for (uint32_t block : {1u, 16u, 100u, 512u, 2645u, 4096u}) {
        SCOPED_TRACE("blocks of " + std::to_string(block));
        lv2_instance fx(kStereoUri, block);
        ASSERT_NE(fx.instance, nullptr);
        fx.controls[kInputGainPort] = 0.f; // unity, so the input level is the pulse itself
        render r;
        long worst = -1;
        for (size_t at = 0; at < frames; at += block) {
            const uint32_t n = static_cast<uint32_t>(std::min<size_t>(block, frames - at));
            fx.run(in, r.out, at, n);
            const size_t end = at + n;
            // Every block that ends after the window's first frame counts whole.
            const size_t from = end > window ? (end - window) / block * block : 0;
            float inPeak = 0, outPeak = 0;
            for (size_t i = from; i < end; ++i)
                for (int c = 0; c < 2; ++c) {
                    inPeak = std::max(inPeak, std::fabs(in[c][i]));
                    outPeak = std::max(outPeak, std::fabs(r.out[c][i]));
                }
            if (fx.controls[kInputLevelPort] != inPeak && worst < 0)
                worst = static_cast<long>(at);
            EXPECT_EQ(fx.controls[kInputLevelPort], inPeak) << "after the run at frame " << at;
            EXPECT_FLOAT_EQ(fx.controls[kOutputLevelPort], outPeak)
                << "after the run at frame " << at;
            if (worst >= 0)
                break;
        }
    }
}

// The window alone against a plain search over every block, with block sizes that change from
// block to block (as hosts that split at automation points make them) and peaks that rise and
// fall, so that both runs of the window are used up and rebuilt many times.
TEST(Lv2Levels, TheWindowIsTheHighestBlockPeakThatOverlapsIt)
{
    const uint64_t window = 2646;
    peak_window w;
    w.configure(window);
    struct block {
        uint64_t end;
        float first, second;
    };
    std::vector<block> blocks;
    uint64_t now = 0;
    uint32_t s = 1;
    for (int i = 0; i < 20000; ++i) {
        s = s * 1664525u + 1013904223u;
        const uint32_t frames = 1 + (s >> 8) % (i % 3000 < 1500 ? 17 : 700);
        // The two signals' peaks rise and fall apart, so each is kept for itself.
        const float first = static_cast<float>((s >> 12) % 1000) / 1000.0f;
        const float second = static_cast<float>((s >> 2) % 997) / 1000.0f;
        now += frames;
        blocks.push_back({now, first, second});
        w.push(frames, {first, second});
        float wantFirst = 0, wantSecond = 0;
        for (size_t b = blocks.size();
             b-- > 0 && (b + 1 == blocks.size() || blocks[b].end + window > now);) {
            wantFirst = std::max(wantFirst, blocks[b].first);
            wantSecond = std::max(wantSecond, blocks[b].second);
        }
        ASSERT_EQ(w.highest().first, wantFirst) << "after block " << i;
        ASSERT_EQ(w.highest().second, wantSecond) << "after block " << i;
    }
}

// More blocks than the window keeps, each one frame long: a peak is held at least the window
// and at most a few frames longer.
TEST(Lv2Levels, AWindowOfMoreBlocksThanItKeepsHoldsAPeakNoShorter)
{
    const uint64_t window = 4 * peak_window::kMostBlocks;
    peak_window w;
    w.configure(window);
    for (uint64_t i = 0; i < window; ++i)
        w.push(1, {0.1f, 0.f});
    w.push(1, {0.9f, 0.f});
    uint64_t held = 0;
    while (w.highest().first == 0.9f && held < 2 * window) {
        w.push(1, {0.2f, 0.f});
        ++held;
    }
    EXPECT_GE(held + 1, window);
    EXPECT_LE(held + 1, window + window / peak_window::kMostBlocks + 2);
    EXPECT_EQ(w.highest().first, 0.2f);
}

} // namespace

namespace {

// ---- Hosts that send what no host should ----

// A sample rate that is not finite, not positive or beyond any audio interface's gets no
// instance; every real rate gets one whose level outputs stay inside their published range,
// however loud the signal.
TEST(Lv2Hostile, AbsurdSampleRatesGetNoInstanceAndRealOnesKeepTheLevelsInRange)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char *name;
        double rate;
        bool made;
    } cases[] = {
        {"NaN", std::numeric_limits<double>::quiet_NaN(), false},
        {"-44100", -44100, false},
        {"-infinity", -inf, false},
        {"+infinity", inf, false},
        {"DBL_MAX", DBL_MAX, false},
        {"0", 0, false},
        {"the smallest double", std::numeric_limits<double>::denorm_min(), false},
        {"1e9", 1e9, false},
        {"1e7", 1e7, false},
        {"8000", 8000, true},
        {"44100", 44100, true},
        {"48000", 48000, true},
        {"88200", 88200, true},
        {"96000", 96000, true},
        {"192000", 192000, true},
        {"384000", 384000, true},
        {"1.5 MHz", 1.5e6, true},
    };
    for (bool stereo : {true, false})
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(stereo ? "stereo at " : "mono at ") + c.name);
            const uint32_t block = 4096;
            const auto start = std::chrono::steady_clock::now();
            lv2_instance fx(stereo ? kStereoUri : kMonoUri, block, c.rate);
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
            EXPECT_EQ(fx.instance != nullptr, c.made);
            if (!fx.instance)
                continue;
            // Input +12 dB, drive 12 dB, voicing C, levelling on: as loud as the plug-in gets.
            const float loud[kNumControlInputs] = {12, 12, 0, 1, 1};
            for (uint32_t p = 0; p < kNumControlInputs; ++p)
                fx.controls[p] = loud[p];
            const size_t frames = 8 * block;
            const std::vector<float> in[2] = {testSignal(0, frames), testSignal(1, frames)};
            render r;
            float highest[2] = {0, 0};
            for (size_t at = 0; at < frames; at += block) {
                fx.run(in, r.out, at, block);
                for (int l = 0; l < 2; ++l) {
                    const float level = fx.controls[kInputLevelPort + uint32_t(l)];
                    EXPECT_TRUE(level >= 0.f && level <= kLevelMaximum)
                        << kLevelSymbols[l] << " " << level << " after the run at " << at;
                    highest[l] = std::max(highest[l], level);
                }
            }
            std::printf("%s at %s Hz: instance in %.2f ms, levels up to %.3f in, %.3f out\n",
                        stereo ? "stereo" : "mono", c.name, ms, double(highest[0]),
                        double(highest[1]));
        }
}

// `frames` floats of address space whose first `repeated` floats are one small piece of memory
// mapped again and again, and whose rest is memory of its own: a run of 2^31 frames without
// 8 GB of memory for each buffer.
class long_buffer {
public:
    static constexpr size_t kTileFrames = size_t(1) << 22; // 16 MB

    long_buffer(size_t repeated, size_t tail, float fill)
    {
        tiles = (repeated + kTileFrames - 1) / kTileFrames;
        tailFrames = tail;
        bytes = (tiles * kTileFrames + tail) * sizeof(float);
        void *area = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (area == MAP_FAILED)
            return;
        base = static_cast<float *>(area);
        const int fd = memfd_create("long_buffer", 0);
        bool mapped = fd >= 0 && ftruncate(fd, kTileFrames * sizeof(float)) == 0;
        for (size_t t = 0; mapped && t < tiles; ++t)
            mapped = mmap(base + t * kTileFrames, kTileFrames * sizeof(float),
                          PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd, 0) != MAP_FAILED;
        if (fd >= 0)
            close(fd);
        if (!mapped) {
            munmap(base, bytes);
            base = nullptr;
            return;
        }
        std::fill(base, base + kTileFrames, fill);
        std::fill(tailStart(), tailStart() + tail, fill);
    }
    ~long_buffer()
    {
        if (base)
            munmap(base, bytes);
    }
    long_buffer(const long_buffer &) = delete;
    long_buffer &operator=(const long_buffer &) = delete;

    float *data() { return base; }
    float *tile() { return base; } // what every repetition shows
    float *tailStart() { return base + tiles * kTileFrames; }
    size_t tail() const { return tailFrames; }

private:
    float *base = nullptr;
    size_t tiles = 0, tailFrames = 0, bytes = 0;
};

// Frames of a buffer that still hold the value they were filled with.
size_t unwritten(const float *data, size_t frames, float fill)
{
    size_t n = 0;
    for (size_t i = 0; i < frames; ++i)
        n += std::memcmp(&data[i], &fill, sizeof fill) == 0;
    return n;
}

// A run of 2^31 frames or more (a count that an int32 takes as negative) processes every frame
// and writes every output, as any shorter run does.
TEST(Lv2Hostile, ARunOf2To31FramesOrMoreProcessesEveryFrame)
{
    const size_t repeated = size_t(1) << 31, tail = 48000;
    const float fill = -1234.5f; // no output of the plug-in is this
    long_buffer in(repeated, tail, 0.25f), out(repeated, tail, fill);
    ASSERT_NE(in.data(), nullptr) << "no address space for the buffers";
    ASSERT_NE(out.data(), nullptr) << "no address space for the buffers";
    lv2_instance fx(kMonoUri, 1);
    ASSERT_NE(fx.instance, nullptr);
    lilv_instance_connect_port(fx.instance, kFirstAudioPort, in.data());
    lilv_instance_connect_port(fx.instance, kFirstAudioPort + 1, out.data());
    const uint32_t frames = static_cast<uint32_t>(repeated + tail);
    const auto start = std::chrono::steady_clock::now();
    lilv_instance_run(fx.instance, frames);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("one run of %u frames: %.1f s\n", frames, seconds);
    EXPECT_EQ(unwritten(out.tile(), long_buffer::kTileFrames, fill), 0u)
        << "outputs of the first 2^31 frames left unwritten";
    EXPECT_EQ(unwritten(out.tailStart(), out.tail(), fill), 0u)
        << "outputs past frame 2^31 left unwritten";
    EXPECT_EQ(fx.controls[kInputLevelPort], 0.25f) << "the input level of the run's end";
}

} // namespace
