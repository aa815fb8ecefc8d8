// Two benchmark results compared: ratios and spreads, warnings, rejected documents.
#include "tools/result_compare.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

using nlohmann::json;

// Builds one measurement entry with the keys compareResults reads; `cv` is the frame rate's spread
// in percent, and `runs` is fixed at 3.
json measurement(const char* label, int threads, double fps, double cv)
{
    return {{"label", label}, {"threads", threads}, {"runs", 3}, {"fps_mean", fps}, {"fps_cv_percent", cv}};
}

// A result with one workload, 640x480, measured on `threads` threads.
json result(double fpsOne, double cvOne, int threads, double fpsAll, double cvAll)
{
    // Carries every key the comparison reads or checks. The tests copy it and change one key at a
    // time, so any warning or rejection they see comes from that single change.
    return {{"schema", 1},
            {"kind", "tessik-bench benchmark"},
            {"tool", {{"version", "0.9.0"}, {"commit", "356e998"}, {"compiler", "GCC 12.2.0"}, {"flags", "-O2"},
                      {"pixel_loop", "avx2"}}},
            {"machine", {{"cpu_model", "Test CPU"}, {"usable_cpus", threads}, {"date", "2026-12-13T17:40:00Z"}}},
            {"busy", {{"warning", ""}}},
            {"validation", "valid"},
            {"workloads", json::array({{{"name", "640x480"}, {"frames_per_run", 600}, {"steps_per_frame", 3},
                                        {"measurements", json::array({measurement("one thread", 1, fpsOne, cvOne),
                                                                      measurement("all threads", threads, fpsAll,
                                                                                  cvAll)})}}})},
            {"headline", nullptr}};
}

TEST(ResultCompare, RatiosAndSpreadsOfMatchedMeasurements)
{
    // Ratios are B over A, and the spread is the ratio times the root sum of squares of both
    // relative spreads. For one thread that is 150/100 = 1.5 and 1.5 × √(0.03² + 0.04²) = 0.075.
    // For all threads it is 90/180 = 0.5 and 0.5 × √(0.01² + 0²) = 0.005.
    const json a = result(100, 3, 2, 180, 1), b = result(150, 4, 64, 90, 0);
    const Comparison c = compareResults(a, b);
    ASSERT_EQ(c.rows.size(), 2u);
    EXPECT_EQ(c.rows[0].label, "one thread");
    EXPECT_DOUBLE_EQ(c.rows[0].ratio, 1.5);
    EXPECT_DOUBLE_EQ(c.rows[0].ratioSpread, 0.075);
    // Rows are matched by label, not by thread count, so 2 against 64 threads still pairs up
    // without a warning. The text reports both counts instead.
    EXPECT_EQ(c.rows[1].threadsA, 2);
    EXPECT_EQ(c.rows[1].threadsB, 64);
    EXPECT_DOUBLE_EQ(c.rows[1].ratio, 0.5);
    EXPECT_DOUBLE_EQ(c.rows[1].ratioSpread, 0.005);
    EXPECT_TRUE(c.warnings.empty());

    // Frame rates print with one decimal and ratios with two.
    const std::string text = comparisonText(a, b, c);
    EXPECT_NE(text.find("640x480, one thread: A 100.0 fps ± 3.0%, B 150.0 fps ± 4.0%, ratio 1.50"), std::string::npos)
        << text;
    EXPECT_NE(text.find("(2 and 64 threads)"), std::string::npos) << text;
}

TEST(ResultCompare, ResultAgainstItselfGivesOnesAndNoWarnings)
{
    json r = result(1820.5, 0.68, 2, 3300, 1.2);
    // With a headline set, the text gains a line giving each side's headline ratio and spread.
    r["headline"] = {{"workload", "3840x2160"}, {"threads", 2}, {"ratio", 1.96}, {"ratio_stddev", 0.02}};
    const Comparison c = compareResults(r, r);
    ASSERT_EQ(c.rows.size(), 2u);
    for (const ComparedRow& row : c.rows)
        EXPECT_EQ(row.ratio, 1.0) << row.label;
    EXPECT_TRUE(c.warnings.empty());
    const std::string text = comparisonText(r, r, c);
    EXPECT_NE(text.find("ratio 1.00"), std::string::npos) << text;
    EXPECT_NE(text.find("A 1.96 ± 0.02 (2 threads), B 1.96"), std::string::npos) << text;
    EXPECT_EQ(text.find("warning:"), std::string::npos) << text;
}

TEST(ResultCompareWarnings, EachDifferenceIsNamed)
{
    // Each case changes one thing in a copy of `a`. It gives the text one of the warnings must
    // contain and the number of rows that still match. Differing frames per run, or a renamed
    // workload, leave nothing comparable. Dropping one measurement leaves one row.
    const struct {
        const char* what;
        std::function<void(json&)> change;
        const char* warning;
        std::size_t rows;
    } cases[] = {
        {"schema", [](json& r) { r["schema"] = 2; }, "schema 1 and B schema 2", 2},
        {"version", [](json& r) { r["tool"]["version"] = "0.9.1"; }, "different builds", 2},
        {"commit", [](json& r) { r["tool"]["commit"] = "unknown"; }, "(0.9.0 356e998 and 0.9.0 unknown)", 2},
        {"flags", [](json& r) { r["tool"]["flags"] = "-O3"; }, "different compiler flags", 2},
        {"pixel loop", [](json& r) { r["tool"]["pixel_loop"] = "scalar"; }, "different pixel loops", 2},
        {"validation", [](json& r) { r["validation"] = "INVALID"; }, "B is not a valid result", 2},
        {"busy", [](json& r) { r["busy"]["warning"] = "load 3.1."; }, "busy machine (load 3.1).", 2},
        {"frames", [](json& r) { r["workloads"][0]["frames_per_run"] = 300; }, "drew different frames", 0},
        {"renamed", [](json& r) { r["workloads"][0]["name"] = "1920x1080"; }, "1920x1080 is only in B", 0},
        {"label", [](json& r) { r["workloads"][0]["measurements"].erase(1); }, "all threads only in A", 1},
    };
    const json a = result(100, 3, 2, 180, 1);
    for (const auto& t : cases) {
        json b = a;
        t.change(b);
        const Comparison c = compareResults(a, b);
        EXPECT_EQ(c.rows.size(), t.rows) << t.what;
        bool named = false;
        for (const std::string& w : c.warnings)
            named = named || w.find(t.warning) != std::string::npos;
        EXPECT_TRUE(named) << t.what << ": " << ::testing::PrintToString(c.warnings);
        // Every difference must also reach the printed text as a "warning: " line, not only the
        // warnings list.
        EXPECT_NE(comparisonText(a, b, c).find("warning: "), std::string::npos) << t.what;
    }
}

// A malformed document throws std::runtime_error, and its message names the offending key by path.
// For example, "workloads[0].measurements[1].fps_mean" locates a missing frame rate inside the
// arrays.
TEST(ResultCompare, RejectsDocumentsThatAreNotResultsNamingTheKey)
{
    const json good = result(100, 3, 2, 180, 1);
    json noWorkloads = good, otherKind = good, noFps = good;
    noWorkloads.erase("workloads");
    otherKind["kind"] = "tessik-bench profile";
    noFps["workloads"][0]["measurements"][1].erase("fps_mean");
    for (const auto& [doc, key] : {std::pair{noWorkloads, "\"workloads\""}, std::pair{otherKind, "kind"},
                                   std::pair{noFps, "workloads[0].measurements[1].fps_mean"}}) {
        try {
            compareResults(good, doc);
            ADD_FAILURE() << key << " accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(key), std::string::npos) << e.what();
        }
    }
    // The same check applies when the bad document is the first argument.
    EXPECT_THROW(compareResults(noWorkloads, good), std::runtime_error);
}

} // namespace
