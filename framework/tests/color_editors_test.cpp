// Colour editors and choosers: the sliders and fields of each panel follow
// each other, the model pop-up converts the colour and switches the panel
// (keeping it dimmed), SetColor picks the model, every change reaches the
// sample and goes on as 1600, the pick button's dialog, and the blind
// chooser of the colour window editing the current framable button.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/error_codes.h"
#include "core/tests/support/failure_testing.h"
#include "framework/controls/color_buttons.h"
#include "framework/controls/color_editors.h"
#include "framework/controls/dialog_items.h"
#include "framework/controls/number_fields.h"
#include "framework/controls/popup_view.h"
#include "framework/controls/slider.h"
#include "framework/tests/color_test_support.h"
#include "framework/tests/window_testing.h"
#include "framework/views/view_loader.h"

namespace color_editor_tests {

using color_testing::Find;
using window_testing::MakeLoggingView;
using window_testing::RLoggingView;
using window_testing::RWindowBed;

const char* const kChooserSource = R"(
    resource 'View' 810 {
        root = TColorChooser {
            identifier = 'CHSR'
            size = (180, 240)
            subviews = [
                RPopupView { identifier = 'MODL'  size = (20, 90)  command = 11  menu_id = 1720 },
                RView { identifier = 'CSTC'  location = (24, 0)  size = (90, 228) },
                TColorButton { identifier = 'SAMP'  location = (120, 0)  size = (20, 40) },
                RButton { identifier = 'PICK'  location = (120, 60)  size = (20, 72)  command = 7 },
            ]
        }
    }
    resource 'View' 800 {
        root = RWindow {
            identifier = 'PALT'
            size = (100, 200)
            subviews = [ TFramableColorButton { identifier = 'one '  location = (10, 10)  size = (20, 30) } ]
        }
    }
)";

class Choosers : public ::testing::Test {
protected:
    Choosers() {
        RegisterDialogItemUnit();
        bed.window->Show();
        window_testing::gLog = &log;
        parent = MakeLoggingView(bed.window, "prnt", {0, 0, 200, 300});
        chooser = dynamic_cast<TColorChooser*>(GetViewLoader().NewView(nullptr, parent, 810, {}, true));
        sample = chooser ? Find<TColorButton>(chooser, "SAMP") : nullptr;
    }
    ~Choosers() override { window_testing::gLog = nullptr; }
    std::size_t Sent(const char* line) {
        return static_cast<std::size_t>(std::count(log.begin(), log.end(), std::string("command prnt ") + line));
    }
    REditNumber* Field(const char* id) { return Find<REditNumber>(chooser, id); }
    TSlider* Slider(const char* id) { return Find<TSlider>(chooser, id); }
    std::uint16_t SampleComponent(int i) {
        std::uint16_t c[4] = {};
        if (sample->Color().IsCMYK()) sample->Color().GetCMYK16(&c[0], &c[1], &c[2], &c[3]);
        else sample->Color().GetRGB16(&c[0], &c[1], &c[2]);
        return c[i];
    }

    std::vector<std::string> log;
    RWindowBed bed;
    RTemporaryResourceFile file{color_testing::ColorControlResources() + kChooserSource};
    RLoggingView* parent = nullptr;
    TColorChooser* chooser = nullptr;
    TColorButton* sample = nullptr;
};

TEST_F(Choosers, TheChooserStartsOnTheRGBPanelWithItsSample) {
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->ModelPopup()->GetValue(), 1);
    EXPECT_NE(dynamic_cast<TRGBEditor*>(chooser->Editor()), nullptr);
    EXPECT_EQ(chooser->Target(), sample);
    // The grey of a new chooser is shown on the panel: 0x8000 and 128.
    EXPECT_EQ(Slider("G   ")->GetValue(), 0x8000);
    EXPECT_EQ(Field("GTXT")->GetValue(), 128);
    EXPECT_EQ(Slider("G   ")->StepSize(), 256);
}

TEST_F(Choosers, ARGBFieldMovesItsSliderAndTheColourReachesTheSample) {
    ASSERT_NE(chooser, nullptr);
    Field("GTXT")->SetValue(128, false);
    Slider("G   ")->SetValue(0, false);
    log.clear();
    Field("GTXT")->ProcessCommand(kCommandFieldCommitted, Field("GTXT"), nullptr);
    EXPECT_EQ(Slider("G   ")->GetValue(), 32768);
    // The panel's 1600 from the field goes on unapplied; the 1500 applies
    // the fields' colour to the sample, which announces it.
    EXPECT_EQ(Sent("1600 from GTXT"), 1u);
    EXPECT_EQ(Sent("1600 from SAMP"), 1u);
    EXPECT_EQ(Sent("1500 from GTXT"), 0u);
    EXPECT_EQ(SampleComponent(1), 32768);
    // The same value again moves nothing and announces nothing from the field.
    log.clear();
    Field("GTXT")->ProcessCommand(kCommandFieldCommitted, Field("GTXT"), nullptr);
    EXPECT_EQ(Sent("1600 from GTXT"), 0u);
}

TEST_F(Choosers, ASliderStepPutsItsValueIntoTheFieldAndAppliesIt) {
    ASSERT_NE(chooser, nullptr);
    REvent right;
    right.kind = REventKind::kKeyDown;
    right.character = 29;
    TSlider* red = Slider("R   ");
    const std::int32_t before = red->GetValue();
    log.clear();
    EXPECT_TRUE(red->ProcessKeyDown(right));
    EXPECT_EQ(red->GetValue(), before + 256);
    EXPECT_EQ(Field("RTXT")->GetValue(), (before + 256) / 256);
    EXPECT_EQ(SampleComponent(0), before + 256);
    EXPECT_EQ(Sent("1600 from R   "), 1u);
}

TEST_F(Choosers, TheModelPopupConvertsSwitchesThePanelAndKeepsItDimmed) {
    ASSERT_NE(chooser, nullptr);
    TColor red;
    red.SetRGB16(0xFFFF, 0, 0);
    chooser->SetColor(red, false, true);
    chooser->Editor()->SetDimmed(true, false, true);
    log.clear();
    RPopupView* popup = chooser->ModelPopup();
    popup->SetValue(2, false);
    chooser->ProcessCommand(11, popup, nullptr);
    auto* cmyk = dynamic_cast<TCMYKEditor*>(chooser->Editor());
    ASSERT_NE(cmyk, nullptr);
    EXPECT_TRUE(cmyk->IsDimmed());
    EXPECT_TRUE(Slider("K   ")->IsDimmed());
    EXPECT_EQ(Slider("R   "), nullptr);
    // Red in CMYK: magenta and yellow full, read back from the new sliders.
    EXPECT_TRUE(chooser->StoredColor().IsCMYK());
    EXPECT_EQ(Slider("M   ")->GetValue(), 65535);
    EXPECT_EQ(Field("MTXT")->GetValue(), 100);
    EXPECT_EQ(Slider("C   ")->StepSize(), 655);
    EXPECT_TRUE(sample->Color().IsCMYK());
    EXPECT_EQ(SampleComponent(1), 65535);
    EXPECT_GE(Sent("1600 from MODL"), 1u);
    // The K slider at 32767 shows 50.
    Slider("K   ")->SetValue(32767, false);
    Slider("K   ")->ProcessCommand(kCommandValueMoving, Slider("K   "), nullptr);
    EXPECT_EQ(Field("KTXT")->GetValue(), 50);
}

TEST_F(Choosers, SetColorOfACMYKColourSelectsItem2AndPanel1702) {
    ASSERT_NE(chooser, nullptr);
    TColor cmyk;
    cmyk.SetCMYK16(0x1000 * 655 / 0x1000, 0, 0x8000, 0x4000);
    chooser->SetColor(cmyk, true, false);
    EXPECT_EQ(chooser->ModelPopup()->GetValue(), 2);
    EXPECT_NE(dynamic_cast<TCMYKEditor*>(chooser->Editor()), nullptr);
    EXPECT_EQ(Slider("Y   ")->GetValue(), 0x8000);
    EXPECT_EQ(Field("YTXT")->GetValue(), 0x8000 / 655);
    // The colour given, not the one the old panel held, is kept and given to the sample.
    EXPECT_TRUE(chooser->StoredColor().IsCMYK());
    EXPECT_EQ(SampleComponent(2), 0x8000);
    EXPECT_EQ(SampleComponent(3), 0x4000);
    // And back to RGB.
    TColor rgb;
    rgb.SetRGB16(0, 0x4000, 0);
    chooser->SetColor(rgb, false, false);
    EXPECT_EQ(chooser->ModelPopup()->GetValue(), 1);
    EXPECT_EQ(Slider("G   ")->GetValue(), 0x4000);
}

TEST_F(Choosers, ThePickButtonOffersTheDialogAndACancelDoesNothing) {
    ASSERT_NE(chooser, nullptr);
    RView* pick = Find<RView>(chooser, "PICK");
    ASSERT_NE(pick, nullptr);
    bed.platform.colorDialog.answers = {RColorRGB16{0x1000, 0x2000, 0x3000}, std::nullopt};
    log.clear();
    chooser->ProcessCommand(kCommandPickColor, pick, nullptr);
    ASSERT_EQ(bed.platform.colorDialog.offered.size(), 1u);
    EXPECT_EQ(bed.platform.colorDialog.offered[0].green, 0x8000);
    EXPECT_EQ(SampleComponent(0), 0x1000);
    EXPECT_EQ(Slider("B   ")->GetValue(), 0x3000);
    EXPECT_EQ(Sent("1600 from PICK"), 1u);
    log.clear();
    chooser->ProcessCommand(kCommandPickColor, pick, nullptr);
    EXPECT_EQ(SampleComponent(0), 0x1000);
    EXPECT_EQ(Sent("1600 from PICK"), 0u);
    EXPECT_EQ(Sent("1600 from SAMP"), 0u);
}

// Without panel 1702 a switch to CMYK fails with -5 and frees the old panel;
// the chooser holds no panel then and takes an RGB colour again.
TEST(ChooserFailures, AMissingCMYKPanelFailsLeavingNoPanelBehind) {
    RegisterDialogItemUnit();
    RWindowBed bed;
    std::string resources = color_testing::ColorControlResources();
    resources.replace(resources.find("resource 'View' 1702"), 20, "resource 'View' 1792");
    RTemporaryResourceFile file{resources + kChooserSource};
    auto* chooser = dynamic_cast<TColorChooser*>(GetViewLoader().NewView(nullptr, bed.window, 810, {}, true));
    ASSERT_NE(chooser, nullptr);
    TColor cmyk;
    cmyk.SetCMYK16(0, 0, 0, 0x8000);
    EXPECT_EQ(RaisedBy([&] { chooser->SetColor(cmyk, true, true); }), kErrNilPointer);
    EXPECT_EQ(chooser->Editor(), nullptr);
    // Edits reach no freed panel.
    EXPECT_EQ(RaisedBy([&] { chooser->ProcessCommand(kCommandValueChanged, nullptr, nullptr); }), kNothingRaised);
    const std::uint64_t before = BlocksInUse();
    EXPECT_EQ(RaisedBy([&] { chooser->SwitchEditor(kCMYKModelItem, true); }), kErrNilPointer);
    EXPECT_EQ(BlocksInUse(), before);
    TColor rgb;
    rgb.SetRGB16(0, 0x4000, 0);
    EXPECT_EQ(RaisedBy([&] { chooser->SetColor(rgb, false, false); }), kNothingRaised);
    EXPECT_NE(dynamic_cast<TRGBEditor*>(chooser->Editor()), nullptr);
    EXPECT_EQ(Find<TSlider>(chooser, "G   ")->GetValue(), 0x4000);
}

TEST(ColorEditors, TheHSLEditorShowsNothingAndReadsRed) {
    THSLEditor editor;
    editor.ShowColor(TColor(TColor::kBlue), true);
    const TColor color = editor.ReadColor(true);
    std::uint16_t r = 0, g = 0, b = 0;
    color.GetRGB16(&r, &g, &b);
    EXPECT_EQ(r, 65535);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 0);
}

TEST_F(Choosers, TheBlindChooserEditsTheCurrentFramableButton) {
    auto* palette = dynamic_cast<RWindow*>(GetViewLoader().OpenWindow(800, nullptr));
    ASSERT_NE(palette, nullptr);
    auto* one = Find<TFramableColorButton>(palette, "one ");
    RColorWindow* window = RColorWindow::Current();
    ASSERT_TRUE(one && window);
    TBlindColorChooser* blind = window->Chooser();
    ASSERT_EQ(blind->Target(), one);
    // The button's colour shows in the window (red, the button's default).
    TSlider* red = Find<TSlider>(window, "R   ");
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->GetValue(), 65535);
    red->SetValue(0x2000, false);
    red->ProcessCommand(kCommandValueChanged, red, nullptr);
    std::uint16_t r = 0, g = 0, b = 0;
    one->Color().GetRGB16(&r, &g, &b);
    EXPECT_EQ(r, 0x2000);
    // A colour set on the button with a chooser update shows in the window.
    TColor green;
    green.SetRGB16(0, 0xFFFF, 0);
    one->SetColor(green, false, true);
    EXPECT_EQ(Find<TSlider>(window, "G   ")->GetValue(), 0xFFFF);
    delete palette;
    delete window;
}

}  // namespace color_editor_tests
