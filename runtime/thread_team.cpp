// A team of threads started once that share out the tasks of one job at a time.
#include "runtime/thread_team.h"

#include "runtime/cpus.h"

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <chrono>
#include <iterator>
#include <limits>
#include <system_error>
#include <thread>

#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

// How long a waiting thread spins before it sleeps. Waking a sleeping
// worker costs a job far more than the wake-up's own latency: the worker
// runs tens of microseconds after the signal, on a CPU that idled meanwhile
// and comes back slow, against a frame of a few hundred microseconds
// (docs/PERFORMANCE.md). So:
//
// - Between jobs that follow each other closely (any of the gaps before the
//   last few jobs shorter than kLongestSpin: frames drawn back to back, a
//   rare late one aside) the workers spin through the gap, for up to
//   kLongestSpin.
// - Once the gaps are all longer, while the caller presents each frame for
//   longer or sleeps, they spin kSpinTime and then sleep, leaving the cores
//   to the display and to other programs: a team that has no job uses no
//   processor time.
// - Inside a job, a thread waiting for tasks that others are running (the
//   barrier, the job's end) spins for up to kLongestSpin: the tasks are
//   short unless their thread has lost its CPU.
constexpr auto kSpinTime = std::chrono::microseconds(15);
constexpr auto kLongestSpin = std::chrono::microseconds(250);
constexpr int kGapsKept = 4;

// Loads between two readings of the clock while spinning: few enough to
// notice the spin's end promptly, enough that the clock costs little.
constexpr int kSpinBatch = 64;

// Sleeping and waking on a 32-bit word. On Linux that is the futex itself:
// the standard library's atomic wait adds a table of waiters and its own
// back-off, which made both the notification and the sleeper's wake-up
// several times slower.
#if defined(__linux__)
void sleepOn(std::atomic<std::uint32_t>& word, std::uint32_t old)
{
    syscall(SYS_futex, &word, FUTEX_WAIT_PRIVATE, old, nullptr, nullptr, 0);
}

void wakeAllOn(std::atomic<std::uint32_t>& word)
{
    syscall(SYS_futex, &word, FUTEX_WAKE_PRIVATE, std::numeric_limits<int>::max(), nullptr, nullptr, 0);
}
#else
void sleepOn(std::atomic<std::uint32_t>& word, std::uint32_t old)
{
    word.wait(old, std::memory_order_seq_cst);
}

void wakeAllOn(std::atomic<std::uint32_t>& word)
{
    word.notify_all();
}
#endif

// Something threads wait for: a count raised each time it happens, and the
// threads asleep on it, so that raising it makes a system call only when
// someone sleeps.
struct alignas(64) Event {
    std::atomic<std::uint32_t> count{0};
    std::atomic<std::int32_t> sleepers{0};
};

// Raised after what it announces has been written.
void raise(Event& e)
{
    e.count.fetch_add(1, std::memory_order_seq_cst);
    if (e.sleepers.load(std::memory_order_seq_cst) > 0)
        wakeAllOn(e.count);
}

void pauseBriefly()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

// Waits until done() holds: spins for `spin`, then sleeps on the event,
// which is raised whenever done() may have come true.
template <class Done>
void waitFor(Event& e, Clock::duration spin, Done done)
{
    if (spin > Clock::duration::zero()) {
        const auto giveUp = Clock::now() + spin;
        do {
            for (int i = 0; i < kSpinBatch; ++i) {
                if (done())
                    return;
                pauseBriefly();
            }
        } while (Clock::now() < giveUp);
    }
    for (;;) {
        const std::uint32_t seen = e.count.load(std::memory_order_seq_cst);
        if (done())
            return;
        // Counted asleep before done() is looked at again: a raise after
        // that look either sees the sleeper or changes the count, and
        // then the sleep returns at once.
        e.sleepers.fetch_add(1, std::memory_order_seq_cst);
        if (!done())
            sleepOn(e.count, seen);
        e.sleepers.fetch_sub(1, std::memory_order_seq_cst);
    }
}

// Each phase of a job is dealt out in advance in shares of consecutive
// tasks, one per thread, and every thread takes the tasks of its own share
// from the front. A thread whose share is done takes tasks from the back of
// the others' shares. So on an idle machine every thread works on the same
// tasks frame after frame (the same rows stay in its core's cache), while a
// thread that has lost its core to another program, or has not woken yet,
// leaves the rest of its share to the others.
//
// A share is one word: the job's number in the top 32 bits, the next task
// from the front in the 16 bits below, and the task after the last one in
// the lowest 16. Taking a task is a compare-and-swap against the whole word,
// so a thread still looking for work in a job that has ended finds another
// job's number and takes nothing.
struct Share {
    std::uint32_t job;
    std::int32_t front, back;
};

std::uint64_t shareWord(const Share& c)
{
    return std::uint64_t{c.job} << 32 | static_cast<std::uint64_t>(c.front) << 16 | static_cast<std::uint64_t>(c.back);
}

Share shareOf(std::uint64_t word)
{
    return {static_cast<std::uint32_t>(word >> 32), static_cast<std::int32_t>(word >> 16 & 0xFFFF),
            static_cast<std::int32_t>(word & 0xFFFF)};
}

// A thread's share of a phase. Its tasks are counted finished on its own
// cache line, so a thread that works through its own share touches no
// other thread's line; only the thread that finishes a share's last task
// tells the others, through the job's progress.
struct alignas(64) ShareSlot {
    std::atomic<std::uint64_t> word{0};
    std::int32_t size = 0;                // tasks in the share; read only by threads that hold one
    std::atomic<std::int32_t> finished{0}; // of them, finished
};

// How far the current job has come, in one word: its number in the top 32
// bits, then the shares of each phase that still have tasks to finish,
// 16 bits each. One word, so that a thread waiting for a job's second
// phase also notices when that job has ended.
struct Progress {
    std::uint32_t job;
    std::int32_t left[2];
};

std::uint64_t progressWord(const Progress& p)
{
    return std::uint64_t{p.job} << 32 | static_cast<std::uint64_t>(p.left[0]) << 16 |
           static_cast<std::uint64_t>(p.left[1]);
}

Progress progressOf(std::uint64_t word)
{
    return {static_cast<std::uint32_t>(word >> 32),
            {static_cast<std::int32_t>(word >> 16 & 0xFFFF), static_cast<std::int32_t>(word & 0xFFFF)}};
}

// One share of a phase counted off the progress.
constexpr std::uint64_t kShareOfPhase[2] = {std::uint64_t{1} << 16, 1};

// What one thread measured of the current job, on a cache line of its own.
struct alignas(64) ThreadClock {
    Clock::duration busy{};
    Clock::time_point lastBeforeBarrier{}; // when its last task before the barrier finished
};

} // namespace

struct TeamState {
    std::vector<std::thread> workers;
    int size = 1;         // threads, the caller's included
    bool crowded = false; // more threads than CPUs: waiting threads sleep at once
    // The threads that jobs are dealt to, the caller's included: all of
    // them, or in a crowded team as many as the process has CPUs. More
    // would only take turns on those CPUs, each woken for every job and
    // every phase; the others wait for the team's end.
    int dealt = 1;
    TeamJob job{};        // the current job; read only by threads that hold one of its tasks
    std::atomic<bool> stopping{false};
    std::unique_ptr<ShareSlot[]> shares; // each thread's share of each phase: [phase * size + thread]

    // Raised to hand out a job, to wake the workers ahead of one, or to
    // stop; workers wait on it. jobsStarted is the current job's number.
    // The workers that jobs are not dealt to wait on `ending`, raised only
    // to stop.
    Event signals;
    Event ending;
    std::atomic<std::uint32_t> jobsStarted{0};
    // Raised when a phase of the current job has finished.
    Event phaseEnds;
    alignas(64) std::atomic<std::uint64_t> progress{0};
    // Shares of each phase of the current job that still have tasks to
    // take: a thread that finds none left to take from takes no look at
    // the others' shares.
    alignas(64) std::atomic<std::int32_t> sharesToTake[2] = {0, 0};

    // How long a worker spins between jobs (kSpinTime, or through the
    // recent gaps), set by the caller as it hands out each job from the
    // gaps before the last few.
    std::atomic<Clock::rep> spinBetweenJobs{std::chrono::duration_cast<Clock::duration>(kSpinTime).count()};
    Clock::time_point lastJobEnd{}; // none while a job runs or the gap since it has been noted
    Clock::duration gaps[kGapsKept]{};
    int nextGap = 0;

    bool timing = false;
    Clock::time_point jobStart;
    std::vector<ThreadClock> clocks; // one per thread, written only while it holds a task
    TeamTimes times;
};

namespace {

// How long a thread spins waiting inside a job, and between jobs. A team
// with more threads than CPUs does not spin: its waiting threads would keep
// the threads they wait for, and other programs, off the cores.
Clock::duration spinInJob(const TeamState& s)
{
    return s.crowded ? Clock::duration::zero() : Clock::duration(kLongestSpin);
}

Clock::duration spinBetweenJobs(const TeamState& s)
{
    return s.crowded ? Clock::duration::zero()
                     : Clock::duration(s.spinBetweenJobs.load(std::memory_order_relaxed));
}

// A task of the share, its first (the owner's end) or its last (where
// others take from), or -1 when it has none left or belongs to another job.
enum class End { front, back };

std::int32_t takeFrom(ShareSlot& slot, std::uint32_t job, End end, std::atomic<std::int32_t>& sharesToTake)
{
    const std::uint64_t step = end == End::front ? std::uint64_t{1} << 16 : -std::uint64_t{1};
    std::uint64_t word = slot.word.load(std::memory_order_acquire);
    for (;;) {
        Share c = shareOf(word);
        if (c.job != job || c.front >= c.back)
            return -1;
        if (slot.word.compare_exchange_weak(word, word + step, std::memory_order_acq_rel, std::memory_order_acquire)) {
            if (c.back - c.front == 1) // its last task
                sharesToTake.fetch_sub(1, std::memory_order_relaxed);
            return end == End::front ? c.front : c.back - 1;
        }
    }
}

// The thread's next task of the phase and the share it came from: from
// its own share, else from the back of another's, the next thread's first.
// -1 when none is left.
struct Taken {
    std::int32_t task;
    ShareSlot* share;
};

Taken takeTask(TeamState& s, std::uint32_t job, int phase, int thread)
{
    ShareSlot* shares = &s.shares[static_cast<std::size_t>(phase * s.dealt)];
    std::atomic<std::int32_t>& toTake = s.sharesToTake[phase];
    if (std::int32_t task = takeFrom(shares[thread], job, End::front, toTake); task >= 0)
        return {task, &shares[thread]};
    for (int k = 1; k < s.dealt && toTake.load(std::memory_order_relaxed) > 0; ++k) {
        ShareSlot& other = shares[(thread + k) % s.dealt];
        if (std::int32_t task = takeFrom(other, job, End::back, toTake); task >= 0)
            return {task, &other};
    }
    return {-1, nullptr};
}

// Waits until every share of the job's first phase has finished; false
// when the job has ended meanwhile (or was over already).
bool waitForBarrier(TeamState& s, std::uint32_t job)
{
    Progress p;
    waitFor(s.phaseEnds, spinInJob(s), [&] {
        p = progressOf(s.progress.load(std::memory_order_acquire));
        return p.job != job || p.left[0] == 0;
    });
    return p.job == job;
}

// Runs one task, timed when the team times its jobs.
void runTimed(TeamState& s, const TeamJob& job, std::int32_t task, int thread)
{
    if (!s.timing) {
        job.run(job.context, task, thread);
        return;
    }
    auto start = Clock::now();
    job.run(job.context, task, thread);
    auto end = Clock::now();
    ThreadClock& clock = s.clocks[static_cast<std::size_t>(thread)];
    clock.busy += end - start;
    if (task < job.barrier)
        clock.lastBeforeBarrier = end;
}

// Runs a task taken from a share of the phase and counts it finished. What
// the thread needs is read first: once the last share of the job is counted
// off, the caller may hand out the next job.
void runTask(TeamState& s, const Taken& taken, int phase, int thread)
{
    const TeamJob job = s.job;
    const std::int32_t size = taken.share->size;
    runTimed(s, job, taken.task, thread);
    if (taken.share->finished.fetch_add(1, std::memory_order_acq_rel) + 1 < size)
        return;
    Progress p = progressOf(s.progress.fetch_sub(kShareOfPhase[phase], std::memory_order_acq_rel) -
                            kShareOfPhase[phase]);
    if (p.left[phase] == 0)
        raise(s.phaseEnds);
}

// Takes and runs tasks of job `job` until none is left to take: the first
// phase's, then, once they have all finished, the second's.
void takeTasks(TeamState& s, std::uint32_t job, int thread)
{
    for (Taken t; (t = takeTask(s, job, 0, thread)).task >= 0;)
        runTask(s, t, 0, thread);
    if (!waitForBarrier(s, job))
        return;
    for (Taken t; (t = takeTask(s, job, 1, thread)).task >= 0;)
        runTask(s, t, 1, thread);
}

void work(TeamState& s, int thread, std::fenv_t environment)
{
    std::fesetenv(&environment);
    if (thread >= s.dealt) {
        waitFor(s.ending, Clock::duration::zero(), [&] { return s.stopping.load(std::memory_order_acquire); });
        return;
    }
    std::uint32_t signal = 0, done = 0;
    for (;;) {
        waitFor(s.signals, spinBetweenJobs(s),
                [&] { return s.signals.count.load(std::memory_order_acquire) != signal; });
        signal = s.signals.count.load(std::memory_order_acquire);
        if (s.stopping.load(std::memory_order_acquire))
            return;
        // A signal without a new job wakes the thread ahead of one: it
        // then spins, briefly, for the job.
        const std::uint32_t job = s.jobsStarted.load(std::memory_order_acquire);
        if (job != done) {
            takeTasks(s, job, thread);
            done = job;
        }
    }
}

// Notes the gap since the last job ended, the first time the caller
// signals after it, and sets how long the workers spin after the next job:
// through the gaps unless the last few were all long.
void noteGap(TeamState& s)
{
    if (s.lastJobEnd == Clock::time_point{})
        return;
    s.gaps[s.nextGap] = Clock::now() - s.lastJobEnd;
    s.nextGap = (s.nextGap + 1) % kGapsKept;
    s.lastJobEnd = {};
    const Clock::duration shortest = *std::min_element(std::begin(s.gaps), std::end(s.gaps));
    const Clock::duration spin = shortest < kLongestSpin ? kLongestSpin : kSpinTime;
    s.spinBetweenJobs.store(spin.count(), std::memory_order_relaxed);
}

void signalWorkers(TeamState& s)
{
    noteGap(s);
    raise(s.signals);
}

void startTiming(TeamState& s)
{
    if (!s.timing)
        return;
    std::fill(s.clocks.begin(), s.clocks.end(), ThreadClock{});
    s.jobStart = Clock::now();
}

void stopTiming(TeamState& s, const TeamJob& job)
{
    if (!s.timing)
        return;
    auto end = Clock::now();
    auto barrier = s.jobStart;
    for (std::size_t i = 0; i < s.clocks.size(); ++i) {
        s.times.busySeconds[i] = std::chrono::duration<double>(s.clocks[i].busy).count();
        barrier = std::max(barrier, s.clocks[i].lastBeforeBarrier);
    }
    s.times.jobSeconds = std::chrono::duration<double>(end - s.jobStart).count();
    s.times.barrierSeconds =
        job.barrier > 0 ? std::chrono::duration<double>(barrier - s.jobStart).count() : 0.0;
}

} // namespace

ThreadTeam::ThreadTeam(int size) : state(std::make_unique<TeamState>())
{
    TeamState& s = *state;
    std::fenv_t environment;
    std::fegetenv(&environment);
    const int wanted = size > 1 ? size - 1 : 0;
    const int cpus = std::max(1, usableCpuCount());
    s.crowded = wanted + 1 > cpus;
    s.dealt = std::min(wanted + 1, cpus);
    s.workers.reserve(static_cast<std::size_t>(wanted));
    // The shares exist before any worker runs; the workers started decide
    // how many there are.
    s.shares = std::make_unique<ShareSlot[]>(2 * static_cast<std::size_t>(wanted + 1));
    for (int i = 0; i < wanted; ++i) {
        try {
            s.workers.emplace_back(work, std::ref(s), i + 1, environment);
        } catch (const std::system_error&) {
            break; // fewer threads draw the same frames
        }
    }
    // A thread the system refused keeps its shares, fixed before any worker
    // ran: the others take its tasks as they take those of a slow thread.
    s.size = static_cast<int>(s.workers.size()) + 1;
    s.clocks.resize(static_cast<std::size_t>(s.size));
    s.times.busySeconds.resize(static_cast<std::size_t>(s.size));
}

ThreadTeam::~ThreadTeam()
{
    TeamState& s = *state;
    s.stopping.store(true, std::memory_order_release);
    signalWorkers(s);
    raise(s.ending);
    for (std::thread& worker : s.workers)
        worker.join();
}

int teamSize(const ThreadTeam& team)
{
    return team.state->size;
}

void runJob(ThreadTeam& team, const TeamJob& job)
{
    TeamState& s = *team.state;
    startTiming(s);
    if (s.dealt == 1) {
        // Alone: the same tasks in order, timed as a whole (the thread is
        // busy throughout) rather than task by task.
        for (std::int32_t task = 0; task <= job.tasks; ++task) {
            if (task == job.barrier && s.timing)
                s.clocks[0].lastBeforeBarrier = Clock::now();
            if (task < job.tasks)
                job.run(job.context, task, 0);
        }
        stopTiming(s, job);
        if (s.timing)
            s.times.busySeconds[0] = s.times.jobSeconds;
        return;
    }

    // Everything is written before the job's number is published: a thread
    // reads the job and a share's size only once it holds one of its tasks.
    const std::uint32_t number = s.jobsStarted.load(std::memory_order_relaxed) + 1;
    s.job = job;
    const std::int32_t phases[2][2] = {{0, job.barrier}, {job.barrier, job.tasks}};
    Progress progress{number, {0, 0}};
    for (int phase = 0; phase < 2; ++phase) {
        const std::int32_t first = phases[phase][0], count = phases[phase][1] - first;
        for (int i = 0; i < s.dealt; ++i) {
            ShareSlot& slot = s.shares[static_cast<std::size_t>(phase * s.dealt + i)];
            const Share share{number, first + count * i / s.dealt, first + count * (i + 1) / s.dealt};
            slot.size = share.back - share.front;
            slot.finished.store(0, std::memory_order_relaxed);
            slot.word.store(shareWord(share), std::memory_order_release);
            progress.left[phase] += slot.size > 0;
        }
        s.sharesToTake[phase].store(progress.left[phase], std::memory_order_relaxed);
    }
    s.progress.store(progressWord(progress), std::memory_order_release);
    s.jobsStarted.store(number, std::memory_order_release);
    signalWorkers(s);

    takeTasks(s, number, 0);
    // Then only the tasks that other threads hold are waited for.
    waitFor(s.phaseEnds, spinInJob(s), [&] {
        const Progress p = progressOf(s.progress.load(std::memory_order_acquire));
        return p.left[0] == 0 && p.left[1] == 0;
    });
    stopTiming(s, job);
    s.lastJobEnd = Clock::now();
}

void wakeTeam(ThreadTeam& team)
{
    if (team.state->size > 1)
        signalWorkers(*team.state);
}

void timeTeamJobs(ThreadTeam& team, bool on)
{
    team.state->timing = on;
}

const TeamTimes& lastJobTimes(const ThreadTeam& team)
{
    return team.state->times;
}
