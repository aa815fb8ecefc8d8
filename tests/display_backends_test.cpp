// The display's backends: the build lists them, the frame loop's calls reach
// the one in use, and the null backend shows frames nowhere but in memory.
#include "display/display.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(DisplayBackends, TheCallsReachTheBackendInUseAndTheNullOneKeepsTheFrame)
{
    const DisplayBackend* null = findDisplayBackend("null");
    ASSERT_NE(null, nullptr);
    EXPECT_EQ(findDisplayBackend("no such display"), nullptr);
    EXPECT_EQ(displayBackends().back(), null); // a real display, where the build has one, comes first

    const DisplayBackend& before = displayBackend();
    useDisplayBackend(*null);
    ASSERT_EQ(openDisplay("Tessik", 5, 3), 1);
    EXPECT_EQ(pollDisplay(), DisplayPoll::shown);
    std::vector<std::uint32_t> cells(15);
    for (std::size_t i = 0; i < cells.size(); ++i)
        cells[i] = 0x00102030u * static_cast<std::uint32_t>(i + 1);
    EXPECT_EQ(presentFrame(cells.data()), 1);

    LockedBackBuffer locked{};
    ASSERT_EQ(lockBackBuffer(locked), 1);
    EXPECT_EQ(locked.width, 5);
    EXPECT_EQ(locked.height, 3);
    EXPECT_EQ(locked.pitch, 20);
    EXPECT_EQ(std::memcmp(locked.pixels, cells.data(), cells.size() * 4), 0);
    EXPECT_EQ(presentBackBuffer(), 1);
    closeDisplay();
    useDisplayBackend(before);
}

} // namespace
