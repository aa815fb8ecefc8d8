// The null display: shows nothing, lends a back buffer in memory laid out
// as 32-bit 0x00RRGGBB pixels, and is never hidden, closed or lost. For
// tools and tests that run the frame loop's display calls without a screen.
#include "display/display.h"

#include <chrono>
#include <cstddef>
#include <thread>
#include <vector>

namespace {

struct NullState {
    std::int32_t width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
};

NullState& state()
{
    static NullState s;
    return s;
}

std::int32_t open(const char*, std::int32_t width, std::int32_t height)
{
    NullState& s = state();
    s.width = width > 0 ? width : 0;
    s.height = height > 0 ? height : 0;
    s.pixels.assign(static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height), 0);
    return 1;
}

DisplayPoll poll()
{
    return DisplayPoll::shown;
}

// Nothing ever happens to a display that is not there.
void rest(std::int32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::int32_t lock(LockedBackBuffer& locked)
{
    NullState& s = state();
    locked = {s.pixels.data(), s.width * 4, 4, convertCopy32, s.width, s.height};
    return 1;
}

std::int32_t present()
{
    return 1;
}

void close()
{
    state() = NullState{};
}

} // namespace

const DisplayBackend& nullDisplay()
{
    static const DisplayBackend backend{"null", open, poll, rest, lock, present, close};
    return backend;
}
