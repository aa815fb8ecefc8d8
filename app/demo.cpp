// The demonstration: start-up and the fixed-step frame loop.
#include "app/demo.h"

#include "app/animation.h"
#include "display/display.h"
#include "render/pixel_buffer.h"
#include "render/render_pass.h"
#include "runtime/clock.h"
#include "runtime/keys.h"
#include "runtime/program.h"
#include "runtime/thread_team.h"
#include "scene/demo_scene.h"
#include "scene/scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

std::int32_t restMilliseconds(double seconds)
{
    // Rounded up: a rest of 0 ms repeated through the step's last
    // millisecond would be a spin.
    const double milliseconds = std::ceil(seconds * 1000.0);
    if (!(milliseconds > 1.0))
        return 1;
    return static_cast<std::int32_t>(std::lrint(std::min(milliseconds, std::ceil(kUpdateStep * 1000.0))));
}

void runDemo(const DemoServices& services)
{
    auto depth = createPixelBuffer(kFrameWidth, kFrameHeight, nullptr);
    auto colour = createPixelBuffer(kFrameWidth, kFrameHeight, depth.get());

    if (services.openDisplay(kDisplayTitle, kFrameWidth, kFrameHeight) == 0) {
        services.endProgram(-1);
        return;
    }
    services.buildWorld();

    const std::string quitKey(1, '\x1b');
    // A double, like the clock: a float deadline would stop advancing once
    // the clock reads more than a few days.
    double nextUpdate = services.clock() + kUpdateStep;
    for (;;) {
        double now = services.clock();
        if (now > nextUpdate) {
            // Catching up: steps run back to back, with no frame and no key
            // read between them, until the deadline is ahead of the clock.
            services.updateStep();
            nextUpdate += kUpdateStep;
            continue;
        }

        // A frame that would not be shown is not drawn: out of sight, the
        // demo sleeps until the display has news or the next step falls
        // due, so it keeps time and reads a key at least once a step. The
        // display's close and loss end the loop.
        const DisplayPoll poll = services.pollDisplay();
        if (poll == DisplayPoll::quit) {
            services.closeDisplay();
            return;
        }
        if (poll == DisplayPoll::lost) {
            // Nothing may call into the dead connection any more, not even
            // exit handlers.
            std::fprintf(stderr, "tessik: %s\n", kDisplayLostMessage);
            services.endProgramAtOnce(1);
            return;
        }
        if (poll == DisplayPoll::shown) {
            // Drawn, presented and cleared band by band: each band's rows go
            // into the locked back buffer once drawn, then are zeroed. A
            // frame whose back buffer cannot be locked is drawn and cleared
            // but not shown.
            LockedBackBuffer output{};
            const bool locked = services.lockDisplay(output) != 0;
            services.drawFrame(*colour, locked ? &output : nullptr);
            if (locked)
                services.presentDisplay();
        } else {
            services.restDisplay(restMilliseconds(nextUpdate - now));
        }

        std::string key = services.readKey();
        if (compareStrings(&key, &quitKey) == 0) {
            services.closeDisplay();
            return;
        }
    }
}

void runDemo()
{
    // One thread per usable CPU draws, converts and clears the frames,
    // started once for the whole run. The process may also end inside the
    // display's event handling (window closed) with the team still there:
    // its workers are idle between frames then, and end with the process.
    ThreadTeam team(demoThreadCount());

    DemoServices services;
    services.clock = timerSeconds;
    services.openDisplay = openDisplay;
    services.pollDisplay = pollDisplay;
    services.restDisplay = restDisplay;
    services.lockDisplay = lockBackBuffer;
    services.presentDisplay = presentBackBuffer;
    services.closeDisplay = closeDisplay;
    services.readKey = [] { return readKey(); };
    services.endProgram = endProgram;
    services.endProgramAtOnce = endProgramAtOnce;

    // The scene and the camera live for the whole run.
    std::unique_ptr<Scene> scene;
    std::unique_ptr<SceneObject> camera;
    services.buildWorld = [&] {
        scene = buildDemoScene();
        camera = createCamera();
    };
    services.updateStep = [&] { advanceAnimation(*scene, *camera); };
    Renderer renderer;
    renderer.team = &team;
    services.drawFrame = [&](PixelBuffer& colour, const LockedBackBuffer* output) {
        renderFrame(renderer, *scene, *camera, colour, output);
    };
    runDemo(services);
}
