// tessik-bench --shot: a frame of the demo as a PNG or PPM picture.
#include "tools/bench_commands.h"

#if TESSIK_PNG
#include <png.h>
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// The frame's pixels as bytes red, green, blue, row by row.
std::vector<std::uint8_t> rgbBytes(const PixelBuffer& colour)
{
    // The product is taken in size_t, so a width times height beyond the int range cannot overflow
    // before the vector is sized.
    std::size_t count = static_cast<std::size_t>(colour.width) * colour.height;
    std::vector<std::uint8_t> bytes(3 * count);
    for (std::size_t i = 0; i < count; ++i) {
        // Each cell holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; for example
        // 0x123456 gives the bytes 0x12, 0x34, 0x56.
        bytes[3 * i] = colour.cells[i] >> 16 & 0xFF;
        bytes[3 * i + 1] = colour.cells[i] >> 8 & 0xFF;
        bytes[3 * i + 2] = colour.cells[i] & 0xFF;
    }
    return bytes;
}

void writePng(const PixelBuffer& colour, const std::string& path)
{
#if !TESSIK_PNG
    (void)colour;
    fail("cannot write " + path + ": this build writes PPM pictures only");
#else
    std::vector<std::uint8_t> bytes = rgbBytes(colour);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(colour.width);
    image.height = static_cast<png_uint_32>(colour.height);
    image.format = PNG_FORMAT_RGB;
    // The row stride is 3 * width bytes, matching the tightly packed RGB bytes that rgbBytes
    // returns; on failure, libpng puts the reason in image.message.
    if (!png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 3 * colour.width, nullptr))
        fail("cannot write " + path + ": " + image.message);
#endif
}

void writePpm(const PixelBuffer& colour, const std::string& path)
{
    std::vector<std::uint8_t> bytes = rgbBytes(colour);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        fail("cannot write " + path + ": " + std::strerror(errno));
    // The binary P6 header gives the width, the height and a maximum value of 255, and the raw RGB
    // bytes follow it; the fwrite runs only if the header was written.
    bool written = std::fprintf(file, "P6\n%d %d\n255\n", colour.width, colour.height) > 0 &&
                   std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The file is closed even when a write failed, and a failing close also counts as a failure,
    // because buffered bytes may only reach the file then.
    if (std::fclose(file) != 0 || !written)
        fail("cannot write " + path);
}

bool endsWith(std::string_view text, std::string_view end)
{
    if (text.size() < end.size())
        return false;
    // Only the text's characters are lowered, so ".PNG" matches ".png" but the ending passed in
    // must be lower case.
    return std::equal(end.rbegin(), end.rend(), text.rbegin(),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

} // namespace

int shotCommand(std::int64_t step, const std::string& path, const Options& options)
{
    Demo demo = drawFrameAfter(step, options);
    // Any other name is written as PPM, even one that does not end in .ppm.
    if (endsWith(path, ".png"))
        writePng(*demo.colour, path);
    else
        writePpm(*demo.colour, path);
    return 0;
}
