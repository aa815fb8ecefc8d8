// The display: the build's backends, the one in use, and the frame loop's
// calls on it.
#include "display/display.h"

#include "display/display_backends.h"

#include <cstddef>
#include <cstring>

// Each backend of the build (display/<name>_display.cpp), listed by the
// build in display_backends.h, its default first.
#define TESSIK_DECLARE_DISPLAY(name) const DisplayBackend& name##Display();
TESSIK_FOR_EACH_DISPLAY_BACKEND(TESSIK_DECLARE_DISPLAY)

namespace {

#define TESSIK_DISPLAY_ROW(name) &name##Display(),

const DisplayBackend*& inUse()
{
    static const DisplayBackend* backend = displayBackends().front();
    return backend;
}

} // namespace

std::span<const DisplayBackend* const> displayBackends()
{
    static const DisplayBackend* const backends[] = {TESSIK_FOR_EACH_DISPLAY_BACKEND(TESSIK_DISPLAY_ROW)};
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
    auto* rows = static_cast<std::uint8_t*>(locked.pixels);
    for (std::int32_t y = 0; y < locked.height; ++y)
        locked.convert(cells + static_cast<std::size_t>(y) * static_cast<std::size_t>(locked.width),
                       rows + static_cast<std::ptrdiff_t>(y) * locked.pitch, locked.width);
    return presentBackBuffer();
}