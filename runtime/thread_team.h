// A team of threads started once that share out the tasks of one job at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// A job: tasks numbered 0 .. tasks - 1, each run once by one thread of the
// team. Tasks from `barrier` on start only when every task before it has
// finished, so a job can have two phases, the second reading what the
// first wrote. run(context, task, thread) gets the task's number and the
// number of the thread running it: 0 for the thread that runs the job,
// 1 .. size - 1 for the workers.
struct TeamJob {
    void (*run)(void* context, std::int32_t task, int thread);
    void* context;
    std::int32_t tasks;   // 0 .. kMaxTeamTasks
    std::int32_t barrier; // 0 .. tasks; tasks or 0 for a job of one phase
};

constexpr std::int32_t kMaxTeamTasks = 65535;

// How long the threads of the last job worked, for tools that report it.
struct TeamTimes {
    double jobSeconds = 0;     // from the job's start until its last task finished
    double barrierSeconds = 0; // from the job's start until every task before the barrier had finished
    std::vector<double> busySeconds; // per thread, the time spent running tasks
};

struct TeamState;

// The calling thread and size - 1 worker threads (a size below 1 counts as
// 1), started with the team. Nothing is allocated or started per job.
//
// Each phase of a job is dealt out in advance in shares of consecutive
// tasks, one per thread. A thread takes the tasks of its own share first,
// from the front, so on an idle machine it works on the same part of every
// job; once its share is done it takes tasks from the back of the others'.
// A thread that has lost its CPU to another program, or has not woken yet,
// thus leaves the rest of its share to the others, and a job waits only for
// tasks already taken. Between jobs that follow each other closely (frames
// drawn back to back) the workers spin through the gap; through longer gaps
// they spin a few microseconds and then sleep until woken, so a team without
// jobs uses no processor time. A team with more threads than the process
// has CPUs (runtime/cpus.h) deals jobs to as many threads as there are CPUs,
// whose waits sleep at once; more threads would only take turns on those
// CPUs, each woken for every job, and the rest wait for the team's end.
// The workers take the creating thread's floating-point environment. When
// the system refuses a thread, the team makes do with the workers it has.
// Destroying the team stops and joins the workers; a process may also end
// (exit) while a team exists, as long as it is not running a job.
struct ThreadTeam {
    explicit ThreadTeam(int size);
    ThreadTeam(const ThreadTeam&) = delete;
    ThreadTeam& operator=(const ThreadTeam&) = delete;
    ~ThreadTeam();

    std::unique_ptr<TeamState> state; // the workers and what they share (thread_team.cpp)
};

// Threads in the team, the caller's included.
int teamSize(const ThreadTeam& team);

// Runs every task of the job, the calling thread taking its share as thread
// 0, and returns when all have finished. Call it from one thread at a time.
void runJob(ThreadTeam& team, const TeamJob& job);

// The same for a job whose tasks are calls task(number, thread) of a
// callable the caller keeps, so that the call site names what each task does.
template <class Task>
void runJob(ThreadTeam& team, std::int32_t tasks, std::int32_t barrier, Task& task)
{
    runJob(team, TeamJob{[](void* t, std::int32_t n, int thread) { (*static_cast<Task*>(t))(n, thread); }, &task,
                         tasks, barrier});
}

// Wakes the workers ahead of a job that the caller is about to hand out:
// they spin for it for a few microseconds, so serial work done meanwhile
// hides the time they take to wake up.
void wakeTeam(ThreadTeam& team);

// Runs tasks 0 .. tasks - 1 of a callable on the calling thread alone, in
// order, as thread 0: what a team of one does.
template <class Task>
void runJobHere(std::int32_t tasks, Task& task)
{
    for (std::int32_t n = 0; n < tasks; ++n)
        task(n, 0);
}

// Whether the team times its jobs (off at first: timing costs two clock
// readings a task), and the times of the last job it ran.
void timeTeamJobs(ThreadTeam& team, bool on);
const TeamTimes& lastJobTimes(const ThreadTeam& team);
