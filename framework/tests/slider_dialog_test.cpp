// The slider's value dialog (View 1703) and the colour-control unit's
// register-all step with the slider thumb's icon suite.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/error_codes.h"
#include "core/tests/support/failure_testing.h"
#include "framework/controls/color_controls.h"
#include "framework/controls/dialog_items.h"
#include "framework/controls/number_fields.h"
#include "framework/controls/slider.h"
#include "framework/platform/icon_suites.h"
#include "framework/tests/color_test_support.h"
#include "framework/tests/window_testing.h"
#include "framework/views/view_loader.h"
#include "framework/windows/dialogs.h"

namespace slider_dialog_tests {

using color_testing::Find;
using window_testing::RWindowBed;

const char* const kDialogSliders = R"(
    resource 'STR#' 720 { strings = [ "Size ~ pt", "Opacity *" ] }
    resource 'View' 720 {
        root = RView {
            size = (100, 300)
            subviews = [
                TSlider { identifier = 'size'  size = (18, 200)  title_list = 720  value = 12  minimum = 4  maximum = 72 },
                TSlider { identifier = 'opac'  location = (20, 0)  size = (18, 200)  title_list = 720
                          title_index = 2  value = 0x8000  maximum = 0x10000 },
            ]
        }
    }
)";

// Performed inside the dialog's modal run: notes what the dialog shows,
// types a value and ends the dialog with OK or Cancel.
class RAnswerValueDialog final : public RCommand {
public:
    RAnswerValueDialog(RTestPlatform& platform, RFixed typed, bool ok, std::vector<std::string>& seen)
        : RCommand(0, nullptr, false, false, nullptr), platform_(platform), typed_(typed), ok_(ok), seen_(seen) {}
    void Perform() override {
        RWindow& dialog = platform_.nativeWindows.back()->window;
        auto* field = Find<TFixedNumberText>(&dialog, "VALU");
        auto* low = Find<RStaticText>(&dialog, "MINV");
        auto* high = Find<RStaticText>(&dialog, "MAXV");
        if (!field || !low || !high) return;
        seen_.push_back(std::to_string(field->GetFixedValue().value));
        seen_.push_back(low->StoredText().CStr());
        seen_.push_back(high->StoredText().CStr());
        field->SetFixedValue(typed_, false);
        dialog.DialogBehavior()->Dismiss(RFourCharCode(ok_ ? kOkButtonIdentifier : kCancelButtonIdentifier), false);
    }

private:
    RTestPlatform& platform_;
    RFixed typed_;
    bool ok_;
    std::vector<std::string>& seen_;
};

class SliderDialogs : public ::testing::Test {
protected:
    SliderDialogs() {
        RegisterDialogItemUnit();
        bed.window->Show();
        root = GetViewLoader().NewView(nullptr, bed.window, 720, {}, true);
    }
    void DoubleClick(TSlider* slider) {
        REvent event;
        event.clickCount = 2;
        slider->ClickHook({5, 5}, &event, {});
    }

    RWindowBed bed;
    RTemporaryResourceFile file{color_testing::ColorControlResources() + kDialogSliders};
    RView* root = nullptr;
    std::vector<std::string> seen;
};

TEST_F(SliderDialogs, TheDialogShowsTheValueInItsScaleAndOKSetsIt) {
    auto* size = Find<TSlider>(root, "size");
    ASSERT_NE(size, nullptr);
    const std::int32_t windows = bed.platform.windowsDeleted;
    bed.application.QueueCommand(new RAnswerValueDialog(bed.platform, RFixed(30 << 16), true, seen));
    DoubleClick(size);
    ASSERT_EQ(seen.size(), 3u);
    // The whole value 12 shows as 12.0; the limits in the title's form.
    EXPECT_EQ(seen[0], std::to_string(12 << 16));
    EXPECT_EQ(seen[1], "Size 4 pt");
    EXPECT_EQ(seen[2], "Size 72 pt");
    EXPECT_EQ(size->GetValue(), 30);
    // The dialog is closed (it disposes of itself).
    EXPECT_EQ(bed.platform.windowsDeleted, windows + 1);

    // A percentage slider shows 0.5 as 50 and takes 25 back as 0.25; Cancel keeps the value.
    auto* opacity = Find<TSlider>(root, "opac");
    seen.clear();
    bed.application.QueueCommand(new RAnswerValueDialog(bed.platform, RFixed(25 << 16), true, seen));
    DoubleClick(opacity);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], std::to_string(50 << 16));
    EXPECT_EQ(seen[2], "Opacity 100");
    EXPECT_EQ(opacity->GetValue(), 0x4000);
    seen.clear();
    bed.application.QueueCommand(new RAnswerValueDialog(bed.platform, RFixed(75 << 16), false, seen));
    DoubleClick(opacity);
    EXPECT_EQ(opacity->GetValue(), 0x4000);
}

TEST(SliderDialogFailures, ADialogWithoutItsValueFieldOrWindowFailsAndLeavesNothing) {
    const std::string program = color_testing::ColorControlResources();
    struct Case {
        const char* what;
        std::string source;
    };
    // The program's dialog with its value field renamed, and a View 1703 that is no window.
    std::string renamed = program;
    renamed.replace(renamed.find("identifier = 'VALU'"), 19, "identifier = 'XXXX'");
    std::string noWindow = program;
    noWindow.replace(noWindow.find("resource 'View' 1703"), 20, "resource 'View' 1793");
    noWindow += "resource 'View' 1703 { root = RView { size = (20, 20) } }\n";
    const Case cases[] = {{"no VALU", renamed}, {"no window", noWindow}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RWindowBed bed;
        RegisterDialogItemUnit();
        bed.window->Show();
        RTemporaryResourceFile file{c.source + kDialogSliders};
        RView* root = GetViewLoader().NewView(nullptr, bed.window, 720, {}, true);
        auto* size = Find<TSlider>(root, "size");
        ASSERT_NE(size, nullptr);
        REvent event;
        event.clickCount = 2;
        EXPECT_EQ(RaisedBy([&] { size->ClickHook({5, 5}, &event, {}); }), kErrNilPointer);
        const std::uint64_t before = BlocksInUse();
        EXPECT_EQ(RaisedBy([&] { size->ClickHook({5, 5}, &event, {}); }), kErrNilPointer);
        EXPECT_EQ(BlocksInUse(), before);
        EXPECT_EQ(size->GetValue(), 12);
    }
}

// ---- The register-all step ------------------------------------------------------------------

TEST(ColorControlUnit, EveryClassIsRegisteredAndTheThumbLoadsWhenTheCacheExists) {
    RTestPlatform platform;
    RApplication application;
    // The program's resources: the thumb and the colours icons are tinted through.
    RProgramResourceFile file;
    DeleteSharedIconCache();
    SetSliderThumbIconSuite(0);
    // Without the icon cache the thumb suite stays empty and no cache is made.
    EXPECT_EQ(RaisedBy([] { RegisterColorControlClasses(); }), kNothingRaised);
    EXPECT_EQ(SliderThumbIconSuite(), 0);
    EXPECT_FALSE(HasSharedIconCache());
    // The unit's classes, by name, none with a signature of its own.
    for (const char* name : {"TNonPlatformButton", "TGrayableView", "TColorButton", "TFramableColorButton",
                             "RColorWindow", "TColorChooser", "TBlindColorChooser", "TRGBEditor", "TCMYKEditor",
                             "THSLEditor", "TSlider", "TLogSlider", "TOldLogSlider", "TVNumberText",
                             "TFixedNumberText", "TUnitNumberText", "TEditTextReturnBehavior"}) {
        std::unique_ptr<RObject> object(NewObjectByClassName(name));
        EXPECT_NE(object, nullptr) << name;
    }
    // With the cache: suite 1700 with the three looks the sliders draw.
    RIconSuiteCache& cache = GetSharedIconCache();
    RegisterColorControlClasses();
    ASSERT_NE(SliderThumbIconSuite(), 0);
    const RIconSuite* suite = cache.Suite(SliderThumbIconSuite());
    ASSERT_NE(suite, nullptr);
    EXPECT_EQ(SliderThumbIconSuite() & 0xFFFF, 1700);
    EXPECT_EQ(suite->loaded & (kIconOnButton | kIconSelectedOnButton | kIconDisabledOnButton),
              kIconOnButton | kIconSelectedOnButton | kIconDisabledOnButton);
    SetSliderThumbIconSuite(0);
    DeleteSharedIconCache();
}

}  // namespace slider_dialog_tests

namespace slider_dialog_tests {

// The slider's thumb is the look of suite 1700 that its state asks for: 8,
// 16 while the keyboard target, 32 while blank; dimmed, none.
TEST(SliderThumbs, TheThumbShowsTheLookOfTheSlidersState) {
    RWindowBed bed;
    RProgramResourceFile file;
    DeleteSharedIconCache();
    GetSharedIconCache();
    RegisterColorControlClasses();
    bed.window->Show();
    auto* slider = new TSlider;
    slider->Initialize(bed.window, {10, 10}, {18, 200}, kSizeKept, kSizeKept, kNoTextList, 0);
    slider->AfterTreeRead(nullptr);
    slider->SetRange(0, 100);
    slider->SetValue(50, false);
    const RIconSuite* suite = GetSharedIconCache().Suite(SliderThumbIconSuite());
    ASSERT_NE(suite, nullptr);
    auto* strip = dynamic_cast<RTestImage*>(&GetSharedIconCache().Strip());
    ASSERT_NE(strip, nullptr);
    // Every pixel of the thumb against the look's cell in the cache's strip.
    auto showsLook = [&](int lookIndex) {
        auto* drawn = dynamic_cast<RTestImage*>(ROffscreenDrawing::SharedImage());
        if (!drawn) return false;
        const RRect16 thumb = slider->ThumbRect();
        const RRect16 extent = slider->PortExtentRect();
        const RRect16& cell = suite->cells[lookIndex];
        for (int v = 0; v < 12; ++v)
            for (int h = 0; h < 6; ++h) {
                const RColorRGB16 a = drawn->ColorAt(thumb.left - extent.left + h, thumb.top - extent.top + v);
                const RColorRGB16 b = strip->ColorAt(cell.left + h, cell.top + v);
                if (a.red != b.red || a.green != b.green || a.blue != b.blue) return false;
            }
        return true;
    };
    slider->DrawNow();
    EXPECT_TRUE(showsLook(3));
    bed.application.SetTarget(slider);
    slider->DrawNow();
    EXPECT_TRUE(showsLook(4));
    EXPECT_FALSE(showsLook(3));
    bed.application.SetTarget(&bed.application);
    slider->SetBlank(true, false);
    slider->DrawNow();
    EXPECT_TRUE(showsLook(5));
    EXPECT_FALSE(showsLook(3));
    SetSliderThumbIconSuite(0);
    DeleteSharedIconCache();
}

}  // namespace slider_dialog_tests
