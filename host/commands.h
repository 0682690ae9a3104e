// commands: the subcommands of tubehost, one row of the command table each; each returns the
// exit status or throws host_error.
// Threads: [ui] throughout, tubehost's main thread.
#pragma once

#include <string>
#include <vector>

#include "host/arguments.h"
#include "host/parameter_setup.h"

// One form of a command in --help: what follows its name (a line break continues it under the
// name) and what it does, one line of the description per line break.
struct usage_form {
    const char *synopsis;
    const char *description;
};

// A row of the command table: everything that makes a command, so that a new command is one
// more row (and its run function).
struct host_command {
    const char *name;
    unsigned options; // the option_bit values it takes
    bool takesPlugin; // a PLUGIN argument may follow
    usage_form usage[2];
    // Refuses what the options cannot mean together, as a usage fault; null if all may be given.
    void (*check)(const command_line &cl);
    int (*run)(const command_line &cl);
};

// The row named so; null for a name no command has.
const host_command *findCommand(const std::string &name);

// The text that --help prints: every command, or (after a command's name) that command alone.
std::string usageText(const host_command *only = nullptr);

// The plug-in the command line names, or the first one found (host_plugin::defaultPath).
std::string pluginPath(const command_line &cl);

// The name, in --out-dir, of an input's output: the input's own, with --container's extension
// in place of its own when given ("dir/a.oga" with --container wav: "a.wav").
std::string batchOutputName(const command_line &cl, const std::string &inPath);

// The plug-in, program and settings of the command line; first: the command's own settings,
// applied before those of --set.
plugin_setup pluginSetup(const command_line &cl, std::vector<std::string> first = {});

int runInfo(const command_line &cl);
int runParams(const command_line &cl);
int runPrograms(const command_line &cl);
int runRender(const command_line &cl);
int runBench(const command_line &cl);
int runDemo(const command_line &cl);
int runEdit(const command_line &cl);
int runCurve(const command_line &cl);
int runHarmonics(const command_line &cl);
int runAliasing(const command_line &cl);
