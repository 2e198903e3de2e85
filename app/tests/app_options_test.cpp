// The options record: its defaults, its range checks and its keys.
#include <gtest/gtest.h>

#include "app/options/app_options.h"

namespace {

// The fields get values that differ from the defaults first. Five of them must come through
// SetDefaults unchanged, while gridSpace goes from 12 to 36 and undoLevel from 99 to 10.
TEST(AppOptionsTest, DefaultsLeaveThePaperModeAndTilesAlone) {
    AppOptions options;
    options.paperW = 100.0;
    options.paperH = 200.0;
    options.mode = 3;
    options.tilePattern = 4;
    options.gridSpace = 12.0;
    options.undoLevel = 99;
    options.colorMatch.gamma = 2.2;
    options.SetDefaults();
    EXPECT_EQ(options.paperW, 100.0);
    EXPECT_EQ(options.paperH, 200.0);
    EXPECT_EQ(options.mode, 3);
    EXPECT_EQ(options.tilePattern, 4);
    EXPECT_EQ(options.colorMatch.gamma, 2.2);
    EXPECT_EQ(options.gridSpace, 36.0);
    EXPECT_EQ(options.undoLevel, 10);
    EXPECT_EQ(options.hslBackground, 0xCC9999u);
    EXPECT_EQ(options.rotateStep, 4096);
    EXPECT_TRUE(options.duplicateTransform.IsTranslation());
}

// A value out of range is not moved to the nearest limit: an Undolevel of 151 becomes 10, not 150.
// The upper limit itself is allowed, so 150 stays.
TEST(AppOptionsTest, ValidateReplacesWhatIsOutOfRange) {
    struct Row {
        const char* key;
        double value;
        double expected;
    };
    const Row rows[] = {
        {"TightnessofFit", 60.0, 0.7}, {"TightnessofFit", 0.1, 0.1}, {"KeyBdTranslate", 0.0, 1.0},
        {"Undolevel", 0.0, 10.0},      {"Undolevel", 151.0, 10.0},   {"Undolevel", 150.0, 150.0},
        {"RulerUnit", 4.0, 0.0},       {"gridspace", 0.5, 36.0},     {"alignsep", -500.0, -500.0},
        {"MinLineWidth", 2.0, 0.7},    {"previewmode", 28672.0, 24576.0},
    };
    for (const Row& row : rows) {
        // A fresh record for the row keeps one replacement from hiding another.
        AppOptions options;
        ASSERT_TRUE(options.Set(row.key, row.value)) << row.key;
        options.Validate();
        // No row expects -1, so a Get that reported success without storing a value would be
        // noticed.
        double value = -1.0;
        ASSERT_TRUE(options.Get(row.key, value));
        EXPECT_EQ(value, row.expected) << row.key << " " << row.value;
    }
}

TEST(AppOptionsTest, KeysIgnoreLetterCaseAndUnknownKeysAreRefused) {
    AppOptions options;
    EXPECT_TRUE(options.Set("GRIDON", 1.0));
    EXPECT_EQ(options.gridOn, 1);
    double value = 0.0;
    EXPECT_TRUE(options.Get("keybdtranslate", value));
    EXPECT_EQ(value, 1.0);
    EXPECT_FALSE(options.Set("NoSuchOption", 1.0));
    EXPECT_FALSE(options.Get(nullptr, value));
    // Whole-number fields keep to their width.
    EXPECT_TRUE(options.Set("Undolevel", 1e12));
    // A number too large for the field stops at the largest 32-bit integer instead of wrapping;
    // likewise a negative number stops at 0 in previewMode.
    EXPECT_EQ(options.undoLevel, 2147483647);
    EXPECT_TRUE(options.Set("previewmode", -5.0));
    EXPECT_EQ(options.previewMode, 0);
}

}  // namespace
