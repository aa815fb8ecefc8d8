// The pixel loop in SSE2 lanes: the one body (render/row_lanes.h) over the
// SSE2 lane primitives, compiled for SSE2 alone (CMakeLists.txt).
#include "render/lanes_sse2.h"
#include "render/pixel_loops.h"
#include "render/row_lanes.h"

std::int64_t drawRowsSse2(const RowBatch& rows, const RowTarget& target)
{
    return drawRowsLanes<Sse2Lanes>(rows, target);
}
