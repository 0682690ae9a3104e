// renderGallery: the gallery of stock controls is written as a PNG file of the frame's size.
#include <gtest/gtest.h>

#include <cairo.h>
#include <cstdio>
#include <string>

#include "toolkit/tools/gallery.h"

TEST(Gallery, WritesAPngOfTheStockControls)
{
    const std::string path = ::testing::TempDir() + "toolkit_gallery.png";
    ASSERT_EQ(renderGallery(path.c_str()), 0);
    cairo_surface_t *png = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(png), 640);
    EXPECT_EQ(cairo_image_surface_get_height(png), 420);
    cairo_surface_destroy(png);
    std::remove(path.c_str());

    EXPECT_NE(renderGallery("/nonexistent-directory/x.png"), 0);
}
