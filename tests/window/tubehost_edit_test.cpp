// tubehost_edit_test: runs "tubehost edit" as a user does, on the virtual X server, and checks
// its screenshot and the faults it reports.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "vst2/host/plugin_file.h"

// Last: Xlib defines macros (None, True, Status) that other headers use as names.
#include <X11/Xlib.h>

namespace {

const std::string kBin = plugin_file::executableDir();

// A connection held for the whole run: a virtual X server resets itself whenever its last
// client leaves and refuses connections meanwhile, which would catch the next tubehost.
Display *const keepServer = XOpenDisplay(nullptr);

using test_support::run_result;
using test_support::temp_dir;

// Runs tubehost with the arguments and the changes to the environment (test_support::runProgram).
run_result tubehost(const std::vector<std::string> &args, const std::vector<std::string> &env = {})
{
    return test_support::runProgram(kBin + "tubehost", args, env);
}

std::string describe(const std::vector<std::string> &args)
{
    return test_support::commandLine("tubehost", args);
}

struct picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels; // 0x00RRGGBB
    uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

picture readPng(const std::string &path)
{
    picture p;
    cairo_surface_t *s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(s);
        p.width = cairo_image_surface_get_width(s);
        p.height = cairo_image_surface_get_height(s);
        const int stride = cairo_image_surface_get_stride(s);
        const unsigned char *data = cairo_image_surface_get_data(s);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                p.pixels.push_back(reinterpret_cast<const uint32_t *>(data + y * stride)[x] &
                                   0xffffff);
    }
    cairo_surface_destroy(s);
    return p;
}

uint32_t le(const unsigned char *p, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

// An uncompressed 24-bit BMP file of the artwork; empty on failure.
picture readBmp(int number)
{
    std::ifstream f(std::string(TUBE_BITMAP_DIR) + "/" + std::to_string(number) + ".bmp",
                    std::ios::binary);
    std::vector<unsigned char> d((std::istreambuf_iterator<char>(f)), {});
    picture p;
    if (d.size() < 54 || d[0] != 'B' || d[1] != 'M' || le(&d[28], 2) != 24)
        return p;
    const uint32_t offset = le(&d[10], 4);
    const int32_t w = static_cast<int32_t>(le(&d[18], 4));
    const int32_t h = static_cast<int32_t>(le(&d[22], 4));
    const int rows = h > 0 ? h : -h;
    const size_t stride = (size_t(w) * 3 + 3) & ~size_t(3);
    if (w <= 0 || offset + stride * rows > d.size())
        return p;
    p.width = w;
    p.height = rows;
    p.pixels.resize(size_t(w) * rows);
    for (int y = 0; y < rows; ++y) {
        const unsigned char *row = &d[offset + stride * (h > 0 ? rows - 1 - y : y)];
        for (int x = 0; x < w; ++x)
            p.pixels[size_t(y) * w + x] =
                uint32_t(row[3 * x + 2]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x];
    }
    return p;
}

// The shot shows the reference's w x h pixels from (refX, refY) at (x, y).
bool shows(const picture &shot, int x, int y, int w, int h, const picture &ref, int refX, int refY)
{
    if (ref.width < refX + w || ref.height < refY + h || shot.width < x + w || shot.height < y + h)
        return false;
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col)
            if (shot.at(x + col, y + row) != ref.at(refX + col, refY + row))
                return false;
    return true;
}

// The frame of a 32-frame valve strip that the shot's valve window shows; -1 for none.
int valveFrame(const picture &shot, const picture &strip)
{
    for (int frame = 0; frame < 32; ++frame)
        if (shows(shot, 165, 90, 160, 200, strip, 0, frame * 200))
            return frame;
    return -1;
}

TEST(TubehostEdit, ScreenshotShowsTheWholeEditorAsSetUp)
{
    ASSERT_NE(keepServer, nullptr) << "no X display (the test runs under tests/window/run_in_xvfb)";
    temp_dir dir("tubehost_edit_test");
    const std::string png = dir / "e.png";
    const run_result r = tubehost({"edit", "--set", "Drive gain=9", "--set", "3=1n", "--screenshot",
                                   png, "--after-ms", "1500", "--verbose"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("wrote " + png + ": 490 x 450 pixels after 1500 ms"), std::string::npos)
        << r.out;
    EXPECT_NE(r.err.find("the editor sent 0 automations"), std::string::npos) << r.err;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"e.png"}) << "only the finished file stays";

    const picture shot = readPng(png);
    ASSERT_EQ(shot.width, 490);
    ASSERT_EQ(shot.height, 450);
    const picture background = readBmp(3001);
    ASSERT_EQ(background.width, 490);
    // The title band is the background's; voicing C lights the red valve at a frame above 0
    // and the C key; the demo signal lights the output meter.
    EXPECT_TRUE(shows(shot, 0, 0, 490, 60, background, 0, 0)) << "the title band";
    const int red = valveFrame(shot, readBmp(4020));
    EXPECT_GT(red, 0) << "the valve shows no lit frame of the red strip";
    EXPECT_EQ(valveFrame(shot, readBmp(4030)), red > 0 ? -1 : 0) << "the blue strip shows";
    EXPECT_TRUE(shows(shot, 260, 303, 46, 21, readBmp(4053), 0, 0)) << "the C key is not lit";
    EXPECT_FALSE(shows(shot, 425, 161, 22, 174, background, 425, 161))
        << "the output meter is unlit while the demo signal plays";
}

TEST(TubehostEdit, ReportsFaultsOnOneLine)
{
    temp_dir dir("tubehost_edit_test");
    const std::string unwritable = dir / "missing/e.png";
    struct fault {
        std::vector<std::string> arguments;
        std::vector<std::string> env;
        int status;
        std::string message; // the whole of stderr, or its start when it ends in ": "
    };
    const fault faults[] = {
        {{"edit"}, {"DISPLAY"}, 1, "tubehost: edit needs an X display, and DISPLAY is not set\n"},
        {{"edit", "--after-ms", "10"}, {}, 2, "tubehost: --after-ms needs --screenshot FILE.png\n"},
        {{"edit", "--verbose=yes"}, {}, 2, "tubehost: --verbose takes no value\n"},
        {{"edit", "--screenshot", "x.png", "--after-ms", "soon"},
         {},
         2,
         "tubehost: --after-ms takes a whole number of milliseconds (0 to 86400000), not "
         "\"soon\"\n"},
        {{"edit", "--screenshot", unwritable, "--after-ms", "0"},
         {},
         1,
         "tubehost: cannot write " + unwritable + ": "},
    };
    for (const fault &f : faults) {
        const run_result r = tubehost(f.arguments, f.env);
        EXPECT_EQ(r.status, f.status) << describe(f.arguments) << ": " << r.err;
        if (f.message.back() == '\n')
            EXPECT_EQ(r.err, f.message) << describe(f.arguments);
        else
            EXPECT_EQ(r.err.compare(0, f.message.size(), f.message), 0)
                << describe(f.arguments) << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1)
            << describe(f.arguments) << ": " << r.err;
    }
    EXPECT_TRUE(dir.entries().empty()) << "a failed edit leaves no file behind";
}

} // namespace
