// The instruction sets that vector paths are written for, and whether this
// CPU runs them: the one place that asks the CPU.
#include "runtime/instruction_sets.h"

namespace {

[[maybe_unused]] bool always()
{
    return true;
}

// A new set adds its row here, its name and options to the build
// (CMakeLists.txt), and its lanes (render/lanes.h tells the rest). The
// checks run in this unit, compiled for the baseline CPU, never in the
// units they guard.
#if defined(__x86_64__)
constexpr InstructionSet kSets[] = {
    {"sse2", always}, // part of x86-64
    {"avx2",
     [] {
         __builtin_cpu_init();
         return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
     }},
    {"avx512",
     [] {
         // libgcc's check covers the system too: it asks whether the
         // system saves the mask and 512-bit registers.
         __builtin_cpu_init();
         return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                __builtin_cpu_supports("popcnt");
     }},
};
#elif defined(__aarch64__)
constexpr InstructionSet kSets[] = {
    {"neon", always}, // part of 64-bit ARM
};
#elif defined(__wasm__)
constexpr InstructionSet kSets[] = {
    // An engine compiles a module only if it runs every instruction in it:
    // where the module has loaded, its SIMD128 code runs.
    {"simd128", always},
};
#else
constexpr std::span<const InstructionSet> kSets; // plain code only
#endif

} // namespace

std::span<const InstructionSet> instructionSets()
{
    return kSets;
}

bool runsInstructionSet(std::string_view name)
{
    for (const InstructionSet& set : instructionSets())
        if (name == set.name)
            return set.available();
    return false;
}
