// The pixel loop in SIMD128 lanes: the one body (render/row_lanes.h) over the
// SIMD128 lane primitives, compiled for SIMD128 alone (CMakeLists.txt).
#include "render/lanes_simd128.h"
#include "render/pixel_loops.h"
#include "render/row_lanes.h"

std::int64_t drawRowsSimd128(const RowBatch& rows, const RowTarget& target)
{
    return drawRowsLanes<Simd128Lanes>(rows, target);
}
