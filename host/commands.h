// commands: the subcommands of tubehost; each returns the exit status or throws host_error.
// Threads: [ui] throughout, tubehost's main thread.
#pragma once

#include <string>

#include "host/arguments.h"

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

// The plug-in the command line names, or the one next to the executable.
std::string pluginPath(const command_line &cl);
