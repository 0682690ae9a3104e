// chart: line and bar charts drawn with cairo into a PNG, for the figures of tubehost.
// Threads: [ui] throughout, tubehost's main thread.
#pragma once

#include <string>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

// A cairo image as PNG through output_file.
void writePng(cairo_surface_t *surface, const std::string &path);

struct colour {
    double r, g, b;
};

// A picture of one or more plot areas; white, with text in Liberation Sans.
class chart {
public:
    chart(int width, int height);
    ~chart();
    chart(const chart &) = delete;
    chart &operator=(const chart &) = delete;

    // Writes the PNG through output_file: whole or not at all.
    void save(const std::string &path);

    // Text at a pixel position; align 0 left, 0.5 centre, 1 right; the baseline at y.
    void text(double x, double y, const std::string &s, double size, double align = 0,
              bool bold = false, colour c = {0.1, 0.1, 0.1});
    cairo_t *context() { return cr; }

private:
    cairo_surface_t *surface;
    cairo_t *cr;
};

// A plot area inside a chart: data ranges mapped onto a pixel rectangle.
class plot_area {
public:
    plot_area(chart &c, double left, double top, double right, double bottom, double x0, double x1,
              double y0, double y1);

    double px(double x) const;
    double py(double y) const;

    // Grid lines and their numbers every step from the range's start; "%g" formats by default.
    void grid(double xStep, double yStep, const char *xFormat = "%g", const char *yFormat = "%g");
    void labels(const std::string &title, const std::string &xLabel, const std::string &yLabel);
    // A polyline of data points, clipped to the area; dash 0 draws it solid.
    void line(const std::vector<double> &x, const std::vector<double> &y, colour c, double width,
              double dash = 0);
    // A bar from the bottom of the area up to y, centred on x, width in data units.
    void bar(double x, double width, double y, colour c);
    // A small marker at a data point: 0 circle, 1 triangle pointing down.
    void marker(double x, double y, colour c, int shape);
    // Entries of a legend in the top left (corner 0) or bottom right (corner 1) of the area.
    struct entry {
        std::string label;
        colour c;
        double width;
        double dash;
        int shape; // -1 a line, else a marker as marker() draws it
    };
    void legend(const std::vector<entry> &entries, int corner);

    chart &canvas;

private:
    double left, top, right, bottom, x0, x1, y0, y1;
};
