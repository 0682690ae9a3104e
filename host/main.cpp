// tubehost: a command-line VST 2 host; runs the subcommand's row of the command table and
// reports errors on one line.
#include <cstdio>
#include <exception>
#include <new>

#include "host/commands.h"
#include "host/host_error.h"
#include "host/output_file.h"

// [ui]
int main(int argc, char **argv)
{
    ignoreWriteSignals();
    try {
        const command_line cl = parseCommandLine(argc, argv);
        // Version and help return before standard output is claimed and before a subcommand runs.
        if (cl.version) {
            std::printf("tubehost %s, the command-line host of %s\n", TUBE_VERSION_TEXT,
                        TUBE_PLUGIN_NAME);
            return 0;
        }
        if (cl.help) {
            std::fputs(usageText(cl.entry).c_str(), stdout);
            return 0;
        }
        output_file::claimStandardOutput({cl.outPath, cl.csvPath, cl.screenshotPath});
        // The subcommand's result becomes the exit status.
        return cl.entry->run(cl);
    } catch (const host_error &e) {
        // Pushes out buffered output first, so that it precedes the error when both streams share
        // a terminal.
        std::fflush(stdout);
        std::fprintf(stderr, "tubehost: %s\n", e.what());
        return e.isUsage() ? 2 : 1;
    } catch (const std::bad_alloc &) {
        // Caught ahead of std::exception, its base class, which would otherwise take it; the fixed
        // text needs no string built.
        std::fprintf(stderr, "tubehost: out of memory\n");
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "tubehost: %s\n", e.what());
        return 1;
    }
}
