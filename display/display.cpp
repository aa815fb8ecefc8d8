// The display: the build's backends, the one in use, and the frame loop's
// calls on it.
#include "display/display.h"

#include <cstring>

// Each backend, defined by its source display/<name>_display.cpp.
const DisplayBackend& canvasDisplay();
const DisplayBackend& sdl2Display();
const DisplayBackend& nullDisplay();

namespace {

const DisplayBackend*& inUse()
{
    static const DisplayBackend* backend = displayBackends().front();
    return backend;
}

} // namespace

// The build's backends, its default first (display/CMakeLists.txt defines
// TESSIK_DISPLAY_<NAME> for each it compiles).
std::span<const DisplayBackend* const> displayBackends()
{
    static const DisplayBackend* const backends[] = {
#if TESSIK_DISPLAY_CANVAS
        &canvasDisplay(),
#endif
#if TESSIK_DISPLAY_SDL2
        &sdl2Display(),
#endif
        &nullDisplay(),
    };
    return backends;
}

const DisplayBackend* findDisplayBackend(const char* name)
{
    for (const DisplayBackend* backend : displayBackends())
        if (std::strcmp(backend->name, name) == 0)
            return backend;
    return nullptr;
}

const DisplayBackend& displayBackend()
{
    return *inUse();
}

void useDisplayBackend(const DisplayBackend& backend)
{
    inUse() = &backend;
}

std::int32_t openDisplay(const char* title, std::int32_t width, std::int32_t height)
{
    return displayBackend().open(title, width, height);
}

DisplayPoll pollDisplay()
{
    return displayBackend().poll();
}

void restDisplay(std::int32_t milliseconds)
{
    displayBackend().rest(milliseconds);
}

std::int32_t lockBackBuffer(LockedBackBuffer& locked)
{
    return displayBackend().lock(locked);
}

std::int32_t presentBackBuffer()
{
    return displayBackend().present();
}

void closeDisplay()
{
    displayBackend().close();
}

std::int32_t presentFrame(const std::uint32_t* cells)
{
    if (pollDisplay() != DisplayPoll::shown)
        return 1;
    LockedBackBuffer locked;
    if (lockBackBuffer(locked) == 0)
        return 0;
    convertRows(locked, cells, 0, locked.height);
    return presentBackBuffer();
}