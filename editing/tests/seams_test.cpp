// The editing layer's own slots: the options by key and the cursor.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "drawing/geom/transform_store.h"
#include "editing/seams.h"
#include "editing/tests/support/editing_test.h"

namespace {

// Checks the replaceable functions through which the editing layer gets its options, sets its
// cursor and completes file paths. Options and recorded cursor ids are state shared between calls:
// a set value stays until ResetDefaultOptions, and ids pile up until ClearRecordedCursorIds. The
// path checks depend on the process's current folder, so their expected values are built from it
// when the test runs.
class EditingSeamsTest : public EditingTest {};

TEST_F(EditingSeamsTest, OptionsAnswerTheProgramsDefaultsByKey) {
    struct Case {
        const char* key;
        double value;
    };
    const Case cases[] = {
        {"gridspace", 36.0},      {"alignsep", 8.0},      {"KeyBdTranslate", 1.0}, {"ToolConstrain", 8},
        {"Undolevel", 10},        {"PaperType", 2},       {"UsePressure", 1},      {"TightnessofFit", 0.5},
        {"ResizeHandles", 1},     {"ClickOnUnselected", 1}, {"NoMergePath", 0},    {"DropperResetPrims", 1},
        {"DuplicateToTop", 1},    {"showpaper", 1},       {"gridon", 0},           {"SnapToGrid", 0},
        {"SnapToNode", 0},        {"previewmode", 0},     {"RulerUnit", 0},        {"HSLBkGd", 13408665},
        {"GRIDSPACE", 36.0},      {"toolconstrain", 8},   {"NoSuchKey", 0},        {"", 0},
    };
    // Rows that repeat a key in another case expect the same value, so lookup ignores case:
    // "GRIDSPACE" gives 36 as "gridspace" does. An unknown key gives 0.
    for (const Case& c : cases) EXPECT_EQ(seam::OptionValue(c.key), c.value) << c.key;
    EXPECT_EQ(seam::OptionValue(nullptr), 0.0);
}

TEST_F(EditingSeamsTest, SetOptionValueKeepsTheValueUntilReset) {
    seam::SetOptionValue("gridspace", 12.5);
    seam::SetOptionValue("GridSpace", 14.0);  // one key, whatever its case
    seam::SetOptionValue("NewKey", 3);
    EXPECT_EQ(seam::OptionValue("gridspace"), 14.0);
    EXPECT_EQ(seam::OptionValue("newkey"), 3.0);
    // The function returns a reference, so the assignment changes the stored transform itself. The
    // reset below must bring this back to (36, 36) along with the keyed options.
    seam::OptionDuplicateTransform() = TransformHandle::Translation(1, 2);
    seam::ResetDefaultOptions();
    EXPECT_EQ(seam::OptionValue("gridspace"), 36.0);
    EXPECT_EQ(seam::OptionValue("NewKey"), 0.0);
    EXPECT_TRUE(seam::OptionDuplicateTransform().Equals(TransformHandle::Translation(36, 36)));
}

TEST_F(EditingSeamsTest, TheCursorSlotRemembersTheIds) {
    seam::SetEditorCursor(1010);
    seam::SetEditorCursor(500);
    EXPECT_EQ(seam::RecordedCursorIds(), (std::vector<std::int16_t>{1010, 500}));
    seam::ClearRecordedCursorIds();
    EXPECT_TRUE(seam::RecordedCursorIds().empty());
}

TEST_F(EditingSeamsTest, FullPathsAgainstTheCurrentFolder) {
    const std::string current = std::filesystem::current_path().string() + "/";
    struct Case {
        const char* path;
        bool folder;
        std::string full;
    };
    const Case cases[] = {
        {"/a/b.txt", false, "/a/b.txt"},    {"/a/dir", true, "/a/dir/"},  {"/a/dir/", true, "/a/dir/"},
        {"C:\\dir\\", true, "C:\\dir\\"}, {"C:\\dir", true, "C:\\dir/"},  {"rel.txt", false, current + "rel.txt"},
        {"sub", true, current + "sub/"},    {"", true, current},
    };
    // A folder gets a closing "/" unless it already ends in a slash of either kind: "C:\dir\"
    // stays as it is and "C:\dir" becomes "C:\dir/". A drive letter makes a path absolute, so the
    // current folder is not put before it.
    for (const Case& c : cases) EXPECT_EQ(seam::MakeFullPath(c.path, c.folder), c.full) << c.path;
    EXPECT_EQ(seam::ProgramFolder(), current);
}

}  // namespace
