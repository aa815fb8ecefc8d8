// The pixel loops: the plain scalar reference and one vector loop per
// instruction set the build has, each drawing batches of rows.
#pragma once

#include "render/span.h"

#include <span>
#include <string_view>

// One pixel loop: a row of the table in pixel_loops.cpp. Its drawRows is the
// loop's one entry, for the renderer, the tests and the benchmarks alike.
// Every loop draws exactly the pixels of the scalar one.
struct PixelLoop {
    const char* name;     // "scalar", or the instruction set's, as the frame tool's --isa takes it
    DrawRows drawRows;    // a batch of rows: their spans' set-up, then their pixels
    bool (*available)();  // whether this CPU can run the loop
};

// Every loop compiled into this build, whether the CPU can run it or not:
// the scalar reference first, then the vector loops, slowest to fastest.
std::span<const PixelLoop> pixelLoops();

// The reference, pixelLoops()[0]: always available.
const PixelLoop& scalarPixelLoop();
// The last available loop of the table.
const PixelLoop& fastestPixelLoop();
// The loop of that name, or null when the build has none.
const PixelLoop* findPixelLoop(std::string_view name);

// Each instruction set's loop, defined by its source pixel_loop_<set>.cpp:
// the lanes of that set under the one body of render/row_lanes.h.
std::int64_t drawRowsSse2(const RowBatch& rows, const RowTarget& target);
std::int64_t drawRowsAvx2(const RowBatch& rows, const RowTarget& target);
std::int64_t drawRowsAvx512(const RowBatch& rows, const RowTarget& target);
std::int64_t drawRowsNeon(const RowBatch& rows, const RowTarget& target);
std::int64_t drawRowsSimd128(const RowBatch& rows, const RowTarget& target);
