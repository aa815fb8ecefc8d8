// The chart of tessik-bench --scaling --svg: how the frame rate and the
// parallel efficiency grow with threads, as one self-contained SVG document.
#pragma once

#include <string>
#include <vector>

struct ChartPoint {
    int threads = 1;
    double fps = 0;       // frames per second (mean)
    double fpsStddev = 0; // its standard deviation, 0 when unknown
};

// One workload (a frame size such as "640x480" or "3840x2160") with one
// pixel loop, at growing thread counts; the first point is one thread.
struct ChartSeries {
    std::string workload;
    std::string pixelLoop;
    std::vector<ChartPoint> points;
};

struct ScalingChart {
    std::string cpuModel; // shown in the title
    std::string subtitle; // e.g. "tessik-bench 0.9.0, 2 usable CPUs, 2026-12-13"
    std::vector<ChartSeries> series;
};

// Efficiency of a point: fps / (fps of one thread x threads). The series'
// first point stands for one thread; if it ran more, its frame rate per
// thread is the base. 0 when there is no usable base (no points, fps 0,
// threads below 1, values that are not finite).
double efficiency(const ChartSeries& series, const ChartPoint& point);

// The whole document, 900 pixels wide and 520 high (higher when the legend
// needs more rows). Text is escaped for XML; it never holds nan or inf,
// whatever the measurements.
std::string scalingChartSvg(const ScalingChart& chart);
