// The display's backends: what a platform's display offers the frame loop.
#pragma once

// Until the frame loop takes backends, the back buffer's record is the one
// that display/display.h holds (the canvas backend reaches the loop through
// display/canvas_adapter.cpp).
#include "display/converters.h"
#include "display/display.h"

#include <cstdint>

// What the display tells the frame loop when asked, once per pass of the loop.
enum class DisplayPoll {
    shown,  // the next frame would be seen: draw, lock, present
    hidden, // nobody would see it (minimised, hidden, not active); the backend has waited about 1 ms
    quit,   // the user closed the window (or the page): the loop closes the display and ends with 0
    lost,   // the connection to the display is gone: the loop ends the program with 1 at once
};

// A display backend: one source file, display/<name>_display.cpp, and one
// line in the build. Every function runs on the frame loop's thread. The
// team of threads converts a frame's rows into the locked buffer (each
// thread its own rows, in any order) between lock and present.
struct DisplayBackend {
    const char* name;                                                     // "sdl2", "null", "canvas"
    std::int32_t (*open)(const char* title, std::int32_t width, std::int32_t height); // 1, or 0: none
    DisplayPoll (*poll)();                                                // handles pending events
    std::int32_t (*lock)(LockedBackBuffer& locked);                       // 1, or 0: this frame is not shown
    std::int32_t (*present)();                                            // after a successful lock only
    void (*close)();                                                      // safe after a partial open
};

// The page's canvas, in the WebAssembly build (display/canvas_display.cpp).
extern const DisplayBackend canvasDisplay;
