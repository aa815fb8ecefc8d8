// Where one thread's frame goes: the frame drawn stage by stage with a
// renderer and timed, for the frame tool's --profile.
#pragma once

#include <cstdint>

struct PixelBuffer;
struct PixelLoop;
struct Scene;
struct SceneObject;

// Milliseconds of one frame's stages on one thread.
struct StageTimes {
    double visibility = 0; // bounding spheres tested; each visible object's view
    double vertices = 0;   // every vertex of the visible objects transformed and lit
    double faces = 0;      // faces projected, dropped or given their mip level
    double triangles = 0;  // corners ordered, both halves set up, sorted into bands
    double walk = 0;       // edges walked down, rows handed over in batches
    double rowSetUp = 0;   // each row's span: its columns and gradients
    double pixels = 0;     // the pixel loop
    double clear = 0;      // both buffers zeroed
};

// The rows of a frame whose spans are from `shortest` to `longest` pixels
// long (longest 0: no limit), and what they cost on clear buffers.
struct SpanLengthClass {
    std::int32_t shortest, longest;
    std::int64_t rows = 0;       // in the frame
    std::int64_t pixels = 0;     // their pixels together
    double setUpNanoseconds = 0; // a row's span set up
    double pixelNanoseconds = 0; // a row's pixels drawn
};

constexpr int kSpanLengthClasses = 4; // 1-3, 4-8, 9-16 and 17 pixels or more

struct FrameProfile {
    StageTimes ms;
    SpanLengthClass spans[kSpanLengthClasses] = {{1, 3}, {4, 8}, {9, 16}, {17, 0}};
};

// The frame of the scene as the camera sees it, drawn on the calling thread
// with the pixel loop once ending after each stage (the fastest of a few
// runs each), and each stage's time the difference from the one before it;
// then the frame's rows by the length of their spans, each class drawn
// alone. The colour buffer and its depth buffer must be clear and are left
// clear.
FrameProfile profileFrame(Scene& scene, const SceneObject& camera, PixelBuffer& colour, const PixelLoop& loop);
