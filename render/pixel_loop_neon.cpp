// The pixel loop in NEON lanes: the one body (render/row_lanes.h) over the
// NEON lane primitives, compiled for NEON alone (CMakeLists.txt).
#include "render/lanes_neon.h"
#include "render/pixel_loops.h"
#include "render/row_lanes.h"

std::int64_t drawRowsNeon(const RowBatch& rows, const RowTarget& target)
{
    return drawRowsLanes<NeonLanes>(rows, target);
}
