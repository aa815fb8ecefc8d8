// Conversion of rows of 32-bit cells into the display's pixel layouts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// Converts count cells (0x00RRGGBB) at source into count pixels of one layout
// at destination. Reads exactly count cells and writes exactly count pixels.
using RowConverter = void (*)(const std::uint32_t* source, void* destination, std::int32_t count);

// The converter of each layout, on the fastest path this CPU runs: set once,
// when the program starts (before main; code that runs earlier asks
// chooseRowConverter). Pixels as stored, lowest address first:
extern const RowConverter convertCopy32;     // the cell, all 32 bits
extern const RowConverter convertSwap32;     // R, G, B, 0
extern const RowConverter convertPack24;     // B, G, R
extern const RowConverter convertPack24Swap; // R, G, B
// 16-bit values R:5 G:6 B:5, B:5 G:6 R:5, 0 R:5 G:5 B:5 and 0 B:5 G:5 R:5
// from the top bit down: each channel's top bits, the rest dropped.
extern const RowConverter convertRgb565;
extern const RowConverter convertBgr565;
extern const RowConverter convertRgb555;
extern const RowConverter convertBgr555;

// The display's back buffer while it is locked for a frame: where row 0
// starts, the bytes from one row to the next, the bytes of a pixel, the
// conversion of a row of cells into its pixel layout (chosen when the
// display opened), and the frame's size, as the display was opened for it.
// The display lends it; the threads drawing a frame convert their tiles
// into it.
struct LockedBackBuffer {
    void* pixels;
    std::int32_t pitch;
    std::int32_t bytesPerPixel;
    RowConverter convert;
    std::int32_t width, height;
};

// A block of the frame, `columns` x `rows` cells from column x and row y on,
// converted into the locked buffer: the block's row r is the cells from
// cells + r * cellPitch, and lands at row y + r, its first pixel at column
// x. Exactly the block's pixels are written, so that blocks side by side
// may be converted by different threads.
void convertBlock(const LockedBackBuffer& buffer, std::int32_t x, std::int32_t y, std::int32_t columns,
                  std::int32_t rows, const std::uint32_t* cells, std::ptrdiff_t cellPitch);

// Rows first .. end - 1 of a whole frame of cells (`width` cells a row,
// from row 0 at `cells`).
void convertRows(const LockedBackBuffer& buffer, const std::uint32_t* cells, std::int32_t first, std::int32_t end);

// The converter for a layout given as the display reports it: bits per pixel
// and the red, green and blue masks, all four matching one layout exactly.
// One of the eight above, or null when the layout is not supported.
RowConverter chooseRowConverter(std::uint32_t bitCount, std::uint32_t redMask,
                                std::uint32_t greenMask, std::uint32_t blueMask);

// For the tests and the benchmark: the layouts and every way of converting
// them.

// One of the display's pixel layouts: a row of the table in pixel_layouts.h.
struct PixelLayout {
    const char* name;                               // "Copy32", "Rgb565", ...
    std::uint32_t bitCount, redMask, greenMask, blueMask; // as the display reports it
    std::int32_t bytes;                             // bytes per pixel
    RowConverter plain;                             // one pixel at a time, the reference
};

// Every layout, 32, 24 and 16 bits a pixel.
std::span<const PixelLayout> pixelLayouts();
// The layout of that name, or null.
const PixelLayout* findPixelLayout(std::string_view name);

// A way of converting: "plain" (every layout's per-pixel path), or an
// instruction set's block paths (its unit converters_<set>.cpp), named as the
// set is.
struct ConverterPath {
    const char* name;
    std::span<const RowConverter> converters; // by layout, in the order of pixelLayouts(); null: none
};

// The paths of this build that this CPU runs, "plain" first, slowest to
// fastest.
std::span<const ConverterPath> converterPaths();
// The path's converter for the layout, or null when it has none for it.
RowConverter converterOn(const ConverterPath& path, const PixelLayout& layout);
