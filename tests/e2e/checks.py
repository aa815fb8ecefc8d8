"""What the end-to-end scripts share: failed checks collected as they come,
the closing report, waiting for a sign of readiness, the processor time a
process uses, and processes and terminals watched and ended."""
import os
import select
import subprocess
import time

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


def report(case):
    """The script's exit status after every check of the case has run."""
    if failures:
        print(f"{len(failures)} failure(s)")
        return 1
    print(f"{case}: all checks passed")
    return 0


def wait_for(condition, seconds):
    """The first true value of condition(), polled until `seconds` have
    passed; None when it never came."""
    deadline = time.monotonic() + seconds
    while True:
        result = condition()
        if result or time.monotonic() > deadline:
            return result or None
        time.sleep(0.05)


def cpu_seconds(pid):
    """The processor time a process has used so far, all its threads, to
    the nanosecond (the scheduler's own account, /proc/PID/task/*/schedstat)."""
    used = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            used += int(open(f"/proc/{pid}/task/{task}/schedstat").read().split()[0])
        except (OSError, IndexError, ValueError):
            pass # a thread that ended meanwhile
    return used / 1e9


def cores_used(pid, seconds):
    """How many cores' worth of time a process uses over the next `seconds`."""
    start, used = time.monotonic(), cpu_seconds(pid)
    time.sleep(seconds)
    return (cpu_seconds(pid) - used) / (time.monotonic() - start)


# What a demo out of sight may use, as a fraction of a core. Out of sight it
# wakes once an update step, 60 times a second, to move the scene and read a
# key: under 1 % of a core in the normal build, a third of this limit or
# less. A sanitized build names its own (TESSIK_IDLE_LIMIT): its
# instrumented wake-ups cost more. A demo that draws uses a whole core or
# more.
IDLE_LIMIT = float(os.environ.get("TESSIK_IDLE_LIMIT", "0.03"))


def idle_use(pid, what):
    """How much of a core a demo uses over four seconds, from half a second
    after the change that took it out of sight (a Wayland compositor tells
    that it is unseen only by sending it nothing for a quarter of a second),
    printed and checked against the limit. Returns the figure."""
    time.sleep(0.5)
    used = cores_used(pid, 4.0)
    print(f"{what}: {used * 100:.2f} % of a core (limit {IDLE_LIMIT * 100:.1f} %)")
    check(used <= IDLE_LIMIT, f"{what}: the demo uses {used * 100:.2f} % of a core, over the limit "
                              f"of {IDLE_LIMIT * 100:.1f} %")
    return used


def children(pid):
    """The processes whose parent is `pid`, as (pid, name) pairs."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            stat = open(f"/proc/{entry}/stat").read()
        except OSError:
            continue
        name, rest = stat.split("(", 1)[1].rsplit(")", 1)
        if int(rest.split()[1]) == pid:
            found.append((int(entry), name))
    return found


def end_process(process):
    """Terminates a process that still runs, killing it if it lingers."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def read_terminal(fd, seconds, until):
    """What a pseudo-terminal's far end writes within `seconds`, stopping
    early once the bytes `until` have come or the terminal closes."""
    output = b""
    end = time.monotonic() + seconds
    while (left := end - time.monotonic()) > 0 and until not in output:
        if not select.select([fd], [], [], left)[0]:
            continue
        try:
            data = os.read(fd, 4096)
        except OSError:
            break
        if not data:
            break
        output += data
    return output
