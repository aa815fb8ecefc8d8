// The table of pixel loops.
#include "render/pixel_loops.h"

#include "runtime/instruction_sets.h"

namespace {

bool always()
{
    return true;
}

// Whether the CPU runs the named set, asked in runtime/, which is compiled
// for the baseline CPU, never in the sources it guards.
template <const char* set>
bool runs()
{
    return runsInstructionSet(set);
}

[[maybe_unused]] constexpr char kSse2[] = "sse2", kAvx2[] = "avx2", kAvx512[] = "avx512", kNeon[] = "neon",
               kSimd128[] = "simd128";

// Slowest first: the scalar reference, then the sets the build has
// (CMakeLists.txt defines TESSIK_HAS_<SET> for each).
constexpr PixelLoop kPixelLoops[] = {
    {"scalar", drawRowsScalar, always},
#if TESSIK_HAS_SSE2
    {kSse2, drawRowsSse2, runs<kSse2>},
#endif
#if TESSIK_HAS_AVX2
    {kAvx2, drawRowsAvx2, runs<kAvx2>},
#endif
#if TESSIK_HAS_AVX512
    {kAvx512, drawRowsAvx512, runs<kAvx512>},
#endif
#if TESSIK_HAS_NEON
    {kNeon, drawRowsNeon, runs<kNeon>},
#endif
#if TESSIK_HAS_SIMD128
    {kSimd128, drawRowsSimd128, runs<kSimd128>},
#endif
};

} // namespace

std::span<const PixelLoop> pixelLoops()
{
    return kPixelLoops;
}

const PixelLoop& scalarPixelLoop()
{
    return kPixelLoops[0];
}

const PixelLoop& fastestPixelLoop()
{
    static const PixelLoop& fastest = []() -> const PixelLoop& {
        const PixelLoop* best = &kPixelLoops[0];
        for (const PixelLoop& loop : kPixelLoops)
            if (loop.available())
                best = &loop;
        return *best;
    }();
    return fastest;
}

const PixelLoop* findPixelLoop(std::string_view name)
{
    for (const PixelLoop& loop : kPixelLoops)
        if (name == loop.name)
            return &loop;
    return nullptr;
}
