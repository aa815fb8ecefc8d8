// Where one thread's frame goes: the frame drawn stage by stage with a
// renderer and timed, for the frame tool's --profile.
#include "tools/frame_profile.h"

#include "render/pixel_buffer.h"
#include "render/pixel_loops.h"
#include "render/render_pass.h"
#include "scene/scene.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace {

// Each stage runs this often; the fastest run counts, as the one least
// disturbed by the rest of the machine.
constexpr int kRuns = 3;

template <class Stage>
double fastestMilliseconds(Stage&& stage, const std::function<void()>& before = {})
{
    double best = 0;
    for (int run = 0; run < kRuns; ++run) {
        if (before)
            before();
        const auto start = std::chrono::steady_clock::now();
        stage();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        best = run == 0 ? ms : std::min(best, ms);
    }
    return best;
}

// A batch of rows as the walk hands it over, and the level its triangle samples.
struct Handed {
    RowBatch rows;
    SpanLevel level;
};

// The profile's own pixel loops stand in for the frame's, so that the
// renderer's walk runs as in any frame: one drops the rows, one sets their
// spans up with the loop profiled and draws nothing, one records them. A
// pixel loop is a plain function, so what they hand the rows on to is kept
// here; --profile draws on one thread.
struct ProfileLoops {
    DrawRows profiled = nullptr;
    std::vector<Handed>* recording = nullptr;
};
ProfileLoops profileLoops;

// The batch with every row's span emptied (its right edge moved left of its
// left one): a loop then sets the spans up and draws nothing.
RowBatch withEmptySpans(RowBatch batch)
{
    for (int i = 0; i < batch.count; ++i)
        batch.row[i].xr = batch.row[i].xl - 4.0f;
    return batch;
}

std::int64_t dropRows(const RowBatch&, const RowTarget&)
{
    return 0;
}

std::int64_t setUpRowsOnly(const RowBatch& rows, const RowTarget& target)
{
    return profileLoops.profiled(withEmptySpans(rows), target);
}

std::int64_t recordRows(const RowBatch& rows, const RowTarget& target)
{
    profileLoops.recording->push_back({rows, target.level});
    return 0;
}

std::vector<Handed> withEmptySpans(std::vector<Handed> batches)
{
    for (Handed& b : batches)
        b.rows = withEmptySpans(b.rows);
    return batches;
}

// The rows of the class, in frame order, packed into full batches (each
// batch keeps to one level).
std::vector<Handed> rowsOfClass(const std::vector<Handed>& batches, const SpanLengthClass& c, std::int32_t width)
{
    std::vector<Handed> packed;
    Handed current{};
    auto handOver = [&] {
        if (current.rows.count > 0)
            packed.push_back(current);
        current.rows.count = 0;
    };
    for (const Handed& b : batches) {
        if (current.level.texels != b.level.texels)
            handOver();
        current.level = b.level;
        for (int i = 0; i < b.rows.count; ++i) {
            const SpanColumns columns = spanColumns(b.rows.row[i], 0, width);
            const std::int32_t length = columns.xe - columns.xs + 1;
            if (length < c.shortest || (c.longest > 0 && length > c.longest))
                continue;
            current.rows.y[current.rows.count] = b.rows.y[i];
            current.rows.row[current.rows.count] = b.rows.row[i];
            if (++current.rows.count == RowBatch::kRows)
                handOver();
        }
    }
    handOver();
    return packed;
}

} // namespace

FrameProfile profileFrame(Scene& scene, const SceneObject& camera, PixelBuffer& colour, const PixelLoop& loop)
{
    FrameProfile p;
    if (!scene.lights || !colour.depthBuffer)
        return p;
    const auto clear = [&] { clearFrame(colour); };
    Renderer renderer;
    // The frame up to the given stage, its rows (if it gets that far) handed
    // to the given loop.
    auto drawUpTo = [&](FrameStage last, DrawRows rows) {
        const PixelLoop stand{loop.name, rows, loop.available};
        renderer.pixelLoop = &stand;
        renderer.lastStage = last;
        renderScene(renderer, scene, camera, colour);
        renderer.pixelLoop = &loop;
        renderer.lastStage = FrameStage::rows;
    };
    auto frameUpTo = [&](FrameStage last, DrawRows rows) {
        return fastestMilliseconds([&] { drawUpTo(last, rows); }, clear);
    };

    // The frame ending after each stage in turn; a stage costs what it adds.
    profileLoops.profiled = loop.drawRows;
    const double upTo[] = {
        frameUpTo(FrameStage::visibility, loop.drawRows), frameUpTo(FrameStage::vertices, loop.drawRows),
        frameUpTo(FrameStage::faces, loop.drawRows),      frameUpTo(FrameStage::triangles, loop.drawRows),
        frameUpTo(FrameStage::rows, dropRows),            frameUpTo(FrameStage::rows, setUpRowsOnly),
        frameUpTo(FrameStage::rows, loop.drawRows),
    };
    double* stages[] = {&p.ms.visibility, &p.ms.vertices, &p.ms.faces, &p.ms.triangles,
                        &p.ms.walk,       &p.ms.rowSetUp, &p.ms.pixels};
    for (std::size_t i = 0; i < std::size(stages); ++i)
        *stages[i] = std::max(0.0, upTo[i] - (i > 0 ? upTo[i - 1] : 0.0));
    p.ms.clear = fastestMilliseconds(clear, [&] { drawUpTo(FrameStage::rows, loop.drawRows); });

    // The frame's rows, recorded as the walk hands them over, then drawn
    // again class by class: once as they are, once with every span emptied.
    std::vector<Handed> batches;
    profileLoops.recording = &batches;
    clear();
    drawUpTo(FrameStage::rows, recordRows);
    profileLoops.recording = nullptr;
    auto replay = [&](const std::vector<Handed>& handed) {
        for (const Handed& b : handed)
            loop.drawRows(b.rows, RowTarget{colour.cells, colour.depthBuffer->cells, colour.width, 0, 0, 0, colour.width, b.level});
    };
    for (SpanLengthClass& c : p.spans) {
        const std::vector<Handed> ofClass = rowsOfClass(batches, c, colour.width);
        const std::vector<Handed> ofClassEmpty = withEmptySpans(ofClass);
        for (const Handed& b : ofClass)
            for (int i = 0; i < b.rows.count; ++i) {
                const SpanColumns columns = spanColumns(b.rows.row[i], 0, colour.width);
                ++c.rows;
                c.pixels += columns.xe - columns.xs + 1;
            }
        if (c.rows == 0)
            continue;
        const double full = fastestMilliseconds([&] { replay(ofClass); }, clear);
        const double setUp = fastestMilliseconds([&] { replay(ofClassEmpty); }, clear);
        c.setUpNanoseconds = setUp * 1e6 / static_cast<double>(c.rows);
        c.pixelNanoseconds = std::max(0.0, full - setUp) * 1e6 / static_cast<double>(c.rows);
    }
    clearFrame(colour);
    return p;
}
