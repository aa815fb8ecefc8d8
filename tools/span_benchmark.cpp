// Benchmarks of the row loops: each path on batches of rows whose spans
// have the same length, with every pixel drawn or every pixel hidden behind
// the depth already there.
#include "render/pixel_loops.h"
#include "runtime/bit_cast.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t kRow = 640;
constexpr std::int32_t kLevelLog2 = 8; // a 256 x 256 level

struct Bench {
    std::vector<std::uint32_t> texels, colour, depth;
    RowBatch rows;
    RowTarget target;

    explicit Bench(std::int32_t length)
        : texels(std::size_t{1} << (2 * kLevelLog2)), colour(kRow * RowBatch::kRows), depth(kRow * RowBatch::kRows)
    {
        std::mt19937 bits(7);
        for (std::uint32_t& t : texels)
            t = bits() & 0x00FFFFFF;
        target = {colour.data(), depth.data(), kRow, 0, 0, 0, kRow,
                  {texels.data(), (1u << kLevelLog2) - 1, (1u << kLevelLog2) - 1, kLevelLog2}};
        // A wall facing the viewer at depth 2, its texture turned and
        // scaled: 1/z is 0.5 at every column, exactly, so a pixel drawn once
        // passes the depth test again on the next run (equal passes). Its
        // edges put `length` column centres between them.
        rows.count = RowBatch::kRows;
        for (int i = 0; i < RowBatch::kRows; ++i) {
            rows.y[i] = i;
            const float xl = 9.7f + static_cast<float>(i % 3) * 0.1f;
            rows.row[i] = {xl, xl + static_cast<float>(length), 0.5f, 40.0f, 20.0f, 100.0f,
                           0.0f, 0.3f * length, 0.05f * length, 0.2f * length};
        }
    }
};

void runRows(benchmark::State& state, DrawRows loop, bool hidden)
{
    Bench b(static_cast<std::int32_t>(state.range(0)));
    if (hidden)
        std::fill(b.depth.begin(), b.depth.end(), bitCast<std::uint32_t>(1.0f));
    for (auto _ : state)
        benchmark::DoNotOptimize(loop(b.rows, b.target));
    state.SetItemsProcessed(state.iterations() * RowBatch::kRows * state.range(0));
}

} // namespace

// Every row loop of the table that this CPU runs, drawn and hidden, at
// several span lengths; items are pixels.
int main(int argc, char** argv)
{
    for (const PixelLoop& path : pixelLoops()) {
        if (!path.available())
            continue;
        for (bool hidden : {false, true}) {
            const std::string name = std::string(hidden ? "BM_RowsHidden/" : "BM_RowsDrawn/") + path.name;
            benchmark::RegisterBenchmark(name.c_str(), runRows, path.drawRows, hidden)
                ->Arg(1)->Arg(4)->Arg(11)->Arg(16)->Arg(64)->Arg(600);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
