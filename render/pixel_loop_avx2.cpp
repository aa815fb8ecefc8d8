// The pixel loop in AVX2 lanes: the one body (render/row_lanes.h) over the
// AVX2 lane primitives, compiled for AVX2 alone (CMakeLists.txt).
#include "render/lanes_avx2.h"
#include "render/pixel_loops.h"
#include "render/row_lanes.h"

std::int64_t drawRowsAvx2(const RowBatch& rows, const RowTarget& target)
{
    return drawRowsLanes<Avx2Lanes>(rows, target);
}
