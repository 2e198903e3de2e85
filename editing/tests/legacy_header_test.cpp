// The settings header of the oldest documents.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "core/memory_stream.h"
#include "core/tests/support/failure_testing.h"
#include "drawing/format/object_format.h"
#include "drawing/image/image_comp.h"
#include "drawing/seams.h"
#include "editing/core/ed_state.h"
#include "editing/seams.h"
#include "editing/tests/support/editing_test.h"

namespace {

// An image object in the old class-word form: "ImageComp %@" and the
// attribute lines and body of the current form.
std::string OldFormImage() {
    // The text comes from the current writer, so the body keeps pace with the format. The "+\n%T
    // Image" at its head is swapped for the old class word, and everything from the last ".\n" on
    // is cut off. If the writer's header changes, the comparison fails here and not in the parsing
    // tests.
    ImageComp image;
    image.firstCorner = {10, 20};
    image.secondCorner = {110, 70};
    RMemoryStream s;
    WriteCompList(s, &image);
    const std::string text = s.Text();
    const std::string header = "+\n%T Image";
    const std::size_t end = text.rfind(".\n");
    EXPECT_EQ(text.compare(0, header.size(), header), 0) << text;
    return "ImageComp %@" + text.substr(header.size(), end - header.size());
}

// The flags say whether an entry must be found. Its value is compared only when it must, as an
// entry not found has no value to check.
struct HeaderCase {
    const char* name;
    std::string text;
    bool gridspace;
    double gridspaceValue;
    bool showPaper;
    std::int32_t showPaperValue;
    bool duplicate;
    // What the stream holds after the header.
    std::string rest;
};

class LegacyHeaderTest : public EditingTest {
protected:
    // Reads the header; answers what is left in the stream, from its first
    // character that is not a blank.
    std::string Read(const std::string& text, LegacyHeaderSettings& settings) {
        RMemoryStream s(text.c_str());
        // A limit set by the caller has to survive the call. The reader may change it while at
        // work but must put it back, so it is checked again right after.
        s.SetWordLimit(7);
        gEdState->ReadLegacyHeader(s, &settings);
        EXPECT_EQ(s.WordLimit(), 7);
        std::string rest;
        // AtEnd is tested after each read, so the character returned by the read that runs off the
        // end is not added to the rest.
        for (char c = s.ReadChar(); !s.AtEnd(); c = s.ReadChar()) rest += c;
        const std::size_t first = rest.find_first_not_of(" \r\n\t");
        return first == std::string::npos ? std::string() : rest.substr(first);
    }
};

TEST_F(LegacyHeaderTest, EntriesInTheirOrderOnly) {
    const std::string image = OldFormImage();
    // The entries are optional but must come in the order of the first row. The first word that
    // does not fit ends the header and is used up: "Gridspace: 12 end rest" leaves "rest". After
    // ShowPaper a Gridspace comes too late, so its word is eaten and "12 after" remains. A palette
    // runs on until Gridspace or the end of the text.
    const HeaderCase cases[] = {
        {"all", "PreviewImage: " + image + " Palette: 1 2 3 Gridspace: 24.5 ShowPaper: 0 Duptrans: [5,6]\r\n+x",
         true, 24.5, true, 0, true, "+x"},
        {"gridspace alone", "Gridspace: 12 end rest", true, 12, false, 0, false, "rest"},
        {"palette to gridspace", "Palette: a b Gridspace: 9 ShowPaper: 1 end more", true, 9, true, 1, false, "more"},
        {"palette to the end", "Palette: a b c", false, 0, false, 0, false, ""},
        {"out of order", "ShowPaper: 1 Gridspace: 12 after", false, 0, true, 1, false, "12 after"},
        {"no entry", "+\n%T Path", false, 0, false, 0, false, "%T Path"},
        {"over-long word", "Gridspace:xxxxxxxxxxxxxxxxxxxxxxxxx 5", false, 0, false, 0, false, "5"},
        {"empty", "", false, 0, false, 0, false, ""},
    };
    for (const HeaderCase& c : cases) {
        // The alerts are recorded across calls, so they are cleared for each row.
        seam::ClearRecordedAlerts();
        LegacyHeaderSettings settings;
        const std::string rest = Read(c.text, settings);
        EXPECT_EQ(settings.hasGridspace, c.gridspace) << c.name;
        if (c.gridspace) {
            EXPECT_EQ(settings.gridspace, c.gridspaceValue) << c.name;
        }
        EXPECT_EQ(settings.hasShowPaper, c.showPaper) << c.name;
        if (c.showPaper) {
            EXPECT_EQ(settings.showPaper, c.showPaperValue) << c.name;
        }
        EXPECT_EQ(settings.hasDuplicateTransform, c.duplicate) << c.name;
        EXPECT_EQ(rest, c.rest) << c.name;
        EXPECT_TRUE(MessageBoxTexts().empty()) << c.name;
    }
    LegacyHeaderSettings settings;
    Read("Duptrans: [5,6]\r\n", settings);
    ASSERT_TRUE(settings.hasDuplicateTransform);
    EXPECT_TRUE(settings.duplicateTransform.Equals(TransformHandle::Translation(5, 6)));
}

TEST_F(LegacyHeaderTest, TheOptionsStayUntouched) {
    LegacyHeaderSettings settings;
    // The header's values all differ from the options checked below, so any that leaked into the
    // options would show.
    Read("Gridspace: 99 ShowPaper: 0 Duptrans: [1,2]\r\n", settings);
    EXPECT_EQ(seam::OptionValue("gridspace"), 36.0);
    EXPECT_EQ(seam::OptionValue("showpaper"), 1.0);
    EXPECT_TRUE(seam::OptionDuplicateTransform().Equals(TransformHandle::Translation(36, 36)));
    // Without a place for them the settings are dropped.
    RMemoryStream s("Gridspace: 99");
    gEdState->ReadLegacyHeader(s, nullptr);
    EXPECT_EQ(seam::OptionValue("gridspace"), 36.0);
}

TEST_F(LegacyHeaderTest, APreviewOfAnotherClassIsABadPreviewImage) {
    LegacyHeaderSettings settings;
    const std::string rest = Read("PreviewImage: PathComp Gridspace: 5", settings);
    // The foreign class word is used up, the alert is given and reading stops without raising.
    // Gridspace stays in the stream, although it would have been a valid next entry.
    EXPECT_EQ(MessageBoxTexts(), std::vector<std::string>{"Bad preview image"});
    EXPECT_FALSE(settings.hasGridspace);
    EXPECT_EQ(rest, "Gridspace: 5");
}

TEST_F(LegacyHeaderTest, DamagedEntriesRaiseToTheDocumentReader) {
    // One bad number, one missing value, an image without a body and a matrix without its closing
    // bracket.
    const char* damaged[] = {"Gridspace: x", "ShowPaper:", "PreviewImage: ImageComp %@", "Duptrans: [1,2"};
    for (const char* text : damaged) {
        LegacyHeaderSettings settings;
        RMemoryStream s(text);
        s.SetWordLimit(7);
        const std::optional<std::int16_t> error = RaisedBy([&] { gEdState->ReadLegacyHeader(s, &settings); });
        // Which error is raised is left open; only that one is.
        EXPECT_NE(error, kNothingRaised) << text;
        // The word limit must be put back on the way out through an error too.
        EXPECT_EQ(s.WordLimit(), 7) << text;
    }
}

TEST_F(LegacyHeaderTest, WriteLegacyHeaderWritesNothing) {
    RMemoryStream s;
    gEdState->WriteLegacyHeader(s);
    EXPECT_EQ(s.Text(), "");
}

}  // namespace
