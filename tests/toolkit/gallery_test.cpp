// The gallery of stock controls: renderGallery in-process, and the tube_gallery tool as a user
// runs it (a PNG of the frame's size, written complete or not at all, one-line faults).
#include <gtest/gtest.h>

#include <algorithm>
#include <cairo.h>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "toolkit/tools/gallery.h"
#include "vst2/host/plugin_file.h"

using test_support::run_result;
using test_support::temp_dir;

namespace {

// Checks the gallery picture both by calling renderGallery directly and by running the tool as a
// child process. The tool's tests judge it from outside, by exit status, error text and the files
// in a temporary folder of their own. The tool is looked up in the test executable's own folder,
// so both must be built into the same place.
const std::string kGallery = plugin_file::executableDir() + "tube_gallery";

run_result runGallery(const std::vector<std::string> &args)
{
    return test_support::runProgram(kGallery, args);
}

} // namespace

TEST(Gallery, WritesAPngOfTheStockControls)
{
    const std::string path = ::testing::TempDir() + "toolkit_gallery.png";
    ASSERT_EQ(renderGallery(path.c_str()), 0);
    // Cairo returns a surface object even when reading fails, so the status has to be checked
    // before the size means anything.
    cairo_surface_t *png = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(png), 640);
    EXPECT_EQ(cairo_image_surface_get_height(png), 420);
    cairo_surface_destroy(png);
    std::remove(path.c_str());

    EXPECT_NE(renderGallery("/nonexistent-directory/x.png"), 0);
}

TEST(GalleryTool, WritesAPngOfTheStockControls)
{
    temp_dir dir("gallery_test");
    const std::string target = dir / "g.png";
    const run_result r = runGallery({"--out", target});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"g.png"}) << "no temporary left behind";
    // A PNG starts with its signature and the IHDR chunk: width and height, big-endian.
    const std::string png = test_support::slurp(target);
    // 8 bytes of signature, 4 of chunk length, 4 of chunk type, then width at 16 and height at 20,
    // each 4 bytes long. The size check keeps the reads below in range.
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
    // Each char goes through uint8_t first. 640 is 00 00 02 80 in bytes, and where char is signed,
    // 0x80 would otherwise extend to 0xFFFFFF80 and spoil the sum.
    auto be32 = [&](size_t at) {
        return uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
               uint32_t(uint8_t(png[at + 2])) << 8 | uint32_t(uint8_t(png[at + 3]));
    };
    EXPECT_EQ(be32(16), 640u);
    EXPECT_EQ(be32(20), 420u);
}

TEST(GalleryTool, FaultsAreOneLineAndLeaveNothingBehind)
{
    temp_dir out("gallery_test");
    struct error_case {
        std::vector<std::string> args;
        std::string message;
    };
    const error_case cases[] = {
        {{}, "needs --out"},
        {{"--out", out / "no/such/folder.png"}, "cannot write"},
    };
    for (const error_case &ec : cases) {
        SCOPED_TRACE(ec.message);
        const run_result r = runGallery(ec.args);
        EXPECT_GT(r.status, 0);
        // 14 is the length of the prefix, with its colon and space.
        EXPECT_EQ(r.err.compare(0, 14, "tube_gallery: "), 0) << r.err;
        EXPECT_NE(r.err.find(ec.message), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_TRUE(out.entries().empty()) << "nothing left behind";
    }
}
