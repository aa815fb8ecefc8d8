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

// A frame is the visibility pass on the calling thread, while the team's
// workers wake up, then one job of two phases for the team
// (runtime/thread_team.h):
//
//   1. Objects, a task each. For a visible object: its vertices transformed
//      and lit, and its faces set up into triangles, kept in face order and
//      sorted by the bands of rows they reach.
//   2. Bands. Once every object is set up, the buffer is drawn in bands of
//      rows, a task each. For a band: every triangle that reaches
//      it drawn on its rows, objects and faces in list order; then, in a
//      frame that is shown, its rows converted into the display's back
//      buffer; then, in the frame loop's frames, its rows zeroed for the
//      next frame while they are still in this core's cache.
//
// Each thread has a share of each phase's tasks and takes others' only
// once its own are done (runtime/thread_team.h). Both phases' tasks run
// from the top of the screen down (the objects by the rows of their
// centres), so a thread mostly draws triangles it has set up itself, and on
// an idle machine a band is drawn by the same core frame after frame; a
// thread slowed down by another program takes fewer tasks. A pixel is
// written only by the thread that draws its band, in the order one thread
// alone would draw it, and every triangle is set up from its face alone
// whichever thread does it: the frame is the same, bit for bit, for any
// number of threads.
//
// The visibility pass stays on the calling thread: it reads every object
// of the scene, which the update steps have just moved on that thread, so
// its cache holds them.

// Bands of rows, a task each. A triangle that reaches into two bands has
// each part walked and drawn by itself, and its texels read twice, so a
// frame costs less in fewer bands: one thread draws the whole buffer as one
// band. A team needs enough bands that the threads that finish first can
// take the last ones over: measured on the demo with two threads, bands of
// 16 to 60 rows took the same time, against 8 % more on one thread with
// bands of 16 than with one band.
constexpr std::int32_t kBandsPerThread = 8;
constexpr std::int32_t kFewestBandRows = 16;

// A visible object as phase 1 needs it, made by the visibility pass: its
// records, and everything it takes from the object and the camera, so
// that a thread setting it up reads no record that the update steps write.
struct VisibleObject {
    Vertex* vertices;
    const Face* faces;
    ObjectView view;
    std::int32_t homeBand; // the band of its bounding sphere's centre, cut to the buffer's
};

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

// What one thread counted, on a cache line of its own.
struct alignas(64) ThreadCounts {
    std::int64_t pixelsDrawn = 0;
};

// What the threads drawing a frame share. Kept from frame to frame (one per
// calling thread), so that frames allocate nothing once it has room.
struct Frame {
    PixelBuffer* colour;
    Vec3 light;
    const FrameOutput* output; // rows converted into it once drawn; none: a frame not shown
    bool clearAfter;           // rows zeroed once drawn (and converted)
    std::int32_t bandRows, bands;
    std::vector<VisibleObject> visible;  // in list order
    // Phase 1's tasks: setUpOrder[task] is an index into visible, taskOf the
    // reverse. What a task makes is kept by task, so that each thread's
    // records lie together.
    std::vector<std::int32_t> setUpOrder, taskOf;
    std::vector<BandReach> reach;        // by task
    std::vector<ObjectTriangles> made;   // by task
    std::vector<std::int32_t> perBand;   // a counting sort's counts, one per band and one more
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

// Phase 1, one visible object: vertices, faces, bands.
void setUpObject(Frame& f, std::int32_t task)
{
    const VisibleObject& object = f.visible[static_cast<std::size_t>(f.setUpOrder[static_cast<std::size_t>(task)])];
    ObjectTriangles& m = f.made[static_cast<std::size_t>(task)];
    m.triangles.clear();
    m.counts = {};
    transformVertices(object.view, object.vertices);
    for (const Face* face = object.faces; face; face = face->next) {
        PreparedTriangle triangle;
        if (setUpFace(*face, *f.colour, triangle, m.counts))
            m.triangles.push_back(triangle);
    }
    sortIntoBands(m, f.reach[static_cast<std::size_t>(task)], f.bandRows);
}

// Every triangle that reaches the band, drawn on its rows in list and face
// order. Returns the pixels drawn.
std::int64_t drawBand(Frame& f, std::int32_t band, const RowBand& rows)
{
    std::int64_t drawn = 0;
    for (const std::int32_t task : f.taskOf) {
        const BandReach& r = f.reach[static_cast<std::size_t>(task)];
        if (band < r.first || band > r.last)
            continue;
        // The next triangle is fetched while one is drawn: it may have been
        // set up on another core.
        const ObjectTriangles& m = f.made[static_cast<std::size_t>(task)];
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
    const auto objects = static_cast<std::int32_t>(f.visible.size());
    if (task < objects)
        setUpObject(f, task);
    else
        finishBand(f, task - objects, thread);
}

// The visibility pass: the visible objects in list order, and the order
// phase 1 sets them up in, by the bands their centres lie in from the top
// down (a counting sort, so list order within a band). The threads' shares
// of both phases then run from the top of the screen down alike: a thread
// mostly draws the triangles it has set up itself, which are in its cache.
void findVisible(Frame& f, const Scene& scene, const SceneObject& camera)
{
    const PixelBuffer& colour = *f.colour;
    const double w = colour.width, h = colour.height;
    f.visible.clear();
    if (scene.objectCount > 0)
        f.visible.reserve(static_cast<std::size_t>(scene.objectCount));
    for (const SceneObject* object = scene.objects; object; object = object->next) {
        Vec3 c;
        if (object->hidden || !isVisible(*object, camera, w, h, c))
            continue;
        // The centre's row, cut to the buffer's; one behind the eye counts
        // as the middle.
        double row = c.z > 0 ? h * 0.5 - w / c.z * c.y : h * 0.5;
        row = row > 0 ? std::min(row, h - 1) : 0; // written so that NaN gives 0
        const std::int32_t band = std::clamp(static_cast<std::int32_t>(std::lrint(row)) / f.bandRows, 0, f.bands - 1);
        f.visible.push_back({object->vertices, object->faces, viewOf(*object, camera, f.light, c), band});
    }

    f.perBand.assign(static_cast<std::size_t>(f.bands) + 1, 0);
    for (const VisibleObject& v : f.visible)
        ++f.perBand[static_cast<std::size_t>(v.homeBand) + 1];
    for (std::size_t k = 1; k < f.perBand.size(); ++k)
        f.perBand[k] += f.perBand[k - 1];
    f.setUpOrder.resize(f.visible.size());
    f.taskOf.resize(f.visible.size());
    for (std::size_t i = 0; i < f.visible.size(); ++i) {
        const std::int32_t task = f.perBand[static_cast<std::size_t>(f.visible[i].homeBand)]++;
        f.setUpOrder[static_cast<std::size_t>(task)] = static_cast<std::int32_t>(i);
        f.taskOf[i] = task;
    }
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

    // The visibility pass, while the workers wake up.
    if (team)
        wakeTeam(*team);
    findVisible(f, scene, camera);
    const auto objects = static_cast<std::int32_t>(f.visible.size());
    if (f.made.size() < f.visible.size())
        f.made.resize(f.visible.size());
    f.reach.resize(f.visible.size());
    if (f.counts.size() < static_cast<std::size_t>(threads))
        f.counts.resize(static_cast<std::size_t>(threads));
    std::fill(f.counts.begin(), f.counts.end(), ThreadCounts{});

    const TeamJob job{runFrameTask, &f, objects + f.bands, objects};
    if (team && objects <= kMostOfEach)
        runJob(*team, job);
    else
        runJobHere(job);

    if (stats) {
        stats->objectsVisible += static_cast<std::int64_t>(f.visible.size());
        for (std::size_t i = 0; i < f.visible.size(); ++i) {
            const RenderStats& c = f.made[i].counts;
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
