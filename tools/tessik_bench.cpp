// tessik-bench: frames of the demonstration drawn without a display, saved
// as pictures, counted, fingerprinted and timed.
//
//   tessik-bench --shot STEP FILE       the frame after STEP update steps, as PNG or PPM
//   tessik-bench --stats STEP           that frame's counters and hash
//   tessik-bench --frames N [--steps-per-frame K] [--json]
//                                       times N frames of the animation
//   tessik-bench --scaling [--frames N] [--json]
//                                       times them for every pixel loop at
//                                       1, 2, 4 ... threads up to the CPUs
//   tessik-bench --profile [--frames N] [--json]
//                                       where one thread's frame goes, stage
//                                       by stage and by span length
//
// Each command also takes --size WxH (buffers of another size than the
// demo's 640x480; the focal length follows the width), --isa NAME (the
// pixel loop: scalar or an instruction set's, as --help lists them; by
// default the fastest the CPU has) and
// --threads N (threads that draw each frame; by default one per CPU the
// process may use, as in the demo; 1 draws on the main thread alone).
#include "app/animation.h"
#include "app/demo_settings.h"
#include "display/converters.h"
#include "render/pixel_buffer.h"
#include "render/render_pass.h"
#include "render/render_stats.h"
#include "render/pixel_loops.h"
#include "runtime/cpus.h"
#include "runtime/floating_point.h"
#include "runtime/program.h"
#include "runtime/random.h"
#include "runtime/terminal.h"
#include "runtime/thread_team.h"
#include "scene/demo_scene.h"
#include "scene/scene.h"
#include "tools/frame_hash.h"
#include "tools/frame_profile.h"

#if TESSIK_PNG
#include <png.h>
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The limits in the last line match kMaxSide and kMaxThreads below.
constexpr const char* kUsage = "usage: tessik-bench --shot STEP FILE.png|FILE.ppm [OPTIONS]\n"
                               "       tessik-bench --stats STEP [OPTIONS]\n"
                               "       tessik-bench --frames N [--steps-per-frame K] [--json] [OPTIONS]\n"
                               "       tessik-bench --scaling [--frames N] [--json] [--size WxH]\n"
                               "       tessik-bench --profile [--frames N] [--json] [--size WxH] [--isa NAME]\n"
                               "       tessik-bench --help | --version\n"
                               "options: --size WxH (1 to 16384 each)  --isa NAME  --threads N (1 to 4096)\n";

// Bad arguments exit with 2, apart from EXIT_FAILURE, which fail uses for errors that happen while
// working.
constexpr int kUsageStatus = 2;

// The usage, with the pixel loops this build has.
void printUsage(std::FILE* to)
{
    std::fputs(kUsage, to);
    std::fputs("pixel loops (--isa):", to);
    // Every loop in the table is listed, including those this CPU cannot run, so the names
    // accepted by --isa are always visible.
    for (const PixelLoop& path : pixelLoops())
        std::fprintf(to, " %s%s", path.name, path.available() ? "" : " (not on this CPU)");
    std::fputs("\n", to);
}

// Prints the reason and the full usage to standard error, then exits with kUsageStatus; it never
// returns, so callers need no code after it.
[[noreturn]] void badArguments(const char* why)
{
    std::fprintf(stderr, "tessik-bench: %s\n", why);
    printUsage(stderr);
    std::exit(kUsageStatus);
}

// Unlike badArguments, no usage is printed, because the arguments were fine and the work itself
// failed.
[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "tessik-bench: %s\n", what.c_str());
    std::exit(EXIT_FAILURE);
}

// A whole number from 0 to max written in decimal digits only.
std::int64_t parseCount(const char* text, std::int64_t max, const char* what)
{
    std::int64_t value = 0;
    // An empty string is rejected here, because the digit loop would otherwise accept it as 0.
    if (!*text)
        badArguments(what);
    for (const char* p = text; *p; ++p) {
        // Signs, spaces and any other non-digit are refused, but leading zeros are not, so "007"
        // parses as 7.
        if (*p < '0' || *p > '9')
            badArguments(what);
        value = value * 10 + (*p - '0');
        // The check runs after each digit, so the value never exceeds max * 10 + 9, which fits
        // easily in 64 bits for any max used here; for example, "123" with a max of 100 passes 1
        // and 12, then fails at 123.
        if (value > max)
            badArguments(what);
    }
    // Zero is a valid result here, so callers that need at least 1 check for it themselves.
    return value;
}

// Options that every command takes.
struct Options {
    std::int32_t width = kFrameWidth, height = kFrameHeight;
    // The default is chosen when Options is constructed, so it always names a loop the CPU can
    // run.
    const PixelLoop* path = &fastestPixelLoop();
    int threads = demoThreadCount(); // as many as the demo draws with
};

constexpr std::int64_t kMaxSide = 16384;
constexpr std::int64_t kMaxThreads = 4096;

// The demonstration as its frame loop holds it: the scene just built from
// the generator's first draw, a new camera, and both buffers.
struct Demo {
    std::unique_ptr<Scene> scene;
    std::unique_ptr<SceneObject> camera;
    // The depth buffer is declared before colour, so colour is destroyed first; colour is created
    // with a pointer to depth.
    std::unique_ptr<PixelBuffer> depth;
    std::unique_ptr<PixelBuffer> colour;
    std::unique_ptr<ThreadTeam> team; // draws the frames; of one thread, the caller alone
    Renderer renderer;                // with the team and the chosen pixel loop
};

Demo startDemo(const Options& options)
{
    Demo demo;
    demo.depth = createPixelBuffer(options.width, options.height, nullptr);
    // Depth must exist first because the colour buffer is created with a pointer to it.
    demo.colour = createPixelBuffer(options.width, options.height, demo.depth.get());
    // The generator is restarted before the scene is built, so the scene comes from its first
    // draw, as the comment on Demo says.
    restartRandom();
    demo.scene = buildDemoScene();
    demo.camera = createCamera();
    // The renderer keeps raw pointers to the team and the loop. Returning Demo moves the
    // unique_ptr, not the ThreadTeam, so renderer.team stays valid as long as the Demo lives.
    demo.team = std::make_unique<ThreadTeam>(options.threads);
    demo.renderer.team = demo.team.get();
    demo.renderer.pixelLoop = options.path;
    return demo;
}

void advance(Demo& demo, std::int64_t steps)
{
    // Zero steps leave the scene and camera exactly as startDemo built them.
    for (std::int64_t i = 0; i < steps; ++i)
        advanceAnimation(*demo.scene, *demo.camera);
}

// The frame after `steps` update steps, drawn into the new, clear buffers.
Demo drawFrameAfter(std::int64_t steps, const Options& options, RenderStats* stats = nullptr)
{
    Demo demo = startDemo(options);
    advance(demo, steps);
    // A null stats pointer, the default, asks for no counters.
    renderScene(demo.renderer, *demo.scene, *demo.camera, *demo.colour, stats);
    return demo;
}

// The frame's pixels as bytes red, green, blue, row by row.
std::vector<std::uint8_t> rgbBytes(const PixelBuffer& colour)
{
    // The multiplication is done in size_t before the vector is sized, as in shot_command.
    std::size_t count = static_cast<std::size_t>(colour.width) * colour.height;
    std::vector<std::uint8_t> bytes(3 * count);
    for (std::size_t i = 0; i < count; ++i) {
        bytes[3 * i] = colour.cells[i] >> 16 & 0xFF;
        bytes[3 * i + 1] = colour.cells[i] >> 8 & 0xFF;
        bytes[3 * i + 2] = colour.cells[i] & 0xFF;
    }
    return bytes;
}

void writePng(const PixelBuffer& colour, const char* path)
{
#if !TESSIK_PNG
    (void)colour;
    fail(std::string("cannot write ") + path + ": this build writes PPM pictures only");
#else
    std::vector<std::uint8_t> bytes = rgbBytes(colour);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(colour.width);
    image.height = static_cast<png_uint_32>(colour.height);
    image.format = PNG_FORMAT_RGB;
    // The stride 3 * colour.width is bytes per row of packed RGB.
    if (!png_image_write_to_file(&image, path, 0, bytes.data(), 3 * colour.width, nullptr))
        fail(std::string("cannot write ") + path + ": " + image.message);
#endif
}

void writePpm(const PixelBuffer& colour, const char* path)
{
    std::vector<std::uint8_t> bytes = rgbBytes(colour);
    std::FILE* file = std::fopen(path, "wb");
    if (!file)
        fail(std::string("cannot write ") + path + ": " + std::strerror(errno));
    // The pixel data is written only after the header succeeds; the close below runs in either
    // case.
    bool written = std::fprintf(file, "P6\n%d %d\n255\n", colour.width, colour.height) > 0 &&
                   std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !written)
        fail(std::string("cannot write ") + path);
}

bool endsWith(std::string_view text, std::string_view end)
{
    if (text.size() < end.size())
        return false;
    // The comparison runs from the back, lowering only the text's characters, so "a.PnG" ends with
    // ".png".
    return std::equal(end.rbegin(), end.rend(), text.rbegin(),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

int shot(std::int64_t step, const char* path, const Options& options)
{
    // The name is checked before anything is drawn, so a bad extension costs no frame and exits
    // with the usage status.
    bool png = endsWith(path, ".png");
    if (!png && !endsWith(path, ".ppm"))
        badArguments("the picture's name must end in .png or .ppm");
    Demo demo = drawFrameAfter(step, options);
    if (png)
        writePng(*demo.colour, path);
    else
        writePpm(*demo.colour, path);
    return 0;
}

int stats(std::int64_t step, const Options& options)
{
    RenderStats counts;
    Demo demo = drawFrameAfter(step, options, &counts);
    std::printf("step: %lld\n", static_cast<long long>(step));
    std::printf("objects visible: %lld\n", static_cast<long long>(counts.objectsVisible));
    std::printf("faces set up: %lld\n", static_cast<long long>(counts.facesSetUp));
    std::printf("faces rasterized: %lld\n", static_cast<long long>(counts.facesRasterized));
    std::printf("pixels drawn: %lld\n", static_cast<long long>(counts.pixelsDrawn));
    // This prints the same lines as statsCommand, with the hash of the colour buffer in 16 hex
    // digits.
    std::printf("hash: %016llx\n", static_cast<unsigned long long>(frameHash(*demo.colour)));
    return 0;
}

// Median, smallest and largest of a series of milliseconds.
struct Summary {
    double median = 0, min = 0, max = 0;
};

// The vector is taken by value, so sorting does not reorder the caller's series; an empty series
// gives all zeros.
Summary summarise(std::vector<double> ms)
{
    if (ms.empty())
        return {};
    std::sort(ms.begin(), ms.end());
    std::size_t n = ms.size();
    // With an even count the two middle values are averaged: sorted {1, 2, 3, 4} gives 2.5, and
    // {1, 2, 3} gives 2.
    double median = n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2;
    return {median, ms.front(), ms.back()};
}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    // The steady clock is used, so changes to the wall clock during a run do not skew the times.
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// What timing a run of frames found, in milliseconds a frame: the whole
// frame (drawn, converted into a 32-bit display layout and cleared, one job
// for the team), its first phase (objects: visibility, vertices, faces) and
// its second (bands of rows drawn, converted and cleared), and each
// thread's time spent on tasks.
struct FrameTimes {
    int threads = 0;
    Summary frame, objects, bands;
    std::vector<Summary> busy; // per thread
};

// Times count frames of the animation as the frame loop draws them, with
// stepsPerFrame update steps between frames (not timed). The rows are
// converted into a buffer laid out as the demo's 32-bit display.
FrameTimes timeFrames(std::int64_t count, std::int64_t stepsPerFrame, const Options& options)
{
    Demo demo = startDemo(options);
    const PixelBuffer& colour = *demo.colour;
    std::vector<std::uint32_t> display(static_cast<std::size_t>(colour.width) * colour.height);
    // Rows are 4 bytes per pixel with a pitch of width * 4; the masks put red, green and blue in
    // bits 16, 8 and 0 of each 32-bit word.
    const LockedBackBuffer output{display.data(), colour.width * 4, 4, chooseRowConverter(32, 0xFF0000, 0xFF00, 0xFF),
                                  colour.width, colour.height};
    // The busy series are sized from the team itself, one per thread it reports.
    const int threads = teamSize(*demo.team);
    std::vector<double> frame, objects, bands;
    std::vector<std::vector<double>> busy(static_cast<std::size_t>(threads));
    // Space is reserved up front so that appending a frame's figures never reallocates in the
    // middle of the run.
    for (auto* series : {&frame, &objects, &bands})
        series->reserve(static_cast<std::size_t>(count));
    for (auto& series : busy)
        series.reserve(static_cast<std::size_t>(count));
    // Progress is shown only when standard error is a terminal, so redirected output never fills
    // with carriage-return lines.
    const bool progress = standardErrorIsTerminal();
    // Job timing is turned on before the first frame, so lastJobTimes has figures for each frame
    // drawn below.
    timeTeamJobs(*demo.team, true);

    for (std::int64_t i = 0; i < count; ++i) {
        // The first frame is drawn at step 0, and the update steps before later frames happen
        // before `start`, so they are not timed.
        if (i > 0)
            advance(demo, stepsPerFrame);
        auto start = std::chrono::steady_clock::now();
        renderFrame(demo.renderer, *demo.scene, *demo.camera, *demo.colour, &output);
        frame.push_back(millisecondsSince(start));

        const TeamTimes& t = lastJobTimes(*demo.team);
        objects.push_back(t.barrierSeconds * 1000.0);
        // The second phase is the job's time after the barrier; for a 5 ms job whose barrier came
        // at 2 ms, objects gets 2 and bands gets 3.
        bands.push_back((t.jobSeconds - t.barrierSeconds) * 1000.0);
        for (std::size_t k = 0; k < busy.size(); ++k)
            busy[k].push_back(t.busySeconds[k] * 1000.0);
        // Progress is shown on the first frame, on every 20th and on the last; the "\r" rewrites
        // the same line each time.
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
    // Frames per second come from the median frame, and a zero median gives 0 rather than a
    // division by zero; a 4 ms median gives 250.
    return t.frame.median > 0 ? 1000.0 / t.frame.median : 0.0;
}

int frames(std::int64_t count, std::int64_t stepsPerFrame, bool json, const Options& options)
{
    FrameTimes t = timeFrames(count, stepsPerFrame, options);
    if (json) {
        std::printf("{\"frames\": %lld, \"steps_per_frame\": %lld, \"width\": %d, \"height\": %d, \"isa\": \"%s\", "
                    "\"threads\": %d, ",
                    static_cast<long long>(count), static_cast<long long>(stepsPerFrame), options.width, options.height,
                    options.path->name, t.threads);
        // The three whole-frame series print in the same order, and with the same key pattern, as
        // in the table below.
        for (auto [name, s] : {std::pair{"frame", t.frame}, {"objects", t.objects}, {"bands", t.bands}})
            std::printf("\"%s_ms_median\": %.4f, \"%s_ms_min\": %.4f, \"%s_ms_max\": %.4f, ", name, s.median, name,
                        s.min, name, s.max);
        std::printf("\"busy_ms_median\": [");
        for (std::size_t k = 0; k < t.busy.size(); ++k)
            std::printf("%s%.4f", k ? ", " : "", t.busy[k].median);
        std::printf("], \"fps\": %.1f}\n", framesPerSecond(t));
        return 0;
    }
    std::printf("%lld frames of %dx%d, %lld update steps between frames, %s pixel loop, %d threads\n",
                static_cast<long long>(count), options.width, options.height, static_cast<long long>(stepsPerFrame),
                options.path->name, t.threads);
    std::printf("%-10s %10s %10s %10s\n", "ms", "median", "min", "max");
    for (auto [name, s] : {std::pair{"frame", t.frame}, {"objects", t.objects}, {"bands", t.bands}})
        std::printf("%-10s %10.3f %10.3f %10.3f\n", name, s.median, s.min, s.max);
    for (std::size_t k = 0; k < t.busy.size(); ++k)
        std::printf("busy %-5zu %10.3f %10.3f %10.3f\n", k, t.busy[k].median, t.busy[k].min, t.busy[k].max);
    std::printf("fps (median frame): %.1f\n", framesPerSecond(t));
    return 0;
}

// The thread counts a scaling run tries: 1, 2, 4 ... below the CPUs the
// process may use, and that number.
std::vector<int> scalingCounts()
{
    std::vector<int> counts;
    // The CPU count is capped at kMaxThreads, the same limit that --threads has.
    const int cpus = std::min<int>(usableCpuCount(), kMaxThreads);
    // Doubling stops before cpus, and cpus itself is then added: 6 CPUs give 1, 2, 4, 6, 8 give 1,
    // 2, 4, 8, and 1 gives just 1.
    for (int n = 1; n < cpus; n *= 2)
        counts.push_back(n);
    counts.push_back(cpus);
    return counts;
}

// Every pixel loop the CPU runs, at every thread count of scalingCounts:
// a row each, then frames per second on one thread and on all with the
// fastest loop, and their ratio.
int scaling(std::int64_t count, bool json, Options options)
{
    struct Row {
        const PixelLoop* path;
        FrameTimes times;
        double speedUp;
    };
    std::vector<Row> rows;
    // The table is walked from its end, so the first row belongs to the last available loop at one
    // thread, and the summary below reports that loop.
    for (auto path = pixelLoops().rbegin(); path != pixelLoops().rend(); ++path) {
        if (!path->available())
            continue;
        options.path = &*path;
        double one = 0;
        for (int threads : scalingCounts()) {
            options.threads = threads;
            FrameTimes t = timeFrames(count, 1, options);
            // scalingCounts always starts with 1, so `one` is set before any other count of the
            // same loop uses it.
            if (threads == 1)
                one = t.frame.median;
            // The speed-up is relative to the same loop's one-thread median; 10 ms at one thread
            // and 4 ms here gives 2.5.
            rows.push_back({&*path, t, t.frame.median > 0 ? one / t.frame.median : 0.0});
        }
    }
    const Row& fastestOne = rows.front();
    const Row* fastestAll = &rows.front();
    // Rows of one loop are in increasing thread count, so the last match is that loop at the most
    // threads.
    for (const Row& r : rows)
        if (r.path == fastestOne.path)
            fastestAll = &r;
    // The ratio is 0 when the one-thread rate is 0, rather than a division by zero.
    const double ratio = framesPerSecond(fastestOne.times) > 0
                             ? framesPerSecond(fastestAll->times) / framesPerSecond(fastestOne.times)
                             : 0.0;

    if (json) {
        std::printf("{\"frames\": %lld, \"width\": %d, \"height\": %d, \"cpus\": %d, \"runs\": [",
                    static_cast<long long>(count), options.width, options.height, usableCpuCount());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const Row& r = rows[i];
            std::printf("%s\n  {\"isa\": \"%s\", \"threads\": %d, \"frame_ms_median\": %.4f, "
                        "\"objects_ms_median\": %.4f, \"bands_ms_median\": %.4f, \"fps\": %.1f, \"speed_up\": %.3f}",
                        i ? "," : "", r.path->name, r.times.threads, r.times.frame.median, r.times.objects.median,
                        r.times.bands.median, framesPerSecond(r.times), r.speedUp);
        }
        std::printf("],\n \"isa\": \"%s\", \"fps_one_thread\": %.1f, \"fps_all_threads\": %.1f, "
                    "\"all_threads\": %d, \"ratio\": %.3f}\n",
                    fastestOne.path->name, framesPerSecond(fastestOne.times), framesPerSecond(fastestAll->times),
                    fastestAll->times.threads, ratio);
        return 0;
    }
    std::printf("%lld frames of %dx%d for each pixel loop and thread count (%d CPUs usable); ms a frame:\n",
                static_cast<long long>(count), options.width, options.height, usableCpuCount());
    std::printf("%-8s %7s %9s %9s %9s %9s %9s\n", "loop", "threads", "frame", "objects", "bands", "fps", "speed-up");
    for (const Row& r : rows)
        std::printf("%-8s %7d %9.3f %9.3f %9.3f %9.1f %8.2fx\n", r.path->name, r.times.threads, r.times.frame.median,
                    r.times.objects.median, r.times.bands.median, framesPerSecond(r.times), r.speedUp);
    std::printf("one thread, %s: %.1f frames per second\n", fastestOne.path->name, framesPerSecond(fastestOne.times));
    std::printf("%d threads, %s: %.1f frames per second, %.2f times one thread\n", fastestAll->times.threads,
                fastestAll->path->name, framesPerSecond(fastestAll->times), ratio);
    return 0;
}

// One thread's frame, stage by stage (tools/frame_profile.h), for `count`
// frames spread evenly over one turn of the camera: the median of each
// stage, the conversion into a 32-bit display layout beside them, and the
// frames' rows by the length of their spans.
int profile(std::int64_t count, bool json, Options options)
{
    constexpr std::int64_t kTurn = 900; // update steps in one turn of the camera
    // Profiling always uses one thread, and --threads is refused for this command.
    options.threads = 1;
    Demo demo = startDemo(options);
    PixelBuffer& colour = *demo.colour;
    const std::size_t cells = static_cast<std::size_t>(colour.width) * static_cast<std::size_t>(colour.height);
    std::vector<std::uint32_t> display(cells);
    const LockedBackBuffer output{display.data(), colour.width * 4, 4, chooseRowConverter(32, 0xFF0000, 0xFF00, 0xFF),
                                  colour.width, colour.height};

    // The pointer to a member of StageTimes lets one loop copy each stage's time from a profile
    // into its own series.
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
    // The nanosecond figures are summed weighted by rows, so dividing by the total rows later
    // gives a mean over all rows of all frames.
    double setUpNs[kSpanLengthClasses] = {}, pixelNs[kSpanLengthClasses] = {};

    // For example, 100 frames gives 9 steps between frames; any count above 900 gives 1 step each,
    // so those frames run past one turn.
    const std::int64_t stepsPerFrame = std::max<std::int64_t>(1, kTurn / count);
    for (std::int64_t i = 0; i < count; ++i) {
        if (i > 0)
            advance(demo, stepsPerFrame);
        const FrameProfile p = profileFrame(*demo.scene, *demo.camera, colour, *options.path);
        for (Stage& stage : stages)
            stage.series.push_back(p.ms.*stage.ms);
        auto start = std::chrono::steady_clock::now();
        // The conversion is timed on its own, outside profileFrame, over all rows of the frame
        // just profiled.
        convertRows(output, colour.cells, 0, colour.height);
        conversion.push_back(millisecondsSince(start));
        for (int k = 0; k < kSpanLengthClasses; ++k) {
            sums.spans[k].rows += p.spans[k].rows;
            sums.spans[k].pixels += p.spans[k].pixels;
            // The per-row figure times the rows gives the class's total for the frame: 10 rows at
            // 50 ns and then 30 rows at 30 ns sum to 1400 over 40 rows, so 35 ns a row.
            setUpNs[k] += p.spans[k].setUpNanoseconds * static_cast<double>(p.spans[k].rows);
            pixelNs[k] += p.spans[k].pixelNanoseconds * static_cast<double>(p.spans[k].rows);
        }
    }

    // The total is the sum of the stage medians plus the conversion median, not the median of
    // whole frames.
    double total = summarise(conversion).median;
    for (const Stage& stage : stages)
        total += summarise(stage.series).median;
    const double frames = static_cast<double>(count);
    if (json) {
        std::printf("{\"frames\": %lld, \"width\": %d, \"height\": %d, \"isa\": \"%s\", ", static_cast<long long>(count),
                    colour.width, colour.height, options.path->name);
        for (const Stage& stage : stages)
            std::printf("\"%s_ms_median\": %.4f, ", stage.key, summarise(stage.series).median);
        std::printf("\"conversion_ms_median\": %.4f, \"total_ms\": %.4f, \"spans\": [", summarise(conversion).median, total);
        for (int k = 0; k < kSpanLengthClasses; ++k) {
            const SpanLengthClass& c = sums.spans[k];
            // Rows and pixels are printed as averages per frame; classes with no rows print 0 ns
            // instead of dividing by zero.
            const double rows = static_cast<double>(c.rows);
            std::printf("%s{\"shortest\": %d, \"longest\": %d, \"rows\": %.1f, \"pixels\": %.1f, "
                        "\"set_up_ns_per_row\": %.2f, \"pixels_ns_per_row\": %.2f}",
                        k ? ", " : "", c.shortest, c.longest, rows / frames, static_cast<double>(c.pixels) / frames,
                        rows > 0 ? setUpNs[k] / rows : 0.0, rows > 0 ? pixelNs[k] / rows : 0.0);
        }
        std::printf("]}\n");
        return 0;
    }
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
        const std::string name =
            std::to_string(c.shortest) + (c.longest > 0 ? "-" + std::to_string(c.longest) : std::string("+"));
        const double perRow = rows > 0 ? pixelNs[k] / rows : 0.0;
        std::printf("  %-9s %8.0f %9.0f %12.1f %12.1f %10.2f\n", name.c_str(), rows / frames,
                    static_cast<double>(c.pixels) / frames, rows > 0 ? setUpNs[k] / rows : 0.0, perRow,
                    c.pixels > 0 ? pixelNs[k] / static_cast<double>(c.pixels) : 0.0);
    }
    return 0;
}

// WxH, each side from 1 to 16384.
void parseSize(const char* text, Options& options)
{
    // Only the first 'x' splits the text, so "640x480x2" leaves "480x2" for the height, which
    // parseCount then refuses.
    const char* x = std::strchr(text, 'x');
    if (!x)
        badArguments("SIZE must be WIDTHxHEIGHT");
    // The width is copied out because parseCount reads up to a NUL, and the text has none before
    // the 'x'.
    std::string width(text, x);
    options.width = static_cast<std::int32_t>(parseCount(width.c_str(), kMaxSide, "WIDTH must be 1 to 16384"));
    options.height = static_cast<std::int32_t>(parseCount(x + 1, kMaxSide, "HEIGHT must be 1 to 16384"));
    // parseCount accepts 0, so zero sides are caught here.
    if (options.width < 1 || options.height < 1)
        badArguments("WIDTH and HEIGHT must be at least 1");
}

const PixelLoop* parsePath(std::string_view name)
{
    // A name not in the table and a loop this CPU lacks get different messages, and both exit with
    // the usage status.
    const PixelLoop* path = findPixelLoop(name);
    if (!path)
        badArguments("ISA must name one of the pixel loops below");
    if (!path->available())
        badArguments("this CPU cannot run that pixel loop");
    return path;
}

} // namespace

int main(int argc, char** argv)
{
    initFloatingPoint();
    reportFailedAllocations();

    constexpr std::int64_t kMaxCount = std::numeric_limits<std::int32_t>::max();
    // The program name is dropped, so args[i] is argv[i + 1] throughout.
    std::vector<std::string_view> args(argv + 1, argv + argc);
    // --help and --version are accepted only on their own.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        printUsage(stdout);
        return 0;
    }
    if (args.size() == 1 && args[0] == "--version") {
        std::printf("tessik-bench %s\n", TESSIK_VERSION); // the project's version, from the build
        return 0;
    }
    if (args.empty())
        badArguments("no command");

    // The command and its own arguments, then the options.
    const std::string_view command = args[0];
    const bool scalingRun = command == "--scaling", profileRun = command == "--profile";
    // `first` is the count of the command and its own arguments, which is also the index of the
    // first option: --shot STEP FILE takes 3 places. 0 marks an unknown command.
    std::size_t first = command == "--shot"                         ? 3
                        : command == "--stats" || command == "--frames" ? 2
                        : scalingRun || profileRun                  ? 1
                                                                    : 0;
    if (first == 0 || args.size() < first)
        badArguments("unknown command or wrong number of arguments");
    Options options;
    std::int64_t stepsPerFrame = 1, scalingFrames = 300, profileFrames = 100;
    bool json = false, stepsGiven = false, sizeGiven = false, pathGiven = false, threadsGiven = false,
         framesGiven = false;
    const bool timing = command == "--frames" || scalingRun || profileRun;
    for (std::size_t i = first; i < args.size(); ++i) {
        // An option that needs a value and comes last has none, and falls through to "unexpected
        // argument".
        const bool hasValue = i + 1 < args.size();
        // Each flag is accepted once; a repeat fails its "not yet given" test and ends in
        // "unexpected argument".
        if (timing && args[i] == "--json" && !json) {
            json = true;
        } else if (command == "--frames" && args[i] == "--steps-per-frame" && !stepsGiven && hasValue) {
            // ++i moves to the value's index in args, and the + 1 turns that into the same
            // string's index in argv.
            stepsPerFrame = parseCount(argv[++i + 1], kMaxCount, "K must be a whole number");
            stepsGiven = true;
        } else if ((scalingRun || profileRun) && args[i] == "--frames" && !framesGiven && hasValue) {
            (scalingRun ? scalingFrames : profileFrames) = parseCount(argv[++i + 1], kMaxCount, "N must be a whole number");
            if ((scalingRun ? scalingFrames : profileFrames) < 1)
                badArguments("N must be at least 1");
            framesGiven = true;
        } else if (args[i] == "--size" && !sizeGiven && hasValue) {
            parseSize(argv[++i + 1], options);
            sizeGiven = true;
        } else if (!scalingRun && !profileRun && args[i] == "--threads" && !threadsGiven && hasValue) {
            options.threads = static_cast<int>(parseCount(argv[++i + 1], kMaxThreads, "THREADS must be 1 to 4096"));
            if (options.threads < 1)
                badArguments("THREADS must be 1 to 4096");
            threadsGiven = true;
        } else if (!scalingRun && args[i] == "--isa" && !pathGiven && hasValue) {
            options.path = parsePath(args[++i]);
            pathGiven = true;
        } else {
            badArguments("unexpected argument");
        }
    }
    if (scalingRun)
        return scaling(scalingFrames, json, options);
    if (profileRun)
        return profile(profileFrames, json, options);

    if (command == "--shot")
        return shot(parseCount(argv[2], kMaxCount, "STEP must be a whole number"), argv[3], options);
    if (command == "--stats")
        return stats(parseCount(argv[2], kMaxCount, "STEP must be a whole number"), options);
    // Only --frames is left here, and its count follows the command.
    std::int64_t count = parseCount(argv[2], kMaxCount, "N must be a whole number");
    if (count < 1)
        badArguments("N must be at least 1");
    return frames(count, stepsPerFrame, json, options);
}
