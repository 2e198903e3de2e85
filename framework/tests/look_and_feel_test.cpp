// The look-and-feel defaults, the modifier queries and the bevel frames.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "framework/platform/bevels.h"
#include "framework/platform/look_and_feel.h"
#include "framework/tests/support/test_platform.h"

namespace {

// Checks that InitLookAndFeel puts back the defaults, that the modifier queries each read their
// own bit, and that the frame routines draw the right lines in the right colours and order. For
// the frames, the fixture gives the four bevel colours red values 1 to 4, the test port logs the
// drawing calls, Lines() shortens that log to text, and Bevel() builds the expected text from
// fixed edge strings. LookAndFeel() is one shared record, so the fixture initialises it again
// after each of its tests.
TEST(LookAndFeel, PortableDefaults) {
    LookAndFeel().threeD = 1;
    LookAndFeel().buttonWidth = 80;
    InitLookAndFeel();
    const RLookAndFeel& look = LookAndFeel();
    EXPECT_EQ(look.threeD, 0);
    EXPECT_EQ(look.buttonRowPlacement, 2u);
    EXPECT_EQ(look.buttonRowViewBase, 510);
    EXPECT_EQ(look.buttonWidth, 64);
    EXPECT_EQ(look.buttonHeight, 20);
    EXPECT_EQ(look.scrollBarWidth, 16);
    EXPECT_EQ(look.saveChangesAlertId, 131);
    EXPECT_EQ(look.listRowIconBase, 600);
    EXPECT_EQ(look.movieOption, 1);
    EXPECT_EQ(look.menu.red & look.menu.green & look.menu.blue, 0xFFFF);
    EXPECT_STREQ(look.systemTextStyle.FontName(), "A");
    EXPECT_EQ(look.systemTextStyle.Size(), 12);
    EXPECT_STREQ(gPortableSystemTextStyle.FontName(), "A");
    EXPECT_STREQ(gPlatformSystemTextStyle.FontName(), "");
    EXPECT_EQ(gPlatformSystemTextStyle.Size(), 12);
}

TEST(LookAndFeel, ModifierQueries) {
    RTestPlatform platform;
    // Bit value 1 is control, 4 is alt and 8 is shift. The 0xFFFF row shows that a query still
    // answers true when other bits are set too.
    const struct {
        std::uint16_t keys;
        bool control, alt, shift;
    } cases[] = {{0, false, false, false}, {1, true, false, false}, {4, false, true, false},
                 {8, false, false, true}, {0xFFFF, true, true, true}};
    for (const auto& c : cases) {
        platform.modifierKeys = c.keys;
        EXPECT_EQ(IsControlKeyDown(), c.control) << c.keys;
        EXPECT_EQ(IsAltKeyDown(), c.alt) << c.keys;
        EXPECT_EQ(IsShiftKeyDown(), c.shift) << c.keys;
        EXPECT_FALSE(IsModifierBit2Down()) << c.keys;  // never set, whatever is held
    }
}

// The port's log as lines "<colour> from-h from-v to-h to-v": H highlight,
// S shadow, D dark shadow, L light, K black (a reset pen); "K outline t l b r".
std::string Lines(const std::vector<std::string>& log) {
    std::string out;
    // The pen colour carries over from one log line to the next; '?' marks a line drawn before any
    // pen was set.
    char colour = '?';
    for (const std::string& line : log) {
        std::istringstream in(line);
        std::string op;
        in >> op;
        if (op == "SetPen") {
            int mode, style, width;
            std::string red;
            in >> mode >> style >> width >> red;
            // The red value, read as hexadecimal, is the index: 0 gives K, 1 H, 2 S, 3 D and 4 L.
            // A red above 4 has no letter, so tests that use Lines() must stay within that range.
            colour = "KHSDL"[std::stoi(red, nullptr, 16)];
        } else if (op == "ResetPen") {
            colour = 'K';
        } else {
            std::string rest;
            // The rest of the line keeps its leading space, which is why the edge constants below
            // begin with one.
            std::getline(in, rest);
            if (!out.empty()) out += '|';
            out += colour;
            out += op == "OutlineRect" ? " outline" + rest : rest;
        }
    }
    return out;
}

// The lines of a bevel on (10, 20, 30, 60) in drawing order: the outer top,
// left, bottom and right edges, then the inner bottom, right, top and left.
const char* const kOuterTop = " 20 10 59 10";
const char* const kOuterLeft = " 20 10 20 29";
// Bottom and right are exclusive: the rectangle ends at 30 and 60, so these edges lie on row 29
// and column 59.
const char* const kOuterBottom = " 20 29 60 29";
const char* const kOuterRight = " 59 10 59 30";
// The inner edges lie one pixel further in, on row 28 and column 58 here.
const char* const kInnerBottom = " 21 28 59 28";
const char* const kInnerRight = " 58 11 58 29";
const char* const kInnerTop = " 21 11 58 11";
const char* const kInnerLeft = " 21 11 21 28";

// The expected lines from the colours c1 c2 c3 c4 (an open top leaves out both top edges).
std::string Bevel(const char* colours, bool twoLines, bool openTop = false) {
    auto line = [](char c, const char* where) { return std::string(1, c) + where; };
    std::vector<std::string> lines;
    // The colours do not follow drawing order: index 0 is the outer top and left, 3 the outer
    // bottom and right, 2 the inner bottom and right, 1 the inner top and left. "SDLH" thus draws
    // S, S, H, H, L, L, D, D.
    if (!openTop) lines.push_back(line(colours[0], kOuterTop));
    lines.push_back(line(colours[0], kOuterLeft));
    lines.push_back(line(colours[3], kOuterBottom));
    lines.push_back(line(colours[3], kOuterRight));
    if (twoLines) {
        lines.push_back(line(colours[2], kInnerBottom));
        lines.push_back(line(colours[2], kInnerRight));
        if (!openTop) lines.push_back(line(colours[1], kInnerTop));
        lines.push_back(line(colours[1], kInnerLeft));
    }
    std::string out;
    for (const std::string& l : lines)
        out += (out.empty() ? "" : "|") + l;
    return out;
}

// Gives each bevel colour its own red value so that Lines() can tell them apart. The colours are
// set after InitLookAndFeel, which would otherwise overwrite them.
class BevelFrames : public ::testing::Test {
protected:
    void SetUp() override {
        InitLookAndFeel();
        RLookAndFeel& look = LookAndFeel();
        look.bevelHighlight = RColorRGB16{1, 0, 0};
        look.bevelShadow = RColorRGB16{2, 0, 0};
        look.bevelDarkShadow = RColorRGB16{3, 0, 0};
        look.bevelLight = RColorRGB16{4, 0, 0};
    }
    void TearDown() override { InitLookAndFeel(); }
};

using RBevelFrameFn = void (*)(RPort&, const RRect16&);

TEST_F(BevelFrames, LineListsInTheThreeDAndTheFlatLook) {
    const std::string outline = "K outline 10 20 30 60";
    // The flat tab has no top line, and its lines run on 30 and 60 themselves, not one pixel
    // inside as a bevel's do.
    const std::string flatTab = "K 20 10 20 30|K 20 30 60 30|K 60 30 60 10";
    // The first five frames expect the same lines in both looks; only the last four change when
    // threeD is 0. The lambdas fix the extra bool argument so that each entry fits the plain
    // function pointer.
    const struct {
        const char* name;
        RBevelFrameFn draw;
        std::string threeD;
        std::string flat;
    } cases[] = {
        {"sunken single", [](RPort& p, const RRect16& r) { DrawSunkenFrame(p, r, false); }, Bevel("SDLH", false),
         Bevel("SDLH", false)},
        {"sunken double", [](RPort& p, const RRect16& r) { DrawSunkenFrame(p, r, true); }, Bevel("SDLH", true),
         Bevel("SDLH", true)},
        {"raised", [](RPort& p, const RRect16& r) { DrawRaisedFrame(p, r, true); }, Bevel("HLSD", true),
         Bevel("HLSD", true)},
        {"deep sunken", DrawDeepSunkenFrame, Bevel("DSLH", true), Bevel("DSLH", true)},
        {"double raised", DrawDoubleRaisedFrame, Bevel("HLSD", true), Bevel("HLSD", true)},
        {"field", DrawFieldFrame, Bevel("SDLH", true), outline},
        {"etched", DrawEtchedFrame, Bevel("SHSH", true), outline},
        {"thin sunken", DrawThinSunkenFrame, Bevel("SSHH", false), outline},
        {"tab", DrawTabFrame, Bevel("HLSD", true, true), flatTab},
    };
    const RRect16 rect{10, 20, 30, 60};
    for (const auto& c : cases) {
        for (bool threeD : {true, false}) {
            LookAndFeel().threeD = threeD ? 1 : 0;
            RTestPort port;
            c.draw(port, rect);
            EXPECT_EQ(Lines(port.log), threeD ? c.threeD : c.flat) << c.name << (threeD ? " (3D)" : " (flat)");
        }
    }
}

TEST_F(BevelFrames, DrawBevelTakesTheCallersColoursAndATinyRectangle) {
    RTestPort port;
    DrawBevel(port, RRect16{0, 0, 2, 2}, true, RColorRGB16{1, 0, 0}, RColorRGB16{2, 0, 0}, RColorRGB16{3, 0, 0},
              RColorRGB16{4, 0, 0}, false);
    // In a 2 by 2 rectangle the inner top and left edges run backwards, from 1 to 0, and all eight
    // lines are still drawn.
    EXPECT_EQ(Lines(port.log), "H 0 0 1 0|H 0 0 0 1|L 0 1 2 1|L 1 0 1 2|D 1 0 1 0|D 0 1 0 1|S 1 1 0 1|S 1 1 1 0");
}

}  // namespace
