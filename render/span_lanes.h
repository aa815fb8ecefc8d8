// The pixel loop in vector lanes: one body for every instruction set,
// written against the lane primitives of render/lanes.h.
//
// Each lane computes what the scalar loop in span.cpp computes for its
// column, with the same double operations in the same order, the same
// limits before each conversion and the same 32-bit integer arithmetic, so
// the pixels are identical for every input. A step draws L::kPixels pixels.
//
// Included only through render/row_lanes.h by the pixel loops' sources,
// render/pixel_loop_<set>.cpp, each compiled for its instruction set alone.
// Everything here has internal linkage (see render/lanes.h).
#pragma once

#include "render/light.h"
#include "render/span.h"

#include <cstdint>

namespace {

// A span's values, the same along its row, in every lane, and the level it
// samples.
template <class L>
struct SpanLanes {
    typename L::Doubles xl, gInvZ, invZ, gU, gV, gS, u, v, s, one;
    const std::uint32_t* texels;
    std::uint32_t uMask, vMask;
    std::int32_t shift;
};

// Per step: the pixels of `count` columns (1 to L::kPixels) whose numbers
// `column` holds, their cells from `colour` and `depth` on. Returns how
// many were drawn.
template <class L>
[[gnu::always_inline]] inline int drawStep(const SpanLanes<L>& span, typename L::Doubles column, int count,
                                           std::uint32_t* colour, std::uint32_t* depth)
{
    using Doubles = typename L::Doubles;
    using Ints = typename L::Ints;
    using Words = typename L::Words;

    const Doubles e = column - span.xl;
    const Doubles iz = e * span.gInvZ + span.invZ;
    const Words behind = L::load(depth, count);
    // Lanes past count read a depth of 0 and must not count as drawn.
    const int bits = L::atLeast(iz, L::widen(behind)) & ((1 << count) - 1);
    if (bits == 0)
        return 0;
    L::storeWhere(depth, L::narrow(iz), bits, count);

    // Undrawn lanes compute too (NaN, infinities, nothing traps); their
    // results are dropped.
    const Doubles q = span.one / iz;
    const Ints tv = L::round(q * (e * span.gV + span.v), kInt32Low, kInt32High);
    const Ints tu = L::round(q * (e * span.gU + span.u), kInt32Low, kInt32High);
    const Words texel = L::gather(span.texels, (((Words)tv & span.vMask) << span.shift) | ((Words)tu & span.uMask));
    const Ints light = L::round(q * (e * span.gS + span.s), kLightFloor, kFullLight);
    const Words lit = shadeTexel(texel, (Words)light);
    L::storeWhere(colour, lit, bits, count);
    return L::countBits(bits);
}

// Per row: whole steps over the columns xs .. xe, whose cells start at
// colourRow and depthRow, then one step for the columns left over.
template <class L>
[[gnu::always_inline]] inline std::int64_t drawColumns(const SpanLanes<L>& span, std::int32_t xs, std::int32_t xe,
                                                       std::uint32_t* colourRow, std::uint32_t* depthRow)
{
    constexpr int n = L::kPixels;
    const typename L::Doubles stride = L::broadcast(n);
    typename L::Doubles column = L::broadcast(xs) + L::offsets();
    std::int64_t drawn = 0;
    std::int32_t x = xs;
    for (; x <= xe - (n - 1); x += n, column = column + stride, colourRow += n, depthRow += n)
        drawn += drawStep<L>(span, column, n, colourRow, depthRow);
    if (x <= xe)
        drawn += drawStep<L>(span, column, xe - x + 1, colourRow, depthRow);
    return drawn;
}

} // namespace
