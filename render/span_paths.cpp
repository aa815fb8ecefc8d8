// The table of pixel-loop paths and the choice among them.
#include "render/span_paths.h"

#include "render/lane_sets.h"
#include "runtime/instruction_sets.h"

#include <atomic>

// Each set's row loop (row_loop_lanes.cpp, compiled once for each set the
// build has, in the set's namespace).
#define TESSIK_DECLARE_ROW_LOOP(set) \
    namespace set { \
    std::int64_t drawRows(const RowBatch& rows, const RowTarget& target); \
    }
TESSIK_FOR_EACH_LANE_SET(TESSIK_DECLARE_ROW_LOOP)

namespace {

bool always()
{
    return true;
}

// The paths, slowest first: the scalar reference, then the build's sets in
// the order the build lists them, each available where the CPU runs it.
#define TESSIK_ROW_LOOP_PATH(set) {#set, set::drawRows, [] { return runsInstructionSet(#set); }},
constexpr SpanPath kSpanPaths[] = {
    {"scalar", drawRowsScalar, always},
    TESSIK_FOR_EACH_LANE_SET(TESSIK_ROW_LOOP_PATH)
};

std::atomic<const SpanPath*>& chosenPath()
{
    static std::atomic<const SpanPath*> path{&fastestSpanPath()};
    return path;
}

} // namespace

std::span<const SpanPath> spanPaths()
{
    return kSpanPaths;
}

const SpanPath& scalarSpanPath()
{
    return kSpanPaths[0];
}

const SpanPath& fastestSpanPath()
{
    static const SpanPath& fastest = [] () -> const SpanPath& {
        const SpanPath* best = &kSpanPaths[0];
        for (const SpanPath& path : kSpanPaths)
            if (path.available())
                best = &path;
        return *best;
    }();
    return fastest;
}

const SpanPath* findSpanPath(std::string_view name)
{
    for (const SpanPath& path : kSpanPaths)
        if (name == path.name)
            return &path;
    return nullptr;
}

bool useSpanPath(const SpanPath& path)
{
    if (!path.available())
        return false;
    chosenPath().store(&path, std::memory_order_relaxed);
    return true;
}

const SpanPath& currentSpanPath()
{
    return *chosenPath().load(std::memory_order_relaxed);
}

RowLoop currentRowLoop()
{
    return currentSpanPath().rows;
}
