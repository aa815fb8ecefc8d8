// The machine a benchmark reports, read from made-up proc and sys trees, and the share of the CPUs others took.
#include "tools/machine_info.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace {

namespace fs = std::filesystem;

// A fresh folder for a made-up tree, removed at the end.
struct Tree {
    // The folder name carries the process id and the current test's name, so tests running at once
    // do not share a tree; it must be built while a test runs, since the name comes from the
    // running test.
    fs::path root = fs::temp_directory_path() /
                    ("tessik_machine_" + std::to_string(getpid()) + "_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Removing the folder first clears whatever an earlier run with the same id and test name
    // left, so no stale file joins the tree.
    Tree() { fs::remove_all(root); }
    ~Tree() { fs::remove_all(root); }
    void write(const std::string& path, const std::string& text) const
    {
        fs::create_directories((root / path).parent_path());
        // The stream is a temporary: the text is written and the file closed by the end of this
        // statement.
        std::ofstream(root / path) << text;
    }
};

// Two packages of two cores of two threads, and an offline CPU that must not count.
void writeMachine(const Tree& tree)
{
    std::string cpuinfo;
    for (int cpu = 0; cpu < 8; ++cpu) {
        // Four CPUs per package and two per core id, so CPU 5 is package 1, core 0, and each core
        // id within a package has two threads.
        const int package = cpu / 4, core = cpu % 4 / 2;
        cpuinfo += "processor\t: " + std::to_string(cpu) + "\nmodel name\t: Made-up CPU @ 3.00GHz\n\n";
        const std::string topology = "sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/topology/";
        tree.write(topology + "physical_package_id", std::to_string(package) + "\n");
        tree.write(topology + "core_id", std::to_string(core) + "\n");
    }
    // CPU 8 has a topology but lies outside the online list 0-7; counting it would give 3 sockets
    // and 5 cores.
    tree.write("sys/devices/system/cpu/cpu8/topology/physical_package_id", "2\n");
    tree.write("sys/devices/system/cpu/cpu8/topology/core_id", "0\n");
    tree.write("sys/devices/system/cpu/cpuidle/current_driver", "none\n");
    tree.write("proc/cpuinfo", cpuinfo);
    tree.write("sys/devices/system/cpu/online", "0-7\n");
    tree.write("sys/devices/system/node/node0/cpulist", "0-3\n");
    tree.write("sys/devices/system/node/node1/cpulist", "4-7\n");
    tree.write("sys/devices/system/node/possible", "0-1\n");
}

TEST(MachineInfo, CountsCoresSocketsAndNodes)
{
    Tree tree;
    writeMachine(tree);
    // The 3 passed in comes back unchanged as usableCpus.
    const MachineInfo machine = describeMachine(tree.root.string(), 3);
    EXPECT_EQ(machine.cpuModel, "Made-up CPU @ 3.00GHz");
    EXPECT_EQ(machine.logicalCpus, 8);
    // Four cores: two core ids in each of the two packages.
    EXPECT_EQ(machine.physicalCores, 4);
    EXPECT_TRUE(machine.smt);
    EXPECT_EQ(machine.sockets, 2);
    EXPECT_EQ(machine.numaNodes, 2);
    EXPECT_EQ(machine.usableCpus, 3);
}

TEST(MachineInfo, TheSmallestQuotaOnTheWayToTheRootCounts)
{
    struct Case {
        const char* name;
        const char* cgroup;
        std::vector<std::pair<std::string, std::string>> files;
        std::optional<double> quota;
    } cases[] = {
        {"version 2 parent", "0::/box/app\n",
         {{"box/cpu.max", "150000 100000\n"}, {"box/app/cpu.max", "max 100000\n"}}, 1.5},
        {"version 2 unlimited", "0::/box\n", {{"box/cpu.max", "max 100000\n"}}, std::nullopt},
        {"version 1", "2:cpuacct:/\n1:cpu,cpuacct:/ci\n0::/\n",
         {{"cpu,cpuacct/ci/cpu.cfs_quota_us", "250000\n"}, {"cpu,cpuacct/ci/cpu.cfs_period_us", "100000\n"},
          {"cpu,cpuacct/cpu.cfs_quota_us", "-1\n"}, {"cpu,cpuacct/cpu.cfs_period_us", "100000\n"}}, 2.5},
    };
    for (const Case& c : cases) {
        // Each case gets a new tree under the same name, removed again at the end of the
        // iteration, so no case sees another's files.
        Tree tree;
        tree.write("proc/self/cgroup", c.cgroup);
        // One cgroup2 mount and one version 1 mount for cpu,cpuacct, matching the two kinds of
        // cgroup lines in the cases.
        tree.write("proc/self/mountinfo",
                   "30 1 0:26 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
                   "31 1 0:27 / /sys/fs/cgroup/cpu,cpuacct rw - cgroup cgroup rw,cpu,cpuacct\n");
        for (const auto& [path, text] : c.files)
            tree.write("sys/fs/cgroup/" + path, text);
        // Version 2 parent: app has no limit but box allows 150000 per 100000, so 1.5. Version 1:
        // ci gives 250000 / 100000 = 2.5, and the -1 at the root means no limit.
        EXPECT_EQ(describeMachine(tree.root.string(), 1).cgroupCpuQuota, c.quota) << c.name;
    }
}

TEST(MachineInfo, AMissingTreeLeavesEverythingUnknown)
{
    const MachineInfo machine = describeMachine((fs::temp_directory_path() / "tessik_no_such_tree").string(), 2);
    EXPECT_EQ(machine.cpuModel, "unknown");
    EXPECT_EQ(machine.logicalCpus + machine.physicalCores + machine.sockets + machine.numaNodes, 0);
    EXPECT_FALSE(machine.smt);
    EXPECT_FALSE(machine.cgroupCpuQuota);
    // Even with no tree, the date is set, in UTC, to the second.
    EXPECT_TRUE(std::regex_match(machine.date, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)"))) << machine.date;

    const nlohmann::json json = machineJson(machine);
    for (const char* key : {"cpu_model", "logical_cpus", "physical_cores", "smt", "sockets", "numa_nodes",
                            "usable_cpus", "cgroup_cpu_quota", "kernel", "date"})
        EXPECT_TRUE(json.contains(key)) << key;
    // Ten keys and no others.
    EXPECT_EQ(json.size(), 10u);
    EXPECT_TRUE(json["cgroup_cpu_quota"].is_null());
    char host[256] = {};
    // The buffer starts zeroed and one byte is held back, so the name stays terminated; names of
    // three characters or fewer are skipped, as they could occur by chance in the text.
    if (gethostname(host, sizeof host - 1) == 0 && std::string(host).size() > 3) {
        EXPECT_EQ(json.dump().find(host), std::string::npos) << host;
    }
}

TEST(MachineInfoBusy, OthersShareOfTheAllowedCpus)
{
    // Over CPUs 0 and 1, busy ticks rise by 300 and 100, steal and softirq included: 400 ticks at
    // 100 per second, 4 s.
    const char* before = "cpu  1000 0 0 9000 0 0 0 0 0 0\ncpu0 100 0 50 4000 0 0 0 0\n"
                         "cpu1 100 0 50 4000 0 0 0 0\ncpu2 0 0 0 100 0 0 0 0\nintr 5\n";
    const char* after = "cpu  9000 0 0 9000 0 0 0 0 0 0\ncpu0 300 0 150 4000 0 0 0 0\n"
                        "cpu1 100 0 50 4000 0 0 50 50\ncpu2 9000 0 0 100 0 0 0 0\nintr 9\n";
    // CPUs 0 and 1 were busy 4 s of their 10; 2 s were this process's.
    EXPECT_DOUBLE_EQ(othersCpuPercent(cpuTicks(before, "0-1"), cpuTicks(after, "0-1"), 2, 5, 1, 100), 20);
    // 6 s of own time is more than the 4 s that were busy; the share comes out as 0, not negative.
    EXPECT_DOUBLE_EQ(othersCpuPercent(cpuTicks(before, "0-1"), cpuTicks(after, "0-1"), 6, 5, 1, 100), 0);
    // Without a list the whole machine's line counts against the usable CPUs.
    EXPECT_DOUBLE_EQ(othersCpuPercent(cpuTicks(before, ""), cpuTicks(after, ""), 0, 40, 4, 100), 50);
    // An own time of -1 gives -1.
    EXPECT_EQ(othersCpuPercent(cpuTicks(before, "0-1"), cpuTicks(after, "0-1"), -1, 5, 1, 100), -1);
    // With no before counts, the result is -1.
    EXPECT_EQ(othersCpuPercent(cpuTicks("", "0-1"), cpuTicks(after, "0-1"), 0, 5, 1, 100), -1);
}

TEST(MachineInfoBusy, AnIdleTreeGivesNoWarningAndTheLoad)
{
    Tree tree;
    // Start and end read the same file, so no ticks pass between them.
    tree.write("proc/stat", "cpu  10 0 10 100 0 0 0 0\ncpu0 10 0 10 100 0 0 0 0\n");
    tree.write("proc/self/status", "Name:\tx\nCpus_allowed_list:\t0\n");
    // The load average is the first field, 0.50.
    tree.write("proc/loadavg", "0.50 0.40 0.30 1/100 42\n");
    const BusyReport report = endBusyWatch(startBusyWatch(tree.root.string()), tree.root.string(), 1);
    const nlohmann::json json = busyJson(report);
    EXPECT_DOUBLE_EQ(json["load_average"].get<double>(), 0.5);
    EXPECT_TRUE(json["others_cpu_percent"] == 0 || json["others_cpu_percent"].is_null());
    EXPECT_EQ(json["warning"], "");
    EXPECT_NE(busyJson({-1, 23, "x"})["others_cpu_percent"], nullptr);
    EXPECT_TRUE(busyJson({-1, -1, ""})["load_average"].is_null());
}

} // namespace
