// cmd_params: "tubehost params" and "tubehost programs": the tables of a new instance.
#include <cstdio>
#include <memory>

#include "host/commands.h"
#include "host/host_plugin.h"
#include "host/parameter_setup.h"

// Opens an instance with the command line's settings applied and lists its parameters or its
// programs; no audio is processed, so rate and block size are only nominal.
int runParams(const command_line &cl)
{
    const std::unique_ptr<host_plugin> plugin = openConfigured(pluginSetup(cl), 44100.0, 512);
    printParameterTable(*plugin, stdout);
    return 0;
}

int runPrograms(const command_line &cl)
{
    const std::unique_ptr<host_plugin> loaded = openConfigured(pluginSetup(cl), 44100.0, 512);
    host_plugin &plugin = *loaded;
    // Read once before the loop; the row with this index gets the star.
    const int current = plugin.currentProgram();
    for (int i = 0; i < plugin.numPrograms(); ++i)
        std::printf("%s %3d  \"%s\"\n", i == current ? "*" : " ", i, plugin.programName(i).c_str());
    return 0;
}
