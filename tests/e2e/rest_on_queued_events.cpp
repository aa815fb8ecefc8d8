// Leaves an event on the display's X connection read but not yet handled,
// as the client libraries leave one when they write or wait for a reply,
// then rests: the rest must end at once, and the next poll must handle the
// event. Here the event is an unmap, so the poll must answer "hidden".
// Prints what it saw and exits 0 when both held, 1 when not.
#include "display/sdl2_display.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <vector>

int main()
{
    if (openDisplay("Tessik", 640, 480) == 0) {
        std::fprintf(stderr, "rest_on_queued_events: no display\n");
        return 1;
    }
    // After the first frame the window's state decides.
    std::vector<std::uint32_t> black(640 * 480);
    presentFrame(black.data());
    pollDisplay();

    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(displayState().window.get(), &info) || info.subsystem != SDL_SYSWM_X11) {
        std::fprintf(stderr, "rest_on_queued_events: not on X\n");
        return 1;
    }
    Display* x = info.info.x11.display;
    Window window = info.info.x11.window;
    XEvent unmap{};
    unmap.xunmap.type = UnmapNotify;
    unmap.xunmap.display = x;
    unmap.xunmap.event = window;
    unmap.xunmap.window = window;
    XSendEvent(x, window, False, StructureNotifyMask, &unmap);
    // The event comes back before the reply that XSync waits for, and is
    // read with it.
    XSync(x, False);

    const Uint32 start = SDL_GetTicks();
    restDisplay(3000);
    const Uint32 rested = SDL_GetTicks() - start;
    const DisplayPoll poll = pollDisplay();
    std::printf("rested %u ms, then the poll said %s\n", unsigned(rested),
                poll == DisplayPoll::hidden ? "hidden" : "not hidden");
    closeDisplay();
    return rested < 3000 && poll == DisplayPoll::hidden ? 0 : 1;
}
