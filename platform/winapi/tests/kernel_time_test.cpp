#include <gtest/gtest.h>

#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace {

TEST(TickCount, SetClockStandsStillAndAdvancesOnRequest) {
    WinTestSetTickCount(0xFFFFFFF0u);
    EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
    EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
    WinTestAdvanceTickCount(0x20);
    EXPECT_EQ(GetTickCount(), 0x10u);  // wraps like the real count
    WinTestReleaseTickCount();
}

TEST(TickCount, FreeClockNeverRunsBackwards) {
    WinTestReleaseTickCount();
    const DWORD first = GetTickCount();
    const DWORD second = GetTickCount();
    EXPECT_LE(first, second);
    WinTestAdvanceTickCount(1000);  // sets the clock where it stood, then moves it
    EXPECT_GE(GetTickCount(), second + 1000);
    WinTestReleaseTickCount();
}

}  // namespace
