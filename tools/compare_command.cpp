// tessik-bench --compare: two benchmark results side by side.
#include "tools/bench_commands.h"

#include "tools/result_compare.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace {

// Any failure to open or parse the file goes through fail, with the path and, for bad JSON, the
// parser's message.
nlohmann::json readResult(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        fail("cannot read " + path);
    try {
        return nlohmann::json::parse(file);
    } catch (const nlohmann::json::exception& e) {
        fail(path + " is not JSON: " + e.what());
    }
}

} // namespace

int compareCommand(const std::string& first, const std::string& second)
{
    const nlohmann::json a = readResult(first), b = readResult(second);
    // Runtime errors from comparing or formatting are reported naming both files; otherwise the
    // text goes to standard output and the command returns 0.
    try {
        const Comparison comparison = compareResults(a, b);
        std::fputs(comparisonText(a, b, comparison).c_str(), stdout);
    } catch (const std::runtime_error& e) {
        fail(std::string("cannot compare ") + first + " and " + second + ": " + e.what());
    }
    return 0;
}
