// The row level's hand-over and the pixel loop: rows walked down a triangle's
// edges, each row's span, and the scalar reference loops.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

// One row's span, as the rasterizer's row level computes it: its columns,
// the left edge, and how each value changes per column. Every column's
// values are formed from these alone, never from the column before, so a
// loop may draw the columns in any grouping and get the same pixels.
struct Span {
    std::int32_t xs, xe; // first and last column, inside the row (none if xe < xs)
    double xl;           // the unrounded left edge: column x lies e = x - xl from it
    double gInvZ;        // change of 1/z per column
    float invZ;          // 1/z on the left edge
    float gU, gV, gS;    // change per column of u/z, v/z and shade/z
    float u, v, s;       // u/z, v/z and shade/z on the left edge
};

// The mip level a span samples. Texel (c, r) is
// texels[(r & vMask) << widthLog2 | (c & uMask)], so any c and r wrap
// around the level.
struct SpanLevel {
    const std::uint32_t* texels;
    std::uint32_t uMask;   // level width - 1
    std::uint32_t vMask;   // level height - 1
    std::int32_t widthLog2;
};

constexpr double kInt32Low = std::numeric_limits<std::int32_t>::min();
constexpr double kInt32High = std::numeric_limits<std::int32_t>::max();

// Rounds r to the nearest integer, ties to even, after limiting it to
// [lo, hi] (whole numbers inside the 32-bit range), so that the conversion
// is defined whatever r holds; NaN gives lo. Within the limits the result is
// the plain rounded value.
inline std::int32_t roundWithin(double r, double lo, double hi)
{
    r = r > lo ? r : lo; // written so that NaN takes lo
    r = r < hi ? r : hi;
    return static_cast<std::int32_t>(std::lrint(r));
}

// Draws the span's pixels into one row of the colour buffer and the same
// row of the depth buffer, whose cells for columns xs..xe start at
// colourRow and depthRow: a column whose 1/z is at least its depth cell's
// (NaN never is) takes that 1/z and the light-scaled texel. Touches only
// those cells. Returns the number of pixels drawn.
// Texels are scaled as shadeTexel in render/light.h scales them. The
// reference pixel loop, one pixel at a time in plain C++; the vector loops
// give exactly its pixels.
std::int64_t drawSpanScalar(const Span& span, const SpanLevel& level, std::uint32_t* colourRow,
                            std::uint32_t* depthRow);

// One row of a triangle's half as the edge walk leaves it: the edges, and
// the four values divided by depth on the left edge and as differences
// right minus left, all unrounded floats. The walk carries the same record
// from row to row (render/rasterizer.h), and the row loops set up each
// row's span from it.
struct WalkedRow {
    float xl, xr;            // the left and right edge's x
    float invZ, u, v, s;     // 1/z, u/z, v/z and shade/z on the left edge
    float dInvZ, dU, dV, dS; // their differences right minus left
};

// A walked row is ten floats and nothing else, so the vector row loops can
// take one value of several rows into lanes, rows kWalkedRowFloats apart.
constexpr std::size_t kWalkedRowFloats = sizeof(WalkedRow) / sizeof(float);
static_assert(kWalkedRowFloats == 10 && alignof(WalkedRow) == alignof(float));

// Rows of a triangle, up to kRows at a time, for the row loops. Vector lanes
// set up several rows' spans at once; the rows need not follow one another.
struct RowBatch {
    // A multiple of every instruction set's kPixels (render/lanes.h). Most
    // of the demo's triangles have fewer rows, so most send one batch: each
    // batch costs a call and the row loop's start.
    static constexpr int kRows = 16;
    int count = 0;
    std::int32_t y[kRows] = {};
    WalkedRow row[kRows] = {};
};

// Where a batch's rows are drawn and what they sample: the cells of a
// rectangle of the frame, the whole buffer or a tile's storage, rows
// `pitch` cells apart, the cell of column x and row y at
// colour[(y - originY) * pitch + (x - originX)] (and likewise in depth).
// Only the columns x0 .. x1 - 1 are drawn; the rows are the batch's.
struct RowTarget {
    std::uint32_t* colour;
    std::uint32_t* depth; // floats, kept as their bits
    std::int32_t pitch;
    std::int32_t originX, originY;
    std::int32_t x0, x1;
    SpanLevel level;
};

// Where the cell of column x and row y lies in the target's cells: at
// y * pitch + x - cellOrigin(t).
inline std::ptrdiff_t cellOrigin(const RowTarget& t)
{
    return static_cast<std::ptrdiff_t>(t.originY) * t.pitch + t.originX;
}

// The first and last column of a row whose edges lie at xl and xr: the
// nearest columns inside the edges by 0.499 of a column, a float like the
// edges (a column centre that lies exactly on an edge belongs to the row),
// cut to the row's width.
constexpr float kSpanOffset = 0.499f;

// The columns a walked row's span covers: the nearest columns inside its
// edges by kSpanOffset, cut to the columns x0 .. x1 - 1 (none if xe < xs).
// A span cut to a tile's columns is the part in the tile of the span cut to
// the buffer's: every column's values come from the span, not from where it
// was cut.
struct SpanColumns {
    std::int32_t xs, xe;
};
SpanColumns spanColumns(const WalkedRow& row, std::int32_t x0, std::int32_t x1);

// Sets up the span of every row of the batch and draws its pixels: row i's
// columns from its edges, then h = 1 / (xr - xl) in double from the
// unrounded edges and the gradients h times each difference, gInvZ kept in
// double and the others rounded to floats. Returns the pixels drawn.
using DrawRows = std::int64_t (*)(const RowBatch& rows, const RowTarget& target);

// The reference, one row at a time in plain C++; the vector row loops set
// up and draw exactly its spans.
std::int64_t drawRowsScalar(const RowBatch& rows, const RowTarget& target);

// The vector loops and the table of loops: render/pixel_loops.h.
