// The drawing core's start-up and shutdown, twice in one process, in a
// program folder of the test's own.
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "core/failure_frames.h"
#include "core/seams.h"
#include "drawing/format/stroke_file.h"
#include "drawing/geom/fuzzy_zero.h"
#include "drawing/model/named_store.h"
#include "drawing/seams.h"
#include "editing/core/ed_state.h"
#include "editing/core/startup.h"
#include "editing/core/translation_table.h"
#include "editing/document/defaults_paths.h"
#include "editing/seams.h"
#include "editing/tests/support/editing_test.h"
#include "editing/tests/support/test_tools.h"
#include "editing/tools/tool_box.h"
#include "editing/view/editing_view.h"
#include "render/drawing_resources.h"
#include "render/seams.h"
#include "platform/winapi/winapi_testing.h"

namespace {

// Runs the drawing core's start and shutdown in a temporary folder and checks the globals, files
// and GDI objects each leaves behind. The fixture points the program folder, stroke library and
// tool box slots at the functions below, which pass what they see to the tests through file-level
// globals, because a plain function cannot reach the fixture. A test starts the core, looks at its
// state, shuts it down and then calls ExpectReleased, which measures GDI objects against the count
// taken in SetUp.
std::string gStartupTestFolder;

std::string StartupTestProgramFolder() { return gStartupTestFolder; }

TBx* MakeRecordingToolBox() { return new TBx(MakeRecordingTool); }
// Ends in an error instead of a return, so the caller gets no tool box at all, not even a null
// one.
TBx* FailingToolBox() { RaiseError(kErrNoMemory, 0); }

// Reads in binary so the comparison is byte for byte; a file that cannot be opened gives an empty
// string.
std::string StartupFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

const char* gOpenedLibrary = nullptr;
int gLibraryCloses = 0;
// Keeps the pointer, not a copy of the text, so it may be used just as long as the folder string
// it was given lives.
void RecordOpenLibrary(const char* folder) { gOpenedLibrary = folder; }
void RecordCloseLibrary() { ++gLibraryCloses; }

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kestrin-startup-XXXXXX";
        // mkdtemp writes the final name over the X's, so the pattern has to be a writable array
        // and not a string literal.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // In() simply appends a name, so the slash must be part of the folder.
        gStartupTestFolder = dir_ + "/";
        gOpenedLibrary = nullptr;
        gLibraryCloses = 0;
        gDefaultsPaths.SetDefaults();
        gDefaultsPaths.Complete();
        WinTestClearMessageBoxes();
        // Taken before the core starts, so that ExpectReleased compares with what was already
        // alive instead of with zero.
        gdi_ = WinTestGetGdiCounts();
    }
    void TearDown() override {
        gDefaultsPaths.Free();
        WinTestClearMessageBoxes();
        seam::ClearRecordedAlerts();
        std::error_code ignored;
        // The overload with an error code keeps a failed removal from throwing out of TearDown.
        std::filesystem::remove_all(dir_, ignored);
    }
    std::string In(const std::string& name) const { return gStartupTestFolder + name; }

    // After a shutdown: every global released, the slots back at their
    // defaults, no GDI object left.
    void ExpectReleased() {
        EXPECT_EQ(gEdState, nullptr);
        EXPECT_EQ(gToolBox, nullptr);
        EXPECT_EQ(gGradientStore, nullptr);
        EXPECT_EQ(gPatternStore, nullptr);
        EXPECT_EQ(gDrawingResources, nullptr);
        EXPECT_EQ(gDefaultEditingView, nullptr);
        EXPECT_EQ(gEditingView, nullptr);
        EXPECT_EQ(gRenderingPalette.entries, nullptr);
        // The store object itself outlives the shutdown, so its emptiness is checked and not its
        // pointer.
        EXPECT_EQ(gStrokeStore->Count(), 0);
        // A text with no translation comes back unchanged, so getting "Hello" back shows that the
        // table was emptied.
        EXPECT_EQ(gTranslationTable.Lookup("Hello"), std::string("Hello"));
        EXPECT_EQ(seam::AlertMsgSlot, seam::DefaultAlertMsg);
        EXPECT_EQ(seam::StrokeFolderPath, seam::DefaultStrokeFolderPath);
        EXPECT_EQ(WinTestGetGdiCounts().LiveObjects(), gdi_.LiveObjects());
    }

    std::string dir_;
    WinTestGdiCounts gdi_;
    // As members, these overrides hold from before SetUp until after TearDown. ExpectReleased
    // therefore runs with them still in place and checks slots that are not overridden here.
    RSeamOverride<seam::ProgramFolderFn> folder_{seam::ProgramFolder, StartupTestProgramFolder};
    RSeamOverride<seam::OpenStrokeLibraryFn> open_{seam::OpenStrokeLibrary, RecordOpenLibrary};
    RSeamOverride<seam::CloseStrokeLibraryFn> close_{seam::CloseStrokeLibrary, RecordCloseLibrary};
    RSeamOverride<MakeToolBoxFn> toolBox_{gMakeToolBox, MakeRecordingToolBox};
};

TEST_F(StartupTest, StartsAndShutsDownTwiceInOneProcess) {
    // Each entry holds a text and its translation on either side of the arrow.
    EditingResourceFile resources(kTranslationListId, {"Hello==>Hola", "~==>~"});
    // A gradient library of one definition, which each run loads and saves.
    const std::string library = "Gradation\n%G {Blue Ramp} L2\n<1:16711680><1:0>\n0\n0.5\n1\n0.5\n.\n";
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // start reads it.
    std::ofstream(In("grad.txt"), std::ios::binary) << library;
    // The second run loads the grad.txt that the first run's shutdown wrote, so a loss in saving
    // or a global left over from run 1 shows up in run 2.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        DrawingCoreStartup();
        EXPECT_STREQ(gTranslationTable.Lookup("Hello"), "Hola");
        ASSERT_NE(gDefaultEditingView, nullptr);
        EXPECT_EQ(gDefaultEditingView->pageMode, 0);
        EXPECT_EQ(gEditingView, nullptr);
        EXPECT_EQ(gFuzzy5e12, 5e12);

        // No platform palette: the program's own cube.
        ASSERT_EQ(gRenderingPalette.entryCount, 236u);
        EXPECT_TRUE(gRenderingPalette.owned);
        const PALETTEENTRY* e = gRenderingPalette.entries;
        for (int i = 0; i < 20; ++i) EXPECT_EQ(e[i].peRed + e[i].peGreen + e[i].peBlue + e[i].peFlags, 0) << i;
        // From entry 20 on come 6 x 6 x 6 colours in steps of 51, at index 20 + 36 * red + 6 *
        // green + blue. So 21 is one step of blue, 56 is one step of red, and 20 + 215 = 235 is
        // white.
        EXPECT_EQ((std::vector<int>{e[20].peRed, e[20].peGreen, e[20].peBlue, e[20].peFlags}),
                  (std::vector<int>{0, 0, 0, 1}));
        EXPECT_EQ((std::vector<int>{e[21].peRed, e[21].peGreen, e[21].peBlue}), (std::vector<int>{0, 0, 51}));
        EXPECT_EQ((std::vector<int>{e[56].peRed, e[56].peGreen, e[56].peBlue}), (std::vector<int>{51, 0, 0}));
        EXPECT_EQ((std::vector<int>{e[235].peRed, e[235].peGreen, e[235].peBlue, e[235].peFlags}),
                  (std::vector<int>{255, 255, 255, 1}));

        ASSERT_NE(gEdState, nullptr);
        EXPECT_EQ(gEdState->busy, 0);
        ASSERT_NE(gToolBox, nullptr);
        // A recording tool in the pencil row proves that the box was made through the overridden
        // slot.
        EXPECT_NE(dynamic_cast<RecordingTool*>(gToolBox->RowTool(ToolRow::kPencil)), nullptr);
        ASSERT_NE(gDrawingResources, nullptr);
        EXPECT_EQ(seam::StrokeFolderPath(), gDefaultsPaths.StrokeFolder());
        EXPECT_EQ(gOpenedLibrary, gDefaultsPaths.StrokeFolder());

        // On the first run the folder held nothing but grad.txt, so this file was written by the
        // start itself.
        EXPECT_EQ(std::filesystem::file_size(In("strokes/s1.fbc")), 736u);
        EXPECT_NE(gStrokeStore->FindName("s1", 0), nullptr);
        EXPECT_TRUE(WinTestMessageBoxes().empty());

        ASSERT_NE(gGradientStore, nullptr);
        ASSERT_NE(gPatternStore, nullptr);
        ASSERT_EQ(gGradientStore->Count(), 1);
        EXPECT_STREQ(gGradientStore->At(0)->GetName(), "Blue Ramp");
        // What the shutdown finds on disk is what it saved.
        std::filesystem::remove(In("grad.txt"));
        std::filesystem::remove(In("pattern.txt"));

        DrawingCoreShutdown();
        // The counter is reset in SetUp and not between runs, so one close per shutdown makes it
        // equal the run number.
        EXPECT_EQ(gLibraryCloses, run);
        ExpectReleased();
        // The stores saved themselves.
        EXPECT_EQ(StartupFileText(In("grad.txt")), library);
        EXPECT_TRUE(std::filesystem::exists(In("pattern.txt")));
    }
}

TEST_F(StartupTest, AToolBoxThatCannotBeMadeStaysNilAndTheStartGoesOn) {
    // Lies over the fixture's own override and is destroyed before it, so the slots are restored
    // in reverse order.
    RSeamOverride<MakeToolBoxFn> failing(gMakeToolBox, FailingToolBox);
    DrawingCoreStartup();
    EXPECT_EQ(gToolBox, nullptr);
    EXPECT_NE(gEdState, nullptr);
    EXPECT_NE(gStrokeStore->FindName("s1", 0), nullptr);
    EXPECT_NE(gGradientStore, nullptr);
    EXPECT_NE(gPatternStore, nullptr);
    // The shutdown has to cope with a tool box that is still null.
    DrawingCoreShutdown();
    ExpectReleased();
}

PALETTEENTRY gPlatformEntries[3] = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}};
HPALETTE gPlatformPaletteHandle = nullptr;
// Reads the handle when called, so the palette must be created before the core starts.
seam::PlatformPaletteInfo StartupPlatformPalette() { return {gPlatformPaletteHandle, gPlatformEntries, 3}; }

TEST_F(StartupTest, APlatformPaletteIsTakenAndNotOwned) {
    // LOGPALETTE already has room for one entry; two more make the three.
    std::vector<std::uint8_t> record(sizeof(LOGPALETTE) + 2 * sizeof(PALETTEENTRY));
    auto* logical = reinterpret_cast<LOGPALETTE*>(record.data());
    logical->palVersion = 0x300;
    logical->palNumEntries = 3;
    std::memcpy(record.data() + offsetof(LOGPALETTE, palPalEntry), gPlatformEntries, sizeof gPlatformEntries);
    gPlatformPaletteHandle = CreatePalette(logical);
    {
        RSeamOverride<seam::PlatformPaletteFn> palette(seam::PlatformPalette, StartupPlatformPalette);
        DrawingCoreStartup();
        // The same address, not equal contents: the core uses the platform's array directly, and
        // so must not free it.
        EXPECT_EQ(gRenderingPalette.entries, gPlatformEntries);
        EXPECT_EQ(gRenderingPalette.entryCount, 3u);
        EXPECT_FALSE(gRenderingPalette.owned);
        ASSERT_NE(gDrawingResources, nullptr);
        EXPECT_EQ(gDrawingResources->palette, gPlatformPaletteHandle);
        DrawingCoreShutdown();
    }
    // The core does not own this palette, so the test deletes it. That must come before
    // ExpectReleased, whose baseline was counted before the palette existed.
    DeleteObject(gPlatformPaletteHandle);
    ExpectReleased();
}

}  // namespace
