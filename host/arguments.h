// arguments: the command line of tubehost, parsed into one record, and the usage text.
#pragma once

#include <string>
#include <vector>

struct command_line {
    std::string command;                  // info, params, programs, render, bench, demo, edit
    std::string plugin;                   // empty: the plug-in next to the executable
    std::string inPath;                   // render: empty renders the demo signal
    std::string outPath;                  // render, demo
    int blockSize = 512;                  // frames per processReplacing call
    int program = -1;                     // -1: leave the plug-in's current program
    std::string format = "float";         // float, same, pcm16, pcm24
    std::vector<std::string> settings;    // --set NAME=VALUE, in order
    std::vector<std::string> automations; // --automate NAME=FROM:TO, in order
    std::string screenshotPath;           // edit: a PNG of the window, then the editor closes
    int afterMs = -1;                     // edit: milliseconds before the screenshot; -1: unset
    bool verbose = false;                 // edit: logs what the editor tells the host
    bool help = false;
};

// Parses argv; throws host_error (a usage fault) for anything it does not understand.
command_line parseCommandLine(int argc, char **argv);

// The text that --help prints.
const char *usageText();
