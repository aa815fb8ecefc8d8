// tessik-bench: frames of the demonstration drawn without a display, saved
// as pictures, counted, fingerprinted and timed, and the standard benchmark
// of a CPU. Its options are read here; each command has a file of its own
// (tools/bench_commands.h).
#include "tools/bench_commands.h"

#include "runtime/floating_point.h"
#include "runtime/program.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

// The ranges listed match kMaxSide and kMaxThreads.
constexpr const char* kUsage =
    "usage: tessik-bench --shot STEP FILE.png|FILE.ppm [OPTIONS]\n"
    "       tessik-bench --stats STEP [OPTIONS]\n"
    "       tessik-bench --frames N [--steps-per-frame K] [--json] [OPTIONS]\n"
    "       tessik-bench --benchmark [--duration S] [--json] [--output FILE] [--size WxH] [--isa NAME]\n"
    "       tessik-bench --compare A.json B.json\n"
    "       tessik-bench --scaling [--frames N] [--json] [--svg FILE] [--size WxH]\n"
    "       tessik-bench --profile [--frames N] [--json] [--size WxH] [--isa NAME]\n"
    "       tessik-bench --help | --version\n"
    "options: --size WxH (1 to 16384 each)  --isa NAME  --threads N (1 to 4096)\n";

// Usage errors end with status 2, set apart from fail's EXIT_FAILURE, and each prints the usage
// after the reason.
constexpr int kUsageStatus = 2;

void printUsage(std::FILE* to)
{
    std::fputs(kUsage, to);
    std::fputs("pixel loops (--isa):", to);
    // Every pixel loop is listed, and those this CPU cannot run are marked as such.
    for (const PixelLoop& path : pixelLoops())
        std::fprintf(to, " %s%s", path.name, path.available() ? "" : " (not on this CPU)");
    std::fputs("\n", to);
}

[[noreturn]] void badArguments(const std::string& why)
{
    std::fprintf(stderr, "tessik-bench: %s\n", why.c_str());
    printUsage(stderr);
    std::exit(kUsageStatus);
}

// WxH, each side from 1 to 16384: empty when it is, otherwise why not.
std::string checkSize(const std::string& text)
{
    // The text is split at the first 'x', so "1x2x3" leaves "2x3" as the height, which is refused
    // for its non-digit. At most five digits per side keep std::stol within range, and "0" or
    // "20000" fails the 1 to 16384 test.
    const auto x = text.find('x');
    if (x == std::string::npos)
        return "SIZE must be WIDTHxHEIGHT";
    for (const std::string& side : {text.substr(0, x), text.substr(x + 1)}) {
        if (side.empty() || side.size() > 5 || side.find_first_not_of("0123456789") != std::string::npos)
            return "SIZE must be WIDTHxHEIGHT";
        const long value = std::stol(side);
        if (value < 1 || value > kMaxSide)
            return "WIDTH and HEIGHT must be 1 to 16384";
    }
    return {};
}

// A whole number from 0 to max in decimal digits only, or -1.
std::int64_t wholeNumber(const std::string& text, std::int64_t max)
{
    // Eighteen digits at most stay below the largest int64_t, which has nineteen, so std::stoll
    // cannot overflow; signs, spaces and empty text give -1, as does any value above max.
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    const std::int64_t value = std::stoll(text);
    return value <= max ? value : -1;
}

std::string checkPicture(const std::string& path)
{
    // Only the text after the last dot is compared, ignoring case: "a.b.PNG" passes, while a name
    // without a dot leaves an empty ending and is refused.
    const auto dot = path.rfind('.');
    std::string end = dot == std::string::npos ? "" : path.substr(dot);
    for (char& c : end)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return end == ".png" || end == ".ppm" ? "" : "the picture's name must end in .png or .ppm";
}

} // namespace

int main(int argc, char** argv)
{
    initFloatingPoint();
    reportFailedAllocations();

    constexpr std::int64_t kMaxCount = std::numeric_limits<std::int32_t>::max();
    CLI::App app{"tessik-bench"};
    // The default help flag is removed so that --help is an ordinary flag, checked below to stand
    // alone.
    app.set_help_flag();
    app.allow_windows_style_options(false);

    // The commands: exactly one, with its own values.
    std::vector<std::string> shot, compare;
    std::int64_t statsStep = 0, frames = 0;
    auto* shotOption = app.add_option("--shot", shot)->expected(2);
    auto* statsOption = app.add_option("--stats", statsStep)->check(CLI::Range(std::int64_t{0}, kMaxCount));
    auto* framesOption = app.add_option("--frames", frames)->check(CLI::Range(std::int64_t{1}, kMaxCount));
    auto* benchmarkOption = app.add_flag("--benchmark");
    auto* compareOption = app.add_option("--compare", compare)->expected(2);
    auto* scalingOption = app.add_flag("--scaling");
    auto* profileOption = app.add_flag("--profile");
    auto* helpOption = app.add_flag("--help,-h");
    auto* versionOption = app.add_flag("--version");

    // The options, each taken by some commands only.
    std::int64_t stepsPerFrame = 1;
    std::string size, isa, outputPath, chartPath;
    int threads = 0;
    double seconds = 20;
    auto* stepsOption = app.add_option("--steps-per-frame", stepsPerFrame)->check(CLI::Range(std::int64_t{0}, kMaxCount));
    auto* jsonOption = app.add_flag("--json");
    auto* sizeOption = app.add_option("--size", size);
    auto* isaOption = app.add_option("--isa", isa);
    auto* threadsOption = app.add_option("--threads", threads)->check(CLI::Range(1, static_cast<int>(kMaxThreads)));
    auto* durationOption = app.add_option("--duration", seconds)->check(CLI::Range(0.001, 86400.0));
    auto* outputOption = app.add_option("--output", outputPath);
    auto* svgOption = app.add_option("--svg", chartPath);
    for (CLI::Option* option : app.get_options())
        option->multi_option_policy(CLI::MultiOptionPolicy::Throw);

    // Parse errors, including those raised under the Throw policy set above, end as usage errors
    // through badArguments.
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        badArguments(e.what());
    }
    // Options taking at most one value count as given twice when their count exceeds one; --shot
    // and --compare take two values each, so their count of two is excluded by the expected
    // maximum.
    for (CLI::Option* option : app.get_options())
        if (option->count() > 1 && option->get_expected_max() <= 1)
            badArguments(option->get_name() + " given twice");

    if (*helpOption || *versionOption) {
        // An argc of 2 means the program name and that single flag.
        if (argc != 2)
            badArguments("--help and --version stand alone");
        if (*helpOption)
            printUsage(stdout);
        else
            std::printf("tessik-bench %s\n", TESSIK_VERSION); // the project's version, from the build
        return 0;
    }

    // --frames is a command of its own, or the count of --scaling's and --profile's runs.
    const bool framesIsCommand = *framesOption && !*scalingOption && !*profileOption;
    // With --scaling or --profile, --frames is their count and not a command, so "--scaling
    // --frames 5" yields one command while "--frames 5 --stats 1" yields two and is refused.
    std::vector<CLI::Option*> commands;
    for (CLI::Option* c : {shotOption, statsOption, benchmarkOption, compareOption, scalingOption, profileOption})
        if (*c)
            commands.push_back(c);
    if (framesIsCommand)
        commands.push_back(framesOption);
    if (commands.empty())
        badArguments("no command");
    if (commands.size() > 1)
        badArguments("one command at a time");
    CLI::Option* command = commands.front();

    // What each command takes besides its own values.
    const std::vector<CLI::Option*> taken =
        command == shotOption || command == statsOption ? std::vector{sizeOption, isaOption, threadsOption}
        : command == framesOption ? std::vector{stepsOption, jsonOption, sizeOption, isaOption, threadsOption}
        : command == benchmarkOption
            ? std::vector{durationOption, jsonOption, outputOption, sizeOption, isaOption}
        : command == scalingOption ? std::vector{framesOption, jsonOption, svgOption, sizeOption}
        : command == profileOption ? std::vector{framesOption, jsonOption, sizeOption, isaOption}
                                   : std::vector<CLI::Option*>{};
    // Any option given that is neither the command nor in its list above is refused, naming both.
    // --threads goes only with --shot, --stats and --frames, and --compare takes nothing besides
    // its two files.
    for (CLI::Option* option : app.get_options())
        if (*option && option != command && std::find(taken.begin(), taken.end(), option) == taken.end())
            badArguments(option->get_name() + " does not go with " + command->get_name());

    Options options;
    if (*sizeOption) {
        if (std::string why = checkSize(size); !why.empty())
            badArguments(why);
        // checkSize has confirmed that both sides are one to five digits within range, so these
        // conversions succeed.
        options.width = static_cast<std::int32_t>(std::stol(size.substr(0, size.find('x'))));
        options.height = static_cast<std::int32_t>(std::stol(size.substr(size.find('x') + 1)));
    }
    if (*isaOption) {
        // An unknown name gives null; a loop this CPU cannot run is refused as well.
        options.path = findPixelLoop(isa);
        if (!options.path)
            badArguments("ISA must name one of the pixel loops below");
        if (!options.path->available())
            badArguments("this CPU cannot run that pixel loop");
    }
    if (*threadsOption)
        options.threads = threads;
    const bool json = jsonOption->count() > 0;

    if (command == shotOption) {
        // --shot's two values arrive as strings; the picture's name is checked before the step, so
        // with both wrong the name's error is reported.
        if (std::string why = checkPicture(shot[1]); !why.empty())
            badArguments(why);
        const std::int64_t step = wholeNumber(shot[0], kMaxCount);
        if (step < 0)
            badArguments("STEP must be a whole number");
        return shotCommand(step, shot[1], options);
    }
    if (command == statsOption)
        return statsCommand(statsStep, options);
    if (command == framesOption)
        return framesCommand(frames, stepsPerFrame, json, options);
    // sizeGiven records whether --size was given, not whether it differs from the default.
    if (command == benchmarkOption)
        return benchmarkCommand({json, sizeOption->count() > 0, seconds, outputPath}, options);
    if (command == compareOption)
        return compareCommand(compare[0], compare[1]);
    // A frame count of 0 leaves the count to the scaling command; --profile below uses 100 frames
    // when --frames is absent.
    if (command == scalingOption)
        return scalingCommand({*framesOption ? frames : 0, json, sizeOption->count() > 0, chartPath}, options);
    return profileCommand(*framesOption ? frames : 100, json, options);
}
