// The profile of a frame: it draws the frame's own rows and leaves the
// buffers as it found them.
#include "tools/frame_profile.h"

#include "render/pixel_loops.h"
#include "render/render_pass.h"
#include "render/render_stats.h"
#include "runtime/random.h"
#include "scene/demo_scene.h"
#include "scene/scene.h"
#include "tests/render_test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(FrameProfile, CoversTheFramesSpansAndLeavesTheBuffersClear)
{
    restartRandom();
    auto scene = buildDemoScene();
    auto camera = createCamera();
    Frame frame(640, 480);
    const std::vector<std::uint32_t> empty(frame.cells(), 0);

    const FrameProfile p = profileFrame(*scene, *camera, *frame.colour, fastestPixelLoop());
    EXPECT_EQ(frame.colourCells(), empty);
    EXPECT_EQ(frame.depthCells(), empty);

    // Every pixel drawn lies in a span of one of the classes; a span's
    // pixels can fail the depth test, so the spans hold at least as many.
    RenderStats stats;
    renderScene(*scene, *camera, *frame.colour, &stats);
    std::int64_t rows = 0, pixels = 0;
    for (const SpanLengthClass& c : p.spans) {
        rows += c.rows;
        pixels += c.pixels;
        EXPECT_GE(c.setUpNanoseconds, 0.0);
        EXPECT_GE(c.pixelNanoseconds, 0.0);
    }
    EXPECT_GT(rows, 0);
    EXPECT_GE(pixels, stats.pixelsDrawn);
    for (double ms : {p.ms.visibility, p.ms.vertices, p.ms.faces, p.ms.triangles, p.ms.walk, p.ms.rowSetUp,
                      p.ms.pixels, p.ms.clear})
        EXPECT_GE(ms, 0.0);
}

} // namespace
