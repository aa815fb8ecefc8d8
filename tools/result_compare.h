// Two benchmark results of the frame tool set side by side: the ratios of
// their frame rates with spreads, and warnings where they were not measured
// alike (tessik-bench --compare).
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

// One row of a comparison: a measurement both results hold.
struct ComparedRow {
    std::string workload; // e.g. "640x480"
    std::string label;    // "one thread" or "all threads"
    int threadsA = 0, threadsB = 0;
    double fpsA = 0, fpsB = 0; // means
    double cvA = 0, cvB = 0;   // coefficients of variation, in %
    double ratio = 0;          // fpsB / fpsA; 0 when A measured no frames
    double ratioSpread = 0;    // ratio x sqrt(cvA^2 + cvB^2) / 100
};

struct Comparison {
    std::vector<ComparedRow> rows;
    std::vector<std::string> warnings; // one sentence each
};

// The measurements of b relative to those of a, matched by workload name and
// label (the thread counts may differ: "all threads" is each machine's own).
// Throws std::runtime_error with a readable message, naming the key, when a
// document is not a benchmark result (wrong "kind", missing or mistyped keys).
Comparison compareResults(const nlohmann::json& a, const nlohmann::json& b);

// The comparison as a text table for a terminal: a header naming both
// results (tool version and commit, CPU model, usable CPUs, date,
// validation), one line per row "workload, label: A fps ± cv%, B fps ± cv%,
// ratio ± spread", the headline ratio (all threads / one thread at 3840x2160
// if both have it) for each, then the warnings, each starting "warning: ".
// Throws as compareResults does.
std::string comparisonText(const nlohmann::json& a, const nlohmann::json& b, const Comparison& comparison);
