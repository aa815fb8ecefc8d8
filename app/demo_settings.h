// The demonstration's frame size, title, pacing and number of drawing threads.
#pragma once

#include "runtime/cpus.h"

#include <cstdint>

constexpr std::int32_t kFrameWidth = 640;
constexpr std::int32_t kFrameHeight = 480;
constexpr const char* kDisplayTitle = "Tessik";
constexpr double kUpdateStep = 0.01667; // seconds between update steps, about 60 a second

// The threads that draw each frame: one per CPU the process may use (its
// affinity mask and CPU quota), not per CPU of the machine: more threads
// than that would take turns on the same CPUs.
inline int demoThreadCount()
{
    return usableCpuCount();
}
