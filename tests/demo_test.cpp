// The frame loop's order of calls, driven with a fake clock and display.
#include "app/demo.h"

#include "render/pixel_buffer.h"
#include "runtime/keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

namespace {

struct ProgramEnded {
    std::int32_t status;
};

// Fake services that log every call. The clock reads `now`; a frame may move
// it on by a number of update steps, as a slow frame would.
struct FakeDemo {
    std::vector<std::string> log;
    double now = 1000.0;
    std::deque<double> frameTimes;   // the clock after each frame, as steps after the start
    std::deque<std::string> keys;    // keys read after each frame; Esc when they run out
    std::deque<DisplayPoll> polls;   // what the display answers before each frame; shown when they run out
    std::deque<std::int32_t> locks;  // whether the back buffer locks for each frame drawn; 1 when they run out
    std::vector<std::uint32_t> backBuffer = std::vector<std::uint32_t>(kFrameWidth * kFrameHeight);
    std::int32_t displayOpens = 1;
    int closes = 0;
    PixelBuffer* colour = nullptr;

    DemoServices services()
    {
        DemoServices s;
        s.clock = [this] { return now; };
        s.openDisplay = [this](const char* title, std::int32_t width, std::int32_t height) {
            log.push_back(std::string("open ") + title + " " + std::to_string(width) + "x" + std::to_string(height));
            return displayOpens;
        };
        s.lockDisplay = [this](LockedBackBuffer& output) {
            std::int32_t locked = locks.empty() ? 1 : locks.front();
            if (!locks.empty())
                locks.pop_front();
            std::fill(backBuffer.begin(), backBuffer.end(), 0);
            output = {backBuffer.data(), kFrameWidth * 4, 4,
                      [](const std::uint32_t* cells, void* pixels, std::int32_t count) {
                          std::copy(cells, cells + count, static_cast<std::uint32_t*>(pixels));
                      },
                      kFrameWidth, kFrameHeight};
            return locked;
        };
        s.presentDisplay = [this] {
            log.push_back(backBuffer[0] == 0xABCDEF ? "present drawn" : "present blank");
            return 1;
        };
        s.pollDisplay = [this] {
            DisplayPoll poll = polls.empty() ? DisplayPoll::shown : polls.front();
            if (!polls.empty())
                polls.pop_front();
            if (poll == DisplayPoll::hidden)
                log.push_back("hidden");
            return poll;
        };
        // As a rest with no news from the display: the time passes.
        s.restDisplay = [this](std::int32_t milliseconds) {
            log.push_back("rest " + std::to_string(milliseconds));
            now += milliseconds / 1000.0;
        };
        s.closeDisplay = [this] {
            log.push_back("close");
            ++closes;
        };
        s.readKey = [this] {
            bool cleared = colour->cells[0] == 0 && colour->depthBuffer->cells[0] == 0;
            log.push_back(cleared ? "key" : "key before clear");
            std::string key = keys.empty() ? std::string(1, '\x1b') : keys.front();
            if (!keys.empty())
                keys.pop_front();
            return key;
        };
        s.endProgram = [this](std::int32_t status) {
            log.push_back("end " + std::to_string(status));
            throw ProgramEnded{status};
        };
        s.endProgramAtOnce = [this](std::int32_t status) {
            log.push_back("end at once " + std::to_string(status));
            throw ProgramEnded{status};
        };
        s.buildWorld = [this] { log.push_back("build"); };
        s.updateStep = [this] { log.push_back("step"); };
        // As renderFrame: drawn, converted when shown, cleared.
        s.drawFrame = [this](PixelBuffer& buffer, const LockedBackBuffer* output) {
            colour = &buffer;
            buffer.cells[0] = 0xABCDEF;
            buffer.depthBuffer->cells[0] = 0x3F800000;
            log.push_back(output ? "draw" : "draw unshown");
            if (output)
                convertRows(*output, buffer.cells, 0, buffer.height);
            clearFrame(buffer);
            if (!frameTimes.empty()) {
                now = 1000.0 + frameTimes.front() * kUpdateStep;
                frameTimes.pop_front();
            }
        };
        return s;
    }
};

std::vector<std::string> frame(int steps = 0)
{
    std::vector<std::string> events(steps, "step");
    for (const char* e : {"draw", "present drawn", "key"})
        events.push_back(e);
    return events;
}

std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

} // namespace

TEST(FrameLoop, FirstPassDrawsThenEscClosesOnceAfterTheFrameIsPresentedAndCleared)
{
    FakeDemo demo;
    runDemo(demo.services());
    EXPECT_EQ(demo.log, join({{"open Tessik 640x480", "build"}, frame(), {"close"}}));
    EXPECT_EQ(demo.closes, 1);
}

TEST(FrameLoop, CatchesUpEveryStepThatFellDueThenDraws)
{
    FakeDemo demo;
    // Frames that leave the clock 3.5, 4.5 and 4.9 steps after the start: the
    // first is followed by 3 steps, the second by 1, the third by none.
    demo.frameTimes = {3.5, 4.5, 4.9};
    demo.keys = {"", "", ""};
    runDemo(demo.services());
    EXPECT_EQ(demo.log, join({{"open Tessik 640x480", "build"}, frame(), frame(3), frame(1), frame(0), {"close"}}));
}

TEST(FrameLoop, AClockEqualToTheDeadlineDraws)
{
    FakeDemo demo;
    demo.frameTimes = {0.0};
    demo.keys = {""};
    DemoServices services = demo.services();
    // After the first frame the clock reads exactly the deadline.
    services.drawFrame = [&, draw = services.drawFrame](PixelBuffer& buffer, const LockedBackBuffer* output) {
        draw(buffer, output);
        demo.now = 1000.0 + kUpdateStep;
    };
    runDemo(services);
    EXPECT_EQ(demo.log, join({{"open Tessik 640x480", "build"}, frame(), frame(), {"close"}}));
}

TEST(FrameLoop, OnlyTheOneCharacterEscQuits)
{
    FakeDemo demo;
    const char extended[] = {static_cast<char>(kExtendedKeyPrefix), 27};
    demo.keys = {"", "a", std::string(extended, 2), std::string("\x1b\x1b"), std::string(1, '\x1b')};
    runDemo(demo.services());
    EXPECT_EQ(demo.log, join({{"open Tessik 640x480", "build"}, frame(), frame(), frame(), frame(), frame(), {"close"}}));
    EXPECT_EQ(demo.closes, 1);
}

// Out of sight, the loop draws nothing and rests until the next step falls
// due, rounded up to whole milliseconds, so it keeps time and reads a key
// after every rest: Esc still ends it.
TEST(FrameLoop, OutOfSightTheLoopRestsUntilEachStepFallsDueAndStillReadsKeys)
{
    FakeDemo demo;
    const auto shown = DisplayPoll::shown, hidden = DisplayPoll::hidden;
    demo.polls = {shown, hidden, hidden, hidden, shown, hidden};
    // The first frame ends half a step (8.335 ms) after the start.
    demo.frameTimes = {0.5};
    demo.keys = {"", "", "", "", ""};
    runDemo(demo.services());
    EXPECT_EQ(demo.log, join({{"open Tessik 640x480", "build"}, frame(),
                              {"hidden", "rest 9", "key", "step"},
                              {"hidden", "rest 17", "key", "step"},
                              {"hidden", "rest 16", "key", "step"}, frame(),
                              {"hidden", "rest 17", "key", "close"}}));
}

TEST(FrameLoop, RestsAreWholeMillisecondsRoundedUpAndAtMostAStep)
{
    const struct {
        double seconds;
        std::int32_t milliseconds;
    } cases[] = {{0.0, 1}, {-0.004, 1}, {0.0000001, 1}, {0.001, 1}, {0.0010001, 2},
                 {0.0125, 13}, {kUpdateStep, 17}, {0.5, 17}, {std::nan(""), 1}};
    for (const auto& c : cases)
        EXPECT_EQ(restMilliseconds(c.seconds), c.milliseconds) << c.seconds << " s";
}

// A back buffer that cannot be locked drops that frame: drawn and cleared,
// not presented; the next frame tries again.
TEST(FrameLoop, AFrameWhoseBackBufferCannotBeLockedIsClearedButNotPresented)
{
    FakeDemo demo;
    demo.locks = {0, 1};
    demo.keys = {""};
    runDemo(demo.services());
    EXPECT_EQ(demo.log, join({{"open Tessik 640x480", "build", "draw unshown", "key"}, frame(), {"close"}}));
}

// The display decides nothing itself: a closed window comes back from the
// poll and the loop closes the display and returns (status 0 from the entry
// point); a lost connection ends the program at once with 1, without
// closing what cannot be closed any more.
TEST(FrameLoop, AClosedWindowEndsTheLoopAndALostDisplayEndsTheProgramWithOne)
{
    FakeDemo closed;
    closed.polls = {DisplayPoll::shown, DisplayPoll::quit};
    closed.keys = {""};
    runDemo(closed.services());
    EXPECT_EQ(closed.log, join({{"open Tessik 640x480", "build"}, frame(), {"close"}}));

    FakeDemo lost;
    lost.polls = {DisplayPoll::shown, DisplayPoll::hidden, DisplayPoll::lost};
    lost.keys = {"", ""};
    try {
        runDemo(lost.services());
        FAIL() << "runDemo went on without its display";
    } catch (const ProgramEnded& ended) {
        EXPECT_EQ(ended.status, 1);
    }
    EXPECT_EQ(lost.log, join({{"open Tessik 640x480", "build"}, frame(),
                              {"hidden", "rest 17", "key", "step", "end at once 1"}}));
    EXPECT_EQ(lost.closes, 0);
}

TEST(FrameLoop, ADisplayThatCannotOpenEndsWithMinusOneBeforeTheSceneIsBuilt)
{
    FakeDemo demo;
    demo.displayOpens = 0;
    try {
        runDemo(demo.services());
        FAIL() << "runDemo went on without a display";
    } catch (const ProgramEnded& ended) {
        EXPECT_EQ(ended.status, -1);
    }
    EXPECT_EQ(demo.log, (std::vector<std::string>{"open Tessik 640x480", "end -1"}));
    EXPECT_EQ(demo.closes, 0);
}
