// The instruction sets that vector paths are written for, and whether this
// CPU runs them: the one place that asks the CPU.
#pragma once

#include <span>
#include <string_view>

// An instruction set beyond the processor's baseline, as the build, the
// frame tool's --isa and the tables of paths name it.
struct InstructionSet {
    const char* name;    // "sse2", "avx2", "avx512", "neon", "simd128"
    bool (*available)(); // whether this CPU, and the system, runs its code
};

// The sets of this processor, slowest first, whether the build compiles
// paths for them or not.
std::span<const InstructionSet> instructionSets();

// Whether this CPU runs the set of that name; false for a name of no set.
bool runsInstructionSet(std::string_view name);
