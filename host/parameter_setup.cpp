// parameter_setup: the configured instance, parameter look-up by index or name, settings,
// automation arguments, the table.
#include "host/parameter_setup.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "host/host_error.h"
#include "host/host_plugin.h"

namespace {

std::string lower(std::string s)
{
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool isIndex(const std::string &s)
{
    if (s.empty() || s.size() > 9)
        return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// A finite number that fills the whole text.
bool parseNumber(const std::string &s, double &out)
{
    if (s.empty() || std::isspace(static_cast<unsigned char>(s[0])))
        return false;
    errno = 0;
    char *end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (errno != 0 || *end != 0 || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

std::string trimmed(const std::string &s)
{
    const size_t a = s.find_first_not_of(' ');
    const size_t b = s.find_last_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

float normalizedValue(const std::string &text, const std::string &what)
{
    double v = 0;
    if (!parseNumber(text, v) || v < 0 || v > 1)
        throw host_error(what + ": a normalized value runs from 0 to 1, not \"" + text + "\"",
                         true);
    return static_cast<float>(v);
}

} // namespace

namespace {

// The other names of this plug-in's parameters, by their VST 2 names: the LV2 symbols its bundle
// publishes (kept forever, as the VST 2 names are) and the words the README gives a switch's
// positions, in the order of the texts the plug-in displays for them. Another plug-in, whose
// parameters have other names, gets none of them.
struct parameter_alias {
    const char *name;
    const char *symbol;
    const char *words[2];
};

constexpr parameter_alias kAliases[] = {
    {"Input gain", "input_gain", {nullptr, nullptr}},
    {"Drive gain", "drive", {nullptr, nullptr}},
    {"Output Attenuation", "output", {nullptr, nullptr}},
    {"Dadezo Zurere btn", "voicing", {"Velvet", "Crunch"}},
    {"Reru Dize button", "levelling", {nullptr, nullptr}},
};

const parameter_alias *aliasOf(host_plugin &plugin, int index)
{
    const std::string name = plugin.parameterName(index);
    for (const parameter_alias &a : kAliases)
        if (name == a.name)
            return &a;
    return nullptr;
}

// A name as the look-up compares it: lower case, an underscore as a space.
std::string key(const std::string &s)
{
    std::string k = lower(trimmed(s));
    for (char &c : k)
        if (c == '_')
            c = ' ';
    return k;
}

// A parameter with at most this many display texts over its range is a switch of positions.
constexpr int kMaxPositions = 8;

// What a parameter shows over its range, read from the plug-in at normalized steps of 0.01
// and left at the value it had: its positions (a switch: each text with the first value that
// shows it, and the number that names it), or the texts at both ends. A position's number is
// the one its text shows ("8" of "8x"); when no text shows one, the positions are numbered from
// 0 in their order (V 0, C 1; Off 0, On 1), as LV2 ports count them.
struct parameter_profile {
    std::vector<std::pair<std::string, float>> positions; // empty: not a switch
    std::vector<std::string> numbers;                     // each position's number
    std::string lowest, highest, label;
};

parameter_profile profileOf(host_plugin &plugin, int index)
{
    parameter_profile p;
    const float before = plugin.getParameter(index);
    std::vector<std::pair<std::string, float>> shown;
    for (int k = 0; k <= 100; ++k) {
        const float v = static_cast<float>(k) / 100.f;
        plugin.setParameter(index, v);
        const std::string text = trimmed(plugin.parameterDisplay(index));
        if (k == 0)
            p.lowest = text;
        if (k == 100)
            p.highest = text;
        if (std::none_of(shown.begin(), shown.end(),
                         [&](const std::pair<std::string, float> &s) { return s.first == text; }))
            shown.push_back({text, v});
    }
    plugin.setParameter(index, before);
    p.label = trimmed(plugin.parameterLabel(index));
    if (shown.size() <= static_cast<size_t>(kMaxPositions))
        p.positions = shown;
    const auto leadingNumber = [](const std::string &text) {
        size_t n = 0;
        while (n < text.size() && std::isdigit(static_cast<unsigned char>(text[n])))
            ++n;
        return text.substr(0, n);
    };
    const bool textsShowNumbers = std::any_of(
        p.positions.begin(), p.positions.end(),
        [&](const std::pair<std::string, float> &s) { return !leadingNumber(s.first).empty(); });
    for (size_t i = 0; i < p.positions.size(); ++i)
        p.numbers.push_back(textsShowNumbers ? leadingNumber(p.positions[i].first)
                                             : std::to_string(i));
    return p;
}

std::string alternatives(const std::vector<std::string> &items)
{
    std::string s;
    for (size_t i = 0; i < items.size(); ++i)
        s += (i == 0 ? "" : i + 1 == items.size() ? " or " : ", ") + items[i];
    return s;
}

// "-6.0 to 12.0 dB", or "V or C (0 or 1; Velvet or Crunch)": what a --set value may be.
std::string takes(host_plugin &plugin, int index, const parameter_profile &p)
{
    if (p.positions.empty())
        return p.lowest + " to " + p.highest + (p.label.empty() ? "" : " " + p.label);
    std::vector<std::string> texts, numbers, words;
    const parameter_alias *alias = aliasOf(plugin, index);
    for (size_t i = 0; i < p.positions.size(); ++i) {
        texts.push_back(p.positions[i].first);
        if (p.numbers[i] != p.positions[i].first)
            numbers.push_back(p.numbers[i]);
        if (alias && i < 2 && alias->words[i])
            words.push_back(alias->words[i]);
    }
    if (p.positions.size() == 1)
        return texts[0] + " only";
    std::string also = alternatives(numbers);
    if (!words.empty())
        also += (also.empty() ? "" : "; ") + alternatives(words);
    return alternatives(texts) + (also.empty() ? "" : " (" + also + ")");
}

std::string named(host_plugin &plugin, int index)
{
    const parameter_alias *alias = aliasOf(plugin, index);
    return std::to_string(index) + " \"" + plugin.parameterName(index) + "\"" +
           (alias ? std::string(" (") + alias->symbol + ")" : "");
}

// The list that every look-up error ends with: each parameter and what it takes.
std::string choices(host_plugin &plugin)
{
    std::string s = "the parameters are ";
    for (int i = 0; i < plugin.numParams(); ++i)
        s += (i ? "; " : "") + named(plugin, i) + ": " + takes(plugin, i, profileOf(plugin, i));
    return s + "; each also takes a normalized value from 0n to 1n";
}

} // namespace

int findParameter(host_plugin &plugin, const std::string &name)
{
    const int count = plugin.numParams();
    if (isIndex(name)) {
        const int index = std::atoi(name.c_str());
        if (index >= count)
            throw host_error("no parameter " + name + "; the plug-in has " + std::to_string(count) +
                                 "; " + choices(plugin),
                             true);
        return index;
    }
    // One rule for the name and the other name alike: exact, or a prefix of one parameter's.
    const std::string wanted = key(name);
    std::vector<int> matches;
    for (int i = 0; i < count; ++i) {
        std::vector<std::string> names = {key(plugin.parameterName(i))};
        if (const parameter_alias *alias = aliasOf(plugin, i))
            names.push_back(key(alias->symbol));
        for (const std::string &candidate : names) {
            if (candidate == wanted)
                return i;
            if (!wanted.empty() && candidate.compare(0, wanted.size(), wanted) == 0 &&
                std::find(matches.begin(), matches.end(), i) == matches.end())
                matches.push_back(i);
        }
    }
    if (matches.size() == 1)
        return matches[0];
    if (matches.size() > 1) {
        std::string fits;
        for (size_t m = 0; m < matches.size(); ++m)
            fits += std::string(m ? " and " : "") + named(plugin, matches[m]);
        throw host_error("ambiguous parameter name \"" + name + "\": it fits " + fits + "; " +
                             choices(plugin),
                         true);
    }
    throw host_error("no parameter named \"" + name + "\"; " + choices(plugin), true);
}

namespace {

std::string lowerTrimmed(const std::string &s)
{
    return lower(trimmed(s));
}

// Says on standard error when the plug-in set a number other than the one asked for: it was
// outside the range, and the plug-in clamped it.
void reportClamp(host_plugin &plugin, int index, double asked, const std::string &text)
{
    const std::string shown = trimmed(plugin.parameterDisplay(index));
    char *end = nullptr;
    const double value = std::strtod(shown.c_str(), &end);
    if (shown.empty() || end == shown.c_str() || *end != 0 || !std::isfinite(value))
        return; // a display that is not a number says nothing about a range
    const size_t dot = shown.find('.');
    const int decimals = dot == std::string::npos ? 0 : static_cast<int>(shown.size() - dot - 1);
    const double tolerance = 0.5 * std::pow(10.0, -decimals) * 1.000001;
    if (std::fabs(asked - value) <= tolerance)
        return;
    const std::string label = trimmed(plugin.parameterLabel(index));
    std::fprintf(stderr, "tubehost: %s: %s is %s the range, set to %s%s\n",
                 plugin.parameterName(index).c_str(), trimmed(text).c_str(),
                 asked > value ? "above" : "below", shown.c_str(),
                 label.empty() ? "" : (" " + label).c_str());
}

} // namespace

void applySetting(host_plugin &plugin, const std::string &setting, bool reportClamps)
{
    const size_t eq = setting.find('=');
    const int index = findParameter(plugin, setting.substr(0, eq));
    std::string value = setting.substr(eq + 1);
    const std::string what = "--set " + setting;
    // A switch takes one of its positions: a text it displays ("On", "C"), a word for it
    // ("Crunch") or its number (0 for the first); a gain, a number as the plug-in reads it.
    // Both take a normalized value with the suffix n.
    const parameter_profile profile = profileOf(plugin, index);
    const std::string wanted = key(value);
    const parameter_alias *alias = aliasOf(plugin, index);
    for (size_t i = 0; i < profile.positions.size() && !wanted.empty(); ++i) {
        const char *word = alias && i < 2 ? alias->words[i] : nullptr;
        if (wanted == key(profile.positions[i].first) || (word && wanted == key(word)) ||
            (!profile.numbers[i].empty() && wanted == profile.numbers[i])) {
            plugin.setParameter(index, profile.positions[i].second);
            return;
        }
    }
    // A number, then nothing but the parameter's unit: the text the plug-in reads.
    errno = 0;
    char *end = nullptr;
    const double number = std::strtod(value.c_str(), &end);
    const bool startsWithNumber = end != value.c_str() && !value.empty() &&
                                  !std::isspace(static_cast<unsigned char>(value[0]));
    if (startsWithNumber && !std::isfinite(number) && errno == 0)
        throw host_error(what + ": \"" + value + "\" is not a finite number", true);
    if (!value.empty() && value.back() == 'n') {
        plugin.setParameter(index, normalizedValue(value.substr(0, value.size() - 1), what));
        return;
    }
    if (!profile.positions.empty())
        throw host_error(what + ": " + named(plugin, index) + " takes " +
                             takes(plugin, index, profile) +
                             ", or a normalized value from 0n to 1n",
                         true);
    double asked = 0;
    bool isNumber = false;
    if (startsWithNumber) {
        const std::string rest = lowerTrimmed(end);
        const std::string label = trimmed(plugin.parameterLabel(index));
        const std::string unit = lower(label);
        if (!rest.empty() && rest != unit)
            throw host_error(
                what + ": \"" + value + "\" has \"" + trimmed(end) + "\" after the number" +
                    (rest[0] == ',' ? " (decimals take a point: 6.5)" : "") + "; give a number" +
                    (unit.empty() ? "" : ", with or without " + label),
                true);
        // Past what a float holds the plug-in would read infinity: the text is clamped first,
        // as the plug-in clamps what it reads.
        asked = errno == ERANGE ? (number > 0 ? 1e30 : number < 0 ? -1e30 : 0) : number;
        if (std::fabs(asked) > 1e30)
            asked = asked > 0 ? 1e30 : -1e30;
        if (errno == ERANGE || std::fabs(number) > 1e30 || !rest.empty()) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.17g", asked);
            value = buf;
        }
        isNumber = true;
    }
    const float before = plugin.getParameter(index);
    const std::string shown = plugin.parameterDisplay(index);
    if (!plugin.setParameterText(index, value))
        throw host_error("parameter " + std::to_string(index) + " \"" +
                             plugin.parameterName(index) +
                             "\" takes no text input; give a normalized value instead, e.g. " +
                             std::to_string(index) + "=0.5n (0 to 1)",
                         true);
    if (plugin.getParameter(index) != before || plugin.parameterDisplay(index) != shown) {
        // The text moved the value, so the plug-in read a number from it.
        if (isNumber && reportClamps)
            reportClamp(plugin, index, asked, setting.substr(eq + 1));
        return;
    }
    // Unchanged: either the text names the value it already has, or the plug-in read no number
    // and kept it. Sent again from another value, a number brings the value back; no number
    // leaves the other value standing.
    const float other = before < 0.5f ? 1.f : 0.f;
    plugin.setParameter(index, other);
    plugin.setParameterText(index, value);
    // A number has now set the value from the text itself, exactly as the first time.
    if (std::fabs(plugin.getParameter(index) - other) < 1e-6f) {
        plugin.setParameter(index, before);
        const std::string label = trimmed(plugin.parameterLabel(index));
        throw host_error(what + ": the plug-in reads no number from \"" + value + "\", so \"" +
                             plugin.parameterName(index) + "\" stays at " +
                             trimmed(plugin.parameterDisplay(index)) +
                             (label.empty() ? "" : " " + label),
                         true);
    }
    if (isNumber && reportClamps)
        reportClamp(plugin, index, asked, setting.substr(eq + 1));
}

std::unique_ptr<host_plugin> openConfigured(const plugin_setup &setup, double sampleRate,
                                            int blockSize,
                                            const std::function<void(host_plugin &)> &first)
{
    std::unique_ptr<host_plugin> plugin(new host_plugin(setup.pluginPath));
    if (first)
        first(*plugin);
    plugin->setSampleRate(sampleRate);
    plugin->setBlockSize(blockSize);
    if (setup.program >= 0) {
        const int count = plugin->numPrograms();
        if (setup.program >= count)
            throw host_error("no program " + std::to_string(setup.program) + "; the plug-in has " +
                                 std::to_string(count) + " (0 to " + std::to_string(count - 1) +
                                 ")",
                             true);
        plugin->setProgram(setup.program);
    }
    for (const std::string &s : setup.settings)
        applySetting(*plugin, s, setup.reportClamps);
    return plugin;
}

automation parseAutomation(host_plugin &plugin, const std::string &setting)
{
    const size_t eq = setting.find('=');
    const size_t colon = setting.find(':', eq);
    const std::string what = "--automate " + setting;
    if (colon == std::string::npos)
        throw host_error(what + ": expected NAME=FROM:TO", true);
    automation a;
    a.index = findParameter(plugin, setting.substr(0, eq));
    a.from = normalizedValue(setting.substr(eq + 1, colon - eq - 1), what);
    a.to = normalizedValue(setting.substr(colon + 1), what);
    return a;
}

void printParameterTable(host_plugin &plugin, std::FILE *out)
{
    std::fprintf(out, "%5s  %-22s %-7s %-10s %-9s %s\n", "index", "name", "label", "normalized",
                 "display", "automatable");
    for (int i = 0; i < plugin.numParams(); ++i) {
        const std::string name = "\"" + plugin.parameterName(i) + "\"";
        const std::string label = "\"" + plugin.parameterLabel(i) + "\"";
        const std::string display = "\"" + plugin.parameterDisplay(i) + "\"";
        std::fprintf(out, "%5d  %-22s %-7s %-10.6f %-9s %s\n", i, name.c_str(), label.c_str(),
                     static_cast<double>(plugin.getParameter(i)), display.c_str(),
                     plugin.canBeAutomated(i) ? "yes" : "no");
    }
}
