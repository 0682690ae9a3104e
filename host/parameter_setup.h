// parameter_setup: finds parameters by index or name, applies --set and --automate, prints tables.
// Threads: [ui] throughout, tubehost's main thread.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

class host_plugin;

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
void applySetting(host_plugin &plugin, const std::string &setting);

// Parses "NAME=FROM:TO" (normalized values from 0 to 1).
automation parseAutomation(host_plugin &plugin, const std::string &setting);

// Prints index, name, label, normalized value, display text and whether it can be automated.
void printParameterTable(host_plugin &plugin, std::FILE *out);
