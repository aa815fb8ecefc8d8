// The triangle rasterizer: rows, spans, the 1/z depth test, texels and light.
#include "render/rasterizer.h"

#include "render/pixel_buffer.h"
#include "render/pixel_loops.h"
#include "runtime/floating_point.h"
#include "texture/texture.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

// Precision: the edges' working state is kept in floats; each value is
// formed in double from floats and rounded once with roundToFloat, which the
// optimiser cannot skip. Along a span, 1/z and the column offset are double
// (render/span.h).

namespace {

// Offsets from a corner's y to the first and last rows of a half. With ties
// rounding to the even row, an offset of exactly 0.5 would start or end a
// half on a corner lying on a row's centre or skip that row, depending on
// the row's parity; 0.499 makes the upper half include such a row whatever
// its parity. The lower half keeps 0.5, so a middle corner on the centre of
// an even row draws that row in both halves, of an odd row in the upper
// half only.
constexpr double kUpperRowOffset = 0.499;
constexpr double kLowerRowOffset = 0.5;

// The four values interpolated across a triangle, each divided by depth.
struct Attributes {
    float invZ, uOverZ, vOverZ, shadeOverZ;
};

Attributes attributesOf(const ScreenCorner& c)
{
    return {c.invZ, c.uOverZ, c.vOverZ, c.shadeOverZ};
}

// `a` advanced by f steps of `slope`, each value rounded to a float.
Attributes advance(const Attributes& a, double f, const Attributes& slope)
{
    return {roundToFloat(a.invZ + f * slope.invZ), roundToFloat(a.uOverZ + f * slope.uOverZ),
            roundToFloat(a.vOverZ + f * slope.vOverZ),
            roundToFloat(a.shadeOverZ + f * slope.shadeOverZ)};
}

// How x and the attributes change per row along an edge.
struct EdgeSlope {
    float x;
    Attributes a;
};

EdgeSlope slopeBetween(const ScreenCorner& from, const ScreenCorner& to)
{
    double k = 1.0 / (static_cast<double>(to.y) - from.y);
    return {roundToFloat((static_cast<double>(to.x) - from.x) * k),
            {roundToFloat((static_cast<double>(to.invZ) - from.invZ) * k),
             roundToFloat((static_cast<double>(to.uOverZ) - from.uOverZ) * k),
             roundToFloat((static_cast<double>(to.vOverZ) - from.vOverZ) * k),
             roundToFloat((static_cast<double>(to.shadeOverZ) - from.shadeOverZ) * k)}};
}

// A row of edges x at the left and right, the attributes on the left edge,
// and the attributes on the right edge, as a walked row: the right ones
// become differences right minus left, each a float subtraction.
WalkedRow walkedRow(float xl, float xr, const Attributes& left, const Attributes& right)
{
    return {xl,
            xr,
            left.invZ,
            left.uOverZ,
            left.vOverZ,
            left.shadeOverZ,
            right.invZ - left.invZ,
            right.uOverZ - left.uOverZ,
            right.vOverZ - left.vOverZ,
            right.shadeOverZ - left.shadeOverZ};
}

// Sets up a half whose edges meet at `apex` with slopes `left` and `right`,
// walked from row y0: the edges are moved from the apex's y to y0 (forward
// from a top apex, backward from a bottom one).
HalfEdges setUpHalf(const ScreenCorner& apex, const EdgeSlope& left, const EdgeSlope& right, std::int32_t y0,
                    std::int32_t y1)
{
    double f = y0 - static_cast<double>(apex.y);
    Attributes a = attributesOf(apex);
    HalfEdges h;
    h.y0 = y0;
    h.y1 = y1;
    h.first = walkedRow(roundToFloat(apex.x + f * left.x), roundToFloat(apex.x + f * right.x),
                        advance(a, f, left.a), advance(a, f, right.a));
    h.perRow = walkedRow(left.x, right.x, left.a, right.a);
    return h;
}

// The row after `row`: every value plus its change per row, each one float
// addition, so that each row's values are the sums of the rows before.
void stepRow(WalkedRow& row, const WalkedRow& perRow)
{
    row.xl += perRow.xl;
    row.xr += perRow.xr;
    row.invZ += perRow.invZ;
    row.u += perRow.u;
    row.v += perRow.v;
    row.s += perRow.s;
    row.dInvZ += perRow.dInvZ;
    row.dU += perRow.dU;
    row.dV += perRow.dV;
    row.dS += perRow.dS;
}

// Walks a half's edges down the rows first .. last from `row`, the
// walked row at `first`, as the values of each row come from the row
// before, and hands the rows on in batches, each drawn by drawRows when it
// is full. The rows left in the batch at the end wait for the next half's.
[[gnu::always_inline]] inline std::int64_t walkRows(WalkedRow row, const WalkedRow& perRow, std::int32_t first,
                                                    std::int32_t last, const RowTarget& target, DrawRows drawRows,
                                                    RowBatch& batch)
{
    std::int64_t drawn = 0;
    int n = batch.count; // kept in a register while the walk fills the batch
    for (std::int32_t y = first; y <= last; ++y) {
        batch.y[n] = y;
        batch.row[n] = row;
        if (++n == RowBatch::kRows) {
            batch.count = n;
            drawn += drawRows(batch, target);
            n = 0;
        }
        stepRow(row, perRow);
    }
    batch.count = n;
    return drawn;
}

// The half's rows inside the band: walked down from its first row, the
// rows above the band walked but not handed on.
std::int64_t drawHalf(const HalfEdges& h, const RowTarget& target, DrawRows drawRows, const RowBand& band,
                      RowBatch& batch)
{
    const std::int32_t first = std::max(h.y0, band.first);
    const std::int32_t last = std::min(h.y1, band.end - 1);
    if (last < first)
        return 0;
    WalkedRow row = h.first;
    for (std::int32_t y = h.y0; y < first; ++y)
        stepRow(row, h.perRow);
    return walkRows(row, h.perRow, first, last, target, drawRows, batch);
}

// The corners' indices from top to bottom; ties keep the face's order.
struct Order {
    int t, m, b;
};

Order orderCorners(const std::array<ScreenCorner, 3>& c)
{
    int t = 0;
    if (c[1].y < c[0].y)
        t = 1;
    if (c[2].y < c[t].y)
        t = 2;
    int b = 2;
    if (c[1].y > c[2].y)
        b = 1;
    if (c[0].y > c[b].y)
        b = 0;
    // t and b always differ: when all three rows are equal, t = 0 and b = 2.
    return {t, 3 - t - b, b};
}

struct RowRange {
    std::int32_t y0, y1;
};

// The rows from round(first) to round(last), cut to the buffer's rows.
RowRange rowsWithin(double first, double last, std::int32_t height)
{
    std::int32_t y0 = roundWithin(first, -1.0, height);
    std::int32_t y1 = roundWithin(last, -1.0, height);
    if (y0 < 0)
        y0 = 0;
    if (y1 >= height)
        y1 = height - 1;
    return {y0, y1};
}

bool isPowerOfTwo(std::int32_t n)
{
    return n > 0 && std::has_single_bit(static_cast<std::uint32_t>(n));
}

} // namespace

bool setUpTriangle(const std::array<ScreenCorner, 3>& corners, const Texture& level, const PixelBuffer& colour,
                   PreparedTriangle& triangle)
{
    // Texel lookups wrap with masks and find rows by shifting.
    if (!level.texels || !isPowerOfTwo(level.width) || !isPowerOfTwo(level.height) || level.widthLog2 < 0 ||
        level.widthLog2 > 30 || level.width != (1 << level.widthLog2))
        return false;
    triangle.level = {level.texels, static_cast<std::uint32_t>(level.width - 1),
                      static_cast<std::uint32_t>(level.height - 1), level.widthLog2};
    const std::int32_t height = colour.height;

    // Per triangle: order the corners, then the slopes of the three edges.
    Order o = orderCorners(corners);
    const ScreenCorner& top = corners[o.t];
    const ScreenCorner& mid = corners[o.m];
    const ScreenCorner& bottom = corners[o.b];
    EdgeSlope longEdge = slopeBetween(top, bottom);

    triangle.upper.y0 = 0;
    triangle.upper.y1 = -1;
    if (mid.y > top.y) {
        EdgeSlope shortEdge = slopeBetween(top, mid);
        // Going down from the top corner, the edge with the smaller slope is
        // on the left.
        bool longLeft = !(shortEdge.x < longEdge.x);
        auto [y0, y1] = rowsWithin(top.y + kUpperRowOffset, mid.y - kUpperRowOffset, height);
        triangle.upper = longLeft ? setUpHalf(top, longEdge, shortEdge, y0, y1)
                                  : setUpHalf(top, shortEdge, longEdge, y0, y1);
    }

    // The lower half is set up afresh from the corners, not continued from
    // the upper one.
    triangle.lower.y0 = 0;
    triangle.lower.y1 = -1;
    if (bottom.y > mid.y) {
        EdgeSlope shortEdge = slopeBetween(mid, bottom);
        // Going up from the bottom corner, the edge with the larger slope is
        // on the left.
        bool longLeft = !(shortEdge.x > longEdge.x);
        auto [y0, y1] = rowsWithin(mid.y + kLowerRowOffset, bottom.y - kLowerRowOffset, height);
        triangle.lower = longLeft ? setUpHalf(bottom, longEdge, shortEdge, y0, y1)
                                  : setUpHalf(bottom, shortEdge, longEdge, y0, y1);
    }
    return triangle.upper.y0 <= triangle.upper.y1 || triangle.lower.y0 <= triangle.lower.y1;
}

std::int64_t drawTriangle(const PreparedTriangle& triangle, PixelBuffer& colour, RowBand band, DrawRows drawRows,
                          RowBatch& batch)
{
    const PixelBuffer* depth = colour.depthBuffer;
    if (!depth || depth->width != colour.width || depth->height != colour.height)
        return 0;
    const RowTarget target{colour.cells, depth->cells, colour.width, 0, 0, 0, colour.width, triangle.level};
    // The rows of both halves, so that fewer batches go out part-filled.
    batch.count = 0;
    std::int64_t drawn = drawHalf(triangle.upper, target, drawRows, band, batch) +
                         drawHalf(triangle.lower, target, drawRows, band, batch);
    if (batch.count > 0)
        drawn += drawRows(batch, target);
    return drawn;
}

std::int64_t drawTriangle(const PreparedTriangle& triangle, PixelBuffer& colour, RowBand band)
{
    RowBatch batch;
    return drawTriangle(triangle, colour, band, fastestPixelLoop().drawRows, batch);
}

BandRange bandsOf(const PreparedTriangle& t, const BandRows& rows)
{
    const bool upper = t.upper.y0 <= t.upper.y1, lower = t.lower.y0 <= t.lower.y1;
    if (!upper && !lower)
        return {0, -1};
    const std::int32_t first = upper ? t.upper.y0 : t.lower.y0;
    const std::int32_t last = lower ? t.lower.y1 : t.upper.y1;
    return {rows.bandOf[first], rows.bandOf[last]};
}

namespace {

// The columns a half's spans may reach in its rows first .. last, cut to
// the buffer, from its edges as straight lines: at least every column the
// walk gives them. A walked edge is a sum of floats, one addition a row,
// each off by at most half a unit in the last place of the sum, so it
// strays from the line by at most that many halves; kSpanOffset and the
// rounding of the span's ends add a column on each side.
void addColumns(const HalfEdges& h, std::int32_t first, std::int32_t last, std::int32_t width, SpanColumns& c)
{
    const double steps[] = {static_cast<double>(first - h.y0), static_cast<double>(last - h.y0)};
    double lo = std::numeric_limits<double>::infinity(), hi = -lo, largest = 0;
    for (double k : steps) {
        const double xl = h.first.xl + k * static_cast<double>(h.perRow.xl);
        const double xr = h.first.xr + k * static_cast<double>(h.perRow.xr);
        lo = std::min(lo, xl);
        hi = std::max(hi, xr);
        largest = std::max({largest, std::fabs(xl), std::fabs(xr)});
    }
    // A float's unit in the last place is at most 2^-23 of its size.
    const double stray = (steps[1] + 1.0) * (largest + 1.0) * 0x1p-23 + 2.0;
    if (!(lo - stray < width) || !(hi + stray >= 0.0)) {
        if (lo == lo && hi == hi) // both real: the spans lie outside the buffer
            return;
        lo = 0.0; // an edge that is not a number: any column, as far as binning goes
        hi = width;
    }
    c.xs = std::min(c.xs, roundWithin(std::floor(lo - stray), 0.0, width - 1.0));
    c.xe = std::max(c.xe, roundWithin(std::ceil(hi + stray), 0.0, width - 1.0));
}

// Walks a half down as far as its last band's first row, noting where it
// stands at its first row in each band after the triangle's first and, with
// `columns`, the columns its spans may reach in each band.
void walkHalfIntoBands(const HalfEdges& h, WalkedRow BandStart::*half, std::int32_t width, const BandRows& rows,
                       std::int32_t firstBand, SpanColumns* columns, BandStart* starts)
{
    if (h.y1 < h.y0)
        return;
    WalkedRow row = h.first;
    for (std::int32_t y = h.y0, band = rows.bandOf[h.y0];; ++band) {
        if (band > firstBand)
            starts[band - firstBand - 1].*half = row;
        const std::int32_t next = rows.firstRow[band + 1];
        if (columns)
            addColumns(h, y, std::min(h.y1, next - 1), width, columns[band - firstBand]);
        if (next > h.y1)
            break;
        for (; y < next; ++y)
            stepRow(row, h.perRow);
    }
}

} // namespace

void walkIntoBands(const PreparedTriangle& triangle, BandRange bands, std::int32_t width, const BandRows& rows,
                   SpanColumns* columns, BandStart* starts)
{
    if (columns)
        std::fill(columns, columns + (bands.last - bands.first + 1),
                  SpanColumns{std::numeric_limits<std::int32_t>::max(), -1});
    else if (bands.last == bands.first)
        return; // nothing to note
    walkHalfIntoBands(triangle.upper, &BandStart::upper, width, rows, bands.first, columns, starts);
    walkHalfIntoBands(triangle.lower, &BandStart::lower, width, rows, bands.first, columns, starts);
}

std::int64_t drawFromBand(const PreparedTriangle& triangle, const BandStart* start, RowBand band, RowTarget target,
                          DrawRows drawRows, RowBatch& batch)
{
    target.level = triangle.level;
    batch.count = 0;
    std::int64_t drawn = 0;
    const HalfEdges& upper = triangle.upper;
    const HalfEdges& lower = triangle.lower;
    if (const std::int32_t first = std::max(upper.y0, band.first), last = std::min(upper.y1, band.end - 1);
        first <= last)
        drawn += walkRows(start ? start->upper : upper.first, upper.perRow, first, last, target, drawRows, batch);
    if (const std::int32_t first = std::max(lower.y0, band.first), last = std::min(lower.y1, band.end - 1);
        first <= last)
        drawn += walkRows(start ? start->lower : lower.first, lower.perRow, first, last, target, drawRows, batch);
    if (batch.count > 0)
        drawn += drawRows(batch, target);
    return drawn;
}

std::int64_t rasterizeTriangle(const std::array<ScreenCorner, 3>& corners, const Texture& level,
                               PixelBuffer& colour)
{
    PreparedTriangle triangle;
    if (!setUpTriangle(corners, level, colour, triangle))
        return 0;
    return drawTriangle(triangle, colour);
}
