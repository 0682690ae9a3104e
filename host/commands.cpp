// commands: the command table, the checks of what each command's options mean together, and
// the usage text drawn from the table.
#include "host/commands.h"

#include <cctype>
#include <cstring>
#include <utility>

#include "host/host_error.h"
#include "host/host_plugin.h"
#include "host/output_format.h"

// Connects a command's name to what it may take, how it is checked and what runs it, all through
// the rows of kCommands. findCommand hands out a row; its check function looks at the parsed
// options as a whole and throws host_error before any work is done, or is null. usageText reads
// the same rows, so a new row shows up in the help without further code. batchOutputName serves
// the check of render as well, which is how clashing output names are found in advance.
// pluginSetup gathers the plug-in path, program and settings into one value.
std::string batchOutputName(const command_line &cl, const std::string &inPath)
{
    const size_t slash = inPath.rfind('/');
    std::string name = slash == std::string::npos ? inPath : inPath.substr(slash + 1);
    // Without a container the input's name is kept whole, extension included.
    if (cl.container.empty())
        return name;
    const size_t dot = name.rfind('.');
    // Only the last extension goes: with container wav, "a.b.oga" becomes "a.b.wav". A dot in
    // first place is part of the name, so ".take" becomes ".take.wav" and not just ".wav".
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name + "." + cl.container;
}

namespace {

// The tests build on each other: once the first two have passed, exactly one of outDir and outPath
// is set, and the later ones rely on that.
void checkRender(const command_line &cl)
{
    if (!cl.outDir.empty() && !cl.outPath.empty())
        throw host_error("give either --out FILE or --out-dir FOLDER, not both", true);
    if (cl.outDir.empty() && cl.outPath.empty())
        throw host_error(cl.inPaths.size() > 1 ? "several --in files need --out-dir FOLDER"
                                               : "render needs --out FILE",
                         true);
    // An empty outDir means here that outPath is set, so several inputs would share one output
    // file.
    if (cl.inPaths.size() > 1 && cl.outDir.empty())
        throw host_error("several --in files need --out-dir FOLDER, not --out", true);
    // Names in the folder are derived from input paths, so without an input there is nothing to
    // name the output after.
    if (!cl.outDir.empty() && cl.inPaths.empty())
        throw host_error("--out-dir needs one or more --in FILE", true);
    if (!cl.container.empty()) {
        // Only this copy is lowered for the lookup. cl.container keeps its case, so WAV is
        // accepted as wav is, and the output is then named "a.WAV".
        std::string ext = cl.container;
        // std::tolower is undefined for negative values other than EOF, which a plain char above
        // 127 can be; hence the cast to unsigned char.
        for (char &c : ext)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Separators are added around both the list and the extension so that only a whole entry
        // matches: "wa" is sought as ", .wa," and is not found within ", .wav,". This depends on
        // writableExtensions() separating its entries by a comma and a space, each with its
        // leading dot.
        if ((", " + writableExtensions() + ",").find(", ." + ext + ",") == std::string::npos)
            throw host_error("--container " + cl.container + ": libsndfile writes no ." +
                                 cl.container + " files; it writes " + writableExtensions(),
                             true);
    }
    // Compares each pair once, by output name and not by path: "x/a.wav" and "y/a.wav" clash, as
    // do "a.oga" and "a.flac" under container wav, and a file given twice. With fewer than two
    // inputs nothing is compared.
    for (size_t i = 0; i < cl.inPaths.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (batchOutputName(cl, cl.inPaths[i]) == batchOutputName(cl, cl.inPaths[j]))
                throw host_error("--in " + cl.inPaths[j] + " and --in " + cl.inPaths[i] +
                                     " would both be written as " +
                                     batchOutputName(cl, cl.inPaths[i]),
                                 true);
}

// Shared by several rows, so the message takes the command's name from cl.
void checkOut(const command_line &cl)
{
    if (cl.outPath.empty())
        throw host_error(cl.command + " needs --out FILE", true);
}

void checkEdit(const command_line &cl)
{
    // A negative afterMs counts as not given, whereas 0 is a real delay and needs the screenshot
    // too.
    if (cl.afterMs >= 0 && cl.screenshotPath.empty())
        throw host_error("--after-ms needs --screenshot FILE.png", true);
}

// The order of --help.
constexpr host_command kCommands[] = {
    {"info",
     0,
     true,
     {{"[PLUGIN]", "identity, flags, channel, program and parameter counts"}},
     nullptr,
     runInfo},
    {"params",
     kOptSet | kOptProgram,
     true,
     {{"[--program N] [--set ...] [PLUGIN]",
       "parameters: index, name, label, value, display, automatable\n"
       "(after --program and --set, when given)"}},
     nullptr,
     runParams},
    {"programs",
     kOptProgram,
     true,
     {{"[--program N] [PLUGIN]", "program names, the current one marked with *"}},
     nullptr,
     runPrograms},
    {"render",
     kOptIn | kOptOut | kOptOutDir | kOptBlock | kOptSet | kOptProgram | kOptAutomate | kOptFormat |
         kOptNoDither | kOptContainer,
     true,
     {{"--out FILE [--in FILE] [options] [PLUGIN]",
       "renders a mono or stereo file (or, without --in, the\n"
       "built-in demo signal) through the plug-in"},
      {"--in FILE --in FILE ... --out-dir FOLDER [options] [PLUGIN]",
       "renders each file with the same settings into FOLDER,\n"
       "under its own name"}},
     checkRender,
     runRender},
    {"curve",
     kOptOut | kOptSet | kOptProgram | kOptCsv,
     true,
     {{"[--set ...] [--program N] --out FILE.png [--csv FILE.csv] [PLUGIN]",
       "the transfer curve of a 1 kHz sine at full scale; with no\n"
       "--set, voicing V and C at drive 0, 6 and 12 dB"}},
     checkOut,
     runCurve},
    {"harmonics",
     kOptOut | kOptSet | kOptProgram | kOptCsv | kOptLevel | kOptFreq | kOptSweepLevel,
     true,
     {{"[--set ...] [--level DB] [--freq HZ] --out FILE.png [--csv FILE.csv]",
       "a sine (1 kHz, -6 dBFS) through the plug-in: harmonics 2 to\n"
       "10, THD, THD+N and what is not harmonic (aliasing), in dB"},
      {"--sweep-level --out FILE.png [--csv FILE.csv]",
       "THD against input level, V and C at drive 0, 6 and 12 dB"}},
     checkOut,
     runHarmonics},
    {"aliasing",
     kOptOut | kOptSet | kOptProgram | kOptLevel,
     true,
     {{"[--set ...] [--level DB] --out FILE.png",
       "5 kHz and 10 kHz sines at drive 12 dB, voicing C, at\n"
       "44.1 kHz: the spectra with the folded harmonics marked"}},
     checkOut,
     runAliasing},
    {"bench",
     kOptBlock | kOptSet | kOptProgram,
     true,
     {{"[--set ...] [--program N] [--block N] [PLUGIN]",
       "times 60 s of signal and 30 s of silence at 44100 Hz"}},
     nullptr,
     runBench},
    {"edit",
     kOptSet | kOptProgram | kOptScreenshot | kOptAfterMs | kOptVerbose,
     true,
     {{"[--set ...] [--program N] [--screenshot FILE.png [--after-ms N]]\n"
       "[--verbose] [PLUGIN]",
       "opens the plug-in's editor in a window (X11) while the\n"
       "demo signal plays through it in real time, looped, with\n"
       "no sound card; runs until the window is closed or Ctrl+C"}},
     checkEdit,
     runEdit},
    {"demo",
     kOptOut,
     false,
     {{"--out FILE", "writes the built-in demo signal (6 s, stereo, 44100 Hz,\n"
                     "-6 dBFS peak) as a 32-bit float WAV"}},
     checkOut,
     runDemo},
};

} // namespace

// The match is exact and case-sensitive. The pointer leads into the constant table, so it stays
// valid for the whole run and the caller must not free it.
const host_command *findCommand(const std::string &name)
{
    for (const host_command &c : kCommands)
        if (name == c.name)
            return &c;
    return nullptr;
}

namespace {

std::string commandUsage(const host_command &c)
{
    std::string text;
    // Rows with a single form leave the second element of usage zero-initialized, so its null
    // synopsis marks it as absent.
    for (const usage_form &form : c.usage) {
        if (!form.synopsis)
            continue;
        // The synopsis's continuation lines start under the first option.
        std::string synopsis = c.name;
        synopsis += ' ';
        // The indent is the name's length plus the space after it: for "edit" that is 5 columns,
        // which puts "[--verbose]" under "[--set ...]".
        for (const char *s = form.synopsis; *s; ++s)
            synopsis +=
                *s == '\n' ? "\n" + std::string(std::strlen(c.name) + 1, ' ') : std::string(1, *s);
        text += usageEntry(synopsis, form.description);
    }
    return text;
}

} // namespace

std::string usageText(const host_command *only)
{
    if (only) {
        std::string text = std::string("usage: tubehost ") + only->name + " [OPTIONS]" +
                           (only->takesPlugin ? " [PLUGIN]" : "") + "\n\n" + commandUsage(*only);
        // A row whose mask is 0, such as info, gets no options heading, only the help entry below.
        if (only->options)
            text += "\noptions:\n" + optionsUsage(only->options);
        return text + usageEntry("-h, --help", "this text");
    }
    // TUBE_PLUGIN_NAME must expand to a string literal, since it is joined to its neighbours at
    // compile time. The folders are plain text here, while the search is done by
    // host_plugin::defaultPath, so a change to one calls for a change to the other.
    std::string text = "usage: tubehost COMMAND [OPTIONS] [PLUGIN]\n"
                       "\n"
                       "Loads a VST 2 plug-in file as a host does. Without PLUGIN it takes the\n"
                       "first " TUBE_PLUGIN_NAME ".so it finds next to tubehost, in tubehost's\n"
                       "prefix (BIN/../lib/vst), in ~/.vst, /usr/local/lib/vst or /usr/lib/vst.\n"
                       "\n"
                       "commands:\n";
    for (const host_command &c : kCommands)
        text += commandUsage(c);
    // The options named for bench and edit are written by hand, not drawn from the table; keep
    // them in step with the masks of those two rows.
    text += "\n"
            "options (bench takes only --block, --program and --set; edit only --program,\n"
            "--set, --screenshot, --after-ms and --verbose; the measurements are at 44100 Hz;\n"
            "tubehost COMMAND --help lists a command's own):\n";
    text += optionsUsage();
    return text + usageEntry("-h, --help", "this text") +
           usageEntry("--version", "tubehost's version (first, in place of a command)");
}

std::string pluginPath(const command_line &cl)
{
    return cl.plugin.empty() ? host_plugin::defaultPath() : cl.plugin;
}

// Taking first by value lets it be extended and moved into the result while cl stays untouched.
plugin_setup pluginSetup(const command_line &cl, std::vector<std::string> first)
{
    plugin_setup s;
    s.pluginPath = pluginPath(cl);
    s.program = cl.program;
    // Appending keeps the order within both lists, with the command line's settings last.
    first.insert(first.end(), cl.settings.begin(), cl.settings.end());
    s.settings = std::move(first);
    return s;
}
