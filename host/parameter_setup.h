// parameter_setup: opens a plug-in configured by --program and --set, finds parameters by index
// or name, reads --automate, prints tables.
// Threads: [ui] throughout, tubehost's main thread.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class host_plugin;

// How a command sets up its instance: the plug-in file, a program (-1: leave the current one),
// then settings in order, as --program and --set take them.
struct plugin_setup {
    std::string pluginPath;
    int program = -1;
    std::vector<std::string> settings;
    bool reportClamps = true; // says on standard error what a setting's range clamped
};

// Loads the plug-in, hands the fresh instance to first (what a command checks before anything
// is set), gives it the sample rate and block size, selects the program and applies the
// settings. Throws host_error, a usage fault for a program the plug-in does not have or a
// setting it refuses.
std::unique_ptr<host_plugin> openConfigured(const plugin_setup &setup, double sampleRate,
                                            int blockSize,
                                            const std::function<void(host_plugin &)> &first = {});

struct automation {
    int index;
    float from; // normalized value at the first block
    float to;   // normalized value at the last block
};

// The index that NAME means: a whole number is an index, otherwise the name the plug-in
// reports (case-insensitive, exact or a unique prefix). Throws host_error naming the choices.
int findParameter(host_plugin &plugin, const std::string &name);

// Applies one "NAME=VALUE": text through the plug-in's own text input, or with the suffix n a
// normalized value through setParameter. Throws host_error when the plug-in refuses the text.
// reportClamps: say on standard error when the range clamped the number asked for.
void applySetting(host_plugin &plugin, const std::string &setting, bool reportClamps = true);

// Parses "NAME=FROM:TO" (normalized values from 0 to 1).
automation parseAutomation(host_plugin &plugin, const std::string &setting);

// Prints index, name, label, normalized value, display text and whether it can be automated.
void printParameterTable(host_plugin &plugin, std::FILE *out);
