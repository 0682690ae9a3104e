// tube_gallery --out FILE.png: the toolkit's stock controls in several states, drawn off screen.
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "toolkit/tools/gallery.h"

namespace {

const char kUsage[] = "usage: tube_gallery --out FILE.png\n"
                      "\n"
                      "Draws the widget toolkit's stock controls in several states off screen and\n"
                      "writes them as a PNG, complete or not at all.\n";

int fail(const std::string &message, int status)
{
    std::fprintf(stderr, "tube_gallery: %s\n", message.c_str());
    return status;
}

} // namespace

// [ui] Exit status 0 when written, 1 when the file cannot be written, 2 for a usage fault.
int main(int argc, char **argv)
{
    std::string out;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h" || arg == "help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--out" && i + 1 < argc)
            out = argv[++i];
        else if (arg.compare(0, 6, "--out=") == 0)
            out = arg.substr(6);
        else if (arg == "--out")
            return fail("--out needs a value", 2);
        else
            return fail("unexpected argument \"" + arg + "\"; see tube_gallery --help", 2);
    }
    if (out.empty())
        return fail("needs --out FILE", 2);

    // Drawn under a temporary name beside the target, renamed once complete.
    const std::string temp = out + ".tmp" + std::to_string(getpid());
    if (renderGallery(temp.c_str()) != 0) {
        std::remove(temp.c_str());
        return fail("cannot write " + out, 1);
    }
    if (std::rename(temp.c_str(), out.c_str()) != 0) {
        std::remove(temp.c_str());
        return fail("cannot write " + out + ": the finished file could not be renamed", 1);
    }
    std::printf("wrote %s\n", out.c_str());
    return 0;
}
