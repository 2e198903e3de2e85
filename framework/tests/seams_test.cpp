// The defaults of the platform seams, before any platform is installed.
#include <gtest/gtest.h>

#include "core/rstring.h"
#include "framework/seams.h"
#include "framework/tests/support/test_platform.h"

namespace {

// With no platform installed, each seam must still give a harmless answer, so callers can test for
// null or zero instead of needing a platform.
TEST(PlatformSeams, FactoriesAnswerNilAndQueriesNothingPressed) {
    EXPECT_EQ(seam::NewPlatformPort(), nullptr);
    EXPECT_EQ(seam::ScreenPort(), nullptr);
    EXPECT_EQ(seam::NewPlatformImage(), nullptr);
    EXPECT_EQ(seam::NewPlatformFileSpec(), nullptr);
    EXPECT_EQ(seam::NewPlatformClipboard(), nullptr);
    EXPECT_EQ(seam::NewPlatformPrinter(), nullptr);
    EXPECT_EQ(seam::NewPlatformMenu(true), nullptr);
    EXPECT_EQ(seam::GetModifierKeys(), 0);
    EXPECT_FALSE(seam::IsLeftButtonDown());
    EXPECT_FALSE(seam::IsButtonStillDown());
    EXPECT_FALSE(seam::WasEscapePressed());
    EXPECT_EQ(seam::FindWindowAtPoint(RPoint16{10, 10}), nullptr);
    // Both start at 0, so the 8 and 16 below can only have been written by the call through its
    // arguments.
    std::int16_t width = 0;
    std::int16_t height = 0;
    seam::GetDialogBaseUnits(width, height);
    EXPECT_EQ(width, 8);
    EXPECT_EQ(height, 16);
    RRect16 screen;
    seam::GetScreenBounds(screen);
    // The rectangle lists bottom before right, hence height before width. The outer parentheses
    // keep the macro from splitting the braces at their commas.
    EXPECT_EQ(screen, (RRect16{0, 0, seam::kDefaultScreenHeight, seam::kDefaultScreenWidth}));
}

TEST(PlatformSeams, WhatWouldBeShownIsRecorded) {
    // The record is shared and outlives a test; without this reset, earlier cursor calls could
    // spoil the exact count of 1.
    seam::ResetDefaultPlatformRecord();
    seam::SetCursorById(2);
    seam::ShowToolTip(RPoint16{-1, -1}, RString63("Pen tool"), nullptr);
    seam::ShowHelp(153, 1004);
    seam::ShowMissingDataFileMessage(RString63("kestrin.DTA"));
    const seam::RDefaultPlatformRecord& record = seam::DefaultPlatformRecord();
    EXPECT_EQ(record.cursorCount, 1);
    EXPECT_EQ(record.lastCursor, 2);
    EXPECT_STREQ(record.lastToolTip, "Pen tool");
    EXPECT_EQ(record.lastHelpCommand, 153);
    EXPECT_EQ(record.lastHelpContext, 1004);
    EXPECT_STREQ(record.lastMissingFile, "kestrin.DTA");
}

// Dialog units scale only when the base units exceed 8 x 16, truncating toward zero.

TEST(PlatformSeams, ScaleToDialogUnits) {
    RDialogBaseUnitsScope units(8, 16);
    const struct {
        // Each axis scales as h * baseWidth / 8 and v * baseHeight / 16: 80 * 10 / 8 = 100, 32 *
        // 20 / 16 = 40. Rounding down would turn -6.25 into -7. In the last row width alone
        // exceeds its base, so h stays 80 rather than becoming 100.
        std::int16_t baseWidth, baseHeight, h, v, scaledH, scaledV;
    } cases[] = {
        {8, 16, 100, 100, 100, 100},   // the layout units: unchanged
        {10, 20, 80, 32, 100, 40},     // scaled
        {10, 20, 80, 23, 100, 28},     // 28.75 truncated
        {10, 20, -5, -5, -6, -6},      // -6.25 truncated toward zero
        {10, 16, 80, 32, 80, 32},      // one axis at its base: unchanged
    };
    for (const auto& c : cases) {
        units.Set(c.baseWidth, c.baseHeight);
        // The call scales its arguments in place, so it gets copies of the const row.
        std::int16_t h = c.h;
        std::int16_t v = c.v;
        ScaleToDialogUnits(h, v);
        EXPECT_EQ(h, c.scaledH) << c.baseWidth << " x " << c.baseHeight;
        EXPECT_EQ(v, c.scaledV) << c.baseWidth << " x " << c.baseHeight;
    }
}

}  // namespace
