// frame_icon: the demo's menu icon, cut from a picture of one of its frames.
//
//   frame_icon FRAME.png SIZE ICON.png
//
// takes the largest square from the middle of FRAME.png and scales it to
// SIZE x SIZE pixels, each the mean of the part of the square it covers.
// The build runs it on the first frame, as tessik-bench --shot 0 draws it.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kMaxSize = 1024;

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "frame_icon: %s\n", what.c_str());
    std::exit(EXIT_FAILURE);
}

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb; // red, green, blue, row by row
};

Picture readPng(const char* path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path))
        fail(std::string("cannot read ") + path + ": " + image.message);
    image.format = PNG_FORMAT_RGB;
    Picture picture{static_cast<int>(image.width), static_cast<int>(image.height), {}};
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr))
        fail(std::string("cannot read ") + path + ": " + image.message);
    return picture;
}

void writePng(const Picture& picture, const char* path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&image, path, 0, picture.rgb.data(), 3 * picture.width, nullptr))
        fail(std::string("cannot write ") + path + ": " + image.message);
}

// How much of each source pixel from `first` on falls into one target pixel
// along an axis. A source pixel counts `size` units and a target pixel
// `length`, so that the shares are whole numbers.
struct Cover {
    int first;
    std::vector<std::int64_t> shares;
};

// The covers of the `size` target pixels that share out `length` source
// pixels starting at `start`.
std::vector<Cover> covers(int start, int length, int size)
{
    std::vector<Cover> result(size);
    for (std::int64_t t = 0; t < size; ++t) {
        const std::int64_t from = t * length, to = (t + 1) * length;
        const std::int64_t first = from / size, last = (to + size - 1) / size;
        result[t].first = start + static_cast<int>(first);
        for (std::int64_t s = first; s < last; ++s)
            result[t].shares.push_back(std::min(to, (s + 1) * size) - std::max(from, s * size));
    }
    return result;
}

Picture squareIcon(const Picture& frame, int size)
{
    const int side = std::min(frame.width, frame.height);
    const std::vector<Cover> across = covers((frame.width - side) / 2, side, size);
    const std::vector<Cover> down = covers((frame.height - side) / 2, side, size);
    const double whole = static_cast<double>(side) * side; // the shares of one target pixel

    Picture icon{size, size, std::vector<std::uint8_t>(3 * static_cast<std::size_t>(size) * size)};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            for (int channel = 0; channel < 3; ++channel) {
                std::int64_t sum = 0;
                for (std::size_t j = 0; j < down[y].shares.size(); ++j) {
                    const std::size_t row = static_cast<std::size_t>(down[y].first + j) * frame.width;
                    for (std::size_t i = 0; i < across[x].shares.size(); ++i)
                        sum += down[y].shares[j] * across[x].shares[i] *
                               frame.rgb[3 * (row + across[x].first + i) + channel];
                }
                icon.rgb[3 * (static_cast<std::size_t>(y) * size + x) + channel] =
                    static_cast<std::uint8_t>(std::lrint(static_cast<double>(sum) / whole));
            }
    return icon;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fputs("usage: frame_icon FRAME.png SIZE ICON.png\n", stderr);
        return 2;
    }
    char* end = nullptr;
    const long size = std::strtol(argv[2], &end, 10);
    if (*end || size < 1 || size > kMaxSize)
        fail("SIZE must be 1 to 1024");
    writePng(squareIcon(readPng(argv[1]), static_cast<int>(size)), argv[3]);
    return 0;
}
