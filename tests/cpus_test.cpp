// The CPUs a process may use: the control group quotas it runs under.
#include "runtime/cpus.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Control group file systems as a map from paths to contents.
struct Files {
    // Keys are the absolute paths the code under test asks for; values are the whole file text,
    // trailing newline included.
    std::map<std::string, std::string> contents;

    // The reader captures this, so the Files object must outlive every call; each loop iteration
    // below builds one that lives through its call.
    std::function<std::string(const std::string&)> reader() const
    {
        return [this](const std::string& path) {
            auto found = contents.find(path);
            // A path missing from the map reads as an empty string, which the cases treat like an
            // unreadable file.
            return found == contents.end() ? std::string() : found->second;
        };
    }
};

// One mountinfo line; after the " - " separator, the type cgroup2 marks the unified hierarchy at
// /sys/fs/cgroup.
constexpr const char* kVersion2Mount =
    "24 30 0:22 / /sys/fs/cgroup rw,nosuid shared:4 - cgroup2 cgroup2 rw,nsdelegate\n";
// Version 1 mounts one cgroup per controller set; only the line whose options include cpu leads to
// the quota files.
constexpr const char* kVersion1Mount =
    "31 22 0:28 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
    "32 31 0:29 / /sys/fs/cgroup/cpu,cpuacct rw,relatime shared:9 - cgroup cgroup rw,cpu,cpuacct\n"
    "35 31 0:32 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n";

TEST(Cpus, QuotasRoundUpAndTheSmallestOnTheWayToTheRootCounts)
{
    // Expected is quota over period rounded up, e.g. 150000/100000 = 1.5 gives 2 and 50000/100000
    // gives 1; 0 means no limit found. With a parent at 100000/100000, the child's 400000 gives 1,
    // not 4.
    struct Case {
        const char* name;
        const char* cgroups;
        const char* mounts;
        std::map<std::string, std::string> files;
        int expected;
    } cases[] = {
        {"version 2, one and a half CPUs", "0::/box/app\n", kVersion2Mount,
         {{"/sys/fs/cgroup/box/app/cpu.max", "150000 100000\n"}}, 2},
        {"version 2, no limit", "0::/box\n", kVersion2Mount, {{"/sys/fs/cgroup/box/cpu.max", "max 100000\n"}}, 0},
        {"version 2, the parent's limit is lower", "0::/box/app\n", kVersion2Mount,
         {{"/sys/fs/cgroup/box/app/cpu.max", "400000 100000\n"}, {"/sys/fs/cgroup/box/cpu.max", "100000 100000\n"}},
         1},
        {"version 2, a namespace whose root is the group", "0::/\n", kVersion2Mount,
         {{"/sys/fs/cgroup/cpu.max", "50000 100000\n"}}, 1},
        {"version 1, cpu with cpuacct", "4:memory:/x\n3:cpu,cpuacct:/docker/abc\n", kVersion1Mount,
         {{"/sys/fs/cgroup/cpu,cpuacct/docker/abc/cpu.cfs_quota_us", "250000\n"},
          {"/sys/fs/cgroup/cpu,cpuacct/docker/abc/cpu.cfs_period_us", "100000\n"}},
         3},
        {"version 1, no quota", "3:cpu,cpuacct:/\n", kVersion1Mount,
         {{"/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "-1\n"},
          {"/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000\n"}},
         0},
        {"unreadable or garbled files", "0::/box\n", kVersion2Mount, {{"/sys/fs/cgroup/box/cpu.max", "lots\n"}}, 0},
        {"no control groups", "", "", {}, 0},
    };
    for (const Case& c : cases) {
        Files files{c.files};
        EXPECT_EQ(cpuQuota(c.cgroups, c.mounts, files.reader()), c.expected) << c.name;
    }
}

// This reads the real machine, so only the lower bound can be checked.
TEST(Cpus, TheProcessMayUseAtLeastOne)
{
    EXPECT_GE(usableCpuCount(), 1);
}

} // namespace
