// tessik-bench --scaling: every pixel loop at 1, 2, 4 ... threads up to the
// CPUs, for each workload, with the speed-up and the efficiency (speed-up
// per thread), and on request a chart of them.
#include "tools/bench_commands.h"

#include "tools/machine_info.h"
#include "tools/scaling_chart.h"
#include "tools/workloads.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

// One measurement: a pixel loop at one thread count, its frame times, and its speed-up over the
// same loop's one-thread median; efficiency is that speed-up divided by the threads, 0 when the
// thread count is not positive.
struct Row {
    const PixelLoop* path;
    FrameTimes times;
    double speedUp;
    double efficiency() const { return times.threads > 0 ? speedUp / times.threads : 0.0; }
};

// All rows of one workload, grouped by loop with each loop's thread counts in turn. fastestOne is
// the first row and fastestAll is row `all`; both belong to the first measured loop.
struct WorkloadRows {
    Workload workload;
    std::int64_t frames;
    std::vector<Row> rows; // fastest loop first
    std::size_t all = 0;   // the row of the fastest loop on every CPU
    const Row& fastestOne() const { return rows.front(); }
    const Row& fastestAll() const { return rows[all]; }
    // The headline figure: frame rate of row `all` over that of the first row, e.g. 120 fps
    // against 40 fps gives 3; 0 when the first row measured no frames.
    double ratio() const
    {
        const double one = framesPerSecond(fastestOne().times);
        return one > 0 ? framesPerSecond(fastestAll().times) / one : 0.0;
    }
};

// Options comes by value, so the width, height, loop and threads set here stay local to this
// workload.
WorkloadRows measureWorkload(const Workload& workload, std::int64_t frames, Options options)
{
    // A non-positive frame count falls back to the workload's own number of frames.
    WorkloadRows w{workload, frames > 0 ? frames : workload.frames, {}};
    options.width = workload.width;
    options.height = workload.height;
    // Loops are taken from pixelLoops() in reverse, skipping those the machine cannot run, so the
    // first row belongs to the last available loop in that list.
    for (auto path = pixelLoops().rbegin(); path != pixelLoops().rend(); ++path) {
        if (!path->available())
            continue;
        options.path = &*path;
        // Reset for each loop, so every speed-up is against the same loop's one-thread median. If
        // no one-thread run has come yet, speed-ups stay 0. Example: 8 ms at one thread and 2.5 ms
        // at four gives 3.2, and an efficiency of 0.8.
        double one = 0;
        for (int threads : scalingCounts()) {
            options.threads = threads;
            FrameTimes t = timeFrames(w.frames, workload.stepsPerFrame, options);
            if (threads == 1)
                one = t.frame.median;
            w.rows.push_back({&*path, t, t.frame.median > 0 ? one / t.frame.median : 0.0});
        }
    }
    // A loop's rows are contiguous, so this leaves `all` at the last thread count of the first
    // loop.
    for (std::size_t i = 0; i < w.rows.size(); ++i)
        if (w.rows[i].path == w.rows.front().path)
            w.all = i;
    return w;
}

void writeChart(const std::vector<WorkloadRows>& workloads, const std::string& path)
{
    const MachineInfo machine = describeMachine("/", usableCpuCount());
    ScalingChart chart;
    chart.cpuModel = machine.cpuModel;
    chart.subtitle = std::string("tessik-bench ") + TESSIK_VERSION + ", " + std::to_string(machine.usableCpus) +
                     " usable CPUs, " + machine.date.substr(0, 10);
    for (const WorkloadRows& w : workloads) {
        // Only the first loop's rows go into each series, and with a deviation of 0 the chart
        // draws no error bars.
        ChartSeries series{workloadName(w.workload), w.fastestOne().path->name, {}};
        for (const Row& r : w.rows)
            if (r.path == w.fastestOne().path)
                series.points.push_back({r.times.threads, framesPerSecond(r.times), 0.0});
        chart.series.push_back(series);
    }
    std::ofstream file(path, std::ios::binary);
    file << scalingChartSvg(chart);
    // Closing before the check makes a failed final flush count as a write error too.
    file.close();
    if (!file)
        fail("cannot write " + path);
}

void printJson(const std::vector<WorkloadRows>& workloads)
{
    Json out = {{"cpus", usableCpuCount()}, {"workloads", Json::array()}};
    for (const WorkloadRows& w : workloads) {
        Json runs = Json::array();
        for (const Row& r : w.rows)
            runs.push_back({{"isa", r.path->name},
                            {"threads", r.times.threads},
                            {"frame_ms_median", rounded(r.times.frame.median, 4)},
                            {"objects_ms_median", rounded(r.times.objects.median, 4)},
                            {"bands_ms_median", rounded(r.times.bands.median, 4)},
                            {"fps", rounded(framesPerSecond(r.times), 1)},
                            {"speed_up", rounded(r.speedUp, 3)},
                            {"efficiency", rounded(r.efficiency(), 3)}});
        // With ordered_json the keys print in the order given here.
        out["workloads"].push_back({{"width", w.workload.width},
                                    {"height", w.workload.height},
                                    {"frames", w.frames},
                                    {"runs", runs},
                                    {"isa", w.fastestOne().path->name},
                                    {"fps_one_thread", rounded(framesPerSecond(w.fastestOne().times), 1)},
                                    {"fps_all_threads", rounded(framesPerSecond(w.fastestAll().times), 1)},
                                    {"all_threads", w.fastestAll().times.threads},
                                    {"ratio", rounded(w.ratio(), 3)}});
    }
    // The largest workload's object at the top too, as the report was
    // before it covered several: what it held keeps its place.
    Json top = {{"frames", out["workloads"].back()["frames"]},
                {"width", out["workloads"].back()["width"]},
                {"height", out["workloads"].back()["height"]},
                {"cpus", out["cpus"]}};
    for (const char* key : {"runs", "isa", "fps_one_thread", "fps_all_threads", "all_threads", "ratio"})
        top[key] = out["workloads"].back()[key];
    top["workloads"] = out["workloads"];
    std::printf("%s\n", top.dump(1).c_str());
}

void printTables(const std::vector<WorkloadRows>& workloads)
{
    for (const WorkloadRows& w : workloads) {
        std::printf("%lld frames of %s for each pixel loop and thread count (%d CPUs usable); ms a frame:\n",
                    static_cast<long long>(w.frames), workloadName(w.workload).c_str(), usableCpuCount());
        // The objects and bands medians print under the "objects" and "tiles" columns.
        std::printf("%-8s %7s %9s %9s %9s %9s %9s %10s\n", "loop", "threads", "frame", "objects", "tiles", "fps",
                    "speed-up", "efficiency");
        for (const Row& r : w.rows)
            std::printf("%-8s %7d %9.3f %9.3f %9.3f %9.1f %8.2fx %9.0f %%\n", r.path->name, r.times.threads,
                        r.times.frame.median, r.times.objects.median, r.times.bands.median,
                        framesPerSecond(r.times), r.speedUp, 100 * r.efficiency());
        std::printf("\n");
    }
    // The last workload's figures, the largest frame's, for comparing machines.
    const WorkloadRows& w = workloads.back();
    std::printf("%s\n", workloadName(w.workload).c_str());
    std::printf("one thread, %s: %.1f frames per second\n", w.fastestOne().path->name,
                framesPerSecond(w.fastestOne().times));
    std::printf("%d threads, %s: %.1f frames per second, %.2f times one thread\n", w.fastestAll().times.threads,
                w.fastestAll().path->name, framesPerSecond(w.fastestAll().times), w.ratio());
}

} // namespace

int scalingCommand(const ScalingRequest& request, Options options)
{
    // A given size replaces the standard list with that single workload.
    const std::vector<Workload> standard =
        request.sizeGiven ? std::vector<Workload>{workloadOfSize(options.width, options.height)} : standardWorkloads();
    std::vector<WorkloadRows> workloads;
    for (const Workload& workload : standard)
        workloads.push_back(measureWorkload(workload, request.frames, options));
    // The chart is written before any report is printed, and a write failure goes through fail().
    if (!request.chartPath.empty())
        writeChart(workloads, request.chartPath);
    if (request.json)
        printJson(workloads);
    else
        printTables(workloads);
    // This path always returns 0; any error is raised through fail().
    return 0;
}
