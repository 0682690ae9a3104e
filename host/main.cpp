// tubehost: a command-line VST 2 host; picks the subcommand and reports errors on one line.
#include <cstdio>
#include <exception>
#include <new>

#include "host/commands.h"
#include "host/host_error.h"
#include "host/host_plugin.h"

std::string pluginPath(const command_line &cl)
{
    return cl.plugin.empty() ? host_plugin::defaultPath() : cl.plugin;
}

// [ui]
int main(int argc, char **argv)
{
    try {
        const command_line cl = parseCommandLine(argc, argv);
        if (cl.help) {
            std::fputs(usageText(), stdout);
            return 0;
        }
        if (cl.command == "info")
            return runInfo(cl);
        if (cl.command == "params")
            return runParams(cl);
        if (cl.command == "programs")
            return runPrograms(cl);
        if (cl.command == "render")
            return runRender(cl);
        if (cl.command == "bench")
            return runBench(cl);
        if (cl.command == "edit")
            return runEdit(cl);
        if (cl.command == "curve")
            return runCurve(cl);
        if (cl.command == "harmonics")
            return runHarmonics(cl);
        if (cl.command == "aliasing")
            return runAliasing(cl);
        return runDemo(cl);
    } catch (const host_error &e) {
        std::fflush(stdout);
        std::fprintf(stderr, "tubehost: %s\n", e.what());
        return e.isUsage() ? 2 : 1;
    } catch (const std::bad_alloc &) {
        std::fprintf(stderr, "tubehost: out of memory\n");
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "tubehost: %s\n", e.what());
        return 1;
    }
}
