// tessik-bench --stats: a frame's counters and hash.
#include "tools/bench_commands.h"

#include "tools/frame_hash.h"

#include <cstdio>

int statsCommand(std::int64_t step, const Options& options)
{
    RenderStats counts;
    // The counts are filled while the frame is drawn, so they belong to the frame after exactly
    // `step` update steps.
    Demo demo = drawFrameAfter(step, options, &counts);
    std::printf("step: %lld\n", static_cast<long long>(step));
    std::printf("objects visible: %lld\n", static_cast<long long>(counts.objectsVisible));
    std::printf("faces set up: %lld\n", static_cast<long long>(counts.facesSetUp));
    std::printf("faces rasterized: %lld\n", static_cast<long long>(counts.facesRasterized));
    std::printf("pixels drawn: %lld\n", static_cast<long long>(counts.pixelsDrawn));
    // The hash covers the colour buffer only and prints as 16 zero-padded hexadecimal digits.
    std::printf("hash: %016llx\n", static_cast<unsigned long long>(frameHash(*demo.colour)));
    return 0;
}
