// The benchmark's workloads: a frame size and the stretch of the flight that
// each run draws, with the hash of that stretch's frames as the display
// shows them, built in for the standard sizes.
#pragma once

#include "tools/bench_demo.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct Workload {
    std::int32_t width = 0, height = 0;
    std::int64_t frames = 0;        // frames a pass of the stretch draws, the first at step 0
    std::int64_t stepsPerFrame = 1; // update steps between them
    std::optional<std::uint64_t> expectedHash; // of a whole pass; none for a size without built-in hashes
};

std::string workloadName(const Workload& workload); // "640x480"

// 640x480 and 3840x2160.
std::vector<Workload> standardWorkloads();

// The standard workload of that size, or one of as many pixels' worth of
// frames as 640x480's stretch, unvalidated.
Workload workloadOfSize(std::int32_t width, std::int32_t height);

// The fingerprint of a converted frame: every byte of every row.
std::uint64_t imageHash(const LockedBackBuffer& image);

// One pass of a workload's stretch: the flight restarted, each frame drawn,
// converted and cleared as the demo draws it, only the frames timed.
struct Pass {
    double frameSeconds = 0; // the frames' time, the rest (stepping, hashing) not counted
    std::uint64_t hash = 0;  // of every frame as converted
};
Pass drawPass(const Workload& workload, Demo& demo, DisplayImage& display);
