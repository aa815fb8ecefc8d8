// The CPUs this process may use.
#pragma once

#include <functional>
#include <string>
#include <string_view>

// The CPUs the process may run on: those of its affinity mask (taskset, a
// container's cpuset), fewer when its control group has a CPU quota (a
// container given 1.5 CPUs of a larger machine counts 2). At least 1.
// Read once; later calls return the same count.
int usableCpuCount();

// The CPU quota of a process's control group and of every group above it,
// as a number of CPUs rounded up, or 0 when there is none. `cgroups` is
// the process's /proc/self/cgroup, `mounts` its /proc/self/mountinfo, and
// `readFile` reads a file of the control group file systems (empty when it
// cannot). Version 2 groups give their quota in cpu.max ("max" or "QUOTA
// PERIOD"); version 1 groups in cpu.cfs_quota_us (-1 for none) and
// cpu.cfs_period_us.
int cpuQuota(std::string_view cgroups, std::string_view mounts,
             const std::function<std::string(const std::string& path)>& readFile);

// The same quota as CPUs' worth, unrounded (1.5 for 150000 microseconds of
// every 100000), or 0 when there is none: what a report of the machine shows.
double exactCpuQuota(std::string_view cgroups, std::string_view mounts,
                     const std::function<std::string(const std::string& path)>& readFile);
