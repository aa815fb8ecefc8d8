// The benchmark's workloads, their built-in hashes and one pass of a stretch.
#include "tools/workloads.h"

#include "runtime/fnv_hash.h"

#include <chrono>
#include <cstring>

namespace {

// Frames at the demo's size and at 4K, over the first 1800 update steps of
// the flight (two turns of the camera): enough frames that a pass lasts a
// good fraction of a second on one thread, and the same frames on every
// machine.
constexpr Workload kStandard[] = {
    {640, 480, 600, 3, 0xef7daed6c7cb33acull},
    {3840, 2160, 60, 30, 0xa3e20102178f2150ull},
};

// Mixes four 64-bit lanes at once: a 4K frame is 33 MB, and hashing it
// byte by byte would take longer than drawing it.
struct LaneHash {
    std::uint64_t lanes[4] = {0xcbf29ce484222325ull, 0x84222325cbf29ce4ull, 0x9e3779b97f4a7c15ull,
                              0xc2b2ae3d27d4eb4full};

    void add(int lane, std::uint64_t word)
    {
        std::uint64_t& h = lanes[lane];
        h = (h ^ word) * 0x100000001b3ull;
        h ^= h >> 29;
    }
};

} // namespace

std::string workloadName(const Workload& workload)
{
    return std::to_string(workload.width) + "x" + std::to_string(workload.height);
}

std::vector<Workload> standardWorkloads()
{
    return {std::begin(kStandard), std::end(kStandard)};
}

Workload workloadOfSize(std::int32_t width, std::int32_t height)
{
    for (const Workload& w : kStandard)
        if (w.width == width && w.height == height)
            return w;
    const double pixels = static_cast<double>(width) * height;
    const double standardPixels = 640.0 * 480.0 * 600;
    Workload w{width, height, 0, 0, std::nullopt};
    w.frames = std::max<std::int64_t>(1, std::min<std::int64_t>(600, std::llrint(standardPixels / pixels)));
    w.stepsPerFrame = std::max<std::int64_t>(1, 1800 / w.frames);
    return w;
}

std::uint64_t imageHash(const LockedBackBuffer& image)
{
    LaneHash hash;
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.bytesPerPixel);
    const auto* base = static_cast<const unsigned char*>(image.pixels);
    for (std::int32_t y = 0; y < image.height; ++y) {
        const unsigned char* row = base + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.pitch);
        std::size_t i = 0;
        for (; i + 32 <= rowBytes; i += 32)
            for (int lane = 0; lane < 4; ++lane) {
                std::uint64_t word;
                std::memcpy(&word, row + i + 8 * lane, 8);
                hash.add(lane, word);
            }
        for (; i < rowBytes; ++i)
            hash.add(0, row[i]);
    }
    FnvHash out;
    for (std::uint64_t lane : hash.lanes)
        for (int shift = 0; shift < 64; shift += 8)
            out.addByte(static_cast<std::uint8_t>(lane >> shift));
    return out.value;
}

Pass drawPass(const Workload& workload, Demo& demo, DisplayImage& display)
{
    restartDemo(demo);
    Pass pass;
    FnvHash hash;
    for (std::int64_t i = 0; i < workload.frames; ++i) {
        if (i > 0)
            advance(demo, workload.stepsPerFrame);
        const auto start = std::chrono::steady_clock::now();
        renderFrame(demo.renderer, *demo.scene, *demo.camera, *demo.colour, &display.output);
        pass.frameSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
#ifdef TESSIK_TEST_CHANGED_FRAME
        // A test-only build: one pixel of the stretch's second frame differs,
        // as a fault in the renderer or the compiler would make it differ.
        if (i == 1)
            display.pixels[display.pixels.size() / 2] ^= 1;
#endif
        const std::uint64_t frame = imageHash(display.output);
        for (int shift = 0; shift < 64; shift += 8)
            hash.addByte(static_cast<std::uint8_t>(frame >> shift));
    }
    pass.hash = hash.value;
    return pass;
}
