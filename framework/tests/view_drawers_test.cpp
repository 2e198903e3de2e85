// Drawers: the phase order of a view's list, ownership, the calls each drawer
// class makes through the port in both looks, the texture's tiling and the
// shared drawers.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/error_codes.h"
#include "core/object.h"
#include "core/tests/support/failure_testing.h"
#include "framework/platform/bevels.h"
#include "framework/platform/look_and_feel.h"
#include "framework/tests/resource_fixture.h"
#include "framework/tests/support/test_platform.h"
#include "framework/tests/view_testing.h"
#include "framework/views/drawers.h"
#include "framework/views/view.h"

namespace view_drawer_tests {

using view_testing::Frame;
using view_testing::MakeView;

// The destructor adds one to a counter owned by the test, so a leaked drawer shows as a count too
// low and a double free as one too high. The drawer only borrows the counter. The tests declare it
// before the view, so the view, destroyed first, still finds it alive when it frees its drawers.
struct RCountingDrawer final : RDrawer {
    explicit RCountingDrawer(int* deletions) : deletions_(deletions) {}
    ~RCountingDrawer() override { ++*deletions_; }
    int* deletions_;
};

class DrawerList : public ::testing::Test {
protected:
    // The tests reach the shared drawers through globals such as gMainDrawer, so registration must
    // come before the test body. It runs again for each test, which relies on a repeated call
    // keeping the existing table.
    void SetUp() override { RegisterDrawerClasses(); }
};

TEST_F(DrawerList, OrderedByPhaseEqualPhasesInInsertionOrderOneEntryPerDrawerAndPhase) {
    int deletions = 0;
    RView view;
    auto* early = new RCountingDrawer(&deletions);
    auto* late = new RCountingDrawer(&deletions);
    auto* sameAsMain = new RCountingDrawer(&deletions);
    // The drawers go in out of phase order, so the sequence read back below can only come from the
    // list's own sorting. The main drawer is never added here; the view's list brings it along.
    view.AddDrawer(late, 100, false);
    view.AddDrawer(early, -10, false);
    view.AddDrawer(sameAsMain, 64, false);
    // The same drawer at the same phase adds nothing: three drawers plus the main one make the
    // count of 4, not 5.
    view.AddDrawer(early, -10, false);
    const RDrawerList& list = *view.Drawers();
    ASSERT_EQ(list.Count(), 4);
    // Positions start at 1, and a position past the end gives null instead of raising, as
    // DrawerAt(5) shows for a list of four.
    EXPECT_EQ(list.DrawerAt(1), early);
    EXPECT_EQ(list.DrawerAt(2), gMainDrawer);
    EXPECT_EQ(list.DrawerAt(3), sameAsMain);
    EXPECT_EQ(list.DrawerAt(4), late);
    EXPECT_EQ(list.PhaseAt(1), -10);
    EXPECT_EQ(list.DrawerAt(5), nullptr);
    // The same drawer at a second phase is a second entry.
    view.AddDrawer(early, 120, false);
    EXPECT_EQ(view.Drawers()->Count(), 5);
    // The sign is the reverse of the usual comparison: a lower first phase gives 1 and a higher
    // one gives -1. Code that sorts with it must keep this convention or the drawing order turns
    // round.
    EXPECT_EQ(view.Drawers()->ComparePhase({10, nullptr}, {20, nullptr}), 1);
    EXPECT_EQ(view.Drawers()->ComparePhase({20, nullptr}, {10, nullptr}), -1);
}

TEST_F(DrawerList, RemovalFreesAnOwnedDrawerOnceAndTheListGoesWithTheLastExtraDrawer) {
    int deletions = 0;
    RView view;
    auto* twice = new RCountingDrawer(&deletions);
    auto* other = new RCountingDrawer(&deletions);
    view.AddDrawer(twice, 10, false);
    view.AddDrawer(twice, 90, false);
    view.AddDrawer(other, 20, false);
    // One call removes the drawer at both its phases. Of four entries (main, 10, 20 and 90) two
    // are left, main and other, and the counter rises by one although two entries went.
    view.RemoveDrawer(twice, false);
    EXPECT_EQ(deletions, 1);
    ASSERT_NE(view.Drawers(), nullptr);
    EXPECT_EQ(view.Drawers()->Count(), 2);
    view.RemoveDrawer(other, false);
    EXPECT_EQ(deletions, 2);
    // Only the main drawer would remain, so the view drops the list altogether. Callers of
    // Drawers() must therefore expect null for a view without extra drawers.
    EXPECT_EQ(view.Drawers(), nullptr);
    // A shared drawer is never freed; a new list starts with the main drawer.
    view.AddDrawer(gDimDrawer, 70, false);
    ASSERT_NE(view.Drawers(), nullptr);
    EXPECT_EQ(view.Drawers()->DrawerAt(1), gMainDrawer);
    view.RemoveDrawer(gDimDrawer, false);
    EXPECT_EQ(view.Drawers(), nullptr);
    // This call through the global works only if removing the shared drawer from the view left the
    // object alive.
    EXPECT_EQ(gDimDrawer->TypeCode(), FourCharCode("dima"));
}

TEST_F(DrawerList, AViewFreesEachOwnedDrawerOnceWhenItDies) {
    int deletions = 0;
    {
        // The inner block ends the view's life before the counter is read. The drawer sits in the
        // list twice, so freeing once per entry would count 2.
        RView view;
        auto* drawer = new RCountingDrawer(&deletions);
        view.AddDrawer(drawer, 1, false);
        view.AddDrawer(drawer, 2, false);
        view.AddDrawer(gEraseDrawer, 3, false);
    }
    EXPECT_EQ(deletions, 1);
}

TEST_F(DrawerList, AListDeletedWithoutAViewStillFreesItsOwnDrawersOnce) {
    // The old drawing-environment field of a View resource may hold a drawer
    // list, which the reader deletes at once.
    int deletions = 0;
    auto* list = new RDrawerList;
    auto* drawer = new RCountingDrawer(&deletions);
    list->Add(drawer, 1);
    list->Add(drawer, 2);
    list->Add(gEraseDrawer, 3);
    delete list;
    EXPECT_EQ(deletions, 1);
    EXPECT_NE(gEraseDrawer, nullptr);
}

TEST_F(DrawerList, TheSharedDrawersAndTheirTable) {
    ASSERT_NE(gDrawerObjectTable, nullptr);
    ASSERT_EQ(gDrawerObjectTable->Count(), kSharedDrawerCount);
    // In table order, with the fifth slot empty. The table counts from 1 and this array from 0,
    // hence the i - 1 in the comparison.
    const RObject* expected[kSharedDrawerCount] = {gDimDrawer,    gMainDrawer,    gEraseDrawer,    gHiliteDrawer,
                                                   nullptr,       gGrowBoxDrawer, gSelectionDrawer};
    for (std::int32_t i = 1; i <= kSharedDrawerCount; ++i) EXPECT_EQ(gDrawerObjectTable->At(i), expected[i - 1]) << i;
    // Slot 5 is left out because it holds null and the call would go through it. Not being owned
    // is what keeps lists and views from freeing these drawers.
    for (std::int32_t i : {1, 2, 3, 4, 6, 7}) EXPECT_FALSE(static_cast<RDrawer*>(gDrawerObjectTable->At(i))->IsOwned());
    RObjectTable* before = gDrawerObjectTable;
    RegisterDrawerClasses();
    EXPECT_EQ(gDrawerObjectTable, before);
}

TEST_F(DrawerList, SignaturesAndSecondNames) {
    const struct {
        const char* signature;
        const char* name;
    } signatures[] = {{"dima", "RDimDrawer"},         {"draw", "RMainDrawer"},      {"eras", "REraseDrawer"},
                      {"fram", "RFrameDrawer"},       {"hili", "RHiliteDrawer"},    {"lnbo", "RLineBottomDrawer"},
                      {"lnlf", "RLineLeftDrawer"},    {"lnrt", "RLineRightDrawer"}, {"lntp", "RLineTopDrawer"},
                      {"prnt", "TPrintAdorner"},      {"resz", "RGrowBoxDrawer"},   {"rrct", "RRoundRectDrawer"},
                      {"sele", "RSelectionDrawer"}};
    for (const auto& s : signatures) {
        RString255 name;
        const char* c = s.signature;
        // The first character goes into the highest byte, so "dima" becomes 0x64696D61. Each
        // character passes through an unsigned byte first, because a negative char would otherwise
        // spread its sign over the higher bytes.
        LookupClassSignature(std::uint32_t(std::uint8_t(c[0])) << 24 | std::uint32_t(std::uint8_t(c[1])) << 16 |
                                 std::uint32_t(std::uint8_t(c[2])) << 8 | std::uint8_t(c[3]),
                             name);
        EXPECT_STREQ(name.CStr(), s.name) << s.signature;
    }
    // No class answers to the print drawer's name.
    EXPECT_EQ(RaisedBy([] { delete NewObjectBySignature(FourCharCode("prnt")); }), kErrUnknownClass);
    // These names need not match the class that is created; the test asks only that each yields an
    // object.
    for (const char* second : {"TAdornerList", "RDefaultEraseDrawer", "TGrayBackgroundAdorner", "TWhiteBackgroundAdorner"}) {
        RObject* object = NewObjectByClassName(second);
        EXPECT_NE(object, nullptr) << second;
        delete object;
    }
}

// ---- What each drawer draws -----------------------------------------------------------

enum class Look { Flat, ThreeD, ThreeDSeparators };

// Puts the global look into a known state for one scope. Each colour gets its own value, so a
// logged 4444 can only be the bevel shadow and 5555 only the highlight. ThreeDSeparators sets both
// flags, ThreeD only the first.
struct RLookScope {
    explicit RLookScope(Look look) {
        RLookAndFeel& l = LookAndFeel();
        l.threeD = look != Look::Flat;
        l.newLook = look == Look::ThreeDSeparators;
        l.viewBackground = {0x1111, 0x1111, 0x1111};
        l.buttonFace = {0x2222, 0x2222, 0x2222};
        l.menu = {0x3333, 0x3333, 0x3333};
        l.bevelShadow = {0x4444, 0x4444, 0x4444};
        l.bevelHighlight = {0x5555, 0x5555, 0x5555};
        l.bevelDarkShadow = {0x6666, 0x6666, 0x6666};
        l.bevelLight = {0x7777, 0x7777, 0x7777};
    }
    // The look is set up afresh, not put back from saved values, so a scope nested in another
    // would not return to the outer one's colours.
    ~RLookScope() { InitLookAndFeel(); }
};

// Notes the calls instead of drawing, so these three methods add nothing to the port log. Only the
// top and bottom of the content area are kept: the area (1, 2, 3, 4) gives "content 1 3".
struct RRecordingView final : RView {
    std::vector<std::string> calls;
    void DrawContent(const RRect& area) override {
        calls.push_back("content " + std::to_string(area.top) + " " + std::to_string(area.bottom));
    }
    void DrawHilite() override { calls.push_back("hilite"); }
    void DrawSelection(std::int16_t a, std::int16_t b) override {
        calls.push_back("selection " + std::to_string(a) + " " + std::to_string(b));
    }
};

using Lines = std::vector<std::string>;

// A bevel routine on its own, whose port log a drawer's must equal (taken in
// the look of the case).
using RBevel = std::function<void(RPort&)>;
Lines BevelLog(const RBevel& draw) {
    RTestPort port;
    draw(port);
    return port.log;
}

TEST_F(DrawerList, EveryDrawerCallsThePortOperationWithItsRectangleInBothLooks) {
    // The view's content rectangle is {0, 0, 40, 60} in port coordinates.
    const RRect16 r{0, 0, 40, 60};
    // The content rectangle grown by two on every side, as the 3D frames draw it: 0 - 2 = -2, 40 +
    // 2 = 42, 60 + 2 = 62. The flat frames grow by one, giving -1 -1 41 61.
    const RRect16 out3D{-2, -2, 42, 62};
    const std::string shadow = "SetPen 4 0 1 4444 4444 4444";
    const std::string highlight = "SetPen 4 0 1 5555 5555 5555";
    struct Case {
        const char* className;
        Look look;
        Lines expected;
        // Rows with 0 draw outside the content rectangle, such as frames and the 3D separator
        // lines; the clipped and plain line drawers, which keep to its edges, have 1.
        std::uint8_t pass;
        // A callable and not a finished log, because the table is built before any look is set.
        // The loop runs it while the case's own look is in force.
        RBevel bevel;
    };
    // Rectangles are logged as top, left, bottom, right, but lines as h, v pairs. The bottom line
    // is therefore "0 39 60 39", on the last row 40 - 1, and the right line stands at 60 - 1 = 59.
    // A row with neither lines nor a bevel demands an empty port log. Top and bottom separators
    // become two-toned only with the new look, while the left and right ones do so in plain 3D as
    // well.
    const Case cases[] = {
        {"REraseDrawer", Look::ThreeD, {"FillRectColor 0 0 40 60 1111 1111 1111"}, 1, {}},
        {"RGrayDrawer", Look::Flat, {"FillRectColor 0 0 40 60 2222 2222 2222"}, 1, {}},
        {"RMenuColorDrawer", Look::Flat, {"FillRectColor 0 0 40 60 3333 3333 3333"}, 1, {}},
        {"RWhiteDrawer", Look::ThreeD, {"FillRectColor 0 0 40 60 ffff ffff ffff"}, 1, {}},
        {"RDimDrawer", Look::Flat, {"GrayArea 0 0 40 60"}, 1, {}},
        {"RFrameDrawer", Look::ThreeD, {}, 0, [&](RPort& p) { DrawSunkenFrame(p, out3D, true); }},
        {"RFrameDrawer", Look::Flat, {"ResetPen", "OutlineRect -1 -1 41 61"}, 0, {}},
        {"RThinFrameDrawer", Look::ThreeD, {}, 0, [&](RPort& p) { DrawSunkenFrame(p, out3D, false); }},
        {"RThinFrameDrawer", Look::Flat, {"ResetPen", "OutlineRect -1 -1 41 61"}, 0, {}},
        {"RClippedFrameDrawer", Look::ThreeD, {}, 1, [&](RPort& p) { DrawSunkenFrame(p, r, true); }},
        {"RClippedFrameDrawer", Look::Flat, {"ResetPen", "OutlineRect 0 0 40 60"}, 1, {}},
        {"RTabContentDrawer", Look::ThreeD, {}, 1, [&](RPort& p) { DrawTabFrame(p, r); }},
        {"RTabContentDrawer", Look::Flat, {}, 1, [&](RPort& p) { DrawTabFrame(p, r); }},
        {"RLineTopDrawer", Look::ThreeD, {"ResetPen", "DrawLine 0 0 60 0"}, 1, {}},
        {"RLineBottomDrawer", Look::Flat, {"ResetPen", "DrawLine 0 39 60 39"}, 1, {}},
        {"RLineLeftDrawer", Look::Flat, {"ResetPen", "DrawLine 0 0 0 39"}, 1, {}},
        {"RLineRightDrawer", Look::ThreeD, {"ResetPen", "DrawLine 59 0 59 39"}, 1, {}},
        {"R3DLineTopDrawer", Look::ThreeDSeparators, {shadow, "DrawLine -2 -2 62 -2", highlight, "DrawLine -2 -1 62 -1"}, 0, {}},
        {"R3DLineTopDrawer", Look::ThreeD, {"ResetPen", "DrawLine -2 -2 62 -2"}, 0, {}},
        {"R3DLineTopDrawer", Look::Flat, {"ResetPen", "DrawLine -1 -1 61 -1"}, 0, {}},
        {"R3DLineBottomDrawer", Look::ThreeDSeparators, {shadow, "DrawLine -2 40 62 40", highlight, "DrawLine -2 41 62 41"}, 0, {}},
        {"R3DLineBottomDrawer", Look::Flat, {"ResetPen", "DrawLine -1 40 61 40"}, 0, {}},
        {"R3DLineLeftDrawer", Look::ThreeD, {shadow, "DrawLine -2 -2 -2 42", highlight, "DrawLine -1 -2 -1 42"}, 0, {}},
        {"R3DLineLeftDrawer", Look::Flat, {"ResetPen", "DrawLine -1 -1 -1 41"}, 0, {}},
        {"R3DLineRightDrawer", Look::ThreeD, {shadow, "DrawLine 61 -2 61 42", highlight, "DrawLine 60 -2 60 42"}, 0, {}},
        {"R3DLineRightDrawer", Look::Flat, {"ResetPen", "DrawLine 60 -1 60 41"}, 0, {}},
        {"RChiseledLineBottomDrawer", Look::ThreeDSeparators, {shadow, "DrawLine 4 38 54 38", highlight, "DrawLine 4 39 54 39"}, 1, {}},
        {"RChiseledLineBottomDrawer", Look::ThreeD, {"ResetPen", "DrawLine 4 39 54 39"}, 1, {}},
        {"RRoundRectDrawer", Look::ThreeD, {}, 1, {}},
        {"RMainDrawer", Look::Flat, {}, 1, {}},
        {"RHiliteDrawer", Look::Flat, {}, 1, {}},
    };
    for (const Case& c : cases) {
        // Must outlive both the drawing and the comparison, since BevelLog draws again and has to
        // see the same look.
        RLookScope look(c.look);
        RView root;
        root.MoveResize(Frame(0, 0, 200, 200), false);
        auto* view = new RRecordingView;
        root.AddSubview(view);
        // Placed away from the root's corner, yet the expected coordinates start at 0: 50 - 10 =
        // 40 high and 80 - 20 = 60 wide.
        view->MoveResize(Frame(10, 20, 50, 80), false);
        RTestPort port;
        view->SetOwnPort(&port);
        RObject* object = NewObjectByClassName(c.className);
        auto* drawer = dynamic_cast<RDrawer*>(object);
        ASSERT_NE(drawer, nullptr) << c.className;
        EXPECT_EQ(drawer->Pass(), c.pass) << c.className;
        drawer->Draw(*view, view->Extent());
        // An empty function counts as false, so rows without a bevel are compared with their
        // listed lines.
        EXPECT_EQ(port.log, c.bevel ? BevelLog(c.bevel) : c.expected) << c.className << " look " << int(c.look);
        // The drawer was never added to a view or list, so nothing else frees it.
        delete drawer;
    }
}

TEST_F(DrawerList, TheContentHiliteAndSelectionDrawersCallTheView) {
    RRecordingView view;
    view.MoveResize(Frame(0, 0, 30, 30), false);
    gMainDrawer->Draw(view, Frame(1, 2, 3, 4));
    gHiliteDrawer->Draw(view, Frame(1, 2, 3, 4));
    // The two numbers reach DrawSelection unchanged and in the same order, here 4 and then 2.
    gSelectionDrawer->DrawOverlay(view, Frame(1, 2, 3, 4), 4, 2);
    EXPECT_EQ(view.calls, (Lines{"content 1 3", "hilite", "selection 4 2"}));
    // The grow box needs a window.
    EXPECT_EQ(RaisedBy([&] { gGrowBoxDrawer->DrawOverlay(view, Frame(0, 0, 1, 1), 1, 4); }), kErrNilPointer);
}

TEST_F(DrawerList, OutsideDrawersGrowByTwoIn3DAndOneFlat) {
    for (Look look : {Look::Flat, Look::ThreeD}) {
        RLookScope scope(look);
        RFrameDrawer frame;
        RClippedFrameDrawer clipped;
        RRect16 a{10, 10, 20, 20};
        // Outset changes its argument in place, so the copy is taken before the first call.
        RRect16 b = a;
        frame.Outset(a);
        clipped.Outset(b);
        const std::int16_t by = look == Look::Flat ? 1 : 2;
        // Flat gives {9, 9, 21, 21} and 3D gives {8, 8, 22, 22}. The casts are needed because the
        // sums are int, which a braced list will not narrow to 16 bits.
        EXPECT_EQ(a, (RRect16{static_cast<std::int16_t>(10 - by), static_cast<std::int16_t>(10 - by),
                              static_cast<std::int16_t>(20 + by), static_cast<std::int16_t>(20 + by)}));
        EXPECT_EQ(b, (RRect16{10, 10, 20, 20}));
    }
}

TEST_F(DrawerList, TheBorderGrayPaintsAroundTheUnionOfTheSubviews) {
    RLookScope look(Look::ThreeD);
    RView root;
    root.MoveResize(Frame(0, 0, 100, 100), false);
    MakeView(&root, "aaaa", Frame(10, 10, 30, 40));
    MakeView(&root, "bbbb", Frame(20, 50, 60, 90));
    RTestPort port;
    root.SetOwnPort(&port);
    RBorderGrayDrawer drawer;
    EXPECT_EQ(drawer.TypeCode(), kEraseTypeCode);
    // The union of the subviews is (10, 10, 60, 90), leaving four bands: full-width ones above and
    // below, and two beside it from 10 to 60. The gap between the subviews, h 40 to 50, lies
    // inside the union and stays unpainted. The one-pixel area passed in does not limit the
    // painting.
    drawer.Draw(root, Frame(0, 0, 1, 1));
    EXPECT_EQ(port.log, (Lines{"FillRectColor 0 0 10 100 2222 2222 2222", "FillRectColor 10 0 60 10 2222 2222 2222",
                               "FillRectColor 10 90 60 100 2222 2222 2222", "FillRectColor 60 0 100 100 2222 2222 2222"}));
}

TEST_F(DrawerList, TheTextureRunsOnUnbrokenFromOneViewIntoTheNext) {
    RTestPlatform platform;
    RTemporaryResourceFile file(R"(
        resource 'PICT' 3901 {
            picture = {
                depth = 32
                legend = [('r', (0xFFFF, 0, 0)), ('g', (0, 0xFFFF, 0)), ('b', (0, 0, 0xFFFF)), ('w', (0xFFFF, 0xFFFF, 0xFFFF))]
                rows = ["rgbw", "rrgg", "bbww", "wgrb"]
            }
        }
    )");
    RView root;
    root.MoveResize(Frame(0, 0, 20, 20), false);
    RView* left = MakeView(&root, "left", Frame(1, 0, 11, 6));
    RView* right = MakeView(&root, "rght", Frame(3, 6, 13, 17));
    RTestImage window;
    window.Allocate(32, 20, 20, false);
    RTextureDrawer drawer;
    EXPECT_TRUE(drawer.IsTextured());
    EXPECT_EQ(drawer.Identifier().code, 3800u);
    // The identifier must be set before the picture is loaded; otherwise the default 3800 would be
    // used instead of the picture defined above.
    drawer.SetIdentifier(RFourCharCode(3901));
    drawer.LoadPicture();
    auto* tile = dynamic_cast<RTestImage*>(drawer.Image());
    ASSERT_NE(tile, nullptr);
    for (RView* view : {left, right}) {
        RTestPort port;
        // The port draws into the window image: port point portOrigin is its top-left.
        port.AttachImage(&window, view->PortOrigin().h, view->PortOrigin().v);
        view->SetOwnPort(&port);
        drawer.Draw(*view, view->Extent());
        // The port lives for one pass of the loop and the view for the whole test, so the view
        // must let go of it here.
        view->SetOwnPort(nullptr);
        port.AttachImage(nullptr, 0, 0);
    }
    for (std::int32_t v = 1; v < 13; ++v)
        for (std::int32_t h = 0; h < 17; ++h) {
            const bool inLeft = v < 11 && h < 6;
            const bool inRight = v >= 3 && h >= 6;
            // The views are offset vertically, so the scanned box has two corners in neither: rows
            // 11 and 12 under the left view, and rows 1 and 2 above the right one.
            if (!inLeft && !inRight) continue;
            const RColorRGB16 got = window.ColorAt(h, v);
            // The tile is counted from the window's corner, not from each view's. Window point h
            // 7, v 3 takes tile column 3, row 3, which is blue; counted from the right view's
            // corner it would be column 1, row 0, green.
            const RColorRGB16 want = tile->ColorAt(h % 4, v % 4);
            EXPECT_TRUE(got.red == want.red && got.green == want.green && got.blue == want.blue) << h << "," << v;
        }
}

TEST_F(DrawerList, ATextureIdentifierThatIsNoResourceIdIsRefused) {
    RTestPlatform platform;
    RTextureDrawer drawer;
    // Four spaces make the code 0x20202020. Setting it raises nothing; the refusal comes when the
    // picture is loaded.
    drawer.SetIdentifier(RFourCharCode(FourCharCode("    ")));
    EXPECT_EQ(RaisedBy([&] { drawer.LoadPicture(); }), kErrGeneral);
}

}  // namespace view_drawer_tests
