// The frame tool's commands, one file each (tools/<command>_command.cpp).
// Each returns the tool's exit status.
#pragma once

#include "tools/bench_demo.h"

#include <cstdint>
#include <string>

// The frame after `step` update steps as a PNG or PPM picture.
int shotCommand(std::int64_t step, const std::string& path, const Options& options);

// That frame's counters and hash.
int statsCommand(std::int64_t step, const Options& options);

// count frames of the animation timed, stepsPerFrame update steps apart.
int framesCommand(std::int64_t count, std::int64_t stepsPerFrame, bool json, const Options& options);

// Where one thread's frame goes, stage by stage and by span length.
int profileCommand(std::int64_t count, bool json, Options options);

// Every pixel loop at 1, 2, 4 ... threads, for each workload; count frames
// each (0: as many as suit the workload). With a chart path, an SVG chart.
struct ScalingRequest {
    std::int64_t frames = 0;
    bool json = false;
    bool sizeGiven = false; // one workload of options' size instead of the two standard ones
    std::string chartPath;
};
int scalingCommand(const ScalingRequest& request, Options options);

// The standard benchmark: repeated, validated runs on one thread and on all.
struct BenchmarkRequest {
    bool json = false;
    bool sizeGiven = false;
    double seconds = 20;     // each measurement's time
    std::string outputPath;  // where the JSON result goes, besides the table
};
int benchmarkCommand(const BenchmarkRequest& request, const Options& options);

// Two benchmark results side by side.
int compareCommand(const std::string& first, const std::string& second);
