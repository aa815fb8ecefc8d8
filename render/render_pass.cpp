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
//   1. Objects, in runs of the scene's list, a task each. For each object
//      of the run: the visibility test, and for a visible one its vertices
//      transformed and lit and its faces set up into triangles, kept in
//      face order, each walked down once and binned to the tiles it
//      reaches.
//   2. Tiles. Once every object is set up, the buffer is drawn in tiles, a
//      task each. For a tile: every triangle that reaches it drawn on its
//      rows and columns, objects and faces in list order; then, in the
//      frame loop's frames, the tile converted into the display's back
//      buffer (when the frame is shown) and zeroed for the next tile while
//      it is still in this core's cache.
//
// The calling thread only lists the scene's objects before the job, as
// they may have changed since the last frame. Each thread has a share of
// each phase's tasks and takes others' only once its own are done
// (runtime/thread_team.h), so a thread slowed down by another program takes
// fewer tasks. A pixel is written only by the thread that draws its tile,
// in the order one thread alone would draw it, every row's values come
// from the same walk down its triangle whichever tile draws it, and every
// triangle is set up from its face alone whichever thread does it: the
// frame is the same, bit for bit, for any number of threads and any tiles.

// Objects in a task of phase 1: few enough that every thread of a large
// team gets some, enough that a task is worth taking, and that the tiles,
// which look at every run, have few runs to look at.
constexpr std::int64_t kMostRunObjects = 64;
constexpr std::int64_t kFewestRunObjects = 8;
constexpr std::int64_t kRunsPerThread = 2;

// The tiles of phase 2. A tile's colour and depth cells, kTileCells of
// each, stay in a core's cache while it is drawn, converted and cleared:
// 256 KB in all, up to twice that for the first bands of a share that
// shrink (planBands). Tiles are as wide as the buffer up to kWidestTile, since a
// triangle's row that crosses into the next tile has its span set up again
// there, and a wider buffer is cut into columns of equal width. A team
// needs several tiles for each thread, so that the threads that finish
// first can take the last ones over: tiles shrink, down to kSmallestTile a
// side, until there are kTilesPerThread for each thread, and grow in huge buffers, so that a job
// never holds more tasks than a team hands out. One thread draws a frame of
// up to kLoneTileCells as one tile, which costs the least there: tiles
// cost a little for each triangle they cut. Tiles shrink in height first,
// down to kLowTile rows, and only then in width: a tile's edge cuts a row
// of a triangle's span in two, to be set up twice, while a band's edge
// costs a triangle only the walk it has already made.
constexpr std::int64_t kTileCells = 32 * 1024;
constexpr std::int64_t kWidestTile = 1024;
constexpr std::int64_t kNarrowestColumn = 512;
constexpr std::int64_t kLowTile = 16;
constexpr std::int64_t kSmallestTile = 8;
constexpr std::int64_t kTilesPerThread = 4;
constexpr std::int64_t kLoneTileCells = 512 * 1024;

// Rows of a tile converted, then zeroed, at a time: few enough to stay in
// the cache between the two, even in a tile as wide as a large buffer.
constexpr std::int32_t kRowsClearedAtOnce = 8;

// The tiles an object's triangles reach, a rectangle of them (none if
// lastColumn < firstColumn). Kept apart from the triangles: every tile's
// thread reads every object's, and few of the triangles.
struct TileReach {
    std::int32_t firstColumn = 0, lastColumn = -1, firstRow = 0, lastRow = -1;
};

// A triangle in a tile: its index in the object's triangles, and where its
// walk starts in the tile's band (-1: its first band, from its halves' own
// first rows).
struct TileEntry {
    std::int32_t triangle, start;
};

// The columns of tiles, first .. last, that a triangle's spans may reach in
// one of its bands (none if last < first).
struct TileColumns {
    std::int32_t first, last;
};

// What phase 1 made of one visible object.
struct ObjectTriangles {
    std::vector<PreparedTriangle> triangles; // in face order
    // Triangle i's bands of tiles are bands[i]: the tiles' columns its
    // spans reach in each are tileColumns[columnsOf[i] ...], and where its
    // walk stands at the first row of each after the first starts[startsOf[i]
    // ...]. spans[columnsOf[i] ...] are the pixels' columns the walk noted.
    std::vector<BandRange> bands;
    std::vector<std::int32_t> columnsOf, startsOf;
    std::vector<SpanColumns> spans;
    std::vector<TileColumns> tileColumns;
    std::vector<BandStart> starts;
    // The triangles of the tile at reach column c and row r are
    // binned[k] for k from tileStart[t] to tileStart[t + 1] - 1,
    // t = r * (reach columns) + c, in face order.
    std::vector<std::int32_t> tileStart;
    std::vector<TileEntry> binned;
    RenderStats counts; // faces set up and rasterized
};

// What one task of phase 1 made of its run of objects: for its visible
// objects, in list order, the tiles each reaches and its triangles. Kept
// by run, so that the triangles of a frame lie together in the storage of
// the few objects a run shows at most, reused from frame to frame.
struct RunOfObjects {
    std::int32_t visible = 0;          // reach[0 .. visible - 1] and made[...] hold this frame's
    std::vector<TileReach> reach;
    std::vector<ObjectTriangles> made;
};

// What one thread of the frame counts, hands its rows over in, and draws
// its tiles into in the frame loop's frames, on cache lines of its own. The
// batch is zeroed once, when made: the lanes past a batch's count may hold
// an earlier triangle's rows, never garbage. The tile's cells, in buffers
// whose rows start on cache lines as the frame's do, start zeroed and are
// zeroed again after each tile.
struct alignas(64) ThreadWork {
    std::int64_t pixelsDrawn = 0;
    RowBatch batch;
    std::unique_ptr<PixelBuffer> depth, colour; // a tile's cells, tileWidth a row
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
    const LockedBackBuffer* output; // tiles converted into it once drawn; none: a frame not shown
    bool ownTiles;                  // tiles drawn in each thread's own cells, not the caller's buffer
    std::int32_t runObjects;        // objects in a run of phase 1
    std::int32_t tileWidth, tileColumns, tileRows;
    std::int32_t tileHeight;                 // of the highest band
    std::vector<std::int32_t> bandFirstRow;  // tileRows + 1: each band's first row, then the height
    std::vector<std::int32_t> bandOfRow;     // for each row of the buffer
    std::vector<std::int32_t> bandOfRowFor;  // the bandFirstRow that bandOfRow was filled for
    std::vector<SceneObject*> objects; // the scene's, in list order
    std::vector<RunOfObjects> runs;    // phase 1's tasks
    std::vector<ThreadWork> threads;   // one per thread
};

void FrameStorageRelease::operator()(FrameStorage* storage) const
{
    delete storage;
}

namespace {

// Sorts the object's triangles by the tiles they reach, keeping face order
// within each tile: each triangle is walked down once into its bands of
// tiles, and then counted and placed, band by band, in the tiles its spans
// may reach there. In a buffer one tile wide, a band's only tile is the
// whole band, and a triangle of one band is not walked at all.
void binIntoTiles(const FrameStorage& f, ObjectTriangles& m, TileReach& reach)
{
    const std::int32_t width = f.colour->width, tw = f.tileWidth;
    const BandRows rows{f.bandFirstRow.data(), f.bandOfRow.data()};
    const bool wholeRows = f.tileColumns == 1;
    const std::size_t count = m.triangles.size();
    if (f.tileColumns == 1 && f.tileRows == 1) {
        // One tile: every triangle in it, from its halves' own first rows.
        reach = count > 0 ? TileReach{0, 0, 0, 0} : TileReach{};
        m.binned.resize(count);
        for (std::size_t i = 0; i < count; ++i)
            m.binned[i] = {static_cast<std::int32_t>(i), -1};
        m.tileStart.assign({0, static_cast<std::int32_t>(count)});
        return;
    }
    m.bands.resize(count);
    m.columnsOf.resize(count);
    m.startsOf.resize(count);
    std::size_t columns = 0, starts = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const BandRange bands = m.bands[i] = bandsOf(m.triangles[i], rows);
        m.columnsOf[i] = static_cast<std::int32_t>(columns);
        m.startsOf[i] = static_cast<std::int32_t>(starts);
        columns += static_cast<std::size_t>(bands.last - bands.first + 1);
        starts += static_cast<std::size_t>(bands.last - bands.first);
    }
    m.tileColumns.resize(columns);
    m.starts.resize(starts);
    if (!wholeRows)
        m.spans.resize(columns);

    TileReach r{std::numeric_limits<std::int32_t>::max(), -1, std::numeric_limits<std::int32_t>::max(), -1};
    for (std::size_t i = 0; i < count; ++i) {
        const BandRange bands = m.bands[i];
        SpanColumns* spans = wholeRows ? nullptr : m.spans.data() + m.columnsOf[i];
        walkIntoBands(m.triangles[i], bands, width, rows, spans, m.starts.data() + m.startsOf[i]);
        TileColumns* c = m.tileColumns.data() + m.columnsOf[i];
        for (std::int32_t b = bands.first; b <= bands.last; ++b) {
            TileColumns& band = c[b - bands.first];
            if (wholeRows) {
                band = {0, 0};
            } else {
                const SpanColumns& s = spans[b - bands.first];
                band = s.xe < s.xs ? TileColumns{0, -1} : TileColumns{s.xs / tw, s.xe / tw};
                if (band.last < band.first)
                    continue;
            }
            r.firstRow = std::min(r.firstRow, b);
            r.lastRow = std::max(r.lastRow, b);
            r.firstColumn = std::min(r.firstColumn, band.first);
            r.lastColumn = std::max(r.lastColumn, band.last);
        }
    }
    reach = r;
    if (r.lastColumn < r.firstColumn)
        return;
    const std::int32_t reachColumns = r.lastColumn - r.firstColumn + 1;
    const auto tiles = static_cast<std::size_t>(reachColumns) * static_cast<std::size_t>(r.lastRow - r.firstRow + 1);
    // A counting sort: each triangle counted in every tile it reaches, then
    // placed; each tile's start serves as its cursor and ends at the next
    // tile's start.
    auto forEachTile = [&](auto&& visit) {
        for (std::size_t i = 0; i < count; ++i) {
            const BandRange bands = m.bands[i];
            const TileColumns* c = m.tileColumns.data() + m.columnsOf[i];
            for (std::int32_t b = bands.first; b <= bands.last; ++b) {
                const TileColumns& band = c[b - bands.first];
                const TileEntry entry{static_cast<std::int32_t>(i),
                                      b == bands.first ? -1 : m.startsOf[i] + (b - bands.first - 1)};
                const std::size_t row = static_cast<std::size_t>(b - r.firstRow) * static_cast<std::size_t>(reachColumns);
                for (std::int32_t x = band.first; x <= band.last; ++x)
                    visit(row + static_cast<std::size_t>(x - r.firstColumn), entry);
            }
        }
    };
    m.tileStart.assign(tiles + 1, 0);
    forEachTile([&](std::size_t tile, const TileEntry&) { ++m.tileStart[tile + 1]; });
    for (std::size_t k = 1; k <= tiles; ++k)
        m.tileStart[k] += m.tileStart[k - 1];
    m.binned.resize(static_cast<std::size_t>(m.tileStart[tiles]));
    forEachTile([&](std::size_t tile, const TileEntry& entry) {
        m.binned[static_cast<std::size_t>(m.tileStart[tile]++)] = entry;
    });
    for (std::size_t k = tiles; k > 0; --k)
        m.tileStart[k] = m.tileStart[k - 1];
    m.tileStart[0] = 0;
}

// A visible object's vertices, faces and tiles, as far as the frame goes.
void setUpObject(const FrameStorage& f, const SceneObject& object, const ObjectView& view, ObjectTriangles& m,
                 TileReach& reach)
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
    binIntoTiles(f, m, reach);
}

// Phase 1, one run of objects: each tested against the view, and each
// visible one set up.
void setUpRun(FrameStorage& f, std::int32_t task)
{
    RunOfObjects& run = f.runs[static_cast<std::size_t>(task)];
    run.visible = 0;
    const double w = f.colour->width, h = f.colour->height;
    const std::size_t first = static_cast<std::size_t>(task) * static_cast<std::size_t>(f.runObjects);
    const std::size_t end = std::min(f.objects.size(), first + static_cast<std::size_t>(f.runObjects));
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

// A tile of the buffer: its columns x0 .. x1 - 1 and rows y0 .. y1 - 1.
struct Tile {
    std::int32_t column, row; // in the grid
    std::int32_t x0, x1, y0, y1;
};

Tile tileOf(const FrameStorage& f, std::int32_t task)
{
    Tile t;
    t.column = task % f.tileColumns;
    t.row = task / f.tileColumns;
    t.x0 = t.column * f.tileWidth;
    t.x1 = std::min(f.colour->width, t.x0 + f.tileWidth);
    t.y0 = f.bandFirstRow[static_cast<std::size_t>(t.row)];
    t.y1 = f.bandFirstRow[static_cast<std::size_t>(t.row) + 1];
    return t;
}

// Every triangle that reaches the tile, drawn on its rows and columns in
// list and face order into the target. Returns the pixels drawn.
std::int64_t drawTile(const FrameStorage& f, const Tile& tile, const RowTarget& target, RowBatch& batch)
{
    std::int64_t drawn = 0;
    const RowBand rows{tile.y0, tile.y1};
    for (const RunOfObjects& run : f.runs)
        for (std::size_t i = 0; i < static_cast<std::size_t>(run.visible); ++i) {
            const TileReach& r = run.reach[i];
            if (tile.column < r.firstColumn || tile.column > r.lastColumn || tile.row < r.firstRow ||
                tile.row > r.lastRow)
                continue;
            const ObjectTriangles& m = run.made[i];
            const std::size_t k = static_cast<std::size_t>(tile.row - r.firstRow) *
                                      static_cast<std::size_t>(r.lastColumn - r.firstColumn + 1) +
                                  static_cast<std::size_t>(tile.column - r.firstColumn);
            const TileEntry* next = m.binned.data() + m.tileStart[k];
            const TileEntry* end = m.binned.data() + m.tileStart[k + 1];
            for (; next != end; ++next) {
                // The next triangle is fetched while one is drawn: it may
                // have been set up on another core.
                if (next + 1 != end) {
                    const char* t =
                        reinterpret_cast<const char*>(&m.triangles[static_cast<std::size_t>(next[1].triangle)]);
                    for (std::size_t line = 0; line < sizeof(PreparedTriangle); line += 64)
                        __builtin_prefetch(t + line);
                }
                const BandStart* start = next->start < 0 ? nullptr : &m.starts[static_cast<std::size_t>(next->start)];
                drawn += drawFromBand(m.triangles[static_cast<std::size_t>(next->triangle)], start, rows, target,
                                      f.drawRows, batch);
            }
        }
    return drawn;
}

// Phase 2, one tile: drawn into the caller's buffer; or, in the frame
// loop's frames, into the thread's own cells, then converted into the back
// buffer when the frame is shown, then zeroed, while in this core's cache.
void finishTile(FrameStorage& f, std::int32_t task, int thread)
{
    if (f.lastStage != FrameStage::rows)
        return;
    ThreadWork& work = f.threads[static_cast<std::size_t>(thread)];
    const Tile tile = tileOf(f, task);
    if (!f.ownTiles) {
        const RowTarget target{f.colour->cells, f.colour->depthBuffer->cells, f.colour->width, 0, 0,
                               tile.x0, tile.x1, {}};
        work.pixelsDrawn += drawTile(f, tile, target, work.batch);
        return;
    }
    const RowTarget target{work.colour->cells, work.depth->cells, f.tileWidth, tile.x0, tile.y0,
                           tile.x0, tile.x1, {}};
    work.pixelsDrawn += drawTile(f, tile, target, work.batch);
    // A few rows at a time, converted and then zeroed while the conversion
    // has left them in the cache: whole rows of the tile's cells, one
    // stretch of memory.
    const std::int32_t columns = tile.x1 - tile.x0, rows = tile.y1 - tile.y0;
    for (std::int32_t y = 0; y < rows; y += kRowsClearedAtOnce) {
        const std::int32_t n = std::min(kRowsClearedAtOnce, rows - y);
        const std::size_t first = static_cast<std::size_t>(y) * static_cast<std::size_t>(f.tileWidth);
        if (f.output)
            convertBlock(*f.output, tile.x0, tile.y0 + y, columns, n, work.colour->cells + first, f.tileWidth);
        const std::size_t cells = static_cast<std::size_t>(n) * static_cast<std::size_t>(f.tileWidth);
        std::fill_n(work.colour->cells + first, cells, 0u);
        std::fill_n(work.depth->cells + first, cells, 0u);
    }
}

// The scene's objects in list order, and a run for each runObjects of
// them: the list is walked anew for every frame, since the scene may have
// changed.
void listObjects(FrameStorage& f, Scene& scene)
{
    f.objects.clear();
    if (scene.objectCount > 0)
        f.objects.reserve(static_cast<std::size_t>(scene.objectCount));
    for (SceneObject* object = scene.objects; object; object = object->next)
        f.objects.push_back(object);
    f.runs.resize((f.objects.size() + static_cast<std::size_t>(f.runObjects) - 1) /
                  static_cast<std::size_t>(f.runObjects));
}

// n / d rounded up, for positive d.
std::int64_t divideUp(std::int64_t n, std::int64_t d)
{
    return (n + d - 1) / d;
}

// The rows of each band of tiles, tileRows of them, `th` rows high; but
// where every thread of the team has two bands or more to itself, the bands
// of each thread's share shrink toward its end, the last k times lower than
// the first in a share of k, so that the tiles left when the shares run out
// are small ones, and the thread that finishes first waits less for the
// last tile of another.
void planBands(FrameStorage& f, std::int64_t th, std::int64_t threads)
{
    const std::int32_t height = std::max(f.colour->height, 0), rows = f.tileRows;
    std::vector<std::int32_t>& first = f.bandFirstRow;
    first.resize(static_cast<std::size_t>(rows) + 1);
    for (std::int32_t b = 0; b <= rows; ++b)
        first[static_cast<std::size_t>(b)] = static_cast<std::int32_t>(std::min<std::int64_t>(b * th, height));
    if (threads > 1 && f.tileColumns == 1 && rows >= 2 * threads) {
        // Band j of a share of k bands has weight k - j, k(k + 1) / 2 in all.
        for (std::int64_t g = 0; g < threads; ++g) {
            const std::int64_t b0 = g * rows / threads, k = (g + 1) * rows / threads - b0;
            const std::int64_t y0 = first[static_cast<std::size_t>(b0)];
            const std::int64_t span = first[static_cast<std::size_t>(b0 + k)] - y0;
            for (std::int64_t j = 1, above = k; j < k; above += k - j, ++j)
                first[static_cast<std::size_t>(b0 + j)] =
                    static_cast<std::int32_t>(y0 + span * above / (k * (k + 1) / 2));
        }
    }
    f.tileHeight = 1;
    for (std::size_t b = 0; b < static_cast<std::size_t>(rows); ++b)
        f.tileHeight = std::max(f.tileHeight, first[b + 1] - first[b]);
    // The row table is filled again only when the bands have moved.
    if (f.bandOfRowFor == first)
        return;
    f.bandOfRow.resize(static_cast<std::size_t>(height));
    for (std::int32_t b = 0; b < rows; ++b)
        std::fill(f.bandOfRow.begin() + first[static_cast<std::size_t>(b)],
                  f.bandOfRow.begin() + first[static_cast<std::size_t>(b) + 1], b);
    f.bandOfRowFor = first;
}

// The tiles of a buffer for a team of `threads` (see kTileCells).
void planTiles(FrameStorage& f, std::int64_t threads, std::int64_t most)
{
    const std::int64_t width = std::max(f.colour->width, 1), height = std::max(f.colour->height, 1);
    std::int64_t tw = width, th = height;
    if (threads > 1 || width * height > kLoneTileCells) {
        if (width > kWidestTile)
            tw = divideUp(width, divideUp(width, kNarrowestColumn));
        th = std::max<std::int64_t>(kSmallestTile, kTileCells / tw);
    }
    auto tiles = [&] { return divideUp(width, tw) * divideUp(height, th); };
    const std::int64_t wanted = threads > 1 ? threads * kTilesPerThread : 1;
    while (tiles() < wanted) {
        if (th > kLowTile)
            th = divideUp(th, 2);
        else if (tw > kLowTile)
            tw = divideUp(tw, 2);
        else if (th > kSmallestTile)
            th = divideUp(th, 2);
        else if (tw > kSmallestTile)
            tw = divideUp(tw, 2);
        else
            break;
    }
    while (tiles() > most) {
        if (th <= tw)
            th *= 2;
        else
            tw *= 2;
    }
    f.tileWidth = static_cast<std::int32_t>(std::min(tw, width));
    f.tileColumns = static_cast<std::int32_t>(divideUp(width, f.tileWidth));
    f.tileRows = static_cast<std::int32_t>(divideUp(height, std::min(th, height)));
    planBands(f, std::min(th, height), threads);
}

void drawFrameJob(Renderer& r, Scene& scene, const SceneObject& camera, PixelBuffer& colour,
                  const LockedBackBuffer* output, bool ownTiles, RenderStats* stats)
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
    f.ownTiles = ownTiles;

    // A frame of a huge scene or a huge buffer is drawn by the calling
    // thread alone rather than hold more tasks than a team hands out.
    ThreadTeam* team = r.team;
    constexpr std::int64_t kMostOfEach = kMaxTeamTasks / 2;
    const std::int64_t threads = team ? teamSize(*team) : 1;
    f.runObjects = static_cast<std::int32_t>(
        std::clamp(scene.objectCount / (threads * kRunsPerThread), kFewestRunObjects, kMostRunObjects));
    planTiles(f, threads, kMostOfEach);

    // The list of objects, while the workers wake up.
    if (team)
        wakeTeam(*team);
    listObjects(f, scene);
    if (f.threads.size() < static_cast<std::size_t>(threads))
        f.threads.resize(static_cast<std::size_t>(threads));
    for (ThreadWork& work : f.threads) {
        work.pixelsDrawn = 0;
        if (ownTiles && (!work.colour || work.colour->width != f.tileWidth || work.colour->height < f.tileHeight)) {
            work.depth = createPixelBuffer(f.tileWidth, f.tileHeight, nullptr);
            work.colour = createPixelBuffer(f.tileWidth, f.tileHeight, work.depth.get());
        }
    }

    // Phase 1's runs of objects, then, past the barrier, phase 2's tiles.
    const auto runs = static_cast<std::int32_t>(f.runs.size());
    const std::int32_t tiles = f.tileColumns * f.tileRows;
    auto task = [&f, runs](std::int32_t n, int thread) {
        if (n < runs)
            setUpRun(f, n);
        else
            finishTile(f, n - runs, thread);
    };
    if (team && runs <= kMostOfEach)
        runJob(*team, runs + tiles, runs, task);
    else
        runJobHere(runs + tiles, task);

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
