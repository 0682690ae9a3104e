// arguments: the command line of tubehost, parsed into one record, and the usage text.
// Threads: [ui] throughout, tubehost's main thread.
#pragma once

#include <string>
#include <vector>

struct command_line {
    std::string command;                  // info, params, programs, render, bench, demo, edit, ...
    std::string plugin;                   // empty: the plug-in next to the executable
    std::vector<std::string> inPaths;     // render: none renders the demo signal
    std::string outPath;                  // render, demo, curve, harmonics, aliasing
    std::string outDir;                   // render: one output per input, named as the input
    std::string csvPath;                  // curve, harmonics: the measured points as text
    int blockSize = 512;                  // frames per processReplacing call
    int program = -1;                     // -1: leave the plug-in's current program
    std::string format;                   // float, same, pcm16, pcm24; empty: the container's own
    bool dither = true;                   // render: TPDF dither on 16-bit output
    double levelDb = -6.0;                // harmonics: sine peak in dBFS
    double freqHz = 1000.0;               // harmonics: sine frequency
    bool sweepLevel = false;              // harmonics: THD against input level instead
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
