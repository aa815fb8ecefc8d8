// The demo drawn without a display, and frames timed, for the frame tool.
#include "tools/bench_demo.h"

#include "app/animation.h"
#include "runtime/random.h"
#include "runtime/terminal.h"
#include "scene/demo_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// Prints the reason under the tool's name to standard error and ends the process with
// EXIT_FAILURE, so callers need no path after it.
void fail(const std::string& what)
{
    std::fprintf(stderr, "tessik-bench: %s\n", what.c_str());
    std::exit(EXIT_FAILURE);
}

Demo startDemo(const Options& options)
{
    Demo demo;
    // Depth comes first because the colour buffer is given its address; the team sits behind a
    // unique_ptr, so the renderer's pointer to it stays valid when the Demo is returned by value.
    demo.depth = createPixelBuffer(options.width, options.height, nullptr);
    demo.colour = createPixelBuffer(options.width, options.height, demo.depth.get());
    restartDemo(demo);
    demo.team = std::make_unique<ThreadTeam>(options.threads);
    demo.renderer.team = demo.team.get();
    demo.renderer.pixelLoop = options.path;
    return demo;
}

void restartDemo(Demo& demo)
{
    restartRandom();
    demo.scene = buildDemoScene();
    demo.camera = createCamera();
}

void advance(Demo& demo, std::int64_t steps)
{
    for (std::int64_t i = 0; i < steps; ++i)
        advanceAnimation(*demo.scene, *demo.camera);
}

Demo drawFrameAfter(std::int64_t steps, const Options& options, RenderStats* stats)
{
    Demo demo = startDemo(options);
    advance(demo, steps);
    renderScene(demo.renderer, *demo.scene, *demo.camera, *demo.colour, stats);
    return demo;
}

std::unique_ptr<DisplayImage> createDisplayImage(std::int32_t width, std::int32_t height)
{
    auto image = std::make_unique<DisplayImage>();
    image->pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // Rows are width pixels of 4 bytes with no padding, converted by the 32-bit converter for
    // these masks.
    image->output = {image->pixels.data(), width * 4, 4, chooseRowConverter(32, 0xFF0000, 0xFF00, 0xFF), width,
                     height};
    return image;
}

Summary summarise(std::vector<double> ms)
{
    // An empty series gives zeros. The sort works on a copy, so {4, 1, 3, 2} becomes {1, 2, 3, 4};
    // an even count averages the two middle values, giving median 2.5, min 1, max 4.
    if (ms.empty())
        return {};
    std::sort(ms.begin(), ms.end());
    std::size_t n = ms.size();
    double median = n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2;
    return {median, ms.front(), ms.back()};
}

double rounded(double value, int digits)
{
    const double scale = std::pow(10.0, digits);
    // rounded(0.30000000000000004, 3) scales to about 300.00000000000006, rounds to 300 and gives
    // 0.3.
    return std::nearbyint(value * scale) / scale;
}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

FrameTimes timeFrames(std::int64_t count, std::int64_t stepsPerFrame, const Options& options)
{
    Demo demo = startDemo(options);
    auto display = createDisplayImage(options.width, options.height);
    const int threads = teamSize(*demo.team);
    std::vector<double> frame, objects, bands;
    std::vector<std::vector<double>> busy(static_cast<std::size_t>(threads));
    for (auto* series : {&frame, &objects, &bands})
        series->reserve(static_cast<std::size_t>(count));
    for (auto& series : busy)
        series.reserve(static_cast<std::size_t>(count));
    const bool progress = standardErrorIsTerminal();
    timeTeamJobs(*demo.team, true);

    for (std::int64_t i = 0; i < count; ++i) {
        // The first frame shows the starting state; the update steps before later frames fall
        // outside the timed span, which covers renderFrame only.
        if (i > 0)
            advance(demo, stepsPerFrame);
        auto start = std::chrono::steady_clock::now();
        renderFrame(demo.renderer, *demo.scene, *demo.camera, *demo.colour, &display->output);
        frame.push_back(millisecondsSince(start));

        // The job's time up to the barrier counts as objects and the rest as bands; busySeconds is
        // read at each of the team's thread indices.
        const TeamTimes& t = lastJobTimes(*demo.team);
        objects.push_back(t.barrierSeconds * 1000.0);
        bands.push_back((t.jobSeconds - t.barrierSeconds) * 1000.0);
        for (std::size_t k = 0; k < busy.size(); ++k)
            busy[k].push_back(t.busySeconds[k] * 1000.0);
        // Progress goes only to a terminal, every 20th frame and on the last, rewriting one line
        // through the carriage return.
        if (progress && (i % 20 == 0 || i + 1 == count))
            std::fprintf(stderr, "\rtessik-bench: frame %lld of %lld", static_cast<long long>(i + 1),
                         static_cast<long long>(count));
    }
    if (progress)
        std::fprintf(stderr, "\n");

    FrameTimes times;
    times.threads = threads;
    times.frame = summarise(frame);
    times.objects = summarise(objects);
    times.bands = summarise(bands);
    for (auto& series : busy)
        times.busy.push_back(summarise(series));
    return times;
}

double framesPerSecond(const FrameTimes& t)
{
    return t.frame.median > 0 ? 1000.0 / t.frame.median : 0.0;
}

std::vector<int> scalingCounts()
{
    std::vector<int> counts;
    const int cpus = std::min<int>(usableCpuCount(), kMaxThreads);
    // Doubling stops below the CPU count, which is then added itself: 6 CPUs give 1, 2, 4, 6; 4
    // give 1, 2, 4; 1 gives just 1.
    for (int n = 1; n < cpus; n *= 2)
        counts.push_back(n);
    counts.push_back(cpus);
    return counts;
}
