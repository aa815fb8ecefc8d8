// What a Wayland compositor tells about the display's window beyond SDL's
// events: whether it is activated, and whether anyone sees its surface.
#pragma once

#include <SDL.h>

#include <cstdint>

struct wl_callback;

// A compositor sends a frame callback when it wants the surface's next
// frame, and none to a surface nobody sees (on another workspace, behind a
// full-screen window, minimised). Frames stay unpaced: one callback at a
// time is asked for with a frame that is shown, and one that has not come
// after kFrameCallbackPatience says the window is out of sight. It comes
// once the window is seen again, while no frames are shown.
struct FrameCallbackWatch {
    bool waiting = false;              // asked for and not come yet
    std::uint32_t askedAt = 0;         // SDL_GetTicks() when it was asked for
    wl_callback* callback = nullptr;   // its proxy on the window's connection
};

// Several refreshes of the slowest output, and room for a compositor busy
// with other clients.
constexpr std::uint32_t kFrameCallbackPatience = 250; // milliseconds

// Whether the callback asked for has been waited for longer than the
// patience at time `now` (SDL_GetTicks()).
bool surfaceUnseen(const FrameCallbackWatch& watch, std::uint32_t now);

// Has SDL report the toplevel's activated state as focus gained and lost.
// Call before SDL_Init.
void reportActivationAsFocus();

// Asks for a frame callback with the next frame, unless one is still
// waited for; nothing when the window is not a Wayland one. Call before the
// renderer presents, whose commit carries the request.
void askForFrameCallback(FrameCallbackWatch& watch, SDL_Window* window);

// Drops a callback still waited for; before the window is destroyed.
void forgetFrameCallback(FrameCallbackWatch& watch);
