// parameter_setup: the configured instance, parameter look-up by index or name, settings,
// automation arguments, the table.
#include "host/parameter_setup.h"

#include <cctype>
#include <cerrno>
#include <cmath>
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

// The list that every look-up error ends with.
std::string choices(host_plugin &plugin)
{
    std::string s = "choose an index or name from ";
    for (int i = 0; i < plugin.numParams(); ++i) {
        s += i ? ", " : "";
        s += std::to_string(i) + " \"" + plugin.parameterName(i) + "\"";
    }
    return s + " (NAME=0.5n sets a normalized value)";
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
    const std::string key = lower(name);
    std::vector<int> matches;
    for (int i = 0; i < count; ++i) {
        const std::string candidate = lower(plugin.parameterName(i));
        if (candidate == key)
            return i;
        if (!key.empty() && candidate.compare(0, key.size(), key) == 0)
            matches.push_back(i);
    }
    if (matches.size() == 1)
        return matches[0];
    if (matches.size() > 1) {
        std::string fits;
        for (size_t m = 0; m < matches.size(); ++m)
            fits += std::string(m ? " and " : "") + std::to_string(matches[m]) + " \"" +
                    plugin.parameterName(matches[m]) + "\"";
        throw host_error("ambiguous parameter name \"" + name + "\": it fits " + fits + "; " +
                             choices(plugin),
                         true);
    }
    throw host_error("no parameter named \"" + name + "\"; " + choices(plugin), true);
}

void applySetting(host_plugin &plugin, const std::string &setting)
{
    const size_t eq = setting.find('=');
    const int index = findParameter(plugin, setting.substr(0, eq));
    const std::string value = setting.substr(eq + 1);
    const std::string what = "--set " + setting;
    if (!value.empty() && value.back() == 'n') {
        plugin.setParameter(index, normalizedValue(value.substr(0, value.size() - 1), what));
        return;
    }
    const float before = plugin.getParameter(index);
    const std::string shown = plugin.parameterDisplay(index);
    if (!plugin.setParameterText(index, value))
        throw host_error("parameter " + std::to_string(index) + " \"" +
                             plugin.parameterName(index) +
                             "\" takes no text input; give a normalized value instead, e.g. " +
                             std::to_string(index) + "=0.5n (0 to 1)",
                         true);
    if (plugin.getParameter(index) != before || plugin.parameterDisplay(index) != shown)
        return; // the text moved the value, so the plug-in read a number from it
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
        applySetting(*plugin, s);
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
