// The triangle rasterizer: rows, spans, the 1/z depth test, texels and light.
#pragma once

#include "render/screen_corner.h"
#include "render/span.h"

#include <array>
#include <cstdint>
#include <limits>

struct PixelBuffer;
struct Texture;

// Fills one projected triangle into the colour buffer and its depth buffer,
// given its corners in the face's own order and the mip level to sample.
// Pixels whose 1/z is at least the depth cell's take the level's texel at
// the perspective-correct coordinates, scaled by the interpolated light as
// render/light.h says. Rows and columns outside the buffer are cut away, and
// texel coordinates wrap around the level, so no input writes outside
// the buffers or reads outside the level. Draws nothing when the colour
// buffer has no depth buffer of its size or the level is not a power of two
// in both directions. Returns the number of pixels that passed the depth test.
std::int64_t rasterizeTriangle(const std::array<ScreenCorner, 3>& corners, const Texture& level,
                               PixelBuffer& colour);

// The same in two parts, so that several threads can share the rows of one
// triangle set up once: setUpTriangle does the work per triangle,
// drawTriangle the work per row and per pixel.

// One half of a triangle between two rows: its edges at its first row and
// how they change from row to row, both as walked rows (render/span.h):
// the left and right x, the values on the left edge and the differences
// right minus left.
struct HalfEdges {
    std::int32_t y0, y1; // first and last row, inside the buffer (none if y1 < y0)
    WalkedRow first;     // the row y0, unrounded
    WalkedRow perRow;    // the change of each value from one row to the next
};

// A triangle ready for its rows: both halves and the level it samples.
struct PreparedTriangle {
    HalfEdges upper, lower;
    SpanLevel level;
};

// Orders the corners and sets up both halves, their rows cut to the
// buffer's height. False when the triangle has no row in the buffer or the
// level is unusable (then it draws nothing).
bool setUpTriangle(const std::array<ScreenCorner, 3>& corners, const Texture& level, const PixelBuffer& colour,
                   PreparedTriangle& triangle);

// Rows first .. end - 1 of the buffer: the part of a triangle that one call
// draws, so that threads can share a triangle's rows. The default holds
// every row.
struct RowBand {
    std::int32_t first = 0;
    std::int32_t end = std::numeric_limits<std::int32_t>::max();
};

// Draws the triangle's rows that lie in the band with the given row loop
// (a pixel loop's drawRows, render/pixel_loops.h), handing them over in
// `batch`, which a caller keeps from triangle to triangle: the lanes past a
// batch's count may still hold an earlier triangle's rows, so it is zeroed
// once, when made, rather than for every triangle. Every row's edges are
// walked down from the half's first row whichever rows are drawn, so a row
// comes out the same whichever band it is drawn in. Returns the number of
// pixels drawn.
std::int64_t drawTriangle(const PreparedTriangle& triangle, PixelBuffer& colour, RowBand band, DrawRows drawRows,
                          RowBatch& batch);
// The same with the fastest pixel loop and a batch of its own, for one
// triangle at a time.
std::int64_t drawTriangle(const PreparedTriangle& triangle, PixelBuffer& colour, RowBand band = {});

// A frame cut into tiles draws a triangle's rows band by band, a band being
// a row of tiles, and within a band tile by tile. Each row's values are the
// sums of the rows before it, so rather than walking every row above a band
// again for every tile, the triangle is walked down once, and each band
// keeps where the walk of each half stands at its first row there, and the
// columns that the band's spans cover.

// The bands of a buffer's rows, from the top: band b holds the rows
// firstRow[b] .. firstRow[b + 1] - 1, and row y lies in band bandOf[y].
struct BandRows {
    const std::int32_t* firstRow;
    const std::int32_t* bandOf;
};

// The first and last band that the triangle's rows reach (none if
// last < first).
struct BandRange {
    std::int32_t first, last;
};
BandRange bandsOf(const PreparedTriangle& triangle, const BandRows& rows);

// Where a triangle's walk stands at the first row of one of its bands
// after the first (in the first, each half starts at its own first row):
// each half's walked row at the half's first row in the band; a half
// without rows there leaves its own unset.
struct BandStart {
    WalkedRow upper, lower;
};

// Walks both halves down once, every row as drawTriangle walks it, as far
// as its last band's first row, and fills, for every band after the first
// of `bands` (bandsOf(triangle, rows)), starts[b - bands.first - 1],
// and with `columns`, for every band, columns[b - bands.first] with the
// columns its spans may reach there (cut to the buffer's width; none if
// xe < xs). Without columns (a buffer one tile wide) a triangle of one band
// has nothing to walk.
void walkIntoBands(const PreparedTriangle& triangle, BandRange bands, std::int32_t width, const BandRows& rows,
                   SpanColumns* columns, BandStart* starts);

// Draws the triangle's rows in the band's rows [band.first, band.end), from
// the band's start (null for the triangle's first band), in the columns of
// the target (whose level it sets to the triangle's): exactly what
// drawTriangle draws there.
std::int64_t drawFromBand(const PreparedTriangle& triangle, const BandStart* start, RowBand band, RowTarget target,
                          DrawRows drawRows, RowBatch& batch);
