// The row loop in one instruction set's lanes. The build compiles this unit
// once for each set it has, with that set's options alone, and names the
// set (TESSIK_LANE_SET, the namespace of its loop), its lanes header
// (TESSIK_LANES_HEADER) and the struct that header holds (TESSIK_LANES).
// A set's loop runs only where the CPU has the set (span_paths.cpp).
#include TESSIK_LANES_HEADER
#include "render/span_lanes.h"
#include "render/row_lanes.h"

namespace TESSIK_LANE_SET {

std::int64_t drawRows(const RowBatch& rows, const RowTarget& target)
{
    return drawRowsLanes<TESSIK_LANES>(rows, target);
}

} // namespace TESSIK_LANE_SET
