// Inside the converters: the pixel of one cell in each layout, the table of
// layouts with their plain per-pixel paths, and the frame of every block path.
#pragma once

#include "display/converters.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <type_traits>

// Internal linkage: these are compiled into every converters unit, each for
// its own instruction set, and no unit may end up calling another unit's copy.
namespace {

// The channels of a cell 0x??RRGGBB; the top byte is no colour.
constexpr std::uint32_t kChannel = 0xFF;
constexpr std::uint32_t red(std::uint32_t cell) { return cell >> 16 & kChannel; }
constexpr std::uint32_t green(std::uint32_t cell) { return cell >> 8 & kChannel; }
constexpr std::uint32_t blue(std::uint32_t cell) { return cell & kChannel; }

// Each layout gives its bytes per pixel and the pixel of one cell as a value
// whose low bytes are stored lowest first.

struct Copy32 {
    static constexpr int kBytes = 4;
    static std::uint32_t pixel(std::uint32_t cell) { return cell; }
};

struct Swap32 {
    static constexpr int kBytes = 4;
    static std::uint32_t pixel(std::uint32_t cell) { return blue(cell) << 16 | green(cell) << 8 | red(cell); }
};

// Bytes B, G, R; the top byte is not stored.
struct Pack24 {
    static constexpr int kBytes = 3;
    static std::uint32_t pixel(std::uint32_t cell) { return cell; }
};

// Bytes R, G, B.
struct Pack24Swap {
    static constexpr int kBytes = 3;
    static std::uint32_t pixel(std::uint32_t cell) { return Swap32::pixel(cell); }
};

// A 16-bit layout: the top 5 bits of red (or of blue) in the high bits, the
// top greenBits bits of green from bit 5, the top 5 bits of the other channel
// in bits 0-4. Lower bits are dropped, never rounded.
template <bool redHigh, int greenBits>
struct Packed16 {
    static constexpr int kBytes = 2;
    static constexpr bool kRedHigh = redHigh;
    static constexpr int kGreenBits = greenBits;
    static std::uint32_t pixel(std::uint32_t cell)
    {
        const std::uint32_t high = redHigh ? red(cell) : blue(cell);
        const std::uint32_t low = redHigh ? blue(cell) : red(cell);
        return (high >> 3) << (5 + greenBits) | (green(cell) >> (8 - greenBits)) << 5 | low >> 3;
    }
};

using Rgb565 = Packed16<true, 6>;
using Bgr565 = Packed16<false, 6>;
using Rgb555 = Packed16<true, 5>;
using Bgr555 = Packed16<false, 5>;

// Stores the low bytes of a pixel value, lowest first: display pixels are
// little-endian whatever the CPU.
template <int bytes>
void storePixel(std::uint8_t* at, std::uint32_t value)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(at, &value, bytes);
    } else {
        for (int i = 0; i < bytes; ++i)
            at[i] = static_cast<std::uint8_t>(value >> 8 * i);
    }
}

// The per-pixel path of a layout: also the remainder after the last block.
template <class Layout>
void convertPixels(const std::uint32_t* source, std::uint8_t* destination, std::ptrdiff_t count)
{
    for (std::ptrdiff_t i = 0; i < count; ++i)
        storePixel<Layout::kBytes>(destination + i * Layout::kBytes, Layout::pixel(source[i]));
}

// The plain path as a row converter.
template <class Layout>
void convertPlain(const std::uint32_t* source, void* destination, std::int32_t count)
{
    convertPixels<Layout>(source, static_cast<std::uint8_t*>(destination), count);
}

template <class Layout>
constexpr PixelLayout layout(const char* name, std::uint32_t bitCount, std::uint32_t redMask,
                             std::uint32_t greenMask, std::uint32_t blueMask)
{
    return {name, bitCount, redMask, greenMask, blueMask, Layout::kBytes, convertPlain<Layout>};
}

// Every layout: how the display reports it, its bytes per pixel and its plain
// path. A new layout adds its formula above, its row here and its type in
// the same place in TableLayouts below, and its named converter to
// converters.h and converters.cpp; the choice, the tests and the benchmark
// read the table.
constexpr PixelLayout kPixelLayouts[] = {
    layout<Copy32>("Copy32", 32, 0xFF0000, 0xFF00, 0xFF),
    layout<Swap32>("Swap32", 32, 0xFF, 0xFF00, 0xFF0000),
    layout<Pack24>("Pack24", 24, 0xFF0000, 0xFF00, 0xFF),
    layout<Pack24Swap>("Pack24Swap", 24, 0xFF, 0xFF00, 0xFF0000),
    layout<Rgb565>("Rgb565", 16, 0xF800, 0x7E0, 0x1F),
    layout<Bgr565>("Bgr565", 16, 0x1F, 0x7E0, 0xF800),
    layout<Rgb555>("Rgb555", 16, 0x7C00, 0x3E0, 0x1F),
    layout<Bgr555>("Bgr555", 16, 0x1F, 0x3E0, 0x7C00),
};

// The table's layouts as types, in its order: a block path finds its
// layout's row by type at compile time (addresses of functions are no
// constants to compare in every build).
template <class... Layouts>
struct LayoutTypes {
    static constexpr std::size_t kCount = sizeof...(Layouts);
};
using TableLayouts = LayoutTypes<Copy32, Swap32, Pack24, Pack24Swap, Rgb565, Bgr565, Rgb555, Bgr555>;
static_assert(TableLayouts::kCount == std::size(kPixelLayouts), "a type for every row of the table");

template <class Layout, class... Layouts>
consteval std::size_t rowAmong(LayoutTypes<Layouts...>)
{
    const bool same[] = {std::is_same_v<Layout, Layouts>...};
    std::size_t row = 0;
    while (!same[row])
        ++row; // past the end for a layout without a row: no constant, a build error
    return row;
}

// A layout's row in the table.
template <class Layout>
consteval std::size_t rowOf()
{
    return rowAmong<Layout>(TableLayouts{});
}

// One converter for every row of the table, in its order; null for a
// layout that a path does not speed up.
using LayoutConverters = std::array<RowConverter, std::size(kPixelLayouts)>;

// A block path: Blocks converts kBlock cells at once (Blocks::convert), with
// exactly the per-pixel result; whole blocks first, then the cells left over
// one by one. Nothing is read or written past count cells; a count of zero
// or below does nothing.
template <class Layout, class Blocks>
void convertBlocks(const std::uint32_t* source, void* destination, std::int32_t count)
{
    auto* out = static_cast<std::uint8_t*>(destination);
    std::ptrdiff_t done = 0;
    for (; count - done >= Blocks::kBlock; done += Blocks::kBlock)
        Blocks::convert(source + done, out + done * Layout::kBytes);
    convertPixels<Layout>(source + done, out + done * Layout::kBytes, count - done);
}

// One layout's block path, as an instruction set's unit lists it.
struct BlockPath {
    std::size_t row; // in kPixelLayouts
    RowConverter convert;
};

template <class Layout, class Blocks>
constexpr BlockPath blockPath = {rowOf<Layout>(), convertBlocks<Layout, Blocks>};

// An instruction set's block paths by row of the layout table.
constexpr LayoutConverters byLayout(std::initializer_list<BlockPath> paths)
{
    LayoutConverters converters{};
    for (const BlockPath& path : paths)
        converters[path.row] = path.convert;
    return converters;
}

} // namespace
