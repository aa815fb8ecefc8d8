// The display window's activated state and frame callbacks on Wayland.
#include "display/wayland_activity.h"

#include <SDL_syswm.h>
#include <wayland-client.h>

namespace {

void onFrameDone(void* data, wl_callback* callback, std::uint32_t)
{
    auto& watch = *static_cast<FrameCallbackWatch*>(data);
    wl_callback_destroy(callback);
    watch.callback = nullptr;
    watch.waiting = false;
}

constexpr wl_callback_listener kFrameListener = {onFrameDone};

wl_surface* waylandSurface(SDL_Window* window)
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!window || !driver || SDL_strcmp(driver, "wayland") != 0)
        return nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND)
        return nullptr;
    return info.info.wl.surface;
}

} // namespace

bool surfaceUnseen(const FrameCallbackWatch& watch, std::uint32_t now)
{
    return watch.waiting && now - watch.askedAt > kFrameCallbackPatience;
}

void reportActivationAsFocus()
{
    // SDL 2.26 reads the activated state of the toplevel's configure only
    // through libdecor, which it takes by itself where the compositor draws
    // no decorations (GNOME); elsewhere (sway) the state goes unread. A
    // full-screen window has no decorations either way. Without libdecor
    // SDL speaks xdg-shell directly, and frame callbacks still tell a hidden
    // window.
    SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_PREFER_LIBDECOR, "1");
}

void askForFrameCallback(FrameCallbackWatch& watch, SDL_Window* window)
{
    if (watch.waiting)
        return;
    wl_surface* surface = waylandSurface(window);
    if (!surface)
        return;
    // On the surface's own queue, which SDL dispatches as it pumps events,
    // also while the demo idles.
    watch.callback = wl_surface_frame(surface);
    if (!watch.callback)
        return;
    wl_callback_add_listener(watch.callback, &kFrameListener, &watch);
    watch.waiting = true;
    watch.askedAt = SDL_GetTicks();
}

void forgetFrameCallback(FrameCallbackWatch& watch)
{
    if (watch.callback)
        wl_callback_destroy(watch.callback);
    watch = FrameCallbackWatch{};
}
