// The frame render pass: object visibility, view transform and vertex light,
// and a whole frame as one job for a team of threads, drawn with a renderer.
#include "render/render_pass.h"

#include "render/face_setup.h"
#include "render/object_view.h"
#include "render/pixel_buffer.h"
#include "render/rasterizer.h"
#include "render/render_stats.h"
#include "runtime/thread_team.h"
#include "scene/scene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

// A frame is one job of two phases for the team (runtime/thread_team.h):
//
//   1. Objects, in runs of kRunObjects of the scene's list, a task each.
//      For each object of the run: the visibility test, and for a visible
//      one its vertices transformed and lit and its faces set up into
//      triangles, kept in face order and sorted by the bands of rows they
//      reach.
//   2. Bands. Once every object is set up, the buffer is drawn in bands of
//      rows, a task each. For a band: every triangle that reaches it drawn
//      on its rows, objects and faces in list order; then, row by row, in a
//      frame that is shown, the row converted into the display's back
//      buffer, and in the frame loop's frames the row zeroed for the next
//      frame while it is still in this core's cache.
//
// The calling thread only lists the scene's objects before the job, as
// they may have changed since the last frame. Each thread has a share of
// each phase's tasks and takes others' only once its own are done
// (runtime/thread_team.h), so a thread slowed down by another program takes
// fewer tasks. A pixel is written only by the thread that draws its band,
// in the order one thread alone would draw it, and every triangle is set up
// from its face alone whichever thread does it: the frame is the same, bit
// for bit, for any number of threads.

// Objects in a task of phase 1: enough that a task is worth taking (a few
// microseconds), few enough that the threads that finish first can take the
// last ones over.
constexpr std::int32_t kRunObjects = 64;

// Bands of rows, a task each. A triangle that reaches into two bands has
// each part walked and drawn by itself, and its texels read twice, so a
// frame costs less in fewer bands: one thread draws the whole buffer as one
// band. A team needs enough bands that the threads that finish first can
// take the last ones over, and a band of a few rows costs more in walks
// than it gains in balance.
constexpr std::int32_t kBandsPerThread = 8;
constexpr std::int32_t kFewestBandRows = 16;

// The bands an object's triangles reach, first to last (none if last <
// first). Kept apart from the triangles: every band's thread reads every
// object's, and few of the triangles.
struct BandReach {
    std::int32_t first = 0, last = -1;
};

// What phase 1 made of one visible object.
struct ObjectTriangles {
    std::vector<PreparedTriangle> triangles; // in face order
    // Band b's triangles are triangles[binned[i]] for i from bandStart[b -
    // reach.first] to bandStart[b - reach.first + 1] - 1, in face order.
    std::vector<std::int32_t> bandStart;
    std::vector<std::int32_t> binned;
    RenderStats counts; // faces set up and rasterized
};

// What one task of phase 1 made of its run of objects: for its visible
// objects, in list order, the bands each reaches and its triangles. Kept
// by run, so that the triangles of a frame lie together in the storage of
// the few objects a run shows at most, reused from frame to frame.
struct RunOfObjects {
    std::int32_t visible = 0;          // reach[0 .. visible - 1] and made[...] hold this frame's
    std::vector<BandReach> reach;
    std::vector<ObjectTriangles> made;
};

// What one thread of the frame counts and hands its rows over in, on cache
// lines of its own. The batch is zeroed once, when made: the lanes past a
// batch's count may hold an earlier triangle's rows, never garbage.
struct alignas(64) ThreadWork {
    std::int64_t pixelsDrawn = 0;
    RowBatch batch;
};

} // namespace

// What the threads drawing a frame share, kept by the renderer from frame
// to frame.
struct FrameStorage {
    PixelBuffer* colour;
    const SceneObject* camera;
    Vec3 light;
    DrawRows drawRows;
    FrameStage lastStage;
    const LockedBackBuffer* output; // rows converted into it once drawn; none: a frame not shown
    bool clearAfter;                // rows zeroed once drawn (and converted)
    std::int32_t bandRows, bands;
    std::vector<SceneObject*> objects; // the scene's, in list order
    std::vector<RunOfObjects> runs;    // phase 1's tasks
    std::vector<ThreadWork> threads;   // one per thread
};

void FrameStorageRelease::operator()(FrameStorage* storage) const
{
    delete storage;
}

namespace {

// The first and last rows a triangle draws in the buffer.
std::pair<std::int32_t, std::int32_t> rowsOf(const PreparedTriangle& t)
{
    const bool upper = t.upper.y0 <= t.upper.y1, lower = t.lower.y0 <= t.lower.y1;
    return {upper ? t.upper.y0 : t.lower.y0, lower ? t.lower.y1 : t.upper.y1};
}

// Sorts the object's triangles by the bands of rows they reach, keeping face
// order within each band: a counting sort, each triangle counted and then
// placed in every band from its first row's to its last row's.
void sortIntoBands(ObjectTriangles& m, BandReach& reach, std::int32_t bandRows)
{
    BandReach r{std::numeric_limits<std::int32_t>::max(), -1};
    for (const PreparedTriangle& t : m.triangles) {
        auto [first, last] = rowsOf(t);
        r.first = std::min(r.first, first / bandRows);
        r.last = std::max(r.last, last / bandRows);
    }
    reach = r;
    if (r.last < r.first)
        return;
    const auto bands = static_cast<std::size_t>(r.last - r.first + 1);
    m.bandStart.assign(bands + 1, 0);
    for (const PreparedTriangle& t : m.triangles) {
        auto [first, last] = rowsOf(t);
        for (std::int32_t band = first / bandRows; band <= last / bandRows; ++band)
            ++m.bandStart[static_cast<std::size_t>(band - r.first) + 1];
    }
    for (std::size_t k = 1; k <= bands; ++k)
        m.bandStart[k] += m.bandStart[k - 1];
    m.binned.resize(static_cast<std::size_t>(m.bandStart[bands]));
    // Each band's start serves as its cursor, and ends at the next band's start.
    for (std::size_t i = 0; i < m.triangles.size(); ++i) {
        auto [first, last] = rowsOf(m.triangles[i]);
        for (std::int32_t band = first / bandRows; band <= last / bandRows; ++band)
            m.binned[static_cast<std::size_t>(m.bandStart[static_cast<std::size_t>(band - r.first)]++)] =
                static_cast<std::int32_t>(i);
    }
    for (std::size_t k = bands; k > 0; --k)
        m.bandStart[k] = m.bandStart[k - 1];
    m.bandStart[0] = 0;
}

// A visible object's vertices, faces and bands, as far as the frame goes.
void setUpObject(const FrameStorage& f, const SceneObject& object, const ObjectView& view, ObjectTriangles& m,
                 BandReach& reach)
{
    m.triangles.clear();
    m.counts = {};
    reach = {};
    transformVertices(view, object.vertices);
    if (f.lastStage == FrameStage::vertices)
        return;
    for (const Face* face = object.faces; face; face = face->next) {
        if (f.lastStage == FrameStage::faces) {
            std::array<ScreenCorner, 3> corners;
            const Texture* level;
            projectFace(*face, *f.colour, corners, level);
            continue;
        }
        PreparedTriangle triangle;
        if (setUpFace(*face, *f.colour, triangle, m.counts))
            m.triangles.push_back(triangle);
    }
    sortIntoBands(m, reach, f.bandRows);
}

// Phase 1, one run of objects: each tested against the view, and each
// visible one set up.
void setUpRun(FrameStorage& f, std::int32_t task)
{
    RunOfObjects& run = f.runs[static_cast<std::size_t>(task)];
    run.visible = 0;
    const double w = f.colour->width, h = f.colour->height;
    const std::size_t first = static_cast<std::size_t>(task) * kRunObjects;
    const std::size_t end = std::min(f.objects.size(), first + kRunObjects);
    for (std::size_t i = first; i < end; ++i) {
        const SceneObject& object = *f.objects[i];
        Vec3 centre;
        if (object.hidden || !isVisible(object, *f.camera, w, h, centre))
            continue;
        const ObjectView view = viewOf(object, *f.camera, f.light, centre);
        if (f.lastStage == FrameStage::visibility)
            continue;
        const auto k = static_cast<std::size_t>(run.visible++);
        if (run.made.size() <= k) {
            run.made.resize(k + 1);
            run.reach.resize(k + 1);
        }
        setUpObject(f, object, view, run.made[k], run.reach[k]);
    }
}

// Every triangle that reaches the band, drawn on its rows in list and face
// order. Returns the pixels drawn.
std::int64_t drawBand(FrameStorage& f, std::int32_t band, const RowBand& rows, RowBatch& batch)
{
    std::int64_t drawn = 0;
    for (const RunOfObjects& run : f.runs)
        for (std::size_t i = 0; i < static_cast<std::size_t>(run.visible); ++i) {
            const BandReach& r = run.reach[i];
            if (band < r.first || band > r.last)
                continue;
            // The next triangle is fetched while one is drawn: it may have
            // been set up on another core.
            const ObjectTriangles& m = run.made[i];
            const auto k = static_cast<std::size_t>(band - r.first);
            const std::int32_t* next = m.binned.data() + m.bandStart[k];
            const std::int32_t* end = m.binned.data() + m.bandStart[k + 1];
            for (; next != end; ++next) {
                if (next + 1 != end) {
                    const char* t = reinterpret_cast<const char*>(&m.triangles[static_cast<std::size_t>(next[1])]);
                    for (std::size_t line = 0; line < sizeof(PreparedTriangle); line += 64)
                        __builtin_prefetch(t + line);
                }
                drawn += drawTriangle(m.triangles[static_cast<std::size_t>(*next)], *f.colour, rows, f.drawRows,
                                      batch);
            }
        }
    return drawn;
}

// Phase 2, one band: drawn, then row by row shown and cleared, each row
// zeroed just after the conversion has read it.
void finishBand(FrameStorage& f, std::int32_t band, int thread)
{
    ThreadWork& work = f.threads[static_cast<std::size_t>(thread)];
    const std::int64_t first = std::int64_t{band} * f.bandRows;
    const RowBand rows{static_cast<std::int32_t>(first),
                       static_cast<std::int32_t>(std::min<std::int64_t>(f.colour->height, first + f.bandRows))};
    if (f.lastStage == FrameStage::rows)
        work.pixelsDrawn += drawBand(f, band, rows, work.batch);
    for (std::int32_t y = rows.first; y < rows.end; ++y) {
        if (f.output)
            convertRows(*f.output, f.colour->cells, y, y + 1);
        if (f.clearAfter)
            clearRows(*f.colour, y, y + 1);
    }
}

// The scene's objects in list order, and a run for each kRunObjects of
// them: the list is walked anew for every frame, since the scene may have
// changed.
void listObjects(FrameStorage& f, Scene& scene)
{
    f.objects.clear();
    if (scene.objectCount > 0)
        f.objects.reserve(static_cast<std::size_t>(scene.objectCount));
    for (SceneObject* object = scene.objects; object; object = object->next)
        f.objects.push_back(object);
    f.runs.resize((f.objects.size() + kRunObjects - 1) / kRunObjects);
}

// n / d rounded up, for positive d.
std::int64_t divideUp(std::int64_t n, std::int64_t d)
{
    return (n + d - 1) / d;
}

void drawFrameJob(Renderer& r, Scene& scene, const SceneObject& camera, PixelBuffer& colour,
                  const LockedBackBuffer* output, bool clearAfter, RenderStats* stats)
{
    if (!scene.lights)
        return;
    if (!r.storage)
        r.storage.reset(new FrameStorage{});
    FrameStorage& f = *r.storage;
    f.colour = &colour;
    f.camera = &camera;
    f.light = scene.lights->position;
    f.drawRows = r.pixelLoop->drawRows;
    f.lastStage = r.lastStage;
    f.output = output;
    f.clearAfter = clearAfter;

    // The bands are planned for the threads that took part in the last
    // frame: on a busy machine a worker may find no CPU for whole frames,
    // and the calling thread then draws the frame as one band. Bands grow in
    // huge buffers, and a frame of a huge scene is drawn by the calling
    // thread alone, so that a job never holds more tasks than a team hands
    // out.
    ThreadTeam* team = r.team;
    constexpr std::int64_t kMostOfEach = kMaxTeamTasks / 2;
    const std::int64_t threads = team ? teamSize(*team) : 1;
    const std::int64_t drawing = team ? lastJobThreads(*team) : 1;
    const std::int64_t height = std::max(colour.height, 1);
    f.bandRows = static_cast<std::int32_t>(
        drawing == 1 ? height
                     : std::max({std::int64_t{kFewestBandRows}, divideUp(height, drawing * kBandsPerThread),
                                 divideUp(height, kMostOfEach)}));
    f.bands = static_cast<std::int32_t>(divideUp(height, f.bandRows));

    // The list of objects, while the workers wake up.
    if (team)
        wakeTeam(*team);
    listObjects(f, scene);
    if (f.threads.size() < static_cast<std::size_t>(threads))
        f.threads.resize(static_cast<std::size_t>(threads));
    for (ThreadWork& work : f.threads)
        work.pixelsDrawn = 0;

    // Phase 1's runs of objects, then, past the barrier, phase 2's bands.
    const auto runs = static_cast<std::int32_t>(f.runs.size());
    auto task = [&f, runs](std::int32_t n, int thread) {
        if (n < runs)
            setUpRun(f, n);
        else
            finishBand(f, n - runs, thread);
    };
    if (team && runs <= kMostOfEach)
        runJob(*team, runs + f.bands, runs, task);
    else
        runJobHere(runs + f.bands, task);

    if (stats) {
        for (const RunOfObjects& run : f.runs)
            for (std::size_t i = 0; i < static_cast<std::size_t>(run.visible); ++i) {
                const RenderStats& c = run.made[i].counts;
                ++stats->objectsVisible;
                stats->facesSetUp += c.facesSetUp;
                stats->facesRasterized += c.facesRasterized;
            }
        for (const ThreadWork& work : f.threads)
            stats->pixelsDrawn += work.pixelsDrawn;
    }
}

} // namespace

void renderScene(Renderer& renderer, Scene& scene, const SceneObject& camera, PixelBuffer& colour,
                 RenderStats* stats)
{
    drawFrameJob(renderer, scene, camera, colour, nullptr, false, stats);
}

void renderScene(Scene& scene, const SceneObject& camera, PixelBuffer& colour, RenderStats* stats)
{
    Renderer renderer;
    drawFrameJob(renderer, scene, camera, colour, nullptr, false, stats);
}

void renderFrame(Renderer& renderer, Scene& scene, const SceneObject& camera, PixelBuffer& colour,
                 const LockedBackBuffer* output, RenderStats* stats)
{
    drawFrameJob(renderer, scene, camera, colour, output, true, stats);
}
