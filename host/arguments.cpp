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
    kCurve = 128,
    kHarmonics = 256,
    kAliasing = 512,
    kMeasures = kCurve | kHarmonics | kAliasing,
};

struct command_info {
    const char *name;
    unsigned bit;
};

constexpr command_info kCommands[] = {
    {"info", kInfo},         {"params", kParams}, {"programs", kPrograms},
    {"render", kRender},     {"bench", kBench},   {"demo", kDemo},
    {"edit", kEdit},         {"curve", kCurve},   {"harmonics", kHarmonics},
    {"aliasing", kAliasing},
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
    kOutDir,
    kCsv,
    kLevel,
    kFreq,
    kVerbose, // the switches take no value
    kNoDither,
    kSweepLevel,
};

bool isSwitch(option_id id)
{
    return id == kVerbose || id == kNoDither || id == kSweepLevel;
}

constexpr long kMaxAfterMs = 24L * 3600 * 1000;

struct option_info {
    const char *name;
    option_id id;
    unsigned commands; // the subcommands that take it
};

constexpr option_info kOptions[] = {
    {"--in", kIn, kRender},
    {"--out", kOut, kRender | kDemo | kMeasures},
    {"--out-dir", kOutDir, kRender},
    {"--block", kBlock, kRender | kBench},
    {"--set", kSet, kRender | kBench | kEdit | kMeasures},
    {"--program", kProgram, kRender | kBench | kEdit | kMeasures},
    {"--automate", kAutomate, kRender},
    {"--format", kFormat, kRender},
    {"--screenshot", kScreenshot, kEdit},
    {"--after-ms", kAfterMs, kEdit},
    {"--verbose", kVerbose, kEdit},
    {"--no-dither", kNoDither, kRender},
    {"--csv", kCsv, kCurve | kHarmonics},
    {"--level", kLevel, kHarmonics | kAliasing},
    {"--freq", kFreq, kHarmonics},
    {"--sweep-level", kSweepLevel, kHarmonics},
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

// A finite decimal number within [lo, hi].
bool parseReal(const std::string &text, double lo, double hi, double &out)
{
    if (text.empty() || text[0] == ' ')
        return false;
    errno = 0;
    char *end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != 0 || !(v >= lo && v <= hi))
        return false;
    out = v;
    return true;
}

// "x.wav" and "dir/x.wav" name the same output for --out-dir; several inputs must not.
std::string baseName(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void applyOption(command_line &cl, option_id id, const std::string &name, const std::string &v)
{
    long n = 0;
    switch (id) {
    case kIn:
        if (v.empty())
            throw host_error(name + " takes a file name", true);
        cl.inPaths.push_back(v);
        break;
    case kOutDir:
        if (v.empty())
            throw host_error(name + " takes a folder name", true);
        cl.outDir = v;
        break;
    case kCsv:
        if (v.empty())
            throw host_error(name + " takes a file name", true);
        cl.csvPath = v;
        break;
    case kLevel:
        if (!parseReal(v, -120, 0, cl.levelDb))
            throw host_error(name + " takes a sine peak in dBFS from -120 to 0, not \"" + v + "\"",
                             true);
        break;
    case kFreq:
        if (!parseReal(v, 10, 20000, cl.freqHz))
            throw host_error(name + " takes a frequency in Hz from 10 to 20000, not \"" + v + "\"",
                             true);
        break;
    case kNoDither:
        cl.dither = false;
        break;
    case kSweepLevel:
        cl.sweepLevel = true;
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
            if (isSwitch(opt->id)) {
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
    if (bit == kRender) {
        if (!cl.outDir.empty() && !cl.outPath.empty())
            throw host_error("give either --out FILE or --out-dir FOLDER, not both", true);
        if (cl.outDir.empty() && cl.outPath.empty())
            throw host_error(cl.inPaths.size() > 1 ? "several --in files need --out-dir FOLDER"
                                                   : "render needs --out FILE",
                             true);
        if (cl.inPaths.size() > 1 && cl.outDir.empty())
            throw host_error("several --in files need --out-dir FOLDER, not --out", true);
        if (!cl.outDir.empty() && cl.inPaths.empty())
            throw host_error("--out-dir needs one or more --in FILE", true);
        for (size_t i = 0; i < cl.inPaths.size(); ++i)
            for (size_t j = 0; j < i; ++j)
                if (baseName(cl.inPaths[i]) == baseName(cl.inPaths[j]))
                    throw host_error("--in " + cl.inPaths[j] + " and --in " + cl.inPaths[i] +
                                         " would both be written as " + baseName(cl.inPaths[i]),
                                     true);
    }
    if ((bit & (kDemo | kMeasures)) && cl.outPath.empty())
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
           "  render --in FILE --in FILE ... --out-dir FOLDER [options] [PLUGIN]\n"
           "                       renders each file with the same settings into FOLDER,\n"
           "                       under its own name\n"
           "  curve [--set ...] [--program N] --out FILE.png [--csv FILE.csv] [PLUGIN]\n"
           "                       the transfer curve of a 1 kHz sine at full scale; with no\n"
           "                       --set, voicing V and C at drive 0, 6 and 12 dB\n"
           "  harmonics [--set ...] [--level DB] [--freq HZ] --out FILE.png [--csv FILE.csv]\n"
           "                       a sine (1 kHz, -6 dBFS) through the plug-in: harmonics 2 to\n"
           "                       10, THD, THD+N and what is not harmonic (aliasing), in dB\n"
           "  harmonics --sweep-level --out FILE.png [--csv FILE.csv]\n"
           "                       THD against input level, V and C at drive 0, 6 and 12 dB\n"
           "  aliasing [--set ...] [--level DB] --out FILE.png\n"
           "                       5 kHz and 10 kHz sines at drive 12 dB, voicing C, at\n"
           "                       44.1 kHz: the spectra with the folded harmonics marked\n"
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
           "--set, --screenshot, --after-ms and --verbose; the measurements are at 44100 Hz):\n"
           "  --in FILE            input file, any format libsndfile reads, 1 or 2 channels;\n"
           "                       render takes several with --out-dir\n"
           "  --out FILE           output file, written complete or not at all; render picks\n"
           "                       the container by the extension (.wav, .flac, .ogg, .aif,\n"
           "                       .w64, .caf, .au, ...: whatever libsndfile writes)\n"
           "  --out-dir FOLDER     render: where the outputs of several --in files go\n"
           "  --format F           float, pcm16, pcm24 or same (the input's sample format);\n"
           "                       default: float where the container takes it, else its\n"
           "                       best PCM; lossy containers take none\n"
           "  --no-dither          16-bit output is otherwise TPDF-dithered (one LSB, the same\n"
           "                       noise on every run)\n"
           "  --level DB           harmonics, aliasing: the sine's peak in dBFS (default -6)\n"
           "  --freq HZ            harmonics: the sine's frequency (default 1000)\n"
           "  --csv FILE           curve, harmonics: the measured points as CSV\n"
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
