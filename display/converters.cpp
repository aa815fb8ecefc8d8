// The converters' paths, the choice among them, and the eight converters.
#include "display/converters.h"

#include "display/pixel_layouts.h"
#include "runtime/instruction_sets.h"

#include <vector>

// The block paths of each instruction set that has them, defined by the
// set's source (converters_<set>.cpp, compiled for that set alone).
const LayoutConverters& blockConvertersSse2();
const LayoutConverters& blockConvertersAvx2();

namespace {

// The path that runs everywhere.
constexpr std::string_view kPlain = "plain";

constexpr LayoutConverters kPlainConverters = [] {
    LayoutConverters plain{};
    for (std::size_t row = 0; row < plain.size(); ++row)
        plain[row] = kPixelLayouts[row].plain;
    return plain;
}();

const LayoutConverters& plainConverters()
{
    return kPlainConverters;
}

// A path this build has, whether the CPU runs it or not.
struct BuiltPath {
    const char* name;
    const LayoutConverters& (*converters)();
};

// Slowest first; CMakeLists.txt defines TESSIK_HAS_<SET> for each set whose
// source the build compiles.
constexpr BuiltPath kBuiltPaths[] = {
    {kPlain.data(), plainConverters},
#if TESSIK_HAS_SSE2
    {"sse2", blockConvertersSse2},
#endif
#if TESSIK_HAS_AVX2
    {"avx2", blockConvertersAvx2},
#endif
};

// The paths this CPU runs, slowest first, and each layout's converter on the
// fastest of them that has one.
struct Choice {
    std::vector<ConverterPath> paths;
    LayoutConverters fastest;
};

// Asks the CPU once, for the whole run. The checks run in runtime/,
// compiled for the baseline CPU, never in the units they guard.
const Choice& choice()
{
    static const Choice chosen = [] {
        Choice c{};
        for (const BuiltPath& built : kBuiltPaths) {
            if (built.name != kPlain && !runsInstructionSet(built.name))
                continue;
            const LayoutConverters& converters = built.converters();
            c.paths.push_back({built.name, converters});
            for (std::size_t row = 0; row < converters.size(); ++row)
                if (converters[row])
                    c.fastest[row] = converters[row];
        }
        return c;
    }();
    return chosen;
}

template <class Layout>
RowConverter fastest()
{
    return choice().fastest[rowOf<Layout>()];
}

} // namespace

const RowConverter convertCopy32 = fastest<Copy32>();
const RowConverter convertSwap32 = fastest<Swap32>();
const RowConverter convertPack24 = fastest<Pack24>();
const RowConverter convertPack24Swap = fastest<Pack24Swap>();
const RowConverter convertRgb565 = fastest<Rgb565>();
const RowConverter convertBgr565 = fastest<Bgr565>();
const RowConverter convertRgb555 = fastest<Rgb555>();
const RowConverter convertBgr555 = fastest<Bgr555>();

RowConverter chooseRowConverter(std::uint32_t bitCount, std::uint32_t redMask,
                                std::uint32_t greenMask, std::uint32_t blueMask)
{
    for (std::size_t row = 0; row < std::size(kPixelLayouts); ++row) {
        const PixelLayout& layout = kPixelLayouts[row];
        if (layout.bitCount == bitCount && layout.redMask == redMask && layout.greenMask == greenMask &&
            layout.blueMask == blueMask)
            return choice().fastest[row];
    }
    return nullptr;
}

std::span<const PixelLayout> pixelLayouts()
{
    return kPixelLayouts;
}

const PixelLayout* findPixelLayout(std::string_view name)
{
    for (const PixelLayout& layout : kPixelLayouts)
        if (name == layout.name)
            return &layout;
    return nullptr;
}

std::span<const ConverterPath> converterPaths()
{
    return choice().paths;
}

RowConverter converterOn(const ConverterPath& path, const PixelLayout& layout)
{
    const auto row = static_cast<std::size_t>(&layout - kPixelLayouts);
    return row < path.converters.size() ? path.converters[row] : nullptr;
}

void convertBlock(const LockedBackBuffer& buffer, std::int32_t x, std::int32_t y, std::int32_t columns,
                  std::int32_t rows, const std::uint32_t* cells, std::ptrdiff_t cellPitch)
{
    auto* pixels = static_cast<std::uint8_t*>(buffer.pixels) + static_cast<std::ptrdiff_t>(x) * buffer.bytesPerPixel;
    for (std::int32_t r = 0; r < rows; ++r)
        buffer.convert(cells + r * cellPitch, pixels + static_cast<std::ptrdiff_t>(y + r) * buffer.pitch, columns);
}

void convertRows(const LockedBackBuffer& buffer, const std::uint32_t* cells, std::int32_t first, std::int32_t end)
{
    if (end > first)
        convertBlock(buffer, 0, first, buffer.width, end - first,
                     cells + static_cast<std::ptrdiff_t>(first) * buffer.width, buffer.width);
}
