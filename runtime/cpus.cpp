// The CPUs this process may use.
#include "runtime/cpus.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// The words of a line, split at spaces.
std::vector<std::string_view> wordsOf(std::string_view line)
{
    std::vector<std::string_view> words;
    while (!line.empty()) {
        std::size_t start = line.find_first_not_of(' ');
        if (start == std::string_view::npos)
            break;
        line.remove_prefix(start);
        std::size_t end = line.find(' ');
        words.push_back(line.substr(0, end));
        line.remove_prefix(end == std::string_view::npos ? line.size() : end);
    }
    return words;
}

// The lines of a text, without their line ends.
std::vector<std::string_view> linesOf(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

bool hasItem(std::string_view list, std::string_view item)
{
    while (!list.empty()) {
        std::size_t comma = list.find(',');
        if (list.substr(0, comma) == item)
            return true;
        list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
    }
    return false;
}

// A whole number written at the start of text (after spaces), or -1.
std::int64_t numberIn(std::string_view text)
{
    std::size_t start = text.find_first_not_of(" \t\n");
    if (start == std::string_view::npos)
        return -1;
    text.remove_prefix(start);
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end != text.data() ? value : -1;
}

// CPUs' worth of `quota` microseconds of every `period`; 0 for none.
double cpusFor(std::int64_t quota, std::int64_t period)
{
    if (quota <= 0 || period <= 0)
        return 0;
    return std::min(static_cast<double>(quota) / static_cast<double>(period), double{1 << 20});
}

// A control group file system mounted in the process's view: where, and
// which group its root is.
struct GroupMount {
    std::string_view root, mountPoint;
};

// The mount of the version 2 hierarchy (controllers empty) or of the version
// 1 hierarchy that has the controller, from mountinfo. Its fields: id,
// parent, device, root, mount point, options, optional fields, "-", type,
// source, super options.
bool findMount(std::string_view mounts, bool version2, std::string_view controller, GroupMount& found)
{
    for (std::string_view line : linesOf(mounts)) {
        std::vector<std::string_view> w = wordsOf(line);
        auto dash = std::find(w.begin(), w.end(), "-");
        if (w.size() < 5 || dash == w.end() || w.end() - dash < 4)
            continue;
        std::string_view type = dash[1], superOptions = dash[3];
        if (version2 ? type == "cgroup2" : type == "cgroup" && hasItem(superOptions, controller)) {
            found = {w[3], w[4]};
            return true;
        }
    }
    return false;
}

// The folder of group `path` under the mount, or empty when the group lies
// outside what the mount shows.
std::string groupFolder(const GroupMount& mount, std::string_view path)
{
    std::string_view root = mount.root == "/" ? std::string_view{} : mount.root;
    if (path.substr(0, root.size()) != root)
        return {};
    path.remove_prefix(root.size());
    std::string folder(mount.mountPoint);
    if (!path.empty() && path != "/")
        folder += path;
    return folder;
}

// The smallest quota, in CPUs, of the folder and of every folder above it
// up to the mount point; 0 for none.
double smallestQuota(const GroupMount& mount, std::string folder, bool version2,
                     const std::function<std::string(const std::string&)>& readFile)
{
    double smallest = 0;
    for (;;) {
        double cpus = 0;
        if (version2) {
            const std::string text = readFile(folder + "/cpu.max");
            std::vector<std::string_view> w = wordsOf(std::string_view(text).substr(0, text.find('\n')));
            if (w.size() == 2 && w[0] != "max")
                cpus = cpusFor(numberIn(w[0]), numberIn(w[1]));
        } else {
            cpus = cpusFor(numberIn(readFile(folder + "/cpu.cfs_quota_us")),
                           numberIn(readFile(folder + "/cpu.cfs_period_us")));
        }
        if (cpus > 0 && (smallest == 0 || cpus < smallest))
            smallest = cpus;
        if (folder.size() <= mount.mountPoint.size())
            return smallest;
        folder.erase(folder.rfind('/'));
    }
}

std::string readWholeFile(const std::string& path)
{
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

int affinityCount()
{
#if defined(__EMSCRIPTEN__)
    return 0; // no affinity masks in WebAssembly: the count the engine reports
#else
    // Masks of growing size, for machines with more CPUs than a cpu_set_t holds.
    for (int size = 1024; size <= 1 << 20; size *= 2) {
        cpu_set_t* set = CPU_ALLOC(size);
        if (!set)
            return 0;
        const std::size_t bytes = CPU_ALLOC_SIZE(size);
        int count = sched_getaffinity(0, bytes, set) == 0 ? CPU_COUNT_S(bytes, set) : -1;
        CPU_FREE(set);
        if (count >= 0)
            return count;
        if (errno != EINVAL)
            return 0;
    }
    return 0;
#endif
}

} // namespace

double exactCpuQuota(std::string_view cgroups, std::string_view mounts,
                     const std::function<std::string(const std::string& path)>& readFile)
{
    // Lines of /proc/self/cgroup: "ID:CONTROLLERS:PATH"; version 2 has ID 0
    // and no controllers.
    double smallest = 0;
    for (std::string_view line : linesOf(cgroups)) {
        std::size_t first = line.find(':'), second = line.find(':', first + 1);
        if (first == std::string_view::npos || second == std::string_view::npos)
            continue;
        std::string_view controllers = line.substr(first + 1, second - first - 1);
        std::string_view path = line.substr(second + 1);
        const bool version2 = line.substr(0, first) == "0" && controllers.empty();
        if (!version2 && !hasItem(controllers, "cpu"))
            continue;
        GroupMount mount;
        if (!findMount(mounts, version2, "cpu", mount))
            continue;
        std::string folder = groupFolder(mount, path);
        if (folder.empty())
            continue;
        double cpus = smallestQuota(mount, folder, version2, readFile);
        if (cpus > 0 && (smallest == 0 || cpus < smallest))
            smallest = cpus;
    }
    return smallest;
}

int cpuQuota(std::string_view cgroups, std::string_view mounts,
             const std::function<std::string(const std::string& path)>& readFile)
{
    return static_cast<int>(std::lrint(std::ceil(exactCpuQuota(cgroups, mounts, readFile))));
}

int usableCpuCount()
{
    static const int count = [] {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
        return 1; // a WebAssembly build without threads
#endif
        int cpus = affinityCount();
        if (cpus < 1)
            cpus = static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
        int quota = cpuQuota(readWholeFile("/proc/self/cgroup"), readWholeFile("/proc/self/mountinfo"), readWholeFile);
        return quota > 0 ? std::min(cpus, quota) : cpus;
    }();
    return count;
}
