// Colour and depth buffers: rectangles of 32-bit cells in memory.
#include "render/pixel_buffer.h"

#include "runtime/program.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Rows start on cache lines when the width allows, and whole-buffer loops
// may use aligned vector stores.
constexpr std::size_t kCellAlignment = 64;

} // namespace

// Frees with std::free because the cells come from std::aligned_alloc; a buffer that was never
// filled holds null cells, which free accepts.
PixelBuffer::~PixelBuffer()
{
    std::free(cells);
}

std::unique_ptr<PixelBuffer> createPixelBuffer(std::int32_t width, std::int32_t height,
                                               PixelBuffer* depthBuffer)
{
    auto buffer = std::make_unique<PixelBuffer>();
    buffer->width = width > 0 ? width : 0;
    buffer->height = height > 0 ? height : 0;
    buffer->depthBuffer = depthBuffer;

    std::size_t count = static_cast<std::size_t>(buffer->width) * static_cast<std::size_t>(buffer->height);
    // Keeps count * 4 plus the rounding up to 64 from wrapping around size_t.
    if (count > std::numeric_limits<std::size_t>::max() / sizeof(std::uint32_t) - kCellAlignment)
        outOfMemory("pixel buffer");
    std::size_t bytes = (count * sizeof(std::uint32_t) + kCellAlignment - 1) / kCellAlignment * kCellAlignment;
    // A zero-cell buffer still gets one 64-byte block, so a null result means only a failed
    // allocation.
    if (bytes == 0)
        bytes = kCellAlignment;
    buffer->cells = static_cast<std::uint32_t*>(std::aligned_alloc(kCellAlignment, bytes));
    if (!buffer->cells)
        outOfMemory("pixel buffer");
    // Zeroes the padding past the last cell as well.
    std::memset(buffer->cells, 0, bytes);
    return buffer;
}

void clearRows(PixelBuffer& colour, std::int32_t first, std::int32_t end)
{
    // Cutting to 0 .. height keeps the memset inside the buffer; an empty or reversed range clears
    // nothing.
    first = std::max(first, 0);
    end = std::min(end, colour.height);
    if (end <= first)
        return;
    const std::size_t from = static_cast<std::size_t>(first) * static_cast<std::size_t>(colour.width);
    const std::size_t count = static_cast<std::size_t>(end - first) * static_cast<std::size_t>(colour.width);
    // Rows have no gaps, so the rows form one block: width 320, rows 2 .. 4 clear 960 cells from
    // cell 640.
    std::memset(colour.cells + from, 0, count * sizeof(std::uint32_t));
    // Uses the same offsets, so the depth buffer needs the colour buffer's width and at least its
    // rows.
    if (colour.depthBuffer) // a lone buffer has nothing else to clear
        std::memset(colour.depthBuffer->cells + from, 0, count * sizeof(std::uint32_t));
}

void clearFrame(PixelBuffer& colour)
{
    clearRows(colour, 0, colour.height);
}
