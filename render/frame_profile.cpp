// Where one thread's frame goes: each stage of a frame run on its own over
// the same frame and timed, for tools that report it.
#include "render/frame_profile.h"

#include "render/face_setup.h"
#include "render/object_view.h"
#include "render/pixel_buffer.h"
#include "render/rasterizer.h"
#include "render/span_paths.h"

#include <algorithm>
#include <array>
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

struct Projected {
    std::array<ScreenCorner, 3> corners;
    const Texture* level;
};

// A batch of rows as the walk hands it over, and the level its triangle samples.
struct Handed {
    RowBatch rows;
    SpanLevel level;
};

// The batches of the frame, kept instead of drawn.
thread_local std::vector<Handed>* recording = nullptr;

std::int64_t recordRows(const RowBatch& rows, const RowTarget& target)
{
    recording->push_back({rows, target.level});
    return 0;
}

std::int64_t dropRows(const RowBatch&, const RowTarget&)
{
    return 0;
}

// The batches with every row's span emptied (its right edge moved left of
// its left one): the row loop then sets the spans up and draws nothing.
std::vector<Handed> withEmptySpans(std::vector<Handed> batches)
{
    for (Handed& b : batches)
        for (int i = 0; i < b.rows.count; ++i)
            b.rows.row[i].xr = b.rows.row[i].xl - 4.0f;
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
            const SpanColumns columns = spanColumns(b.rows.row[i], width);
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

FrameProfile profileFrame(Scene& scene, const SceneObject& camera, PixelBuffer& colour)
{
    FrameProfile p;
    if (!scene.lights || !colour.depthBuffer)
        return p;
    const double w = colour.width, h = colour.height;
    const Vec3 light = scene.lights->position;
    const RowLoop rowLoop = currentRowLoop();

    std::vector<const SceneObject*> visible;
    std::vector<ObjectView> views;
    p.ms.visibility = fastestMilliseconds([&] {
        visible.clear();
        views.clear();
        for (const SceneObject* object = scene.objects; object; object = object->next) {
            Vec3 centre;
            if (!object->hidden && isVisible(*object, camera, w, h, centre)) {
                visible.push_back(object);
                views.push_back(viewOf(*object, camera, light, centre));
            }
        }
    });

    p.ms.vertices = fastestMilliseconds([&] {
        for (std::size_t i = 0; i < visible.size(); ++i)
            transformVertices(views[i], visible[i]->vertices);
    });

    std::vector<Projected> projected;
    p.ms.faces = fastestMilliseconds([&] {
        projected.clear();
        for (const SceneObject* object : visible)
            for (const Face* face = object->faces; face; face = face->next) {
                Projected f;
                if (projectFace(*face, colour, f.corners, f.level))
                    projected.push_back(f);
            }
    });

    std::vector<PreparedTriangle> triangles;
    p.ms.triangles = fastestMilliseconds([&] {
        triangles.clear();
        for (const Projected& f : projected) {
            PreparedTriangle t;
            if (setUpTriangle(f.corners, *f.level, colour, t))
                triangles.push_back(t);
        }
    });

    p.ms.walk = fastestMilliseconds([&] {
        for (const PreparedTriangle& t : triangles)
            drawTriangle(t, colour, {}, dropRows);
    });

    // The rows' spans and pixels, timed by replaying the frame's batches
    // into the path's row loop: once as they are, once with every span
    // emptied (set up, not drawn).
    std::vector<Handed> batches;
    recording = &batches;
    for (const PreparedTriangle& t : triangles)
        drawTriangle(t, colour, {}, recordRows);
    recording = nullptr;
    const std::vector<Handed> empty = withEmptySpans(batches);
    auto replay = [&](const std::vector<Handed>& handed) {
        for (const Handed& b : handed)
            rowLoop(b.rows, RowTarget{colour.cells, colour.depthBuffer->cells, colour.width, b.level});
    };
    const auto clear = [&] { clearFrame(colour); };
    const double rows = fastestMilliseconds([&] { replay(batches); }, clear);
    p.ms.rowSetUp = fastestMilliseconds([&] { replay(empty); }, clear);
    p.ms.pixels = std::max(0.0, rows - p.ms.rowSetUp);

    p.ms.clear = fastestMilliseconds(clear, [&] { replay(batches); });

    for (SpanLengthClass& c : p.spans) {
        const std::vector<Handed> ofClass = rowsOfClass(batches, c, colour.width);
        const std::vector<Handed> ofClassEmpty = withEmptySpans(ofClass);
        for (const Handed& b : ofClass)
            for (int i = 0; i < b.rows.count; ++i) {
                const SpanColumns columns = spanColumns(b.rows.row[i], colour.width);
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
