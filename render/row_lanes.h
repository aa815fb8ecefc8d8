// The row set-up in vector lanes: the spans of several rows at once, one row
// per lane, written once for every instruction set against the lane
// primitives of render/lanes.h.
//
// Each lane computes what the scalar setUpSpan in span.cpp computes for its
// row, with the same double operations, limits and roundings, so the spans
// are identical for every input. Included only by the pixel loops'
// sources, render/pixel_loop_<set>.cpp, after their set's lanes header;
// everything here has internal linkage (see render/lanes.h).
#pragma once

#include "render/span.h"
#include "render/span_lanes.h"

#include <cstddef>
#include <cstdint>

namespace {

// The spans of a batch's rows, one array per value: each row's first and
// last column, its unrounded left edge and the gradients along it, as the
// scalar setUpSpan makes them.
struct BatchSpans {
    std::int32_t xs[RowBatch::kRows], xe[RowBatch::kRows];
    double xl[RowBatch::kRows], gInvZ[RowBatch::kRows];
    float gU[RowBatch::kRows], gV[RowBatch::kRows], gS[RowBatch::kRows];
};

// The lanes of one step, whole, into to[0 .. L::kPixels - 1].
template <class L, class Lanes, class T>
void storeLanes(T* to, Lanes lanes)
{
    static_assert(sizeof lanes == L::kPixels * sizeof(T));
    __builtin_memcpy(to, &lanes, sizeof lanes);
}

// A step's doubles in two registers, one after the other: stored register
// by register, as copying the pair whole makes the compiler take it apart.
template <class L, class Half>
void storeLanes(double* to, DoublePair<Half> lanes)
{
    static_assert(sizeof lanes == L::kPixels * sizeof(double));
    __builtin_memcpy(to, &lanes.lo, sizeof lanes.lo);
    __builtin_memcpy(to + sizeof lanes.lo / sizeof(double), &lanes.hi, sizeof lanes.hi);
}

// The spans of rows 0 .. rows.count - 1, L::kPixels rows a step, one row
// per lane (the lanes past the count compute whatever their rows hold), cut
// to the columns x0 .. x1 - 1. A row with no column there gets xs > xe.
template <class L>
void setUpSpans(const RowBatch& rows, std::int32_t x0, std::int32_t x1, BatchSpans& spans)
{
    static_assert(RowBatch::kRows % L::kPixels == 0, "a batch is a whole number of steps");
    using Doubles = typename L::Doubles;
    using Ints = typename L::Ints;
    using Words = typename L::Words;
    const Doubles offset = L::broadcast(kSpanOffset), one = L::broadcast(1.0);
    for (int r = 0; r < rows.count; r += L::kPixels) {
        // The steps' rows' edges and differences, one row per lane.
        Words edges[2], across[4];
        L::loadTransposed(&rows.row[r].xl, kWalkedRowFloats, edges);
        L::loadTransposed(&rows.row[r].dInvZ, kWalkedRowFloats, across);

        const Doubles xl = L::widen(edges[0]), xr = L::widen(edges[1]);
        Ints xs = L::round(xl + offset, x0 - 1.0, x1);
        Ints xe = L::round(xr - offset, x0 - 1.0, x1);
        xe = xe >= x1 ? x1 - 1 : xe;
        xs = xs < x0 ? x0 : xs;

        // From the unrounded edges, as in the scalar set-up.
        const Doubles h = one / (xr - xl);
        storeLanes<L>(spans.xs + r, xs);
        storeLanes<L>(spans.xe + r, xe);
        storeLanes<L>(spans.xl + r, xl);
        storeLanes<L>(spans.gInvZ + r, h * L::widen(across[0]));
        storeLanes<L>(spans.gU + r, L::narrow(h * L::widen(across[1])));
        storeLanes<L>(spans.gV + r, L::narrow(h * L::widen(across[2])));
        storeLanes<L>(spans.gS + r, L::narrow(h * L::widen(across[3])));
    }
}

// Row i's span, its values in every lane.
template <class L>
SpanLanes<L> spanLanes(const RowBatch& rows, const BatchSpans& spans, int i, const SpanLevel& level)
{
    const WalkedRow& row = rows.row[i];
    return {L::broadcast(spans.xl[i]), L::broadcast(spans.gInvZ[i]), L::broadcast(row.invZ),
            L::broadcast(spans.gU[i]), L::broadcast(spans.gV[i]),    L::broadcast(spans.gS[i]),
            L::broadcast(row.u),       L::broadcast(row.v),          L::broadcast(row.s),
            L::broadcast(1.0),         level.texels,                 level.uMask,
            level.vMask,               level.widthLog2};
}

// Per batch: the rows' spans set up together, then each span's pixels, in
// lanes, or one at a time for spans of up to L::kShortSpan pixels, where a
// set's partial step costs more than the pixels do alone.
template <class L>
std::int64_t drawRowsLanes(const RowBatch& rows, const RowTarget& target)
{
    // Copied to locals, as in the scalar loop: the pixels' stores could
    // otherwise alias the records, and their fields would be read anew for
    // every row.
    const RowTarget t = target;
    const int count = rows.count;
    const std::ptrdiff_t origin = cellOrigin(t);
    BatchSpans spans;
    setUpSpans<L>(rows, t.x0, t.x1, spans);
    std::int64_t drawn = 0;
    for (int i = 0; i < count; ++i) {
        const std::int32_t xs = spans.xs[i], xe = spans.xe[i];
        if (xs > xe)
            continue;
        const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(rows.y[i]) * t.pitch + xs - origin;
        std::uint32_t* const colour = t.colour + at;
        std::uint32_t* const depth = t.depth + at;
        if (xe - xs < L::kShortSpan) {
            const WalkedRow& r = rows.row[i];
            const Span span{xs,           xe,           spans.xl[i], spans.gInvZ[i], r.invZ, spans.gU[i],
                            spans.gV[i], spans.gS[i], r.u,         r.v,            r.s};
            drawn += drawSpanScalar(span, t.level, colour, depth);
        } else {
            drawn += drawColumns<L>(spanLanes<L>(rows, spans, i, t.level), xs, xe, colour, depth);
        }
    }
    return drawn;
}

} // namespace
