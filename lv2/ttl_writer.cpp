// tube_lv2_ttl: writes the bundle's manifest.ttl, its description from the parameter table and
// its factory presets (presets.ttl) from the preset table.
// Usage: tube_lv2_ttl BUNDLE_DIR DSP_BINARY UI_BINARY   (UI_BINARY "-": no UI)
// Run at build time, so that the description never disagrees with the code.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/parameters.h"
#include "core/plugin_info.h"
#include "core/presets.h"
#include "lv2/lv2_ports.h"

namespace {

using namespace lv2port;

// Goes once at the top of the description file, ahead of both writePlugin calls and the editor's
// block, which use these short names. Turtle prefixes hold for one file, so the manifest and
// presets.ttl declare their own.
const char *const kPrefixes = "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
                              "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
                              "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                              "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                              "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                              "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
                              "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n\n";

// A decimal literal that Turtle reads back as the same float ("-6.0", "0.5").
std::string decimal(float v)
{
    // Nine significant digits are enough to tell any two floats apart, so the text converts back
    // to the same float.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    std::string s = buf;
    // %.9g drops the point of a whole number: -6 prints as "-6", which Turtle would read as an
    // integer, so it becomes "-6.0". Text that has a point or an exponent is a decimal or a double
    // already and stays as it is.
    if (s.find_first_of(".e") == std::string::npos)
        s += ".0";
    return s;
}

// A decimal literal without an exponent ("0.000000178813934"), which Turtle reads as a decimal
// and hosts as a float; an exponent would make it a double.
std::string plainDecimal(float v)
{
    std::string s = decimal(v);
    // Most table values, such as "0.5", have no exponent and are returned unchanged.
    if (s.find('e') == std::string::npos)
        return s;
    char buf[64];
    // Adds one decimal at a time until the text reads back as the very same float, so the result
    // is the shortest fixed form that does. 0.00001f prints as "9.99999975e-06" above and leaves
    // here, at five decimals, as "0.00001". Starting at one decimal keeps the point in large
    // values too.
    for (int digits = 1; digits < 40; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*f", digits, static_cast<double>(v));
        if (std::strtof(buf, nullptr) == v)
            break;
    }
    return buf;
}

// A string literal with its quotes and backslashes escaped.
std::string quoted(const std::string &text)
{
    // The result carries its own quotes, so callers print it with a bare %s, while symbols are
    // printed between quotes in the format itself. Line breaks pass through unescaped, and a
    // Turtle string in single quote marks cannot hold them, so the text has to be one line.
    std::string s = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            s += '\\';
        s += c;
    }
    return s + "\"";
}

// One control input, described from the parameter table: name, range, default, kind, unit.
void writeControl(std::FILE *f, uint32_t port)
{
    // Two numberings meet here: `port` is the LV2 index that gets written, `param` the parameter
    // table's index, which the range and default are looked up by.
    const int32_t param = lv2PortParameter(port);
    const param_descriptor &d = parameterDescriptor(param);
    // The range as the effect clamps to it, and the real form of the normalized default, as the
    // effect starts with it (the input gain's is 1.79e-7 dB, 18 * float(1/3) - 6), so that a
    // render at the defaults equals the VST 2 build's.
    const float lo = realLowerBound(param);
    const float hi = realUpperBound(param);
    const float def = normalizedToReal(param, defaultNormalized(param));
    // Opens the port's bracket. Each of the three endings below closes it without a separator,
    // because writePlugin adds the comma.
    std::fprintf(f,
                 "    [\n        a lv2:InputPort , lv2:ControlPort ;\n        lv2:index %u ;\n"
                 "        lv2:symbol \"%s\" ;\n        lv2:name %s ;\n",
                 port, d.lv2Symbol, quoted(d.name).c_str());
    // The casts truncate, so a switch's real values have to be whole numbers; the two scale points
    // then name 0 and 1.
    if (d.kind == param_kind::switch_) {
        std::fprintf(f,
                     "        lv2:default %d ;\n        lv2:minimum %d ;\n"
                     "        lv2:maximum %d ;\n",
                     static_cast<int>(def), static_cast<int>(lo), static_cast<int>(hi));
        std::fprintf(f, "        lv2:portProperty lv2:integer , lv2:%s ;\n",
                     isToggle(d) ? "toggled" : "enumeration");
        std::fprintf(f,
                     "        lv2:scalePoint [ rdfs:label %s ; rdf:value 0 ] ,\n"
                     "            [ rdfs:label %s ; rdf:value 1 ]\n    ]",
                     quoted(d.offText).c_str(), quoted(d.onText).c_str());
        return;
    }
    // A choice's port value is the index of its text, so the range comes from the count and not
    // from lo and hi: three choices give 0 to 2.
    if (d.kind == param_kind::choice) {
        std::fprintf(f,
                     "        lv2:default %d ;\n        lv2:minimum 0 ;\n"
                     "        lv2:maximum %d ;\n        lv2:portProperty lv2:integer , "
                     "lv2:enumeration ;\n        lv2:scalePoint",
                     static_cast<int>(def), d.choiceCount - 1);
        // The comma goes before each point but the first, so the list never ends in one.
        for (int32_t k = 0; k < d.choiceCount; ++k)
            std::fprintf(f, "%s [ rdfs:label %s ; rdf:value %d ]", k == 0 ? "" : " ,",
                         quoted(d.choiceTexts[k]).c_str(), k);
        std::fprintf(f, "\n    ]");
        return;
    }
    // The maximum is left without its semicolon, since it may be the last property; the dB unit
    // brings its own.
    std::fprintf(f, "        lv2:default %s ;\n        lv2:minimum %s ;\n        lv2:maximum %s",
                 decimal(def).c_str(), decimal(lo).c_str(), decimal(hi).c_str());
    // The std::string makes this compare the text rather than two pointers; it also means that the
    // unit must not be null.
    if (std::string(d.unit) == "dB")
        std::fprintf(f, " ;\n        units:unit units:db");
    std::fprintf(f, "\n    ]");
}

// Writes one plug-in as a single Turtle statement: its properties end in semicolons, its ports in
// commas, and the enabled port, which is always written last, ends it with the full stop. Hosts go
// by lv2:index and not by the order of the text, so each index here has to match the numbering in
// lv2/lv2_ports.h.
void writePlugin(std::FILE *f, bool stereo, bool withUi)
{
    const std::string name = std::string(plugin_info::kName) + (stereo ? "" : " Mono");
    std::fprintf(f,
                 "<%s>\n    a lv2:Plugin , lv2:DistortionPlugin , doap:Project ;\n"
                 "    doap:name %s ;\n    doap:maintainer [ foaf:name %s ] ;\n"
                 "    lv2:minorVersion %d ;\n    lv2:microVersion %d ;\n"
                 "    lv2:optionalFeature lv2:hardRTCapable ;\n",
                 stereo ? kStereoUri : kMonoUri, quoted(name).c_str(),
                 quoted(plugin_info::kVendor).c_str(), plugin_info::kVersionMinor,
                 plugin_info::kVersionPatch);
    // Uses the same flag as main's editor block, so the plug-in never points at a UI that the
    // files do not describe.
    if (withUi)
        std::fprintf(f, "    ui:ui <%s> ;\n", kUiUri);
    std::fprintf(f, "    lv2:port\n");
    // Control inputs take the indices from 0 on. The comma can follow each one because more ports
    // always come after.
    for (uint32_t port = 0; port < kNumControlInputs; ++port) {
        writeControl(f, port);
        std::fprintf(f, " ,\n");
    }
    for (uint32_t k = 0; k < 2; ++k)
        std::fprintf(f,
                     "    [\n        a lv2:OutputPort , lv2:ControlPort ;\n        lv2:index %u ;\n"
                     "        lv2:symbol \"%s\" ;\n        lv2:name \"%s\" ;\n"
                     "        lv2:minimum 0.0 ;\n        lv2:maximum %s\n    ] ,\n",
                     kInputLevelPort + k, kLevelSymbols[k], kLevelNames[k],
                     decimal(kLevelMaximum).c_str());
    // The block carries its own comma, so leaving it out keeps the port list well formed.
    if (kHasLatencyPort)
        std::fprintf(f,
                     "    [\n        a lv2:OutputPort , lv2:ControlPort ;\n        lv2:index %u ;\n"
                     "        lv2:symbol \"%s\" ;\n        lv2:name \"Latency\" ;\n"
                     "        lv2:portProperty lv2:reportsLatency , lv2:integer ;\n"
                     "        lv2:minimum 0 ;\n        lv2:maximum %d ;\n"
                     "        units:unit units:frame\n    ] ,\n",
                     kLatencyPort, kLatencySymbol, longestEngineLatency());
    struct audio_port {
        const char *kind, *symbol, *name;
    };
    // The order is the port order: entry k gets index kFirstAudioPort + k, so in_l comes first and
    // out_r three after it.
    const audio_port stereoPorts[] = {{"InputPort", "in_l", "Input L"},
                                      {"InputPort", "in_r", "Input R"},
                                      {"OutputPort", "out_l", "Output L"},
                                      {"OutputPort", "out_r", "Output R"}};
    const audio_port monoPorts[] = {{"InputPort", "in", "Input"}, {"OutputPort", "out", "Output"}};
    const audio_port *audio = stereo ? stereoPorts : monoPorts;
    // The count comes from the port numbering, not from the arrays, so it must not exceed four for
    // stereo or two for mono.
    const uint32_t count = audioPortCount(stereo);
    for (uint32_t k = 0; k < count; ++k)
        std::fprintf(f,
                     "    [\n        a lv2:%s , lv2:AudioPort ;\n        lv2:index %u ;\n"
                     "        lv2:symbol \"%s\" ;\n        lv2:name \"%s\"\n    ] ,\n",
                     audio[k].kind, kFirstAudioPort + k, audio[k].symbol, audio[k].name);
    // The host's bypass, after every other port.
    std::fprintf(f,
                 "    [\n        a lv2:InputPort , lv2:ControlPort ;\n        lv2:index %u ;\n"
                 "        lv2:symbol \"%s\" ;\n        lv2:name \"Enabled\" ;\n"
                 "        lv2:designation lv2:enabled ;\n        lv2:default 1 ;\n"
                 "        lv2:minimum 0 ;\n        lv2:maximum 1 ;\n"
                 "        lv2:portProperty lv2:integer , lv2:toggled\n    ] .\n\n",
                 enabledPort(stereo), kEnabledSymbol);
}

// A factory preset's URI for one of the two plug-ins.
std::string presetUri(const char *pluginUri, const factory_preset &p)
{
    // The manifest and presets.ttl both take the URI from here, which keeps them equal; a host
    // finds a preset's data by that match. One preset gets two URIs, one for each plug-in.
    return std::string(pluginUri) + ":preset:" + p.symbol;
}

// The factory presets of both plug-ins: each control input's real value, as a host sets the
// port (and the DSP hands it to the model as it hands any port value).
void writePresets(std::FILE *f)
{
    std::fprintf(f, "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n\n");
    for (const char *uri : {kStereoUri, kMonoUri})
        for (const factory_preset &p : kFactoryPresets) {
            std::fprintf(f,
                         "<%s>\n    a pset:Preset ;\n    lv2:appliesTo <%s> ;\n"
                         "    rdfs:label %s ;\n    rdfs:comment %s ;\n    lv2:port",
                         presetUri(uri, p).c_str(), uri, quoted(p.name).c_str(),
                         quoted(p.use).c_str());
            // The comma is left out at port 0 alone, so port 0 has to be a control that presets
            // set: were it a choice, it would be skipped and the list would begin with a comma.
            for (uint32_t port = 0; port < kNumControlInputs; ++port) {
                const param_descriptor &d = parameterDescriptor(lv2PortParameter(port));
                // A preset leaves HQ's oversampling factor as it is.
                if (d.kind == param_kind::choice)
                    continue;
                // Every value a float literal (switches too: "1.0"), which hosts read as a
                // float port value.
                std::fprintf(f, "%s [\n        lv2:symbol \"%s\" ;\n        pset:value %s\n    ]",
                             port == 0 ? "" : " ,", d.lv2Symbol,
                             plainDecimal(presetValue(p, d.index)).c_str());
            }
            std::fprintf(f, " .\n\n");
        }
}

// Opens a file for writing, emptying an old one, or ends the tool with status 1, so callers need
// not test the result. The folder must exist already, as fopen does not create it. Files written
// before a failure stay on disk.
std::FILE *openOrExit(const std::string &path)
{
    std::FILE *f = std::fopen(path.c_str(), "w");
    if (!f) {
        std::fprintf(stderr, "tube_lv2_ttl: cannot write %s\n", path.c_str());
        std::exit(1);
    }
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: tube_lv2_ttl BUNDLE_DIR DSP_BINARY UI_BINARY\n");
        return 2;
    }
    const std::string dir = argv[1];
    // The binaries are not opened here. Their names go between angle brackets as given, and a
    // Turtle reader resolves them against the manifest's own place, so they should be relative to
    // the bundle.
    const char *dsp = argv[2];
    const char *uiBinary = argv[3];
    const bool withUi = std::string(uiBinary) != "-";

    // Serves both as the file's name in the bundle and as the manifest's rdfs:seeAlso target, so
    // the two cannot drift apart.
    const std::string description = std::string(plugin_info::kFileName) + ".ttl";
    std::FILE *m = openOrExit(dir + "/manifest.ttl");
    std::fprintf(m, "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                    "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n\n");
    // Both plug-ins name the same DSP binary and the same description file; only their URIs tell
    // them apart.
    for (const char *uri : {kStereoUri, kMonoUri})
        std::fprintf(m,
                     "<%s>\n    a lv2:Plugin ;\n    lv2:binary <%s> ;\n"
                     "    rdfs:seeAlso <%s> .\n\n",
                     uri, dsp, description.c_str());
    // The manifest only announces the presets and points to presets.ttl for their values. That
    // name is written out again where the file is opened below, so change both together.
    for (const char *uri : {kStereoUri, kMonoUri})
        for (const factory_preset &p : kFactoryPresets)
            std::fprintf(m,
                         "<%s>\n    a <http://lv2plug.in/ns/ext/presets#Preset> ;\n"
                         "    lv2:appliesTo <%s> ;\n    rdfs:seeAlso <presets.ttl> .\n\n",
                         presetUri(uri, p).c_str(), uri);
    if (withUi)
        std::fprintf(m,
                     "<%s>\n    a ui:X11UI ;\n    ui:binary <%s> ;\n"
                     "    rdfs:seeAlso <%s> .\n",
                     kUiUri, uiBinary, description.c_str());
    std::fclose(m);

    std::FILE *f = openOrExit(dir + "/" + description);
    std::fputs(kPrefixes, f);
    writePlugin(f, true, withUi);
    writePlugin(f, false, withUi);
    // The editor window, inside the host's window, idled by the host.
    if (withUi) {
        // Ends on an open ui:portNotification, which the loop below fills and closes. The options
        // and urid names are full URIs because kPrefixes has no short form for them.
        std::fprintf(
            f,
            "<%s>\n    a ui:X11UI ;\n    lv2:requiredFeature ui:parent , ui:idleInterface ;\n"
            "    lv2:optionalFeature ui:resize , ui:touch ,\n"
            "        <http://lv2plug.in/ns/ext/options#options> ,\n"
            "        <http://lv2plug.in/ns/ext/urid#map> ;\n"
            "    <http://lv2plug.in/ns/ext/options#supportedOption> ui:scaleFactor ;\n"
            "    lv2:extensionData ui:idleInterface ,\n"
            "        <http://lv2plug.in/ns/ext/options#interface> ;\n"
            "    ui:portNotification\n",
            kUiUri);
        // The meters follow the level outputs of either plug-in.
        const char *const uris[] = {kStereoUri, kMonoUri};
        for (const char *uri : uris)
            for (const char *symbol : kLevelSymbols) {
                // Comparing pointers is enough, as both loops hand out the arrays' own elements.
                // The four entries run stereo input, stereo output, mono input, mono output; the
                // first three end in a comma and the last in the full stop.
                const bool last = uri == uris[1] && symbol == kLevelSymbols[1];
                std::fprintf(f,
                             "        [ ui:plugin <%s> ; lv2:symbol \"%s\" ;"
                             " ui:protocol ui:floatProtocol ]%s\n",
                             uri, symbol, last ? " ." : " ,");
            }
    }
    std::fclose(f);

    std::FILE *presets = openOrExit(dir + "/presets.ttl");
    writePresets(presets);
    std::fclose(presets);
    return 0;
}
