// The machine a benchmark ran on, and whether other programs kept it busy.
#include "tools/machine_info.h"

#include "runtime/cpus.h"

#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// An unreadable or missing file yields an empty string, which every caller here treats as no data.
std::string readText(const fs::path& path)
{
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// `path` ("/proc/stat") under the tree `root`.
fs::path under(const std::string& root, std::string_view path)
{
    // relative_path drops a leading slash, so "/proc/stat" and "proc/stat" both land under root:
    // root "/tmp/t" gives "/tmp/t/proc/stat"; an empty root means "/".
    return fs::path(root.empty() ? "/" : root) / fs::path(path).relative_path();
}

// Text without its leading and trailing spaces, tabs and line ends; all whitespace gives an empty
// view.
std::string_view trimmed(std::string_view text)
{
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos)
        return {};
    return text.substr(start, text.find_last_not_of(" \t\r\n") - start + 1);
}

// A whole number, or -1 when the text is not one.
long long numberIn(std::string_view text)
{
    text = trimmed(text);
    // Digits only, at most 18 of them, so std::stoll cannot overflow or throw; signs and decimals
    // give -1, e.g. " 42\n" gives 42 and "-1" gives -1.
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string_view::npos)
        return -1;
    return std::stoll(std::string(text));
}

// The CPUs of a kernel CPU list such as "0-3,8,10-11".
std::set<int> cpuList(std::string_view list)
{
    // Beyond any machine, and it keeps a corrupt range from filling memory.
    constexpr long long kMostCpus = 1 << 16;
    std::set<int> cpus;
    list = trimmed(list);
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        std::string_view item = list.substr(0, comma);
        // Without a comma the whole rest is the item and the list is consumed.
        list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
        const std::size_t dash = item.find('-');
        const long long first = numberIn(item.substr(0, dash));
        const long long last = dash == std::string_view::npos ? first : numberIn(item.substr(dash + 1));
        // Any bad item empties the whole result: "0-3,8" gives {0,1,2,3,8}, but "3-1", "x" or the
        // empty item of ",0" give {}.
        if (first < 0 || last < first || last >= kMostCpus)
            return {};
        for (long long cpu = first; cpu <= last; ++cpu)
            cpus.insert(static_cast<int>(cpu));
    }
    return cpus;
}

// The value of the line "KEY<tabs>: VALUE" (as /proc/cpuinfo and
// /proc/self/status write them) whose key comes first, or empty.
std::string_view valueOf(std::string_view text, std::string_view key)
{
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const std::size_t colon = line.find(':');
        // Keys compare after trimming, so "model name\t: X" matches "model name"; the first
        // matching line wins.
        if (colon != std::string_view::npos && trimmed(line.substr(0, colon)) == key)
            return trimmed(line.substr(colon + 1));
    }
    return {};
}

// The makers that ARM processors name by a number in /proc/cpuinfo.
std::string armMaker(std::string_view implementer)
{
    static const std::pair<long long, const char*> kMakers[] = {
        {0x41, "ARM"},      {0x42, "Broadcom"}, {0x43, "Cavium"}, {0x46, "Fujitsu"}, {0x48, "HiSilicon"},
        {0x4e, "NVIDIA"},   {0x50, "APM"},      {0x51, "Qualcomm"}, {0x61, "Apple"}, {0x6d, "Microsoft"},
        {0xc0, "Ampere"},
    };
    long long code = -1;
    try {
        // Base 0 accepts the hex form "0x.." of /proc/cpuinfo; text that is not a number leaves
        // code at -1, matching no maker, and the raw text is reported instead.
        code = std::stoll(std::string(implementer), nullptr, 0);
    } catch (const std::exception&) {
    }
    for (const auto& [number, name] : kMakers)
        if (number == code)
            return name;
    return "implementer " + std::string(implementer);
}

std::string cpuModelOf(const std::string& root, std::string_view cpuinfo)
{
    // A "model name" line is used as is; otherwise the model is built from the ARM maker and part,
    // the board name, or both as "maker part P (board)", else "unknown".
    if (std::string_view model = valueOf(cpuinfo, "model name"); !model.empty())
        return std::string(model);
    // ARM processors give their maker and part by number, boards their name
    // in the device tree.
    std::string model;
    std::string_view implementer = valueOf(cpuinfo, "CPU implementer"), part = valueOf(cpuinfo, "CPU part");
    if (!implementer.empty() && !part.empty())
        model = armMaker(implementer) + " part " + std::string(part);
    std::string board = readText(under(root, "proc/device-tree/model"));
    // The device-tree string ends in a NUL; everything from it on is cut before trimming.
    board = std::string(trimmed(board.substr(0, board.find('\0'))));
    if (!board.empty())
        model = model.empty() ? board : model + " (" + board + ")";
    return model.empty() ? "unknown" : model;
}

// The CPU folders "cpuN" of sysfs, by number.
std::vector<std::pair<int, fs::path>> cpuFolders(const std::string& root)
{
    std::vector<std::pair<int, fs::path>> folders;
    std::error_code error;
    // The error_code overload makes a missing folder yield no entries rather than throw.
    for (const fs::directory_entry& entry : fs::directory_iterator(under(root, "sys/devices/system/cpu"), error)) {
        const std::string name = entry.path().filename().string();
        // Only "cpu" followed by digits: "cpufreq" and "cpuidle" fail numberIn and are skipped, as
        // is "cpu" alone.
        if (name.size() > 3 && name.compare(0, 3, "cpu") == 0) {
            const long long number = numberIn(std::string_view(name).substr(3));
            if (number >= 0 && number < 1 << 16)
                folders.emplace_back(static_cast<int>(number), entry.path());
        }
    }
    return folders;
}

struct Topology {
    int cores = 0, sockets = 0;
};

// Cores and packages of the online CPUs from sysfs, else from the "physical
// id" and "core id" of /proc/cpuinfo (absent on many ARM kernels).
Topology topologyOf(const std::string& root, const std::set<int>& online, std::string_view cpuinfo)
{
    // Cores are (package, core) pairs because core ids repeat in each package: two packages with
    // cores 0–7 make 16 cores, while two SMT siblings of one core count once.
    std::set<std::pair<long long, long long>> cores;
    std::set<long long> packages;
    for (const auto& [number, folder] : cpuFolders(root)) {
        // An empty online list counts every folder.
        if (!online.empty() && !online.count(number))
            continue;
        const std::string package = readText(folder / "topology/physical_package_id");
        const std::string core = readText(folder / "topology/core_id");
        if (trimmed(package).empty() || trimmed(core).empty())
            continue;
        // Some ARM firmware leaves the package -1: still one package.
        const long long packageId = numberIn(package), coreId = numberIn(core);
        cores.insert({packageId, coreId});
        packages.insert(packageId);
    }
    // The cpuinfo fallback runs only when sysfs gave no core at all.
    if (cores.empty()) {
        // One block per logical CPU, separated by blank lines.
        std::size_t start = 0;
        while (start < cpuinfo.size()) {
            std::size_t end = cpuinfo.find("\n\n", start);
            // With no blank line left, the block is the rest of the text.
            std::string_view block = cpuinfo.substr(start, end == std::string_view::npos ? end : end - start);
            start = end == std::string_view::npos ? cpuinfo.size() : end + 2;
            std::string_view package = valueOf(block, "physical id"), core = valueOf(block, "core id");
            if (package.empty() || core.empty())
                continue;
            cores.insert({numberIn(package), numberIn(core)});
            packages.insert(numberIn(package));
        }
    }
    return {static_cast<int>(cores.size()), static_cast<int>(packages.size())};
}

int numaNodesOf(const std::string& root)
{
    int nodes = 0;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(under(root, "sys/devices/system/node"), error)) {
        const std::string name = entry.path().filename().string();
        // Counts "nodeN" entries; a missing folder gives 0.
        nodes += name.size() > 4 && name.compare(0, 4, "node") == 0 && numberIn(std::string_view(name).substr(4)) >= 0;
    }
    return nodes;
}

// The CPU limit of the process's control groups, read under `root` by the
// same rules that set the CPUs the process counts as usable.
std::optional<double> cgroupQuotaOf(const std::string& root)
{
    const auto read = [&root](const std::string& path) { return readText(under(root, path)); };
    const double quota = exactCpuQuota(read("proc/self/cgroup"), read("proc/self/mountinfo"), read);
    // A quota of zero or less, no limit found, becomes no value, written as null.
    return quota > 0 ? std::optional<double>(quota) : std::nullopt;
}

std::string kernelName()
{
    utsname names{};
    if (uname(&names) != 0)
        return "unknown";
    // The node name is left out: it names the host.
    return std::string(names.sysname) + " " + names.release + " " + names.machine;
}

std::string utcNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    char text[32];
    // UTC to the second in ISO 8601 form; a failed conversion gives "unknown".
    if (!gmtime_r(&now, &parts) || std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts) == 0)
        return "unknown";
    return text;
}

double ownCpuSeconds()
{
#if defined(__EMSCRIPTEN__)
    return -1; // its process clock is the wall clock: no own CPU time to subtract
#else
    timespec used{};
    // CPU time of all the process's threads; -1 marks it unknown, which othersCpuPercent rejects.
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used) != 0)
        return -1;
    return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) * 1e-9;
#endif
}

CpuTicks readCpuTicks(const std::string& root)
{
    const std::string status = readText(under(root, "proc/self/status"));
    // Ticks are counted over the CPUs the process may run on, as listed in /proc/self/status.
    return cpuTicks(readText(under(root, "proc/stat")), valueOf(status, "Cpus_allowed_list"));
}

} // namespace

MachineInfo describeMachine(const std::string& root, int usableCpus)
{
    MachineInfo machine;
    const std::string cpuinfo = readText(under(root, "proc/cpuinfo"));
    machine.cpuModel = cpuModelOf(root, cpuinfo);

    const std::set<int> online = cpuList(readText(under(root, "sys/devices/system/cpu/online")));
    machine.logicalCpus = static_cast<int>(online.size());
    // Without a readable online list, count lines of cpuinfo that begin with "processor"; at += 9
    // steps past that word.
    if (machine.logicalCpus == 0) {
        for (std::size_t at = 0; (at = cpuinfo.find("processor", at)) != std::string::npos; at += 9)
            machine.logicalCpus += at == 0 || cpuinfo[at - 1] == '\n';
    }
    const Topology topology = topologyOf(root, online, cpuinfo);
    machine.physicalCores = topology.cores;
    machine.sockets = topology.sockets;
    // SMT is on if the kernel says so, or if there are more logical CPUs than cores: 16 logical on
    // 8 cores counts as on.
    machine.smt = numberIn(readText(under(root, "sys/devices/system/cpu/smt/active"))) == 1 ||
                  (machine.physicalCores > 0 && machine.logicalCpus > machine.physicalCores);
    machine.numaNodes = numaNodesOf(root);
    machine.usableCpus = usableCpus;
    machine.cgroupCpuQuota = cgroupQuotaOf(root);
    machine.kernel = kernelName();
    machine.date = utcNow();
    return machine;
}

nlohmann::json machineJson(const MachineInfo& machine)
{
    return {
        {"cpu_model", machine.cpuModel},
        {"logical_cpus", machine.logicalCpus},
        {"physical_cores", machine.physicalCores},
        {"smt", machine.smt},
        {"sockets", machine.sockets},
        {"numa_nodes", machine.numaNodes},
        {"usable_cpus", machine.usableCpus},
        {"cgroup_cpu_quota", machine.cgroupCpuQuota ? nlohmann::json(*machine.cgroupCpuQuota) : nlohmann::json()},
        {"kernel", machine.kernel},
        {"date", machine.date},
    };
}

CpuTicks cpuTicks(std::string_view stat, std::string_view allowedCpus)
{
    const std::set<int> allowed = cpuList(allowedCpus);
    CpuTicks machine, mine;
    std::istringstream lines{std::string(stat)};
    // The per-CPU lines lead /proc/stat, so reading stops at the first line not starting with
    // "cpu".
    for (std::string line; std::getline(lines, line) && line.compare(0, 3, "cpu") == 0;) {
        // cpuN user nice system idle iowait irq softirq steal (guest time is
        // within user's). Time stolen by the hypervisor went to other
        // programs too.
        std::istringstream words(line);
        std::string name;
        unsigned long long t[8] = {};
        // Lines with fewer than five numbers are skipped; missing trailing fields stay 0.
        if (!(words >> name >> t[0] >> t[1] >> t[2] >> t[3] >> t[4]))
            continue;
        words >> t[5] >> t[6] >> t[7];
        // Busy is user, nice, system, irq, softirq and steal; idle and iowait are left out.
        const std::uint64_t busy = t[0] + t[1] + t[2] + t[5] + t[6] + t[7];
        if (name == "cpu") {
            // The total line keeps cpus 0, so othersCpuPercent falls back to usableCpus for it.
            machine = {true, busy, 0};
        } else if (allowed.count(static_cast<int>(numberIn(std::string_view(name).substr(3))))) {
            mine.known = true;
            mine.busy += busy;
            ++mine.cpus;
        }
    }
    // The allowed CPUs' lines when any matched; else, e.g. with an empty or unreadable allowed
    // list, the machine total.
    return mine.known ? mine : machine;
}

double othersCpuPercent(const CpuTicks& before, const CpuTicks& after, double ownCpuSeconds,
                        double elapsedSeconds, int usableCpus, long ticksPerSecond)
{
    const int cpus = after.cpus > 0 ? after.cpus : usableCpus;
    // Any unknown reading, a change in CPU count, ticks going backwards, or no elapsed time gives
    // -1; !(elapsedSeconds > 0) also rejects NaN.
    if (!before.known || !after.known || before.cpus != after.cpus || after.busy < before.busy ||
        ownCpuSeconds < 0 || !(elapsedSeconds > 0) || cpus <= 0 || ticksPerSecond <= 0)
        return -1;
    // Example: 4 CPUs over 10 s, 2400 ticks at 100 per second is 24 s busy; minus 20 s of own CPU
    // time leaves 4 s of 40, so 10 %, capped at 100.
    const double busySeconds = static_cast<double>(after.busy - before.busy) / static_cast<double>(ticksPerSecond);
    const double others = std::max(0.0, busySeconds - ownCpuSeconds);
    return std::min(100.0, others / (elapsedSeconds * cpus) * 100);
}

BusyWatch startBusyWatch(const std::string& root)
{
    BusyWatch watch;
    // Ticks and own CPU time are read back to back here and again at the end, so both cover the
    // same span.
    watch.ticks = readCpuTicks(root);
    watch.ownCpuSeconds = ownCpuSeconds();
    watch.start = std::chrono::steady_clock::now();
    return watch;
}

BusyReport endBusyWatch(const BusyWatch& watch, const std::string& root, int usableCpus)
{
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - watch.start;
    const double ownNow = ownCpuSeconds();
    const CpuTicks ticks = readCpuTicks(root);

    BusyReport report;
    std::istringstream loads(readText(under(root, "proc/loadavg")));
    // The first field of /proc/loadavg, the one-minute load; an unreadable, infinite or negative
    // value leaves the report's default.
    if (double load = 0; loads >> load && std::isfinite(load) && load >= 0)
        report.loadAverage = load;
    // -1 when either CPU-time reading failed, which makes othersCpuPercent report -1 too.
    const double own = ownNow >= 0 && watch.ownCpuSeconds >= 0 ? ownNow - watch.ownCpuSeconds : -1;
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    report.othersCpuPercent = othersCpuPercent(watch.ticks, ticks, own, elapsed.count(), usableCpus, ticksPerSecond);
    // The warning is set only above kBusyPercent, rounded to a whole percent in its text.
    if (report.othersCpuPercent > kBusyPercent)
        report.warning = "other programs used " + std::to_string(std::lrint(report.othersCpuPercent)) +
                         " % of the CPUs while it ran";
    return report;
}

nlohmann::json busyJson(const BusyReport& report)
{
    // Negative, unknown values become JSON null; the share is rounded to two decimals, 12.3456
    // giving 12.35.
    return {
        {"load_average", report.loadAverage >= 0 ? nlohmann::json(report.loadAverage) : nlohmann::json()},
        {"others_cpu_percent",
         report.othersCpuPercent >= 0 ? nlohmann::json(std::nearbyint(report.othersCpuPercent * 100) / 100)
                                      : nlohmann::json()},
        {"warning", report.warning},
    };
}
