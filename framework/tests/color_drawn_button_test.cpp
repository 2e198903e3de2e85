// Drawn buttons: the face's bevel colours in every state, the title's place
// and fill, reading (the flat face, the icon's offset, the accelerator of a
// TEXT subview), the keys that press the button, and the grayable view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/controls/drawn_button.h"
#include "framework/platform/look_and_feel.h"
#include "framework/tests/resource_fixture.h"
#include "framework/tests/window_testing.h"
#include "framework/views/view_loader.h"

namespace drawn_button_tests {

using window_testing::MakeLoggingView;
using window_testing::RLoggingView;
using window_testing::RWindowBed;

// Bevel colours that tell the four apart in the port's log.
void DistinctBevelColors() {
    RLookAndFeel& look = LookAndFeel();
    look.bevelHighlight = {0x1111, 0x1111, 0x1111};
    look.bevelShadow = {0x2222, 0x2222, 0x2222};
    look.bevelDarkShadow = {0x3333, 0x3333, 0x3333};
    look.bevelLight = {0x4444, 0x4444, 0x4444};
    look.buttonFace = {0xC0C0, 0xC0C0, 0xC0C0};
    look.buttonText = {0x0101, 0x0202, 0x0303};
    look.disabledText = {0x8080, 0x8080, 0x8080};
}

// The bevel numbers of the SetPen lines of a log (1 to 4), in order.
std::string PenSequence(const std::vector<std::string>& log) {
    std::string out;
    for (const std::string& line : log) {
        if (line.rfind("SetPen 4 0 1 ", 0) != 0) continue;
        out += line.substr(13, 1);
    }
    return out;
}

std::vector<std::string> LinesStarting(const std::vector<std::string>& log, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& line : log)
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}

class DrawnButtons : public ::testing::Test {
protected:
    DrawnButtons() {
        DistinctBevelColors();
        bed.window->Show();
        window_testing::gLog = &log;
        parent = MakeLoggingView(bed.window, "prnt", {0, 0, 200, 300});
        button = new TNonPlatformButton;
        button->SetIdentifier(RFourCharCode(FourCharCode("butn")));
        button->InitNonPlatformButton(parent, {10, 20}, {20, 60}, kSizeKept, kSizeKept, RString31("&Go"));
        button->SetCommandNumber(77);
    }
    ~DrawnButtons() override {
        window_testing::gLog = nullptr;
        InitLookAndFeel();
    }
    std::vector<std::string>& PortLog() { return bed.Native()->port.log; }

    std::vector<std::string> log;
    RWindowBed bed;
    RLoggingView* parent = nullptr;
    TNonPlatformButton* button = nullptr;
};

TEST_F(DrawnButtons, TheFaceDrawsItsBevelColoursInTheOrderOfEachState) {
    struct Case {
        bool raised;
        bool pressed;
        bool framed;
        const char* pens;   // the bevel numbers of the lines, outer line first
        std::size_t lines;  // DrawLine calls: the edges, then the bevel's
    };
    // DrawBevel draws its colours c1 c1 c4 c4, then (two lines) c3 c3 c2 c2:
    // the orders 1 4 2 3, 3 2 4 1 and 2 3 4 1 show as below.
    const Case cases[] = {
        {true, false, false, "11332244", 2 + 8},  {true, true, false, "33114422", 2 + 8},
        {false, false, false, "1133", 2 + 4},     {false, true, false, "2211", 2 + 4},
        {true, false, true, "11332244", 4 + 8},   {false, true, true, "2211", 4 + 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.raised) + std::to_string(c.pressed) + std::to_string(c.framed));
        button->SetRaisedFace(c.raised);
        button->SetFramed(c.framed);
        RTestPort port;
        button->DrawFace(port, {10, 20, 30, 80}, c.pressed);
        EXPECT_EQ(port.log.front(), "ResetPen");
        EXPECT_EQ(PenSequence(port.log), c.pens);
        const std::vector<std::string> lines = LinesStarting(port.log, "DrawLine");
        ASSERT_EQ(lines.size(), c.lines);
        // The edges in the reset pen: bottom and right, then top and left.
        EXPECT_EQ(lines[0], "DrawLine 21 29 79 29");
        EXPECT_EQ(lines[1], "DrawLine 79 11 79 29");
        if (c.framed) {
            EXPECT_EQ(lines[2], "DrawLine 21 10 79 10");
            EXPECT_EQ(lines[3], "DrawLine 20 11 20 29");
        }
        // The bevel lies inside the edges: its top line from (21, 11).
        EXPECT_EQ(lines[c.framed ? 4 : 2], "DrawLine 21 11 78 11");
    }
}

TEST_F(DrawnButtons, ContentDrawsTheFaceThenTheTitleInItsPlaceAndColour) {
    struct Case {
        bool raised;
        bool dimmed;
        const char* fill;
        RColorRGB16 color;
    };
    // The button draws in its own port coordinates, its extent {0, 0, 20, 60};
    // the title rectangle starts 1 in.
    const Case cases[] = {
        {true, false, "FillRectColor 3 3 17 57 c0c0 c0c0 c0c0", {0x0101, 0x0202, 0x0303}},
        {false, true, "FillRectColor 3 3 18 58 c0c0 c0c0 c0c0", {0x8080, 0x8080, 0x8080}},
    };
    for (const Case& c : cases) {
        button->SetRaisedFace(c.raised);
        button->SetDimmed(c.dimmed, false, false);
        PortLog().clear();
        button->DrawNow();
        EXPECT_EQ(PenSequence(PortLog()), c.raised ? "11332244" : "1133");
        ASSERT_EQ(LinesStarting(PortLog(), "FillRectColor").size(), 1u);
        EXPECT_EQ(LinesStarting(PortLog(), "FillRectColor")[0], c.fill);
        // The title's colour is the port's text colour when it is drawn.
        const RColorRGB16& shown = bed.Native()->port.ForeColor();
        EXPECT_TRUE(shown.red == c.color.red && shown.green == c.color.green && shown.blue == c.color.blue);
        ASSERT_EQ(LinesStarting(PortLog(), "DrawTextInRect").size(), 1u);
        EXPECT_EQ(LinesStarting(PortLog(), "DrawTextInRect")[0], "DrawTextInRect 1 1 20 60 \"&Go\" 1 10");
    }
    // No title: the face alone.
    button->SetTitle(RString31(""));
    PortLog().clear();
    button->DrawNow();
    EXPECT_TRUE(LinesStarting(PortLog(), "DrawTextInRect").empty());
    EXPECT_TRUE(LinesStarting(PortLog(), "FillRectColor").empty());
}

TEST_F(DrawnButtons, TheHiliteDrawsThePressedFace) {
    button->SetHilite(true, false);
    PortLog().clear();
    button->DrawHilite();
    EXPECT_EQ(PenSequence(PortLog()), "33114422");
}

TEST_F(DrawnButtons, SpaceReturnAndEnterSendTheCommandOnceAndOtherKeysDoNot) {
    for (std::uint16_t key : {32, 13, 3, int('a')}) {
        log.clear();
        REvent event;
        event.kind = REventKind::kKeyDown;
        event.character = key;
        const bool handled = button->ProcessKeyDown(event);
        const bool presses = key != 'a';
        EXPECT_TRUE(handled || !presses) << key;
        std::size_t sent = 0;
        for (const std::string& line : log) sent += line == "command prnt 77 from butn";
        EXPECT_EQ(sent, presses ? 1u : 0u) << key;
    }
}

TEST_F(DrawnButtons, BecomingAndResigningTheTargetRedrawsTheButton) {
    PortLog().clear();
    button->BecameTarget();
    EXPECT_EQ(LinesStarting(PortLog(), "DrawTextInRect").size(), 1u);
    PortLog().clear();
    button->ResignedTarget();
    EXPECT_EQ(LinesStarting(PortLog(), "DrawTextInRect").size(), 1u);
}

const char* const kButtonSource = R"(
    resource 'STR#' 700 { strings = [ "&Apply", "Plain" ] }
    resource 'STR#' 701 { strings = [ "&Tab" ] }
    resource 'View' 700 {
        root = TGrayableView {
            identifier = 'gray'  size = (100, 200)
            subviews = [
                TNonPlatformButton {
                    identifier = 'flat'  size = (20, 80)  user_long = 1  title_list = 700
                    subviews = [ RView { identifier = 'icon'  location = (2, 4)  size = (16, 20) } ]
                },
                TNonPlatformButton {
                    identifier = 'rais'  location = (30, 0)  size = (20, 80)  user_long = 2  title_list = 700
                    title_index = 2
                    subviews = [ RStaticText { identifier = 'TEXT'  size = (16, 60)  title_list = 701 } ]
                },
            ]
        }
    }
)";

TEST(DrawnButtonReading, TheFlatFaceTheIconOffsetAndTheTextSubviewsAccelerator) {
    RTestPlatform platform;
    RApplication application;
    RTemporaryResourceFile file{kButtonSource};
    RegisterDrawerClasses();
    RView* root = GetViewLoader().NewView(nullptr, nullptr, 700, {}, true);
    ASSERT_NE(root, nullptr);
    EXPECT_NE(dynamic_cast<TGrayableView*>(root), nullptr);
    auto* flat = dynamic_cast<TNonPlatformButton*>(root->FindViewById(RFourCharCode(FourCharCode("flat"))));
    auto* raised = dynamic_cast<TNonPlatformButton*>(root->FindViewById(RFourCharCode(FourCharCode("rais"))));
    ASSERT_TRUE(flat && raised);
    EXPECT_FALSE(flat->HasRaisedFace());
    EXPECT_TRUE(raised->HasRaisedFace());
    EXPECT_STREQ(flat->Title().CStr(), "&Apply");
    EXPECT_EQ(flat->Accelerator(), 'A');
    // An icon 20 wide at left 4: the title starts at 26.
    EXPECT_EQ(flat->TitleLeft(), 26);
    EXPECT_EQ(raised->TitleLeft(), 1);
    EXPECT_EQ(raised->TitleTop(), 1);
    // The TEXT subview hands its letter to the button.
    auto* text = dynamic_cast<RControl*>(raised->FindViewById(RFourCharCode(FourCharCode("TEXT"))));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(raised->Accelerator(), 'T');
    EXPECT_EQ(text->Accelerator(), 0);
    EXPECT_TRUE(flat->WantsFocus());
    EXPECT_FALSE(flat->ClipsToVisible());
    delete root;
}

}  // namespace drawn_button_tests
