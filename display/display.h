// The display: frames shown full screen, keys from its window, through one
// of the build's backends.
#pragma once

#include "display/converters.h"

#include <cstdint>
#include <span>

// What the display tells the frame loop when asked, once per pass of its loop.
enum class DisplayPoll {
    shown,  // the next frame would be seen: draw it, lock the back buffer, present it
    hidden, // nobody would see it (minimised, hidden, without the focus, on a
            // workspace or output nobody looks at): draw nothing, rest (restDisplay)
    quit,   // the user closed the window: the loop closes the display and ends with 0
    lost,   // the connection to the display is gone: the loop ends the program with 1
};

// A display backend: what a platform's display offers the frame loop. A
// backend is one source file, display/<name>_display.cpp, defining
// `const DisplayBackend& <name>Display()`, one row in the table of
// display/display.cpp and a line in display/CMakeLists.txt. Every function
// runs on the frame loop's thread.
struct DisplayBackend {
    const char* name; // "sdl2", "canvas", "null"
    // Opens the display for frames of width x height: 1, or 0 when none can be opened.
    std::int32_t (*open)(const char* title, std::int32_t width, std::int32_t height);
    // Handles the pending events and tells the frame loop what to do next.
    // A quit or a lost connection is told again at every call until closed.
    DisplayPoll (*poll)();
    // Sleeps until the window has news (an event for the next poll) or
    // `milliseconds` have passed, whichever comes first: where the frame loop
    // waits while nobody would see its frames.
    void (*rest)(std::int32_t milliseconds);
    // Locks the back buffer: 1, or 0 when it cannot be locked now (the
    // frame is not shown).
    std::int32_t (*lock)(LockedBackBuffer& locked);
    // Unlocks the back buffer and shows the frame; after a successful lock only.
    std::int32_t (*present)();
    // Releases whatever open created; safe after a partial open.
    void (*close)();
};

// The backends this build has, its default first: "sdl2" on desktops,
// "canvas" on web pages, and "null", which shows nothing and lends a back
// buffer in memory, for tools and tests.
std::span<const DisplayBackend* const> displayBackends();
// The backend of that name, or null.
const DisplayBackend* findDisplayBackend(const char* name);
// The backend that the functions below use: the default until useDisplayBackend.
const DisplayBackend& displayBackend();
// Call while no display is open.
void useDisplayBackend(const DisplayBackend& backend);

// The frame loop's calls, on the backend in use.
std::int32_t openDisplay(const char* title, std::int32_t width, std::int32_t height);
DisplayPoll pollDisplay();
void restDisplay(std::int32_t milliseconds);
std::int32_t lockBackBuffer(LockedBackBuffer& locked);
std::int32_t presentBackBuffer();
void closeDisplay();

// A whole frame of width x height cells (0x00RRGGBB, row by row) shown in
// one call, for tools and tests: the events handled, then, if the frame
// would be seen, the back buffer locked, every row converted into it and
// the frame presented. Returns 1 when the frame was shown or skipped because
// nobody would see it (or the window was closed, or the display lost: the
// next poll tells), 0 when the back buffer could not be locked.
std::int32_t presentFrame(const std::uint32_t* cells);

// What the program says on standard error when the display's connection is lost.
constexpr const char* kDisplayLostMessage = "the connection to the display was lost";
