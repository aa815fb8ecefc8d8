// tessik-bench --benchmark: the standard run. For each workload, one thread
// and then every CPU the process may use, each measured as runs repeated
// until their frame rates agree, every frame checked against the hashes
// built into the tool; a table, a headline, and a result file to share.
#include "tools/bench_commands.h"

#include "runtime/terminal.h"
#include "tools/machine_info.h"
#include "tools/workloads.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#ifndef TESSIK_COMMIT
// Without these from the build, the result file records "unknown" for commit and flags.
#define TESSIK_COMMIT "unknown"
#endif
#ifndef TESSIK_BUILD_FLAGS
#define TESSIK_BUILD_FLAGS "unknown"
#endif

namespace {

using Clock = std::chrono::steady_clock;
using Json = nlohmann::ordered_json;

// Layout version written as the result's "schema" field.
constexpr int kSchema = 1;
// A measurement never stops before three runs, whatever the time, and always stops at ten.
constexpr int kFewestRuns = 3;
constexpr int kMostRuns = 10;
constexpr double kEnoughAgreement = 3.0; // coefficient of variation, in %
// A run lasts about this share of a measurement's time: three runs and a
// warm-up fit in it with room for a fourth.
constexpr double kRunShare = 0.25;

// Clang comes first because it also defines __GNUC__; each name carries the compiler's version
// string from compile time.
const char* compilerName()
{
#if defined(__clang__)
    return "Clang " __clang_version__;
#elif defined(__GNUC__)
    return "GCC " __VERSION__;
#else
    return "unknown";
#endif
}

// cvPercent is the deviation as a share of the mean: runs of 98, 100 and 102 frames/s give mean
// 100, deviation 2, so 2 %; a mean of zero or less gives 0.
struct Spread {
    double mean = 0, stddev = 0;
    double cvPercent() const { return mean > 0 ? 100 * stddev / mean : 0; }
};

// Mean and sample standard deviation.
Spread spreadOf(const std::vector<double>& values)
{
    Spread s;
    // No runs leave both at 0.
    if (values.empty())
        return s;
    for (double v : values)
        s.mean += v;
    s.mean /= static_cast<double>(values.size());
    // Dividing by n − 1 needs two values; one run keeps the deviation at 0.
    if (values.size() > 1) {
        double squares = 0;
        for (double v : values)
            squares += (v - s.mean) * (v - s.mean);
        s.stddev = std::sqrt(squares / static_cast<double>(values.size() - 1));
    }
    return s;
}

// threads is the size of the team the demo started, which may differ from the count asked for;
// framesDiffer latches once any pass, warm-up included, misses the expected hash.
struct Measurement {
    const char* label;
    int threads = 0;
    int passesPerRun = 1;
    std::vector<double> fps; // per run
    Spread spread;
    std::uint64_t hash = 0;  // of the warm-up's frames
    bool framesDiffer = false;
};

struct WorkloadResult {
    Workload workload;
    std::vector<Measurement> measurements;
};

// One differing pass makes it "INVALID"; a workload without an expected hash can't be checked and
// is "unvalidated".
const char* validation(const Workload& workload, bool framesDiffer)
{
    if (framesDiffer)
        return "INVALID";
    return workload.expectedHash ? "valid" : "unvalidated";
}

// The progress line, rewritten in place, on a terminal only.
void showProgress(const std::string& name, const Measurement& m, double elapsed, double seconds)
{
    // Off a terminal nothing is written, so redirected output gets no escape codes; "\r\033[K"
    // returns to the line's start and erases it.
    if (!standardErrorIsTerminal())
        return;
    if (m.fps.empty()) {
        std::fprintf(stderr, "\r\033[Ktessik-bench: %s, %s: warming up", name.c_str(), m.label);
    } else {
        std::fprintf(stderr, "\r\033[Ktessik-bench: %s, %s: run %zu, %.1f frames/s, spread %.1f %%, %.0f s of %g",
                     name.c_str(), m.label, m.fps.size(), m.spread.mean, m.spread.cvPercent(), elapsed, seconds);
    }
    std::fflush(stderr);
}

void endProgress()
{
    if (standardErrorIsTerminal())
        std::fprintf(stderr, "\r\033[K");
}

// One measurement: a warm-up pass, then runs of whole passes, as many as
// make a run last about kRunShare of the time, until the runs agree within
// kEnoughAgreement % (at least kFewestRuns, at most kMostRuns) or the time
// is up.
Measurement measure(const Workload& workload, const char* label, int threads, const Options& base, double seconds)
{
    // Each measurement starts its own demo with the workload's size and this thread count.
    Options options = base;
    options.width = workload.width;
    options.height = workload.height;
    options.threads = threads;
    Demo demo = startDemo(options);
    auto display = createDisplayImage(workload.width, workload.height);
    Measurement m;
    m.label = label;
    m.threads = teamSize(*demo.team);
    const std::string name = workloadName(workload);
    // A mismatch only sets the flag: the measurement runs on and is reported as INVALID.
    const auto check = [&](const Pass& pass) {
        if (workload.expectedHash && pass.hash != *workload.expectedHash)
            m.framesDiffer = true;
    };

    const auto start = Clock::now();
    showProgress(name, m, 0, seconds);
    // The warm-up is timed by the wall clock from start, is not a run, and its hash is the one
    // written as frames_hash.
    const Pass warmUp = drawPass(workload, demo, *display);
    m.hash = warmUp.hash;
    check(warmUp);
    const double passSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Passes per run for about a quarter of the time: 20 s with a 0.5 s warm-up gives 20 × 0.25 /
    // 0.5 = 10; the 1e-6 floor keeps a zero duration from dividing by zero, and at least one pass
    // is drawn.
    m.passesPerRun = static_cast<int>(std::max(1L, std::lrint(seconds * kRunShare / std::max(passSeconds, 1e-6))));

    for (;;) {
        double frameSeconds = 0;
        for (int p = 0; p < m.passesPerRun; ++p) {
            const Pass pass = drawPass(workload, demo, *display);
            check(pass);
            frameSeconds += pass.frameSeconds;
        }
        // The rate rests on the passes' own frameSeconds, not the wall clock: 60 frames × 10
        // passes in 4 s give 150 frames/s.
        m.fps.push_back(static_cast<double>(workload.frames * m.passesPerRun) / frameSeconds);
        m.spread = spreadOf(m.fps);
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        showProgress(name, m, elapsed, seconds);
        const int runs = static_cast<int>(m.fps.size());
        // Ten runs end it regardless; from the third run on, agreement within 3 % or the time
        // being up ends it, so the time limit is overrun only while fewer than three runs exist.
        if (runs >= kMostRuns)
            break;
        if (runs >= kFewestRuns && (m.spread.cvPercent() <= kEnoughAgreement || elapsed >= seconds))
            break;
    }
    endProgress();
    return m;
}

std::string hashText(std::uint64_t hash)
{
    // Sixteen zero-padded hex digits plus the terminator fill the 17 chars exactly.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// frame_ms_mean is 1000 over the mean rate, e.g. 150 frames/s gives 6.6667 ms; a zero mean writes
// 0 instead of dividing.
Json measurementJson(const Measurement& m, const Workload& workload)
{
    Json fps = Json::array();
    for (double f : m.fps)
        fps.push_back(rounded(f, 2));
    return {{"label", m.label},
            {"threads", m.threads},
            {"runs", m.fps.size()},
            {"passes_per_run", m.passesPerRun},
            {"fps_mean", rounded(m.spread.mean, 2)},
            {"fps_stddev", rounded(m.spread.stddev, 2)},
            {"fps_cv_percent", rounded(m.spread.cvPercent(), 2)},
            {"frame_ms_mean", m.spread.mean > 0 ? rounded(1000 / m.spread.mean, 4) : 0.0},
            {"fps_runs", fps},
            {"frames_hash", hashText(m.hash)},
            {"validation", validation(workload, m.framesDiffer)}};
}

// Frames per second on one thread and on all at the largest workload.
Json headlineJson(const std::vector<WorkloadResult>& results)
{
    for (const WorkloadResult& r : results) {
        // The first 3840 by 2160 workload with both measurements is used; [0] is one thread and
        // [1] all threads, the order benchmarkCommand pushes them.
        if (r.workload.width != 3840 || r.workload.height != 2160 || r.measurements.size() < 2)
            continue;
        const Spread one = r.measurements[0].spread, all = r.measurements[1].spread;
        const double ratio = one.mean > 0 ? all.mean / one.mean : 0;
        // Relative spreads add in quadrature: 2 % and 1.5 % with ratio 8 give 8 × √(4 + 2.25) /
        // 100 = 0.2.
        const double spread =
            ratio * std::sqrt(one.cvPercent() * one.cvPercent() + all.cvPercent() * all.cvPercent()) / 100;
        return {{"workload", workloadName(r.workload)},
                {"threads", r.measurements[1].threads},
                {"fps_one_thread", rounded(one.mean, 2)},
                {"fps_one_thread_stddev", rounded(one.stddev, 2)},
                {"fps_all_threads", rounded(all.mean, 2)},
                {"fps_all_threads_stddev", rounded(all.stddev, 2)},
                {"ratio", rounded(ratio, 3)},
                {"ratio_stddev", rounded(spread, 3)}};
    }
    // A run without such a workload, e.g. one given another size, gets a null headline, which
    // printTable skips.
    return nullptr;
}

// Prints from the result JSON, so the table shows the same rounded values as the file.
void printTable(const Json& result)
{
    const Json& tool = result["tool"];
    const Json& machine = result["machine"];
    std::printf("tessik-bench %s (%s), %s, %s pixel loop\n", tool["version"].get<std::string>().c_str(),
                tool["commit"].get<std::string>().c_str(), tool["compiler"].get<std::string>().c_str(),
                tool["pixel_loop"].get<std::string>().c_str());
    std::printf("%s: %d logical CPUs, %d cores, SMT %s; %d usable\n", machine["cpu_model"].get<std::string>().c_str(),
                machine["logical_cpus"].get<int>(), machine["physical_cores"].get<int>(),
                machine["smt"].get<bool>() ? "on" : "off", machine["usable_cpus"].get<int>());
    std::printf("\n%-10s %-12s %7s %5s %12s %8s %11s  %s\n", "workload", "", "threads", "runs", "frames/s", "spread",
                "ms a frame", "frames");
    for (const Json& w : result["workloads"])
        for (const Json& m : w["measurements"])
            std::printf("%-10s %-12s %7d %5d %12.2f %6.1f %% %11.4f  %s\n", w["name"].get<std::string>().c_str(),
                        m["label"].get<std::string>().c_str(), m["threads"].get<int>(), m["runs"].get<int>(),
                        m["fps_mean"].get<double>(), m["fps_cv_percent"].get<double>(),
                        m["frame_ms_mean"].get<double>(), m["validation"].get<std::string>().c_str());
    std::printf("\n");
    // A note for each measurement whose runs still disagree by more than 3 %, as after ten runs or
    // with the time up.
    for (const Json& w : result["workloads"])
        for (const Json& m : w["measurements"])
            if (m["fps_cv_percent"].get<double>() > kEnoughAgreement)
                std::printf("note: %s, %s: the runs differ by more than %.0f %% (%.1f %%)\n",
                            w["name"].get<std::string>().c_str(), m["label"].get<std::string>().c_str(),
                            kEnoughAgreement, m["fps_cv_percent"].get<double>());
    // A missing or non-string warning counts as none.
    const std::string busy = result["busy"]["warning"].is_string() ? result["busy"]["warning"].get<std::string>() : "";
    if (!busy.empty())
        std::printf("warning: %s\n", busy.c_str());
    const Json& headline = result["headline"];
    if (!headline.is_null())
        std::printf("%s: %.1f frames per second on one thread, %.1f on %d threads: %.2f times one thread\n",
                    headline["workload"].get<std::string>().c_str(), headline["fps_one_thread"].get<double>(),
                    headline["fps_all_threads"].get<double>(), headline["threads"].get<int>(),
                    headline["ratio"].get<double>());
    std::printf("result: %s\n", result["validation"].get<std::string>().c_str());
}

} // namespace

int benchmarkCommand(const BenchmarkRequest& request, const Options& options)
{
    // A size given on the command line replaces the standard set with one workload of that size.
    const std::vector<Workload> workloads =
        request.sizeGiven ? std::vector<Workload>{workloadOfSize(options.width, options.height)} : standardWorkloads();
    // The all-threads count is capped at kMaxThreads; the machine description and busy report get
    // the uncapped count.
    const int cpus = std::min<int>(usableCpuCount(), kMaxThreads);
    const MachineInfo machine = describeMachine("/", usableCpuCount());
    // The busy watch brackets every measurement of every workload.
    const BusyWatch watch = startBusyWatch("/");

    std::vector<WorkloadResult> results;
    for (const Workload& workload : workloads) {
        WorkloadResult r{workload, {}};
        // One thread first, then all: headlineJson relies on this order.
        r.measurements.push_back(measure(workload, "one thread", 1, options, request.seconds));
        r.measurements.push_back(measure(workload, "all threads", cpus, options, request.seconds));
        results.push_back(r);
    }
    const BusyReport busy = endBusyWatch(watch, "/", usableCpuCount());

    // A workload is INVALID if either measurement differed; the run is valid only if none differed
    // and every workload had an expected hash.
    bool anyDiffer = false, allValidated = true;
    Json workloadsJson = Json::array();
    for (const WorkloadResult& r : results) {
        bool differ = false;
        Json measurements = Json::array();
        for (const Measurement& m : r.measurements) {
            differ = differ || m.framesDiffer;
            measurements.push_back(measurementJson(m, r.workload));
        }
        anyDiffer = anyDiffer || differ;
        allValidated = allValidated && r.workload.expectedHash.has_value();
        workloadsJson.push_back({{"name", workloadName(r.workload)},
                                 {"width", r.workload.width},
                                 {"height", r.workload.height},
                                 {"frames_per_run", r.workload.frames},
                                 {"steps_per_frame", r.workload.stepsPerFrame},
                                 {"validation", validation(r.workload, differ)},
                                 {"measurements", measurements}});
    }
    Json result = {{"schema", kSchema},
                   {"kind", "tessik-bench benchmark"},
                   {"tool",
                    {{"version", TESSIK_VERSION},
                     {"commit", TESSIK_COMMIT},
                     {"compiler", compilerName()},
                     {"flags", TESSIK_BUILD_FLAGS},
                     {"pixel_loop", options.path->name}}},
                   {"machine", machineJson(machine)},
                   {"busy", busyJson(busy)},
                   {"duration_s", request.seconds},
                   {"validation", anyDiffer ? "INVALID" : allValidated ? "valid" : "unvalidated"},
                   {"workloads", workloadsJson},
                   {"headline", headlineJson(results)}};

    // One-space indent and a closing newline; the same text goes to the file and, with --json, to
    // standard output.
    const std::string text = result.dump(1) + "\n";
    if (!request.outputPath.empty()) {
        std::ofstream file(request.outputPath, std::ios::binary);
        file << text;
        file.close();
        // Checking after close also catches a write that failed on flush.
        if (!file)
            fail("cannot write " + request.outputPath);
    }
    if (request.json)
        std::fputs(text.c_str(), stdout);
    else
        printTable(result);
    // Differing frames still write the file and output; only this message and exit status 1 mark
    // it.
    if (anyDiffer)
        std::fprintf(stderr, "tessik-bench: INVALID: the frames drawn differ from the ones this version draws on "
                             "every machine; the timings measure something else\n");
    return anyDiffer ? 1 : 0;
}
