// cmd_params: "tubehost params" and "tubehost programs": the tables of a new instance.
#include <cstdio>

#include "host/commands.h"
#include "host/host_plugin.h"
#include "host/parameter_setup.h"

int runParams(const command_line &cl)
{
    host_plugin plugin(pluginPath(cl));
    printParameterTable(plugin, stdout);
    return 0;
}

int runPrograms(const command_line &cl)
{
    host_plugin plugin(pluginPath(cl));
    const int current = plugin.currentProgram();
    for (int i = 0; i < plugin.numPrograms(); ++i)
        std::printf("%s %3d  \"%s\"\n", i == current ? "*" : " ", i, plugin.programName(i).c_str());
    return 0;
}
