// The pixel loop in AVX-512 lanes: the one body (render/row_lanes.h) over the
// AVX-512 lane primitives, compiled for AVX-512 alone (CMakeLists.txt).
#include "render/lanes_avx512.h"
#include "render/pixel_loops.h"
#include "render/row_lanes.h"

std::int64_t drawRowsAvx512(const RowBatch& rows, const RowTarget& target)
{
    return drawRowsLanes<Avx512Lanes>(rows, target);
}
