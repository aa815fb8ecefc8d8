// The frame render pass: object visibility, view transform and vertex light,
// and a whole frame as one job for a team of threads.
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
// take the last ones over: measured on the demo with two threads, bands of
// 16 to 60 rows took the same time, against 8 % more on one thread with
// bands of 16 than with one band.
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

// What one thread counted, on a cache line of its own.
struct alignas(64) ThreadCounts {
    std::int64_t pixelsDrawn = 0;
};

// What the threads drawing a frame share. Kept from frame to frame (one per
// calling thread), so that frames allocate nothing once it has room.
struct Frame {
    PixelBuffer* colour;
    const SceneObject* camera;
    Vec3 light;
    const FrameOutput* output; // rows converted into it once drawn; none: a frame not shown
    bool clearAfter;           // rows zeroed once drawn (and converted)
    std::int32_t bandRows, bands;
    std::vector<SceneObject*> objects;   // the scene's, in list order
    std::vector<RunOfObjects> runs;      // phase 1's tasks
    std::vector<ThreadCounts> counts;    // one per thread
};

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

// A visible object's vertices, faces and bands.
void setUpObject(const Frame& f, const SceneObject& object, const ObjectView& view, ObjectTriangles& m,
                 BandReach& reach)
{
    m.triangles.clear();
    m.counts = {};
    transformVertices(view, object.vertices);
    for (const Face* face = object.faces; face; face = face->next) {
        PreparedTriangle triangle;
        if (setUpFace(*face, *f.colour, triangle, m.counts))
            m.triangles.push_back(triangle);
    }
    sortIntoBands(m, reach, f.bandRows);
}

// Phase 1, one run of objects: each tested against the view, and each
// visible one set up.
void setUpRun(Frame& f, std::int32_t task)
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
        const auto k = static_cast<std::size_t>(run.visible++);
        if (run.made.size() <= k) {
            run.made.resize(k + 1);
            run.reach.resize(k + 1);
        }
        setUpObject(f, object, viewOf(object, *f.camera, f.light, centre), run.made[k], run.reach[k]);
    }
}

// Every triangle that reaches the band, drawn on its rows in list and face
// order. Returns the pixels drawn.
std::int64_t drawBand(Frame& f, std::int32_t band, const RowBand& rows)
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
                drawn += drawTriangle(m.triangles[static_cast<std::size_t>(*next)], *f.colour, rows);
            }
        }
    return drawn;
}

// Row y converted into the back buffer, placed by the pitch.
void showRow(const FrameOutput& output, const PixelBuffer& colour, std::int32_t y)
{
    output.convertRow(colour.cells + static_cast<std::size_t>(y) * static_cast<std::size_t>(colour.width),
                      output.pixels + static_cast<std::ptrdiff_t>(y) * output.pitch, colour.width);
}

// Phase 2, one band: drawn, then row by row shown and cleared, each row
// zeroed just after the conversion has read it.
void finishBand(Frame& f, std::int32_t band, int thread)
{
    const std::int64_t first = std::int64_t{band} * f.bandRows;
    const RowBand rows{static_cast<std::int32_t>(first),
                       static_cast<std::int32_t>(std::min<std::int64_t>(f.colour->height, first + f.bandRows))};
    f.counts[static_cast<std::size_t>(thread)].pixelsDrawn += drawBand(f, band, rows);
    for (std::int32_t y = rows.first; y < rows.end; ++y) {
        if (f.output)
            showRow(*f.output, *f.colour, y);
        if (f.clearAfter)
            clearRows(*f.colour, y, y + 1);
    }
}

void runFrameTask(void* context, std::int32_t task, int thread)
{
    Frame& f = *static_cast<Frame*>(context);
    const auto runs = static_cast<std::int32_t>(f.runs.size());
    if (task < runs)
        setUpRun(f, task);
    else
        finishBand(f, task - runs, thread);
}

// The scene's objects in list order, and a run for each kRunObjects of
// them: the list is walked anew for every frame, since the scene may have
// changed.
void listObjects(Frame& f, Scene& scene)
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

void drawFrameJob(Scene& scene, const SceneObject& camera, PixelBuffer& colour, ThreadTeam* team,
                  const FrameOutput* output, bool clearAfter, RenderStats* stats)
{
    if (!scene.lights)
        return;
    thread_local Frame f;
    f.colour = &colour;
    f.camera = &camera;
    f.light = scene.lights->position;
    f.output = output;
    f.clearAfter = clearAfter;

    // The bands are planned for the threads that took part in the last
    // frame: on a busy machine a worker may find no CPU for whole frames,
    // and the calling thread then draws the frame as one band. Bands grow in
    // huge buffers, and a frame of a huge scene is drawn by the calling
    // thread alone, so that a job never holds more tasks than a team hands
    // out.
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
    if (f.counts.size() < static_cast<std::size_t>(threads))
        f.counts.resize(static_cast<std::size_t>(threads));
    std::fill(f.counts.begin(), f.counts.end(), ThreadCounts{});

    const auto runs = static_cast<std::int32_t>(f.runs.size());
    const TeamJob job{runFrameTask, &f, runs + f.bands, runs};
    if (team && runs <= kMostOfEach)
        runJob(*team, job);
    else
        runJobHere(job);

    if (stats) {
        for (const RunOfObjects& run : f.runs)
            for (std::size_t i = 0; i < static_cast<std::size_t>(run.visible); ++i) {
                const RenderStats& c = run.made[i].counts;
                ++stats->objectsVisible;
                stats->facesSetUp += c.facesSetUp;
                stats->facesRasterized += c.facesRasterized;
            }
        for (const ThreadCounts& c : f.counts)
            stats->pixelsDrawn += c.pixelsDrawn;
    }
}

} // namespace

void renderScene(Scene& scene, const SceneObject& camera, PixelBuffer& colour, RenderStats* stats)
{
    drawFrameJob(scene, camera, colour, nullptr, nullptr, false, stats);
}

void renderScene(Scene& scene, const SceneObject& camera, PixelBuffer& colour, ThreadTeam& team,
                 RenderStats* stats)
{
    drawFrameJob(scene, camera, colour, &team, nullptr, false, stats);
}

void renderFrame(Scene& scene, const SceneObject& camera, PixelBuffer& colour, ThreadTeam& team,
                 const FrameOutput* output, RenderStats* stats)
{
    drawFrameJob(scene, camera, colour, &team, output, true, stats);
}
