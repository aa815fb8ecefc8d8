// The entry point of the demonstration on a web page (app/page/): the demo
// as on a desktop, or, given --step N (the page's ?step=N), the frame after
// N update steps alone, left on the canvas so that it can be compared with
// the frame tool's.
#include "app/animation.h"
#include "app/demo.h"
#include "app/demo_settings.h"
#include "display/display.h"
#include "render/pixel_buffer.h"
#include "render/render_pass.h"
#include "runtime/floating_point.h"
#include "runtime/keys.h"
#include "runtime/program.h"
#include "runtime/thread_team.h"
#include "scene/demo_scene.h"
#include "scene/scene.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

// The most steps ?step= may ask for: about four and a half hours of flight.
constexpr long kMaxSteps = 1000000;

// The frame after `steps` update steps, drawn as the frame loop draws it:
// by the team, converted into the canvas's locked back buffer. Returns the
// exit status: 0, or -1 when the canvas cannot be had.
std::int32_t showStep(long steps)
{
    ThreadTeam team(demoThreadCount());
    auto depth = createPixelBuffer(kFrameWidth, kFrameHeight, nullptr);
    auto colour = createPixelBuffer(kFrameWidth, kFrameHeight, depth.get());
    LockedBackBuffer locked;
    if (openDisplay(kDisplayTitle, kFrameWidth, kFrameHeight) == 0 || lockBackBuffer(locked) == 0)
        return -1;
    auto scene = buildDemoScene();
    auto camera = createCamera();
    for (long i = 0; i < steps; ++i)
        advanceAnimation(*scene, *camera);
    Renderer renderer;
    renderer.team = &team;
    renderFrame(renderer, *scene, *camera, *colour, &locked);
    presentBackBuffer();
    closeDisplay();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    initFloatingPoint();
    reportFailedAllocations();
    startKeyInput();
    if (argc == 3 && std::string_view(argv[1]) == "--step") {
        char* end = nullptr;
        const long steps = std::strtol(argv[2], &end, 10);
        endProgram(*end == '\0' && end != argv[2] && steps >= 0 && steps <= kMaxSteps ? showStep(steps) : 2);
    }
    runDemo();
    endProgram(0);
}
