// The machine a benchmark ran on, and whether other programs kept it busy
// while it ran, as the benchmark result's JSON reports them.
#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What a benchmark result says about the machine it ran on. Nothing that
// names the host or its users.
struct MachineInfo {
    std::string cpuModel = "unknown";     // /proc/cpuinfo's "model name"; on ARM its maker and part, or the board
    int logicalCpus = 0;                  // CPUs online; 0: unknown
    int physicalCores = 0;                // distinct (package, core) pairs of those CPUs; 0: unknown
    bool smt = false;                     // more than one logical CPU on a core
    int sockets = 0;                      // distinct packages; 0: unknown
    int numaNodes = 0;                    // 0: unknown
    int usableCpus = 0;                   // CPUs this process may run on (usableCpuCount())
    std::optional<double> cgroupCpuQuota; // CPUs' worth the control groups allow; empty when unlimited or unknown
    std::string kernel = "unknown";       // "SYSNAME RELEASE MACHINE" of uname
    std::string date;                     // when it was described: UTC, ISO 8601
};

// The machine as the files under `root` show it ("/" normally; tests pass a
// folder holding a made-up proc/ and sys/ tree). Missing files leave their
// fields unknown. The kernel and the date are the live ones.
MachineInfo describeMachine(const std::string& root, int usableCpus);

// Keys: cpu_model, logical_cpus, physical_cores, smt, sockets, numa_nodes,
// usable_cpus, cgroup_cpu_quota (null when none), kernel, date.
nlohmann::json machineJson(const MachineInfo& machine);

// The busy clock ticks of /proc/stat on the CPUs this process may run on.
struct CpuTicks {
    bool known = false;
    std::uint64_t busy = 0; // every state but idle and waiting for input or output
    int cpus = 0;           // per-CPU lines added up; 0 when the whole machine's line was taken
};

// The ticks of /proc/stat's text `stat` on the CPUs of `allowedCpus` (a
// list such as "0-3,6", from /proc/self/status; empty: the whole machine).
CpuTicks cpuTicks(std::string_view stat, std::string_view allowedCpus);

// The percentage of the CPUs' time over an interval that other programs
// took: busy ticks between the two readings less this process's own CPU
// seconds, over `elapsedSeconds` of the CPUs the readings cover (the
// allowed CPUs, or `usableCpus` when the readings are the whole machine's).
// -1 when unknown.
double othersCpuPercent(const CpuTicks& before, const CpuTicks& after, double ownCpuSeconds,
                        double elapsedSeconds, int usableCpus, long ticksPerSecond);

// Readings at the start of a measurement.
struct BusyWatch {
    CpuTicks ticks;
    double ownCpuSeconds = -1; // -1: unknown
    std::chrono::steady_clock::time_point start;
};

// Whether other programs used the CPUs while a measurement ran.
struct BusyReport {
    double loadAverage = -1;      // 1-minute load average at the end; -1: unknown
    double othersCpuPercent = -1; // CPU time other programs took, as a percentage of the CPUs' time; -1: unknown
    std::string warning;          // empty, or one sentence saying how the machine was busy
};

// Other programs taking more than this share of the CPUs make a result
// suspect.
constexpr double kBusyPercent = 10;

BusyWatch startBusyWatch(const std::string& root);
BusyReport endBusyWatch(const BusyWatch& watch, const std::string& root, int usableCpus);

// Keys: load_average and others_cpu_percent (null when unknown), warning.
nlohmann::json busyJson(const BusyReport& report);
