// cmd_gallery: "tubehost gallery --out FILE.png": the toolkit's stock controls drawn off screen.
#include <cstdio>
#include <string>
#include <unistd.h>

#include "host/commands.h"
#include "host/host_error.h"
#include "toolkit/tools/gallery.h"

int runGallery(const command_line &cl)
{
    // Drawn under a temporary name beside the target, renamed once complete.
    const std::string temp = cl.outPath + ".tmp" + std::to_string(getpid());
    if (renderGallery(temp.c_str()) != 0) {
        std::remove(temp.c_str());
        throw host_error("cannot write " + cl.outPath);
    }
    if (std::rename(temp.c_str(), cl.outPath.c_str()) != 0) {
        std::remove(temp.c_str());
        throw host_error("cannot write " + cl.outPath + ": the finished file could not be renamed");
    }
    std::printf("wrote %s\n", cl.outPath.c_str());
    return 0;
}
