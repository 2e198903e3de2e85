// Every library file the drawing stores read at start-up and save at exit,
// with each file call and each allocation of one session failing in turn.
// Stores added later join the table (stroke files are not read at start-up).
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/failure_frames.h"
#include "core/memory_stream.h"
#include "core/tests/support/library_file_faults.h"
#include "drawing/color/named_color.h"
#include "drawing/format/definitions.h"
#include "drawing/model/grad_def.h"
#include "drawing/model/named_store.h"
#include "drawing/seams.h"
#include "drawing/tests/model_test_support.h"
#include "drawing/tests/pattern_test_support.h"

namespace {

std::string SpotColorText() { return "(Gold) + 0 20 100 0\n\n(Teal) 255 128 0 0\n\n(Rose) 0 200 40 0\n\n"; }

// Start-up reads the colours, a colour of the palette changes its value, exit saves.
void SpotColorSession(const char* path) {
    RTryCatch([&] { StartNamedColors(path); });
    RTryCatch([&] {
        if (gNamedColors) gNamedColors->Add(1, "Teal", 0x00408020u);
    });
    RTryCatch([&] { FinishNamedColors(path); });
}

std::unique_ptr<GradDef> TwoStops(const char* name, std::uint8_t red) {
    std::unique_ptr<PaintColor[]> colors(new PaintColor[2]);
    std::unique_ptr<GradientStop[]> stops(new GradientStop[2]);
    colors[0] = PaintColor::FromRGB(red, 20, 30);
    colors[1] = PaintColor::FromRGB(200, 100, 0);
    stops[0] = GradientStop{0.0f, 0.5f};
    stops[1] = GradientStop{1.0f, 0.25f};
    auto gradient = std::make_unique<GradDef>(0, 2, std::move(colors), std::move(stops));
    gradient->SetName(name);
    return gradient;
}

std::string GradientLibraryText() {
    RMemoryStream text;
    for (const char* name : {"Dawn", "Dusk"}) {
        text.WriteCString("Gradation\n");
        TwoStops(name, 10)->Write(text);
    }
    text.WriteCString(".\n");
    return text.Text();
}

// Start-up makes and loads the stores, a new gradient is kept, exit saves.
void GradientLibrarySession(const char* path) {
    RTryCatch([&] {
        const std::string patterns = std::string(path) + ".patterns";
        StartDefinitionStores(path, patterns.c_str());
    });
    RTryCatch([&] {
        // The change is made whole or not at all: a name that could not be
        // set (the gradient kept "noname") is no change of the library.
        std::unique_ptr<GradDef> noon = TwoStops("Noon", 90);
        if (gGradientStore && std::strcmp(noon->GetName(), "Noon") == 0)
            gGradientStore->Add(std::unique_ptr<NamedDef>(std::move(noon)));
    });
    RTryCatch([&] { FinishDefinitionStores(); });
}

std::string PatternLibraryText() { return Golden("pattern_library.txt"); }

// Start-up makes and loads the stores, a new pattern is kept, exit saves.
void PatternLibrarySession(const char* path) {
    RTryCatch([&] {
        const std::string gradients = std::string(path) + ".gradients";
        StartDefinitionStores(gradients.c_str(), path);
    });
    RTryCatch([&] {
        std::unique_ptr<PatDef> stripes = MakePattern(8, 8, PatternSquare(0, 0, 4, RGB(0, 0, 255)), "Stripes");
        // A name that could not be set is no change of the library.
        const char* name = stripes->GetName();
        if (gPatternStore && name && std::strcmp(name, "Stripes") == 0)
            gPatternStore->Add(std::unique_ptr<NamedDef>(std::move(stripes)));
    });
    RTryCatch([&] { FinishDefinitionStores(); });
}

const LibraryFileSession kSessions[] = {
    {"spot colours", kSpotColorFileName, SpotColorText, SpotColorSession},
    {"gradient library", kGradientLibraryFileName, GradientLibraryText, GradientLibrarySession},
    {"pattern library", kPatternLibraryFileName, PatternLibraryText, PatternLibrarySession},
};

class LibraryFileFaults : public ::testing::TestWithParam<LibraryFileSession> {};

TEST_P(LibraryFileFaults, AnyOneFailureLeavesTheOldFileOrTheNewOne) {
    // The port layer alerts on every brush it cannot make; the alerts are not what is checked.
    RSeamOverride<seam::AlertMsgFn> quiet(seam::AlertMsgSlot, [](const char*, std::va_list) {});
    char pattern[] = "/tmp/kestrin_faults_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    CheckLibraryFileFaults(GetParam(), pattern);
    EXPECT_EQ(gNamedColors, nullptr);
    EXPECT_EQ(gGradientStore, nullptr);
    EXPECT_EQ(gPatternStore, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Stores, LibraryFileFaults, ::testing::ValuesIn(kSessions),
                         [](const ::testing::TestParamInfo<LibraryFileSession>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == ' ') c = '_';
                             return name;
                         });

}  // namespace
