// Demo frames drawn by teams of threads and with every pixel loop: exactly
// the frames of one thread with the scalar loop, depth included, and the
// frame loop's frames converted into a back buffer exactly as that frame.
#include "app/animation.h"
#include "display/converters.h"
#include "render/pixel_buffer.h"
#include "render/render_pass.h"
#include "render/render_stats.h"
#include "runtime/random.h"
#include "runtime/thread_team.h"
#include "scene/demo_scene.h"
#include "scene/scene.h"
#include "tests/render_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

bool sameStats(const RenderStats& a, const RenderStats& b)
{
    return a.objectsVisible == b.objectsVisible && a.facesSetUp == b.facesSetUp &&
           a.facesRasterized == b.facesRasterized && a.pixelsDrawn == b.pixelsDrawn;
}

// The first cell where two arrays differ, or -1.
std::ptrdiff_t firstDifference(const std::vector<std::uint32_t>& expected, const std::uint32_t* cells)
{
    if (expected.empty() || std::memcmp(expected.data(), cells, expected.size() * sizeof(std::uint32_t)) == 0)
        return -1;
    std::ptrdiff_t i = 0;
    while (expected[i] == cells[i])
        ++i;
    return i;
}

// A 16-bit back buffer whose rows are longer than the frame's: the bytes
// past each row's pixels must stay as they are.
struct BackBuffer {
    static constexpr std::uint8_t kUntouched = 0xA5;
    std::int32_t width, height;
    std::int32_t pitch;
    std::vector<std::uint8_t> bytes;
    RowConverter convert = chooseRowConverter(16, 0xF800, 0x07E0, 0x001F);

    BackBuffer(std::int32_t w, std::int32_t h)
        : width(w), height(h), pitch(2 * w + 6), bytes(static_cast<std::size_t>(pitch * h), kUntouched)
    {
    }
    LockedBackBuffer output() { return {bytes.data(), pitch, 2, convert, width, height}; }
    // What it holds once every row of the frame is converted into it.
    std::vector<std::uint8_t> holding(const std::vector<std::uint32_t>& cells) const
    {
        std::vector<std::uint8_t> expected(bytes.size(), kUntouched);
        for (std::int32_t y = 0; y < height; ++y)
            convert(cells.data() + static_cast<std::size_t>(y) * width, expected.data() + y * pitch, width);
        return expected;
    }
};

// Draws the demo at every `every`-th step up to `last` into buffers of the
// given size, first with one thread and the scalar loop, then with teams of
// 1, 2, 3 and 8 threads and each pixel loop the CPU has; every frame must
// match the first in both buffers and in its counts. The frame loop's frame
// of every team must leave exactly that frame in a back buffer, and both
// buffers empty.
void expectTheSameFrames(std::int32_t width, std::int32_t height, int every, int last)
{
    restartRandom();
    auto scene = buildDemoScene();
    auto camera = createCamera();
    Frame frame(width, height);
    const std::vector<std::uint32_t> empty(frame.cells(), 0);

    std::vector<std::unique_ptr<ThreadTeam>> teams;
    for (int size : {1, 2, 3, 8})
        teams.push_back(std::make_unique<ThreadTeam>(size));

    std::int64_t framesCompared = 0;
    for (int step = 0; step <= last; ++step) {
        if (step % every == 0) {
            RenderStats expectedStats;
            Renderer scalar;
            scalar.pixelLoop = &scalarPixelLoop();
            renderScene(scalar, *scene, *camera, *frame.colour, &expectedStats);
            const std::vector<std::uint32_t> colour = frame.colourCells(), depth = frame.depthCells();
            clearFrame(*frame.colour);

            for (const PixelLoop* path : availablePixelLoops()) {
                for (const auto& team : teams) {
                    Renderer renderer;
                    renderer.pixelLoop = path;
                    renderer.team = team.get();
                    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + ", step " +
                                 std::to_string(step) + ", " + path->name + ", " +
                                 std::to_string(teamSize(*team)) + " threads");
                    RenderStats stats;
                    renderScene(renderer, *scene, *camera, *frame.colour, &stats);
                    ASSERT_TRUE(sameStats(stats, expectedStats));
                    ASSERT_EQ(firstDifference(colour, frame.colour->cells), -1) << "colour cell differs";
                    ASSERT_EQ(firstDifference(depth, frame.depth->cells), -1) << "depth cell differs";
                    clearFrame(*frame.colour);

                    BackBuffer shown(width, height);
                    const LockedBackBuffer output = shown.output();
                    RenderStats frameStats;
                    renderFrame(renderer, *scene, *camera, *frame.colour, &output, &frameStats);
                    ASSERT_TRUE(sameStats(frameStats, expectedStats));
                    ASSERT_TRUE(shown.bytes == shown.holding(colour)) << "back buffer differs";
                    ASSERT_EQ(firstDifference(empty, frame.colour->cells), -1) << "colour left after the frame";
                    ASSERT_EQ(firstDifference(empty, frame.depth->cells), -1) << "depth left after the frame";
                    ++framesCompared;
                }
            }
        }
        advanceAnimation(*scene, *camera);
    }
    EXPECT_GT(framesCompared, 0);
}

// Every 50th step over two turns of the camera (1800 steps).
TEST(ThreadedFrames, DemoFramesAreTheSameForEveryThreadCountAndPixelLoop)
{
    expectTheSameFrames(640, 480, 50, 1800);
}

// Sizes whose rows end inside a vector step, frames with fewer rows than
// threads, so that some threads draw no band at all, and a frame of no rows
// at all (objects straddling its middle still pass the visibility tests).
TEST(ThreadedFrames, OddSizesAndThreadsWithoutRows)
{
    for (auto [w, h] : {std::pair{641, 479}, {1, 1}, {3, 2}, {2, 3}, {37, 5}, {64, 0}})
        expectTheSameFrames(w, h, 300, 900);
}

// Renderers hold all that a frame keeps: two of them, with different pixel
// loops and teams of their own, draw at the same time on two threads of one
// process, and each frame is the scalar frame.
TEST(ThreadedFrames, TwoRenderersDrawSideBySideWithTheirOwnPixelLoops)
{
    const std::vector<const PixelLoop*> loops = availablePixelLoops();
    const PixelLoop& other = *loops.back(); // the fastest; the scalar loop when it is the only one
    restartRandom();
    auto scene = buildDemoScene();
    auto camera = createCamera();
    for (int step = 0; step < 450; ++step)
        advanceAnimation(*scene, *camera);
    Frame reference(640, 480);
    Renderer scalar;
    scalar.pixelLoop = &scalarPixelLoop();
    renderScene(scalar, *scene, *camera, *reference.colour);
    const std::vector<std::uint32_t> colour = reference.colourCells();

    // Each thread draws the same frame again and again into buffers of its
    // own; the scene is only read while frames are drawn.
    auto drawMany = [&](const PixelLoop& loop, int teamSize, bool& same) {
        ThreadTeam team(teamSize);
        Renderer renderer;
        renderer.pixelLoop = &loop;
        renderer.team = &team;
        Frame frame(640, 480);
        same = true;
        for (int i = 0; i < 20 && same; ++i) {
            renderScene(renderer, *scene, *camera, *frame.colour);
            same = frame.colourCells() == colour;
            clearFrame(*frame.colour);
        }
    };
    bool firstSame = false, secondSame = false;
    std::thread first([&] { drawMany(scalarPixelLoop(), 2, firstSame); });
    std::thread second([&] { drawMany(other, 3, secondSame); });
    first.join();
    second.join();
    EXPECT_TRUE(firstSame) << "scalar loop";
    EXPECT_TRUE(secondSame) << other.name << " loop";
}

} // namespace
