// The row and pixel loops: every vector loop sets up and draws exactly the
// scalar loop's spans and pixels.
#include "render/span.h"
#include "runtime/bit_cast.h"
#include "tests/render_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// What a row loop drew into its own copies of the rows.
struct Drawn {
    std::vector<std::uint32_t> colour, depth;
    std::int64_t count;
};

Drawn drawWith(const PixelLoop& path, const RowBatch& rows, const RowTarget& blank, std::int32_t width,
               const std::vector<std::uint32_t>& colour, const std::vector<std::uint32_t>& depth)
{
    // Rows of exactly the frame's width: under the sanitizers a lane past
    // a row's end stops the test.
    Drawn d{colour, depth, 0};
    RowTarget target = blank;
    target.colour = d.colour.data();
    target.depth = d.depth.data();
    target.pitch = width;
    target.x0 = 0;
    target.x1 = width;
    d.count = path.drawRows(rows, target);
    return d;
}

// Rows of every kind, one to a batch, up to 700 pixels long, on rows whose
// depth holds anything a float can: the same cells, the same depths and the
// same count from every path. Short rows put most columns in the vector
// loops' last, partial steps; long ones run whole steps.
TEST(PixelLoops, VectorRowLoopsMatchTheScalarLoopOnLongHostileRows)
{
    const std::vector<const PixelLoop*> paths = availablePixelLoops();
    if (paths.size() < 2)
        GTEST_SKIP() << "no vector loop in this build or on this CPU";
    TexelChain textures[] = {{1, 1}, {2, 8}, {64, 16}, {256, 1}};

    HostileReals r;
    std::int64_t drawn = 0;
    RowBatch rows;
    rows.count = 1;
    for (int i = 0; i < 60000; ++i) {
        const auto width = static_cast<std::int32_t>(1 + r.below(i % 4 == 0 ? 700 : 40));
        WalkedRow& row = rows.row[0];
        row.xl = r.below(4) ? r.uniform(-1.0f, static_cast<float>(width)) : r.next(-2.0f * width, 2.0f * width);
        row.xr = r.below(4) ? row.xl + r.uniform(0.0f, static_cast<float>(width)) : r.next(-2.0f * width, 2.0f * width);
        row.invZ = r.next(0.0f, 2.0f);
        row.dInvZ = r.next(-2.0f, 2.0f);
        row.u = r.next(-1000, 1000);
        row.v = r.next(-1000, 1000);
        row.s = r.next(-300, 300);
        row.dU = r.next(-5000, 5000);
        row.dV = r.next(-5000, 5000);
        row.dS = r.next(-3000, 3000);
        const Texture& t = textures[r.below(4)].top();
        const RowTarget blank{nullptr, nullptr, 0, 0, 0, 0, 0,
                              {t.texels, static_cast<std::uint32_t>(t.width - 1),
                               static_cast<std::uint32_t>(t.height - 1), t.widthLog2}};

        std::vector<std::uint32_t> colour(width), depth(width);
        for (std::int32_t x = 0; x < width; ++x) {
            colour[x] = static_cast<std::uint32_t>(r.bits());
            depth[x] = r.below(3) ? 0u : bitCast<std::uint32_t>(r.next(0.0f, 2.0f));
        }

        const Drawn reference = drawWith(scalarPixelLoop(), rows, blank, width, colour, depth);
        for (const PixelLoop* path : paths) {
            const Drawn d = drawWith(*path, rows, blank, width, colour, depth);
            SCOPED_TRACE(std::string(path->name) + ", row " + std::to_string(i));
            ASSERT_EQ(d.count, reference.count);
            ASSERT_EQ(d.depth, reference.depth);
            ASSERT_EQ(d.colour, reference.colour);
        }
        drawn += reference.count;
    }
    EXPECT_GT(drawn, 500000); // most rows reach the texels and the light, not only the depth test
}

// Batches of one to a full batch of rows with hostile edges (NaN,
// infinities, edges that cross, meet or lie beyond the 32-bit range, column
// centres on an edge) set up and drawn by every path's row loop: the same
// frame and count as the scalar row loop, the lanes past a partial batch's
// count left out whatever they hold. Each row of a batch is a row of its own in the frame.
TEST(PixelLoops, VectorRowLoopsMatchTheScalarRowLoopOnHostileEdges)
{
    const std::vector<const PixelLoop*> paths = availablePixelLoops();
    if (paths.size() < 2)
        GTEST_SKIP() << "no vector loop in this build or on this CPU";
    TexelChain texture(64, 16);
    const Texture& t = texture.top();
    const RowTarget blank{nullptr, nullptr, 0, 0, 0, 0, 0,
                          {t.texels, static_cast<std::uint32_t>(t.width - 1), static_cast<std::uint32_t>(t.height - 1),
                           t.widthLog2}};

    HostileReals r;
    std::int64_t drawn = 0;
    RowBatch rows; // lanes past the count keep an earlier batch's rows
    for (int i = 0; i < 20000; ++i) {
        const auto width = static_cast<std::int32_t>(1 + r.below(i % 4 == 0 ? 300 : 24));
        rows.count = 1 + i % RowBatch::kRows;
        for (int k = 0; k < rows.count; ++k) {
            rows.y[k] = rows.count - 1 - k; // any order
            WalkedRow& row = rows.row[k];
            const float x = r.uniform(-0.5f * width, 1.5f * width);
            row.xl = r.below(4) ? x : r.next(-2.0f * width, 2.0f * width);
            row.xr = r.below(4) ? x + std::round(r.uniform(-2, 1.2f * width)) + (r.below(2) ? 0.499f : 0.0f)
                                : r.next(-2.0f * width, 2.0f * width);
            row.invZ = r.next(0.0f, 2.0f);
            row.u = r.next(-1000, 1000);
            row.v = r.next(-1000, 1000);
            row.s = r.next(-300, 300);
            row.dInvZ = r.next(-1, 1);
            row.dU = r.next(-1000, 1000);
            row.dV = r.next(-1000, 1000);
            row.dS = r.next(-300, 300);
        }
        const std::size_t cells = static_cast<std::size_t>(width) * static_cast<std::size_t>(rows.count);
        std::vector<std::uint32_t> colour(cells), depth(cells);
        for (std::size_t c = 0; c < cells; ++c) {
            colour[c] = static_cast<std::uint32_t>(r.bits());
            depth[c] = r.below(3) ? 0u : bitCast<std::uint32_t>(r.next(0.0f, 2.0f));
        }

        const Drawn reference = drawWith(scalarPixelLoop(), rows, blank, width, colour, depth);
        for (const PixelLoop* path : paths) {
            const Drawn d = drawWith(*path, rows, blank, width, colour, depth);
            SCOPED_TRACE(std::string(path->name) + ", batch " + std::to_string(i));
            ASSERT_EQ(d.count, reference.count);
            ASSERT_EQ(d.depth, reference.depth);
            ASSERT_EQ(d.colour, reference.colour);
        }
        drawn += reference.count;
    }
    EXPECT_GT(drawn, 100000); // the rows reach the pixels, not only the column clamps
}

TEST(PixelLoops, ScalarComesFirstAndTheFastestIsTheLastAvailable)
{
    EXPECT_TRUE(scalarPixelLoop().available());
    EXPECT_EQ(&scalarPixelLoop(), &pixelLoops().front());
    const PixelLoop* last = nullptr;
    for (const PixelLoop& loop : pixelLoops()) {
        EXPECT_EQ(findPixelLoop(loop.name), &loop);
        if (loop.available())
            last = &loop;
    }
    EXPECT_EQ(&fastestPixelLoop(), last);
    EXPECT_EQ(findPixelLoop("no such loop"), nullptr);
}

} // namespace
