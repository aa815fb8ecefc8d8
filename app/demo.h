// The demonstration: start-up and the fixed-step frame loop.
#pragma once

#include "app/demo_settings.h"
#include "display/display.h"
#include "render/pixel_buffer.h"
#include "render/render_pass.h"

#include <cstdint>
#include <functional>
#include <string>

// What the frame loop drives. runDemo() passes the real services; tests pass
// fakes to watch the loop's order of calls.
struct DemoServices {
    std::function<double()> clock;
    std::function<std::int32_t(const char* title, std::int32_t width, std::int32_t height)> openDisplay;
    // What the display asks of the loop: draw, rest (nobody would see the
    // frame), quit or end for a lost connection.
    std::function<DisplayPoll()> pollDisplay = [] { return DisplayPoll::shown; };
    // Sleeps until the display has news or the milliseconds have passed.
    std::function<void(std::int32_t milliseconds)> restDisplay = [](std::int32_t) {};
    // Locks the display's back buffer for the next frame: 1 and where its
    // rows go, or 0 when it cannot be locked (the frame is not shown).
    std::function<std::int32_t(LockedBackBuffer& output)> lockDisplay;
    // Unlocks the back buffer and shows the frame; after a successful lock only.
    std::function<std::int32_t()> presentDisplay;
    std::function<void()> closeDisplay;
    std::function<std::string()> readKey;
    std::function<void(std::int32_t status)> endProgram; // does not return in the real program
    // Ends at once, without exit handlers, for a display whose connection
    // is lost (the terminal is restored); does not return in the real program.
    std::function<void(std::int32_t status)> endProgramAtOnce;
    std::function<void()> buildWorld;                    // the scene and the camera
    std::function<void()> updateStep;                    // one fixed update step of the animation
    // One frame of the scene, its rows converted into output when given,
    // and both buffers zeroed again for the next (renderFrame).
    std::function<void(PixelBuffer& colour, const LockedBackBuffer* output)> drawFrame;
};

// Creates the buffers, opens the display (ending the program with -1 when it
// cannot), builds the scene and camera, then runs update steps on the clock
// and draws frames between them until Esc is read or the window is closed;
// while the display shows no frames, the loop draws none and rests in
// restDisplay until the display has news or the next step falls due. Returns after Esc or a close, with the display closed; a lost
// display ends the program with 1 at once. runDemo() draws, converts and clears every
// frame with one thread per usable CPU, in one job per frame; update steps,
// the frame loop and the display stay on the calling thread.
void runDemo();
void runDemo(const DemoServices& services);

// How long the loop rests, out of sight, when the next step falls due in
// `seconds`: whole milliseconds, rounded up, at least 1 and at most a step.
std::int32_t restMilliseconds(double seconds);
