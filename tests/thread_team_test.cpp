// The thread team: every task of a job runs once, the second phase sees
// what the first wrote, free threads take the work of busy ones, and teams
// end cleanly.
#include "runtime/thread_team.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// Tasks before the barrier write the round into their slot; tasks after it
// check that every slot holds the round. Every task counts its runs.
struct Rounds {
    int round = 0;
    std::int32_t barrier = 0;
    int threads = 0;
    std::vector<int> written;
    std::vector<std::atomic<int>> runs;
    std::atomic<int> badReads{0}, badThreads{0};
};

void writeOrCheck(void* context, std::int32_t task, int thread)
{
    Rounds& r = *static_cast<Rounds*>(context);
    if (thread < 0 || thread >= r.threads)
        ++r.badThreads;
    r.runs[static_cast<std::size_t>(task)].fetch_add(1, std::memory_order_relaxed);
    if (task < r.barrier) {
        r.written[static_cast<std::size_t>(task)] = r.round;
        return;
    }
    for (std::int32_t i = 0; i < r.barrier; ++i)
        if (r.written[static_cast<std::size_t>(i)] != r.round)
            ++r.badReads;
}

TEST(ThreadTeam, EveryTaskRunsOnceAndTheSecondPhaseSeesTheFirst)
{
    constexpr std::int32_t kTasks = 40;
    for (int size : {1, 2, 3, 8}) {
        ThreadTeam team(size);
        ASSERT_EQ(teamSize(team), size);
        Rounds r;
        r.threads = size;
        r.written.assign(kTasks, -1);
        r.runs = std::vector<std::atomic<int>>(kTasks);
        for (r.round = 0; r.round < 2000; ++r.round) {
            r.barrier = r.round % 3 == 0 ? kTasks : r.round % kTasks; // one phase, or two
            runJob(team, {writeOrCheck, &r, kTasks, r.barrier});
            // runJob returns only when every task has finished.
            for (std::int32_t t = 0; t < kTasks; ++t)
                ASSERT_EQ(r.runs[static_cast<std::size_t>(t)].exchange(0), 1) << "size " << size << ", task " << t;
        }
        EXPECT_EQ(r.badReads.load(), 0) << "size " << size;
        EXPECT_EQ(r.badThreads.load(), 0) << "size " << size;
    }
}

TEST(ThreadTeam, ATeamOfOneRunsTheTasksInOrderOnTheCallingThread)
{
    for (int size : {-3, 0, 1}) {
        ThreadTeam team(size);
        EXPECT_EQ(teamSize(team), 1);
        struct Seen {
            std::thread::id caller = std::this_thread::get_id();
            std::vector<std::int32_t> order;
            bool elsewhere = false;
        } seen;
        auto note = [](void* c, std::int32_t task, int thread) {
            Seen& s = *static_cast<Seen*>(c);
            s.order.push_back(task);
            s.elsewhere = s.elsewhere || thread != 0 || std::this_thread::get_id() != s.caller;
        };
        runJob(team, {note, &seen, 5, 2});
        auto task = [&](std::int32_t n, int thread) { note(&seen, n, thread); };
        runJobHere(3, task);
        EXPECT_EQ(seen.order, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 0, 1, 2}));
        EXPECT_FALSE(seen.elsewhere);
    }
}

// A thread held up in one task holds up nobody else: the other threads take
// every other task. The slow task waits until all the others are done, which
// never happens if tasks were dealt out to the threads in advance.
TEST(ThreadTeam, FreeThreadsTakeTheTasksOfAThreadThatIsHeldUp)
{
    constexpr std::int32_t kTasks = 64;
    for (int size : {2, 3}) {
        ThreadTeam team(size);
        struct Work {
            std::atomic<int> others{0};
            bool waitedTooLong = false;
        } work;
        runJob(team, {[](void* c, std::int32_t task, int) {
                          Work& w = *static_cast<Work*>(c);
                          if (task != 0) {
                              ++w.others;
                              return;
                          }
                          const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                          while (w.others.load() < kTasks - 1 && !w.waitedTooLong) {
                              std::this_thread::sleep_for(std::chrono::microseconds(100));
                              w.waitedTooLong = std::chrono::steady_clock::now() > giveUp;
                          }
                      },
                      &work, kTasks, kTasks});
        EXPECT_FALSE(work.waitedTooLong) << "size " << size;
        EXPECT_EQ(work.others.load(), kTasks - 1);
    }
}

// Workers that have fallen asleep between jobs wake for the next one, and
// for the team's end; a timed job reports times that fit together.
TEST(ThreadTeam, SleepingWorkersWakeForJobsAndForTheEnd)
{
    ThreadTeam team(3);
    timeTeamJobs(team, true);
    std::atomic<int> runs{0};
    for (int i = 0; i < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        runJob(team, {[](void* c, std::int32_t, int) { ++*static_cast<std::atomic<int>*>(c); }, &runs, 30, 10});
    }
    EXPECT_EQ(runs.load(), 90);
    const TeamTimes& t = lastJobTimes(team);
    ASSERT_EQ(t.busySeconds.size(), 3u);
    EXPECT_LE(t.barrierSeconds, t.jobSeconds);
    for (double busy : t.busySeconds)
        EXPECT_LE(busy, t.jobSeconds);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

#if !defined(__EMSCRIPTEN__) // the engine's clock() counts no worker's time
// Workers spin through the short gaps between jobs that follow each other
// closely, but not for ever: once no job comes, the team uses no processor
// time.
TEST(ThreadTeam, AfterJobsInQuickSuccessionAnIdleTeamSleeps)
{
    ThreadTeam team(2); // not more threads than the machine has CPUs: those spin
    std::atomic<int> runs{0};
    for (int i = 0; i < 500; ++i)
        runJob(team, {[](void* c, std::int32_t, int) { ++*static_cast<std::atomic<int>*>(c); }, &runs, 12, 6});
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the last spins end
    const std::clock_t before = std::clock();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const double used = double(std::clock() - before) / CLOCKS_PER_SEC;
    EXPECT_LT(used, 0.02) << "seconds of processor time while idle for 0.2 s";
    EXPECT_EQ(runs.load(), 500 * 12);
}
#endif

#if GTEST_HAS_DEATH_TEST // none in WebAssembly: no process to fork
// The demo may end the process from inside its frame loop (the window
// closed) while its team exists: exit must neither hang nor crash.
TEST(ThreadTeamDeathTest, TheProcessMayExitWhileATeamExists)
{
    EXPECT_EXIT(
        {
            ThreadTeam team(4);
            runJob(team, {[](void*, std::int32_t, int) {}, nullptr, 8, 8});
            std::exit(3);
        },
        testing::ExitedWithCode(3), "");
}
#endif

} // namespace
