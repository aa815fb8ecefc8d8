// tessik-bench --profile: where one thread's frame goes, stage by stage and
// by span length.
#include "tools/bench_commands.h"

#include "tools/frame_profile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

// One thread's frame, stage by stage (tools/frame_profile.h), for `count`
// frames spread evenly over one turn of the camera: the median of each
// stage, the conversion into a 32-bit display layout beside them, and the
// frames' rows by the length of their spans.
int profileCommand(std::int64_t count, bool json, Options options)
{
    // The profile is one thread's frame, so the thread count is forced before the demo starts;
    // options is a copy, so the caller's setting stays as it was.
    options.threads = 1;
    Demo demo = startDemo(options);
    PixelBuffer& colour = *demo.colour;
    auto display = createDisplayImage(colour.width, colour.height);

    // Each row pairs the printed name, the JSON key prefix and a pointer to the StageTimes member
    // it reads. One loop can then collect, print and write every stage, and the rows' order is the
    // order of the output.
    struct Stage {
        const char* name;
        const char* key;
        double StageTimes::*ms;
        std::vector<double> series;
    } stages[] = {
        {"visibility", "visibility", &StageTimes::visibility, {}},
        {"vertex pass", "vertices", &StageTimes::vertices, {}},
        {"face set-up", "faces", &StageTimes::faces, {}},
        {"triangle set-up", "triangles", &StageTimes::triangles, {}},
        {"edge walk", "walk", &StageTimes::walk, {}},
        {"row set-up", "row_set_up", &StageTimes::rowSetUp, {}},
        {"pixel loop", "pixels", &StageTimes::pixels, {}},
        {"clear", "clear", &StageTimes::clear, {}},
    };
    std::vector<double> conversion;
    FrameProfile sums;
    double setUpNs[kSpanLengthClasses] = {}, pixelNs[kSpanLengthClasses] = {};

    // Integer division can give 0 when count exceeds kTurn, so the step is held at 1 or more to
    // keep each frame different. For example, 100 frames over a 3600-step turn advance 36 steps
    // each.
    const std::int64_t stepsPerFrame = std::max<std::int64_t>(1, kTurn / count);
    for (std::int64_t i = 0; i < count; ++i) {
        // The first frame is drawn where the demo starts, so the frames cover one step less than
        // count times stepsPerFrame.
        if (i > 0)
            advance(demo, stepsPerFrame);
        const FrameProfile p = profileFrame(*demo.scene, *demo.camera, colour, *options.path);
        for (Stage& stage : stages)
            stage.series.push_back(p.ms.*stage.ms);
        // The conversion is timed apart from profileFrame, on the frame it just drew.
        auto start = std::chrono::steady_clock::now();
        convertRows(display->output, colour.cells, 0, colour.height);
        conversion.push_back(millisecondsSince(start));
        // Each frame gives per-row nanoseconds, so they are weighted by that frame's rows;
        // dividing by the summed rows later gives a row-weighted mean. For example, 10 rows at 50
        // ns and 30 at 10 ns give (500 + 300) / 40 = 20 ns.
        for (int k = 0; k < kSpanLengthClasses; ++k) {
            sums.spans[k].rows += p.spans[k].rows;
            sums.spans[k].pixels += p.spans[k].pixels;
            setUpNs[k] += p.spans[k].setUpNanoseconds * static_cast<double>(p.spans[k].rows);
            pixelNs[k] += p.spans[k].pixelNanoseconds * static_cast<double>(p.spans[k].rows);
        }
    }

    // The total is the sum of each stage's median, not the median of whole frames, and every
    // percentage below is taken against it.
    double total = summarise(conversion).median;
    for (const Stage& stage : stages)
        total += summarise(stage.series).median;
    // Rows and pixels are summed over all frames and divided by this to report them per frame.
    const double frames = static_cast<double>(count);
    if (json) {
        // ordered_json keeps the keys in the order they are inserted.
        nlohmann::ordered_json out = {{"frames", count}, {"width", colour.width}, {"height", colour.height},
                                      {"isa", options.path->name}};
        for (const Stage& stage : stages)
            out[std::string(stage.key) + "_ms_median"] = summarise(stage.series).median;
        out["conversion_ms_median"] = summarise(conversion).median;
        out["total_ms"] = total;
        out["spans"] = nlohmann::ordered_json::array();
        for (int k = 0; k < kSpanLengthClasses; ++k) {
            const SpanLengthClass& c = sums.spans[k];
            const double rows = static_cast<double>(c.rows);
            out["spans"].push_back({{"shortest", c.shortest},
                                    {"longest", c.longest},
                                    {"rows", rows / frames},
                                    {"pixels", static_cast<double>(c.pixels) / frames},
                                    {"set_up_ns_per_row", rows > 0 ? setUpNs[k] / rows : 0.0},
                                    {"pixels_ns_per_row", rows > 0 ? pixelNs[k] / rows : 0.0}});
        }
        std::printf("%s\n", out.dump(1).c_str());
        return 0;
    }
    // The text output gives the same medians as the JSON, each with its share of the total.
    std::printf("one thread, %lld frames of %dx%d over a turn of the camera, %s pixel loop\n",
                static_cast<long long>(count), colour.width, colour.height, options.path->name);
    std::printf("each frame ended after each stage in turn, the fastest of three runs; medians, ms a stage adds:\n");
    for (const Stage& stage : stages) {
        const double ms = summarise(stage.series).median;
        std::printf("  %-16s %7.4f  %4.1f %%\n", stage.name, ms, total > 0 ? 100 * ms / total : 0.0);
    }
    const double convert = summarise(conversion).median;
    std::printf("  %-16s %7.4f  %4.1f %%\n", "conversion", convert, total > 0 ? 100 * convert / total : 0.0);
    std::printf("  %-16s %7.4f\n", "all stages", total);
    std::printf("rows by the length of their spans, a frame; each class drawn alone on clear buffers:\n");
    std::printf("  %-9s %8s %9s %12s %12s %10s\n", "pixels", "rows", "pixels", "set-up ns", "pixels ns", "ns a pixel");
    for (int k = 0; k < kSpanLengthClasses; ++k) {
        const SpanLengthClass& c = sums.spans[k];
        const double rows = static_cast<double>(c.rows);
        // A class whose longest is 0 has no upper bound and prints as, for example, "64+"; the
        // others print as "shortest-longest".
        const std::string name =
            std::to_string(c.shortest) + (c.longest > 0 ? "-" + std::to_string(c.longest) : std::string("+"));
        // The last column divides the same pixel time by pixels instead of rows, which gives the
        // time per pixel.
        const double perRow = rows > 0 ? pixelNs[k] / rows : 0.0;
        std::printf("  %-9s %8.0f %9.0f %12.1f %12.1f %10.2f\n", name.c_str(), rows / frames,
                    static_cast<double>(c.pixels) / frames, rows > 0 ? setUpNs[k] / rows : 0.0, perRow,
                    c.pixels > 0 ? pixelNs[k] / static_cast<double>(c.pixels) : 0.0);
    }
    return 0;
}
