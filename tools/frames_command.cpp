// tessik-bench --frames: frames of the animation timed.
#include "tools/bench_commands.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <utility>

int framesCommand(std::int64_t count, std::int64_t stepsPerFrame, bool json, const Options& options)
{
    FrameTimes t = timeFrames(count, stepsPerFrame, options);
    // Frame, objects and bands share one loop in both outputs, giving JSON keys such as
    // frame_ms_median, frame_ms_min and frame_ms_max.
    const std::pair<const char*, Summary> parts[] = {{"frame", t.frame}, {"objects", t.objects}, {"bands", t.bands}};
    if (json) {
        // With JSON only the JSON object is printed and the table is skipped.
        nlohmann::ordered_json out = {{"frames", count},         {"steps_per_frame", stepsPerFrame},
                                      {"width", options.width},  {"height", options.height},
                                      {"isa", options.path->name}, {"threads", t.threads}};
        for (const auto& [name, s] : parts) {
            out[std::string(name) + "_ms_median"] = rounded(s.median, 4);
            out[std::string(name) + "_ms_min"] = rounded(s.min, 4);
            out[std::string(name) + "_ms_max"] = rounded(s.max, 4);
        }
        // One median per entry of t.busy, in order, as an array; the table prints each entry's
        // median, min and max as "busy k".
        out["busy_ms_median"] = nlohmann::ordered_json::array();
        for (const Summary& busy : t.busy)
            out["busy_ms_median"].push_back(rounded(busy.median, 4));
        // Frame rate from framesPerSecond, rounded to one decimal; the table labels it as based on
        // the median frame.
        out["fps"] = rounded(framesPerSecond(t), 1);
        std::printf("%s\n", out.dump(1).c_str());
        return 0;
    }
    // Counts are cast to long long to match %lld whatever the width of std::int64_t.
    std::printf("%lld frames of %dx%d, %lld update steps between frames, %s pixel loop, %d threads\n",
                static_cast<long long>(count), options.width, options.height, static_cast<long long>(stepsPerFrame),
                options.path->name, t.threads);
    std::printf("%-10s %10s %10s %10s\n", "ms", "median", "min", "max");
    for (const auto& [name, s] : parts)
        std::printf("%-10s %10.3f %10.3f %10.3f\n", name, s.median, s.min, s.max);
    for (std::size_t k = 0; k < t.busy.size(); ++k)
        std::printf("busy %-5zu %10.3f %10.3f %10.3f\n", k, t.busy[k].median, t.busy[k].min, t.busy[k].max);
    std::printf("fps (median frame): %.1f\n", framesPerSecond(t));
    return 0;
}
