// The image module's controls read from a View resource and driven through
// the test platform's mouse and keys: the deferred slider's one 1600, the edit
// field's 1501 for each change, and the 3D unit field's slots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error_codes.h"
#include "core/tests/support/failure_testing.h"
#include "framework/platform/look_and_feel.h"
#include "framework/tests/resource_fixture.h"
#include "framework/tests/window_testing.h"
#include "framework/views/view_loader.h"
#include "imaging/controls/image_controls.h"

namespace image_controls_test {

using window_testing::MakeLoggingView;
using window_testing::RLoggingView;
using window_testing::RWindowBed;

// Unit 3's factor is 2.5 (0x40200000), so the id read is visible.
const std::string kControlsSource = window_testing::kValidationAlertSource + R"(
    class TDifferedSlider : TSlider {}
    class TVEditText : REditText {}
    class T3DUnitNumberText : TFixedNumberText {}
    type 'ME3D' { u32 factor_bits }
    resource 'ME3D' 0 { factor_bits = 0x3F800000 }
    resource 'ME3D' 1 { factor_bits = 0x42900000 }
    resource 'ME3D' 2 { factor_bits = 0x40200000 }
    resource 'CMNU' 1801 { menu_id = 119  title = "3D"  items = [ { text = "a" }, { text = "b" }, { text = "c" } ] }
    resource 'STR#' 1800 { strings = [ "Units" ] }
    resource 'View' 700 {
        root = RView {
            size = (200, 300)
            subviews = [
                TDifferedSlider { identifier = 'dsld'  size = (18, 200)  value = 50  maximum = 100 },
                TVEditText { identifier = 'vedt'  location = (40, 0)  size = (30, 80) },
                T3DUnitNumberText { identifier = '3dun'  location = (80, 0)  size = (20, 150) },
            ]
        }
    }
)";

class ImageControls : public ::testing::Test {
protected:
    ImageControls() {
        bed.window->Show();
        RegisterControlUnit();
        window_testing::gLog = &log;
        parent = MakeLoggingView(bed.window, "prnt", {10, 20, 210, 320});
        root = GetViewLoader().NewView(nullptr, parent, 700, {}, true);
    }
    ~ImageControls() override {
        window_testing::gLog = nullptr;
        InitLookAndFeel();
    }
    template <class T>
    T* Find(const char (&id)[5]) {
        return root ? dynamic_cast<T*>(root->FindViewById(RFourCharCode(FourCharCode(id)))) : nullptr;
    }
    // The commands 1501, 1600 and 1601 that reached the parent.
    std::vector<std::string> Sent() {
        std::vector<std::string> out;
        for (const std::string& line : log)
            for (const char* number : {"1501", "1600", "1601"})
                if (line.rfind(std::string("command prnt ") + number, 0) == 0) out.push_back(line.substr(13));
        return out;
    }
    // A press on the thumb, the mouse then at each port column, released.
    void Drag(TSlider* slider, RPoint16 click, const std::vector<std::int16_t>& path) {
        RRect frame;
        slider->GetFrameRect(frame);
        const RPoint origin = parent->LocalToWindow({frame.top, frame.left});
        bed.platform.mouseScript.clear();
        for (std::int16_t h : path)
            bed.platform.mouseScript.push_back({static_cast<std::int16_t>(origin.h + h),
                                                static_cast<std::int16_t>(origin.v + click.v)});
        bed.platform.buttonScript.assign(path.size(), true);
        bed.platform.buttonScript.push_back(false);
        REvent event;
        event.clickCount = 1;
        slider->ClickHook(slider->PortToLocal(click), &event, {});
    }

    std::vector<std::string> log;
    RWindowBed bed;
    RTemporaryResourceFile file{kControlsSource};
    RLoggingView* parent = nullptr;
    RView* root = nullptr;
};

TEST_F(ImageControls, TheDeferredSliderSendsOne1600WhereTheDragEnds) {
    auto* slider = Find<TDifferedSlider>("dsld");
    ASSERT_NE(slider, nullptr);
    EXPECT_TRUE(slider->IsDeferred());
    // Track 3..197: the thumb of 50 lies at 100; five values on the way.
    Drag(slider, {100, 9}, {102, 104, 106, 108, 110});
    EXPECT_EQ(slider->GetValue(), 55);
    EXPECT_EQ(Sent(), std::vector<std::string>{"1600 from dsld"});
    // Away and back to the start (50, whose thumb lies exactly at 100):
    // nothing changed, nothing sent.
    slider->SetValue(50, false);
    log.clear();
    Drag(slider, {100, 9}, {120, 140, 100});
    EXPECT_EQ(slider->GetValue(), 50);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(ImageControls, TheEditFieldHearsEachChangeOnce) {
    auto* field = Find<TVEditText>("vedt");
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->MakeTarget());
    auto Key = [&](std::uint16_t character) {
        REvent key;
        key.kind = REventKind::kKeyDown;
        key.character = character;
        field->ProcessKeyDown(key);
    };
    Key('a');
    EXPECT_EQ(Sent(), std::vector<std::string>{"1501 from vedt"});
    // A key that changes nothing (a backspace at the start) sends nothing.
    log.clear();
    field->SetSelection(0, 0, false);
    Key(8);
    EXPECT_TRUE(Sent().empty());
    // An Edit command that changes the text counts too (after the
    // framework's own 1600).
    field->SetSelection(0, 1, false);
    EXPECT_TRUE(field->ProcessMenuCommand(kCommandClear));
    RHeapString text;
    field->GetText(text);
    EXPECT_STREQ(text.CStr(), "");
    EXPECT_EQ(Sent(), (std::vector<std::string>{"1600 from vedt", "1501 from vedt"}));
}

TEST_F(ImageControls, TheThreeDUnitFieldReadsItsOwnUnits) {
    auto* field = Find<T3DUnitNumberText>("3dun");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->UnitsMenuId(), 1801);
    EXPECT_EQ(field->UnitResourceType(), FourCharCode("ME3D"));
    EXPECT_EQ(field->PopupWidth(), 50);
    EXPECT_EQ(field->StepAmount(true), 0x4000);
    EXPECT_EQ(field->StepAmount(false), -0x4000);
    // Unit n reads ME3D n - 1; unit 0 is the current unit (1).
    EXPECT_DOUBLE_EQ(field->UnitFactor(3), 2.5);
    EXPECT_DOUBLE_EQ(field->UnitFactor(2), 72.0);
    EXPECT_DOUBLE_EQ(field->UnitFactor(0), 1.0);
    SetCurrent3DUnit(3);
    EXPECT_DOUBLE_EQ(field->UnitFactor(0), 2.5);
    SetCurrent3DUnit(1);
    EXPECT_EQ(RaisedBy([&] { field->UnitFactor(9); }), kErrNilPointer);
}

}  // namespace image_controls_test
