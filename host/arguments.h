// arguments: the command line of tubehost, parsed into one record, and the options' usage.
// Threads: [ui] throughout, tubehost's main thread.
#pragma once

#include <string>
#include <vector>

struct host_command;

// The options, one bit each: a row of the command table names those its command takes.
enum option_bit : unsigned {
    kOptIn = 1u << 0,
    kOptOut = 1u << 1,
    kOptOutDir = 1u << 2,
    kOptFormat = 1u << 3,
    kOptNoDither = 1u << 4,
    kOptLevel = 1u << 5,
    kOptFreq = 1u << 6,
    kOptCsv = 1u << 7,
    kOptBlock = 1u << 8,
    kOptProgram = 1u << 9,
    kOptSet = 1u << 10,
    kOptAutomate = 1u << 11,
    kOptScreenshot = 1u << 12,
    kOptAfterMs = 1u << 13,
    kOptVerbose = 1u << 14,
    kOptSweepLevel = 1u << 15,
    kOptContainer = 1u << 16,
};

struct command_line {
    std::string command;                  // info, params, programs, render, bench, demo, edit, ...
    const host_command *entry = nullptr;  // its row of the command table
    std::string plugin;                   // empty: the plug-in next to the executable
    std::vector<std::string> inPaths;     // render: none renders the demo signal
    std::string outPath;                  // render, demo, curve, harmonics, aliasing
    std::string outDir;                   // render: one output per input, named as the input
    std::string csvPath;                  // curve, harmonics: the measured points as text
    int blockSize = 512;                  // frames per processReplacing call
    int program = -1;                     // -1: leave the plug-in's current program
    std::string format;                   // float, same, pcm16, pcm24; empty: the container's own
    std::string container;                // render: the outputs' extension; empty: --out's own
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
    bool version = false; // tubehost --version
};

// Parses argv; throws host_error (a usage fault) for anything it does not understand, or that
// the command's check refuses.
command_line parseCommandLine(int argc, char **argv);

// One entry of --help: the synopsis (continuation lines already indented) after two spaces,
// the description in the column beside it, or under it when the synopsis is too wide.
std::string usageEntry(const std::string &synopsis, const char *description);

// The entries of --help for the options (option_bit values), in the order of the option table.
std::string optionsUsage(unsigned options = ~0u);
