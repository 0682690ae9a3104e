// arguments: parses subcommands and options; each option says which subcommands take it.
#include "host/arguments.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "host/host_error.h"

namespace {

constexpr long kMaxBlockSize = 1 << 20;

enum command_bit : unsigned {
    kInfo = 1,
    kParams = 2,
    kPrograms = 4,
    kRender = 8,
    kBench = 16,
    kDemo = 32,
    kEdit = 64,
};

struct command_info {
    const char *name;
    unsigned bit;
};

constexpr command_info kCommands[] = {
    {"info", kInfo},   {"params", kParams}, {"programs", kPrograms}, {"render", kRender},
    {"bench", kBench}, {"demo", kDemo},     {"edit", kEdit},
};

enum option_id {
    kIn,
    kOut,
    kBlock,
    kSet,
    kProgram,
    kAutomate,
    kFormat,
    kScreenshot,
    kAfterMs,
    kVerbose, // a switch: takes no value
};

constexpr long kMaxAfterMs = 24L * 3600 * 1000;

struct option_info {
    const char *name;
    option_id id;
    unsigned commands; // the subcommands that take it
};

constexpr option_info kOptions[] = {
    {"--in", kIn, kRender},
    {"--out", kOut, kRender | kDemo},
    {"--block", kBlock, kRender | kBench},
    {"--set", kSet, kRender | kBench | kEdit},
    {"--program", kProgram, kRender | kBench | kEdit},
    {"--automate", kAutomate, kRender},
    {"--format", kFormat, kRender},
    {"--screenshot", kScreenshot, kEdit},
    {"--after-ms", kAfterMs, kEdit},
    {"--verbose", kVerbose, kEdit},
};

// A whole decimal number within [lo, hi]; false for anything else ("12x", "", "1e3", "-1").
bool parseInt(const std::string &text, long lo, long hi, long &out)
{
    if (text.empty() || text[0] == '+' || text[0] == ' ')
        return false;
    errno = 0;
    char *end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != 0 || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

void applyOption(command_line &cl, option_id id, const std::string &name, const std::string &v)
{
    long n = 0;
    switch (id) {
    case kIn:
        cl.inPath = v;
        break;
    case kOut:
        cl.outPath = v;
        break;
    case kBlock:
        if (!parseInt(v, 1, kMaxBlockSize, n))
            throw host_error(name + " takes a positive whole number of frames (1 to " +
                                 std::to_string(kMaxBlockSize) + "), not \"" + v + "\"",
                             true);
        cl.blockSize = static_cast<int>(n);
        break;
    case kProgram:
        if (!parseInt(v, 0, INT_MAX, n))
            throw host_error(name + " takes a program index (0, 1, ...), not \"" + v + "\"", true);
        cl.program = static_cast<int>(n);
        break;
    case kSet:
        if (v.find('=') == std::string::npos)
            throw host_error(name + " takes NAME=VALUE, not \"" + v + "\"", true);
        cl.settings.push_back(v);
        break;
    case kAutomate:
        if (v.find('=') == std::string::npos || v.find(':') == std::string::npos)
            throw host_error(name + " takes NAME=FROM:TO, not \"" + v + "\"", true);
        cl.automations.push_back(v);
        break;
    case kFormat:
        if (v != "float" && v != "same" && v != "pcm16" && v != "pcm24")
            throw host_error(name + " takes float, same, pcm16 or pcm24, not \"" + v + "\"", true);
        cl.format = v;
        break;
    case kScreenshot:
        if (v.empty())
            throw host_error(name + " takes a file name", true);
        cl.screenshotPath = v;
        break;
    case kAfterMs:
        if (!parseInt(v, 0, kMaxAfterMs, n))
            throw host_error(name + " takes a whole number of milliseconds (0 to " +
                                 std::to_string(kMaxAfterMs) + "), not \"" + v + "\"",
                             true);
        cl.afterMs = static_cast<int>(n);
        break;
    case kVerbose:
        cl.verbose = true;
        break;
    }
}

} // namespace

command_line parseCommandLine(int argc, char **argv)
{
    command_line cl;
    if (argc < 2)
        throw host_error("no subcommand given; see tubehost --help", true);
    const std::string first = argv[1];
    if (first == "--help" || first == "-h" || first == "help") {
        cl.help = true;
        return cl;
    }
    unsigned bit = 0;
    for (const command_info &c : kCommands)
        if (first == c.name)
            bit = c.bit;
    if (bit == 0)
        throw host_error(
            (first.compare(0, 1, "-") == 0 ? "unknown option " : "unknown subcommand ") + first +
                "; see tubehost --help",
            true);
    cl.command = first;

    bool pluginGiven = false;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            cl.help = true;
            return cl;
        }
        if (arg.size() > 1 && arg[0] == '-') {
            std::string value;
            bool inlineValue = false;
            const size_t eq = arg.find('=');
            if (arg.compare(0, 2, "--") == 0 && eq != std::string::npos) {
                value = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
                inlineValue = true;
            }
            const option_info *opt = nullptr;
            for (const option_info &o : kOptions)
                if (arg == o.name)
                    opt = &o;
            if (!opt || !(opt->commands & bit))
                throw host_error(
                    "unknown option " + arg + " for " + cl.command + "; see tubehost --help", true);
            if (opt->id == kVerbose) {
                if (inlineValue)
                    throw host_error(arg + " takes no value", true);
                applyOption(cl, opt->id, arg, value);
                continue;
            }
            if (!inlineValue) {
                if (i + 1 >= argc)
                    throw host_error(arg + " needs a value", true);
                value = argv[++i];
            }
            applyOption(cl, opt->id, arg, value);
            continue;
        }
        if (bit == kDemo || pluginGiven)
            throw host_error("unexpected argument \"" + arg + "\" for " + cl.command, true);
        cl.plugin = arg;
        pluginGiven = true;
    }
    if ((bit == kRender || bit == kDemo) && cl.outPath.empty())
        throw host_error(cl.command + " needs --out FILE", true);
    if (bit == kEdit && cl.afterMs >= 0 && cl.screenshotPath.empty())
        throw host_error("--after-ms needs --screenshot FILE.png", true);
    return cl;
}

const char *usageText()
{
    return "usage: tubehost COMMAND [OPTIONS] [PLUGIN]\n"
           "\n"
           "Loads a VST 2 plug-in file as a host does (default: OrvelleTube.so next to tubehost).\n"
           "\n"
           "commands:\n"
           "  info [PLUGIN]        identity, flags, channel, program and parameter counts\n"
           "  params [PLUGIN]      parameters: index, name, label, value, display, automatable\n"
           "  programs [PLUGIN]    program names, the current one marked with *\n"
           "  render --out FILE [--in FILE] [options] [PLUGIN]\n"
           "                       renders a mono or stereo file (or, without --in, the\n"
           "                       built-in demo signal) through the plug-in\n"
           "  bench [--set ...] [--program N] [--block N] [PLUGIN]\n"
           "                       times 60 s of signal and 30 s of silence at 44100 Hz\n"
           "  edit [--set ...] [--program N] [--screenshot FILE.png [--after-ms N]]\n"
           "       [--verbose] [PLUGIN]\n"
           "                       opens the plug-in's editor in a window (X11) while the\n"
           "                       demo signal plays through it in real time, looped, with\n"
           "                       no sound card; runs until the window is closed or Ctrl+C\n"
           "  demo --out FILE      writes the built-in demo signal (6 s, stereo, 44100 Hz,\n"
           "                       -6 dBFS peak) as a 32-bit float WAV\n"
           "\n"
           "options (bench takes only --block, --program and --set; edit only --program,\n"
           "--set, --screenshot, --after-ms and --verbose):\n"
           "  --in FILE            input file, any format libsndfile reads, 1 or 2 channels\n"
           "  --out FILE           output file, written complete or not at all\n"
           "  --format F           float (32-bit float WAV, the default), same (the input's\n"
           "                       format), pcm16 or pcm24 (WAV)\n"
           "  --block N            frames per processing call (default 512)\n"
           "  --program N          selects program N before any --set\n"
           "  --set NAME=VALUE     sets a parameter; NAME is its index or name (case-insensitive,\n"
           "                       a unique prefix is enough); VALUE is text for the plug-in\n"
           "                       (\"Drive gain=6\") or a normalized value with n (\"3=0.5n\")\n"
           "  --automate NAME=FROM:TO\n"
           "                       ramps a parameter from normalized FROM to TO over the file,\n"
           "                       one change per block\n"
           "  --screenshot FILE.png\n"
           "                       saves the window's pixels as PNG, then closes the editor\n"
           "  --after-ms N         milliseconds from opening to the screenshot (default 1000)\n"
           "  --verbose            logs the automation and edit calls the editor makes\n"
           "  -h, --help           this text\n";
}
