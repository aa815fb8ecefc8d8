// What the frame tool's commands share: the demo drawn without a display,
// the options every command takes, and frames timed.
#pragma once

#include "app/demo_settings.h"
#include "display/converters.h"
#include "render/pixel_buffer.h"
#include "render/pixel_loops.h"
#include "render/render_pass.h"
#include "render/render_stats.h"
#include "runtime/cpus.h"
#include "runtime/thread_team.h"
#include "scene/scene.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Options that every drawing command takes.
struct Options {
    std::int32_t width = kFrameWidth, height = kFrameHeight;
    const PixelLoop* path = &fastestPixelLoop();
    int threads = demoThreadCount(); // as many as the demo draws with
};

constexpr std::int64_t kMaxSide = 16384;
constexpr std::int64_t kMaxThreads = 4096;
constexpr std::int64_t kTurn = 900; // update steps in one turn of the camera

// Ends the tool with status 1 after saying why.
[[noreturn]] void fail(const std::string& what);

// The demonstration as its frame loop holds it: the scene just built from
// the generator's first draw, a new camera, and both buffers.
struct Demo {
    std::unique_ptr<Scene> scene;
    std::unique_ptr<SceneObject> camera;
    std::unique_ptr<PixelBuffer> depth;
    std::unique_ptr<PixelBuffer> colour;
    std::unique_ptr<ThreadTeam> team; // draws the frames; of one thread, the caller alone
    Renderer renderer;                // with the team and the chosen pixel loop
};

Demo startDemo(const Options& options);
// Back to the start of the flight: the scene built anew, a new camera.
void restartDemo(Demo& demo);
void advance(Demo& demo, std::int64_t steps);

// The frame after `steps` update steps, drawn into the new, clear buffers.
Demo drawFrameAfter(std::int64_t steps, const Options& options, RenderStats* stats = nullptr);

// A buffer laid out as the demo's 32-bit display, that frames are converted
// into as the demo converts them into its back buffer.
struct DisplayImage {
    std::vector<std::uint32_t> pixels;
    LockedBackBuffer output;
};
std::unique_ptr<DisplayImage> createDisplayImage(std::int32_t width, std::int32_t height);

// Median, smallest and largest of a series of milliseconds.
struct Summary {
    double median = 0, min = 0, max = 0;
};
Summary summarise(std::vector<double> ms);

// To `digits` decimals, so that JSON shows no binary noise (0.1 + 0.2).
double rounded(double value, int digits);

double millisecondsSince(std::chrono::steady_clock::time_point start);

// What timing a run of frames found, in milliseconds a frame: the whole
// frame (drawn, converted into a 32-bit display layout and cleared, one job
// for the team), its first phase (objects: visibility, vertices, faces) and
// its second (tiles drawn, converted and cleared), and each thread's time
// spent on tasks.
struct FrameTimes {
    int threads = 0;
    Summary frame, objects, bands;
    std::vector<Summary> busy; // per thread
};

// Times count frames of the animation as the frame loop draws them, with
// stepsPerFrame update steps between frames (not timed).
FrameTimes timeFrames(std::int64_t count, std::int64_t stepsPerFrame, const Options& options);

double framesPerSecond(const FrameTimes& t);

// The thread counts a scaling run tries: 1, 2, 4 ... below the CPUs the
// process may use, and that number.
std::vector<int> scalingCounts();
