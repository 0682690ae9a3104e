// arguments: parses subcommands and options; the command table says which options each takes.
#include "host/arguments.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "host/commands.h"
#include "host/host_error.h"

namespace {

// Turns argv into one command_line, or throws a host_error on the first argument it can't accept.
// The first argument picks the command entry, whose option mask then decides which rows of
// kOptions the loop in parseCommandLine accepts. That loop separates name from value and hands
// both to applyOption, which checks the text and stores it. The command's own check runs last,
// when every argument is in place; help and version requests return before it. The same option
// table feeds optionsUsage, so parsing and help text can't list different names.
constexpr long kMaxBlockSize = 1 << 20;
// One day is 86,400,000 ms, which fits a 32-bit int, so applyOption can narrow an accepted value
// without loss.
constexpr long kMaxAfterMs = 24L * 3600 * 1000;

// A row of the option table: its name, its bit, the value it takes in --help (none: a switch)
// and what it does there, one line per line break. The table's order is that of --help.
struct option_info {
    const char *name;
    option_bit bit;
    const char *value;
    // Null keeps the option out of optionsUsage, while the parser still accepts it.
    const char *description;
};

// A new row also needs a case in applyOption: the switch there has no default, so a row without
// one would be accepted and have no effect.
constexpr option_info kOptions[] = {
    {"--in", kOptIn, "FILE",
     "input file, any format libsndfile reads, 1 or 2 channels;\n"
     "render takes several with --out-dir"},
    {"--out", kOptOut, "FILE",
     "output file, written complete or not at all (a FIFO or a\n"
     "device such as /dev/null is written in place); render picks\n"
     "the container by the extension (.wav, .flac, .ogg, .aif,\n"
     ".w64, .caf, .au, ...: whatever libsndfile writes)"},
    {"--out-dir", kOptOutDir, "FOLDER", "render: where the outputs of several --in files go"},
    {"--container", kOptContainer, "EXT",
     "render: the output's container by its extension (wav,\n"
     "flac, ogg, ...) instead of --out's; with --out-dir each\n"
     "output is named as its input with this extension"},
    {"--format", kOptFormat, "F",
     "float, pcm16, pcm24 or same (the input's sample format);\n"
     "default: float where the container takes it, else its\n"
     "best PCM; lossy containers take none"},
    {"--no-dither", kOptNoDither, nullptr,
     "16-bit output is otherwise TPDF-dithered (one LSB, the same\n"
     "noise on every run)"},
    {"--level", kOptLevel, "DB", "harmonics, aliasing: the sine's peak in dBFS (default -6)"},
    {"--freq", kOptFreq, "HZ", "harmonics: the sine's frequency (default 1000)"},
    {"--csv", kOptCsv, "FILE", "curve, harmonics: the measured points as CSV"},
    {"--block", kOptBlock, "N", "frames per processing call (default 512)"},
    {"--program", kOptProgram, "N", "selects program N before any --set"},
    {"--set", kOptSet, "NAME=VALUE",
     "sets a parameter; NAME is its index, name or LV2 symbol (any\n"
     "case, _ as a space, a unique prefix is enough); VALUE is a\n"
     "number for the plug-in (\"drive=6\"), a switch's text, word\n"
     "or number from 0 (\"4=On\", \"voicing=Crunch\", \"3=1\") or a\n"
     "normalized value with n (\"3=0.5n\")"},
    {"--automate", kOptAutomate, "NAME=FROM:TO",
     "ramps a parameter from normalized FROM to TO over the file,\n"
     "one change per block"},
    {"--screenshot", kOptScreenshot, "FILE.png",
     "saves the window's pixels as PNG, then closes the editor"},
    {"--after-ms", kOptAfterMs, "N", "milliseconds from opening to the screenshot (default 1000)"},
    {"--verbose", kOptVerbose, nullptr, "logs the automation and edit calls the editor makes"},
    {"--sweep-level", kOptSweepLevel, nullptr, nullptr}, // shown in the harmonics command's form
};

// A whole decimal number within [lo, hi]; false for anything else ("12x", "", "1e3", "-1").
bool parseInt(const std::string &text, long lo, long hi, long &out)
{
    // strtol would accept a plus sign and skip a leading space, and empty text would leave end on
    // the terminator and read as 0.
    if (text.empty() || text[0] == '+' || text[0] == ' ')
        return false;
    // strtol doesn't clear errno on success, so an old error left there would make a good number
    // fail.
    errno = 0;
    char *end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // Text left over after the digits fails here: "1e3" stops at the e with v = 1. Overflow shows
    // up in errno, and out keeps its old value on any failure.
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
    // The range test is negated so that NaN, which strtod reads from "nan", fails it too; infinity
    // falls outside finite bounds.
    if (errno != 0 || *end != 0 || !(v >= lo && v <= hi))
        return false;
    out = v;
    return true;
}

// The name serves only the error messages, and v is empty for a switch. When an option is
// repeated, the last value wins, except for --in, --set and --automate, which collect their values
// in command-line order.
void applyOption(command_line &cl, option_bit id, const std::string &name, const std::string &v)
{
    long n = 0;
    switch (id) {
    case kOptIn:
        if (v.empty())
            throw host_error(name + " takes a file name", true);
        cl.inPaths.push_back(v);
        break;
    case kOptOutDir:
        if (v.empty())
            throw host_error(name + " takes a folder name", true);
        cl.outDir = v;
        break;
    case kOptCsv:
        if (v.empty())
            throw host_error(name + " takes a file name", true);
        cl.csvPath = v;
        break;
    case kOptLevel:
        if (!parseReal(v, -120, 0, cl.levelDb))
            throw host_error(name + " takes a sine peak in dBFS from -120 to 0, not \"" + v + "\"",
                             true);
        break;
    case kOptFreq:
        if (!parseReal(v, 10, 20000, cl.freqHz))
            throw host_error(name + " takes a frequency in Hz from 10 to 20000, not \"" + v + "\"",
                             true);
        break;
    case kOptNoDither:
        cl.dither = false;
        break;
    case kOptSweepLevel:
        cl.sweepLevel = true;
        break;
    case kOptOut:
        cl.outPath = v;
        break;
    case kOptBlock:
        if (!parseInt(v, 1, kMaxBlockSize, n))
            throw host_error(name + " takes a positive whole number of frames (1 to " +
                                 std::to_string(kMaxBlockSize) + "), not \"" + v + "\"",
                             true);
        cl.blockSize = static_cast<int>(n);
        break;
    case kOptProgram:
        // The upper bound makes the cast to int lossless; whether the plug-in has such a program
        // isn't checked here.
        if (!parseInt(v, 0, INT_MAX, n))
            throw host_error(name + " takes a program index (0, 1, ...), not \"" + v + "\"", true);
        cl.program = static_cast<int>(n);
        break;
    case kOptSet:
        // Only the presence of the equals sign is tested. The text is stored whole, with the name
        // and value neither split nor looked up.
        if (v.find('=') == std::string::npos)
            throw host_error(name + " takes NAME=VALUE, not \"" + v + "\"", true);
        cl.settings.push_back(v);
        break;
    case kOptAutomate:
        if (v.find('=') == std::string::npos || v.find(':') == std::string::npos)
            throw host_error(name + " takes NAME=FROM:TO, not \"" + v + "\"", true);
        cl.automations.push_back(v);
        break;
    case kOptFormat:
        if (v != "float" && v != "same" && v != "pcm16" && v != "pcm24")
            throw host_error(name + " takes float, same, pcm16 or pcm24, not \"" + v + "\"", true);
        cl.format = v;
        break;
    case kOptContainer:
        if (v.empty() || v.find('/') != std::string::npos)
            throw host_error(name + " takes an extension such as wav or flac, not \"" + v + "\"",
                             true);
        // One leading dot is dropped, so ".wav" and "wav" both store "wav".
        cl.container = v[0] == '.' ? v.substr(1) : v;
        break;
    case kOptScreenshot:
        if (v.empty())
            throw host_error(name + " takes a file name", true);
        cl.screenshotPath = v;
        break;
    case kOptAfterMs:
        if (!parseInt(v, 0, kMaxAfterMs, n))
            throw host_error(name + " takes a whole number of milliseconds (0 to " +
                                 std::to_string(kMaxAfterMs) + "), not \"" + v + "\"",
                             true);
        cl.afterMs = static_cast<int>(n);
        break;
    case kOptVerbose:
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
    if (first == "--version") {
        cl.version = true;
        return cl;
    }
    // The command must be known before any option is read, because its mask and takesPlugin steer
    // the loop below.
    const host_command *command = findCommand(first);
    if (!command)
        throw host_error(
            (first.compare(0, 1, "-") == 0 ? "unknown option " : "unknown subcommand ") + first +
                "; see tubehost --help",
            true);
    cl.command = first;
    cl.entry = command;

    bool pluginGiven = false;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            // Arguments before this one have already been applied, and a bad one has already
            // thrown; those after it stay unread. Command and entry are set by now, which tells
            // this apart from the general help above.
            cl.help = true;
            return cl;
        }
        // A lone "-" fails the length test and is treated as a positional argument.
        if (arg.size() > 1 && arg[0] == '-') {
            std::string value;
            // Kept apart from value so that an empty inline value still counts as given:
            // "--verbose=" is refused, and "--in=" doesn't swallow the next argument.
            bool inlineValue = false;
            const size_t eq = arg.find('=');
            // The split is at the first equals sign, so "--set=drive=6" gives the name "--set" and
            // the value "drive=6".
            if (arg.compare(0, 2, "--") == 0 && eq != std::string::npos) {
                value = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
                inlineValue = true;
            }
            const option_info *opt = nullptr;
            for (const option_info &o : kOptions)
                if (arg == o.name)
                    opt = &o;
            // An option that exists but belongs to another command gets the same message as an
            // unknown one.
            if (!opt || !(opt->bit & command->options))
                throw host_error(
                    "unknown option " + arg + " for " + cl.command + "; see tubehost --help", true);
            if (!opt->value) {
                if (inlineValue)
                    throw host_error(arg + " takes no value", true);
                applyOption(cl, opt->bit, arg, value);
                continue;
            }
            if (!inlineValue) {
                if (i + 1 >= argc)
                    throw host_error(arg + " needs a value", true);
                // The next argument is taken whatever it starts with, so "--level -12" works;
                // advancing i keeps the loop from reading it again as an option.
                value = argv[++i];
            }
            applyOption(cl, opt->bit, arg, value);
            continue;
        }
        // The flag, rather than a test for an empty cl.plugin, makes an empty argument count as
        // the one plug-in allowed.
        if (!command->takesPlugin || pluginGiven)
            throw host_error("unexpected argument \"" + arg + "\" for " + cl.command, true);
        cl.plugin = arg;
        pluginGiven = true;
    }
    if (command->check)
        command->check(cl);
    return cl;
}

std::string usageEntry(const std::string &synopsis, const char *description)
{
    constexpr size_t kColumn = 23; // where the descriptions start
    std::string text = "  ";
    for (char c : synopsis)
        text += c == '\n' ? std::string("\n  ") : std::string(1, c);
    // Without a line break rfind gives npos, and adding 1 wraps it to 0, so the whole text is
    // measured.
    const size_t lastLine = text.size() - (text.rfind('\n') + 1);
    // At least two spaces must separate the columns. "  --in FILE" is 11 wide and gets 12 spaces;
    // "  --automate NAME=FROM:TO" is 25 wide, so its description starts on the next line.
    if (lastLine + 2 <= kColumn)
        text += std::string(kColumn - lastLine, ' ');
    else
        text += "\n" + std::string(kColumn, ' ');
    for (const char *c = description; *c; ++c)
        text += *c == '\n' ? "\n" + std::string(kColumn, ' ') : std::string(1, *c);
    return text + "\n";
}

// Takes a mask of option bits and lists the matching rows in table order, whatever the order of
// the bits.
std::string optionsUsage(unsigned options)
{
    std::string text;
    for (const option_info &o : kOptions)
        if (o.description && (o.bit & options))
            text += usageEntry(std::string(o.name) + (o.value ? std::string(" ") + o.value : ""),
                               o.description);
    return text;
}
