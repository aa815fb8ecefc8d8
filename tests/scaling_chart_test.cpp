// The scaling chart: a document browsers can open, its names and its
// efficiency figures, whatever the measurements.
#include "tools/scaling_chart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// Counts matches that overlap, because each search resumes one past the previous match's start.
std::size_t count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Elements opened equal elements closed, and the document is one <svg>.
void expectWellFormed(const std::string& svg)
{
    ASSERT_EQ(svg.rfind("<svg ", 0), 0u);
    // Exactly one newline may follow the closing </svg>: the substring starts five characters
    // before the last non-newline character.
    EXPECT_EQ(svg.substr(svg.find_last_not_of("\n") - 5), "</svg>\n");
    // Tags opened, minus tags closed, equals self-closing tags; this also fails if a bare "<"
    // leaks from unescaped text.
    EXPECT_EQ(count(svg, "<") - count(svg, "</"), count(svg, "/>") + count(svg, "</"));
    // Any "nan" or "inf" text means a non-finite number was printed, so no name in these tests may
    // contain those letters.
    EXPECT_EQ(count(svg, "nan"), 0u);
    EXPECT_EQ(count(svg, "inf"), 0u);
}

const ChartSeries kSeries = {"640x480", "avx2", {{1, 1000, 10}, {2, 1800, 0}, {4, 3000, 50}, {8, 4000, 0}}};

TEST(ScalingChart, EfficiencyIsFrameRatePerThreadOverTheFirstPoints)
{
    const double expected[] = {1.0, 0.9, 0.75, 0.5};
    for (std::size_t i = 0; i < kSeries.points.size(); ++i)
        EXPECT_DOUBLE_EQ(efficiency(kSeries, kSeries.points[i]), expected[i]) << i;
    EXPECT_EQ(efficiency(ChartSeries{"a", "b", {{1, 0, 0}, {2, 10, 0}}}, {2, 10, 0}), 0);
    EXPECT_EQ(efficiency(kSeries, {0, 100, 0}), 0);
}

TEST(ScalingChart, NamesEverySeriesAndEscapesTheCpuModel)
{
    // The CPU model contains &, <, > and quotes, all of which must become entities in the output.
    const ScalingChart chart = {"R&D <\"fast\"> CPU", "tessik-bench 0.9.0",
                                {kSeries, {"3840x2160", "scalar", {{1, 60, 2}, {2, 110, 3}}}}};
    const std::string svg = scalingChartSvg(chart);
    expectWellFormed(svg);
    EXPECT_NE(svg.find("R&amp;D &lt;&quot;fast&quot;&gt; CPU"), std::string::npos);
    EXPECT_EQ(svg.find("<\"fast"), std::string::npos);
    EXPECT_NE(svg.find(">640x480, avx2</text>"), std::string::npos);
    EXPECT_NE(svg.find(">3840x2160, scalar</text>"), std::string::npos);
}

// Empty input, repeated thread counts, non-finite or negative values, zero or negative threads,
// and stray bytes in the names must each still produce a well-formed document.
TEST(ScalingChart, DegenerateMeasurementsStillGiveADocument)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        std::vector<ChartSeries> series;
    } cases[] = {
        {"no series", {}},
        {"no points", {{"640x480", "scalar", {}}}},
        {"one point", {{"640x480", "scalar", {{1, 50, 5}}}}},
        {"fps 0", {{"640x480", "scalar", {{1, 0, 0}, {2, 0, 0}}}}},
        {"one thread twice", {{"a", "b", {{1, 10, 0}}}, {"c", "d", {{1, 20, 0}}}}},
        {"not finite", {{"a", "b", {{1, nan, inf}, {2, inf, nan}, {4, 1e300, 1e300}}}}},
        {"bad threads", {{"a", "b", {{0, 10, 0}, {-3, 10, 0}, {3, 40, -1}}}}},
        {"far above ideal", {{"a", "b", {{1, 1, 0}, {48, 1000, 0}}}}},
        {"control bytes", {{"a\x01\xff", "\xC3", {{1, 1, 0}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectWellFormed(scalingChartSvg({"cpu", "sub", c.series}));
    }
}

} // namespace
