// The pattern box: preview limits, hit and crossing tables, the writer's
// refusal, which components qualify, and Define Pattern with scripted
// answers (new, overwrite, decline) against the pattern store.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/memory_manager.h"
#include "core/memory_stream.h"
#include "drawing/model/definition_users.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/named_store.h"
#include "drawing/model/patt_def_comp.h"
#include "drawing/seams.h"
#include "drawing/tests/pattern_test_support.h"
#include "render/seams.h"

namespace {

// The document the seams show: one chain, two editing views onto it.
struct BoxDocument {
    // Head of the component chain. The fixture owns it: components put here are freed in TearDown,
    // so tests create them with plain new and never delete them.
    GraphComp* first = nullptr;
    // Both views show the same chain, so work done once per view reaches each component twice.
    // That is where the expected counts of 2 further down come from.
    std::vector<ViewTransform*> views;
    // What the user would have seen, in order: "title: prompt [prefilled text]" for a text prompt,
    // "title: message" for a message box.
    std::vector<std::string> dialogs;
    // Taken from the front, one per prompt. An exhausted list cancels as well, so a test scripts
    // just the prompts it wants to get past.
    std::vector<const char*> askAnswers;  // nil: cancel
    // Taken from the front like the names: 1 agrees to overwrite, 2 declines, and an empty list
    // counts as 2.
    std::vector<int> messageAnswers;
    int modified = 0;
    int patternLists = 0;
    int invalidations = 0;
    // Switched off before blocks are counted, so that the strings recorded here cannot show up as
    // a difference.
    bool recordDialogs = true;
};
// The seam replacements below capture nothing, so this pointer is their only way to the running
// test's document. It is set in SetUp and valid until TearDown.
BoxDocument* gBoxDocument = nullptr;

// Replaces the pattern store and the seams through which a box reaches its document, its views and
// the user, so a whole Define Pattern run can be scripted and its effects counted.
class PattDefCompTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        gBoxDocument = &doc_;
        doc_.views = {&view_, &other_};
        savedStore_ = gPatternStore;
        // Every test starts from an empty store of its own, so the counts and positions expected
        // in it do not depend on other tests.
        gPatternStore = new PatternStore(nullptr);
    }
    void TearDown() override {
        delete gPatternStore;
        gPatternStore = savedStore_;
        FreeChain(doc_.first);
        // Cleared only after the store and the chain are gone, so a seam called while they are
        // being destroyed still finds the document.
        gBoxDocument = nullptr;
        DrawTest::TearDown();
    }
    // Takes the head by reference and leaves it nil. The link to the next component is read before
    // the delete, as it lies inside the freed object.
    static void FreeChain(GraphComp*& c) {
        while (c) {
            GraphComp* next = c->next;
            delete c;
            c = next;
        }
    }
    // Puts the components into the document, first to last.
    void Document(const std::vector<GraphComp*>& parts) { doc_.first = PatternChain(parts); }

    BoxDocument doc_;
    // Device y is 100 - document y in this view, so document (5, 5) is at device (5, 95).
    FlatView view_{100};
    FlatView other_{100};
    PatternStore* savedStore_ = nullptr;

    // The view is ignored: whichever one asks gets the same chain.
    RSeamOverride<seam::EditingViewFirstObjectFn> first_{seam::EditingViewFirstObject,
                                                         [](ViewTransform*) { return gBoxDocument->first; }};
    // Visits view_, then other_, and hands the caller's data pointer through unchanged.
    RSeamOverride<seam::ForEachEditingViewFn> views_{seam::ForEachEditingView, [](seam::EditingViewVisitFn f, void* d) {
                                                         for (ViewTransform* v : gBoxDocument->views) f(v, d);
                                                     }};
    RSeamOverride<seam::MarkViewDocumentModifiedFn> modified_{seam::MarkViewDocumentModified,
                                                              [](ViewTransform*) { ++gBoxDocument->modified; }};
    RSeamOverride<seam::PaletteRefreshFn> list_{seam::UpdatePatternList, [] { ++gBoxDocument->patternLists; }};
    RSeamOverride<seam::InvalidateAreaFn> invalidate_{
        seam::InvalidateArea, [](ViewTransform*, const DeviceRect&, bool) { ++gBoxDocument->invalidations; }};
    // The text buffer goes both ways. It arrives holding the suggested name, which has to be
    // recorded before the answer is copied over it. The result is 1 for a name given and 2 for
    // cancel.
    RSeamOverride<seam::AskTextFn> ask_{seam::AskText, [](const char* title, const char* prompt, char* text, int) {
                                            if (gBoxDocument->recordDialogs)
                                                gBoxDocument->dialogs.push_back(std::string(title) + ": " + prompt +
                                                                                " [" + text + "]");
                                            if (gBoxDocument->askAnswers.empty()) return 2;
                                            const char* answer = gBoxDocument->askAnswers.front();
                                            // Erasing drops only the pointer from the list. The
                                            // string literal it points to lives on, so answer can
                                            // still be read below.
                                            gBoxDocument->askAnswers.erase(gBoxDocument->askAnswers.begin());
                                            if (!answer) return 2;
                                            std::strcpy(text, answer);
                                            return 1;
                                        }};
    RSeamOverride<seam::ShowMessageDialogFn> message_{
        seam::ShowMessageDialog, [](const char* title, const char* message, int) {
            if (gBoxDocument->recordDialogs) gBoxDocument->dialogs.push_back(std::string(title) + ": " + message);
            if (gBoxDocument->messageAnswers.empty()) return 2;
            const int answer = gBoxDocument->messageAnswers.front();
            gBoxDocument->messageAnswers.erase(gBoxDocument->messageAnswers.begin());
            return answer;
        }};
};

// Blocks of both size classes the allocator has in use. Equal sums before and after an operation
// show that it gave back as many blocks as it took.
std::uint64_t Blocks() {
    const RMemStatistics s = MemGetStatistics();
    return s.smallBlocksInUse + s.largeBlocksInUse;
}

// The count moves in steps of two, so the box stays in the middle of an odd number of tiles.
TEST_F(PattDefCompTest, PreviewCountStaysBetweenThreeAndEleven) {
    PattDefComp box(0, 0, 10, 10, nullptr, nullptr);
    // Already at the lower limit: the count stays 3 and no redraw is asked for.
    box.ReducePreview(&view_);
    EXPECT_EQ(box.previewCount, 3);
    EXPECT_EQ(doc_.invalidations, 0);
    // Six commands, but only four take effect: 3, 5, 7, 9, 11. The last two meet the upper limit
    // and must not invalidate anything, hence 4 invalidations.
    for (int i = 0; i < 6; ++i) box.HandleCommand(&view_, PattDefComp::kEnlargeCommand);
    EXPECT_EQ(box.previewCount, 11);
    EXPECT_EQ(doc_.invalidations, 4);
    // Eleven tiles of 10 units put five on each side of the box: 0 - 5 * 10 = -50 and 10 + 5 * 10
    // = 60.
    box.ComputeBounds();
    EXPECT_FLOAT_EQ(box.bounds.minX, -50.0f);
    EXPECT_FLOAT_EQ(box.bounds.maxY, 60.0f);
    EXPECT_TRUE(box.HandleCommand(&view_, PattDefComp::kReduceCommand));
    EXPECT_EQ(box.previewCount, 9);
    // Bounds cover the preview area, so a changed count makes the computed ones stale.
    EXPECT_FALSE(box.BoundsValid());
    EXPECT_TRUE(box.HandleCommand(&view_, PattDefComp::kToggleBoxCommand));
    EXPECT_EQ(box.boxFlag, 0);
    // A command the box does not know is answered with false and so left to the caller.
    EXPECT_FALSE(box.HandleCommand(&view_, 4));
}

TEST_F(PattDefCompTest, HitsNearTheOutlineOrInTheRing) {
    // Box (0, 0)-(10, 10), preview area (-10, -10)-(20, 20); device y =
    // 100 - document y.
    PattDefComp box(0, 0, 10, 10, nullptr, nullptr);
    // The expected answers for one point. Selection matters because an unselected box is hit only
    // near its preview outline, while a selected one also answers in the ring between the preview
    // outline and the box.
    struct Case {
        float x, y;
        bool unselected, selected;
    };
    // All at document y 5, moving in x across the left edges at -10 and 0. The tolerance of 1.5
    // works at both: -11 still hits the outer outline and -12 does not; -1 still counts as the box
    // and -2 as the ring.
    const Case cases[] = {
        {-10, 5, true, true},   // on the preview outline
        {-11, 5, true, true},   // within 1.5 outside it
        {-12, 5, false, false}, // beyond the tolerance
        {-5, 5, false, true},   // in the ring
        {5, 5, false, false},   // in the box
        {-1, 5, false, false},  // within 1.5 of the box
        {-2, 5, false, true},
    };
    for (const Case& c : cases) {
        // The points are whole numbers, so the casts lose nothing. The y is turned over by hand to
        // match the view: 100 - 5 = 95.
        const std::int32_t dx = static_cast<std::int32_t>(c.x), dy = static_cast<std::int32_t>(100 - c.y);
        box.Select(false);
        EXPECT_EQ(box.HitTest(&view_, dx, dy, 0, nullptr) != 0, c.unselected) << c.x;
        box.Select(true);
        EXPECT_EQ(box.HitTest(&view_, dx, dy, 0, nullptr) != 0, c.selected) << c.x;
    }
}

TEST_F(PattDefCompTest, SegmentsCrossTheOutlines) {
    struct Case {
        FloatPoint p, q;
        bool crosses;
    };
    // Besides the ends, the corners decide: a segment with both ends outside crosses when the
    // box's corners lie on both sides of it. The diagonal runs along x + y = 7, with corner (0, 0)
    // below it and the other three above, so it cuts through.
    const Case cases[] = {
        {{2, 2}, {8, 8}, false},      // inside
        {{2, 2}, {15, 5}, true},      // one end inside
        {{-5, -5}, {-5, 20}, false},  // left of the box, both outside one edge? no: beside it
        {{-5, 5}, {15, 5}, true},     // through the box
        {{-5, 12}, {12, -5}, true},   // a diagonal cutting a corner off
        {{-5, 25}, {25, 14}, false},  // above, corners all on one side
        {{20, 20}, {20, 20}, false},  // no length
        {{11, 0}, {11, 10}, false},   // right of the box
    };
    for (const Case& c : cases)
        EXPECT_EQ(SegmentCrossesRectOutline(0, 0, 10, 10, c.p, c.q), c.crosses) << c.p.x << "," << c.p.y;
    // The box tests two outlines, its own and that of the preview area (-10, -10)-(20, 20). The
    // segment from x 15 to 25 misses the first and crosses the second at x 20.
    PattDefComp box(0, 0, 10, 10, nullptr, nullptr);
    EXPECT_TRUE(box.CrossesSegment({2, 2}, {15, 5}));
    EXPECT_TRUE(box.CrossesSegment({15, 2}, {25, 5})) << "ends in the preview area";
    EXPECT_FALSE(box.CrossesSegment({2, 2}, {8, 8}));
    EXPECT_FALSE(box.CrossesSegment({-30, 0}, {-30, 10}));
}

TEST_F(PattDefCompTest, BoxesAreNeverWritten) {
    PattDefComp box(0, 0, 10, 10, nullptr, nullptr);
    EXPECT_EQ(box.attr.typeCode, comptype::kPatternBox);
    RMemoryStream s;
    // Write puts nothing into the stream, not even a header, and reports the attempt through an
    // alert.
    box.Write(s);
    EXPECT_EQ(s.Text(), "");
    EXPECT_EQ(Alerts(), std::vector<std::string>{"PattDefComp should not be saved."});
}

TEST_F(PattDefCompTest, PatternsAreBuiltFromWhatQualifies) {
    // Created with plain new because the document chain takes the components over. Those inside
    // the group and the effect belong to their containers and are not listed in the chain
    // themselves.
    auto* box = new PattDefComp(0, 0, 10, 10, nullptr, nullptr);
    auto* plain = PatternSquare(1, 1, 3, RGB(255, 0, 0));
    auto* inGroup = PatternSquare(5, 5, 2, RGB(0, 0, 255));
    auto* group = new GroupComp(inGroup, nullptr, nullptr, false);
    auto* masked = PatternSquare(2, 2, 2, RGB(0, 255, 0));
    auto* effect = new GroupEffect(masked, nullptr, nullptr, false);
    // Held by the test and not put into the store; it only serves to give one square a pattern
    // fill.
    auto pattern = MakePattern(5, 5, PatternSquare(0, 0, 1, RGB(0, 0, 0)), "inner");
    auto* patterned = PatternSquare(3, 3, 2, RGB(0, 0, 0));
    patterned->attr.SetFillPattern(pattern.get());
    auto* far = PatternSquare(50, 50, 2, RGB(0, 0, 0));
    Document({box, plain, group, effect, patterned, far});
    EXPECT_TRUE(box->Touches(*plain));
    EXPECT_FALSE(box->Touches(*far));
    // This square lies inside the box, so its fill alone rules it out, not its position.
    EXPECT_FALSE(box->Qualifies(*patterned)) << "pattern-filled";

    std::unique_ptr<PatDef> made = box->BuildPatDef(&view_, "made");
    ASSERT_NE(made, nullptr);
    ASSERT_NE(made->Art(), nullptr);
    std::vector<COLORREF> fills;
    // Reads the fill of each direct child of the art. The order matters in the comparison: it
    // follows the document from first to last.
    for (GraphComp* c = made->Art()->firstChild; c; c = c->next) fills.push_back(c->attr.FillColorRef());
    EXPECT_EQ(fills, (std::vector<COLORREF>{plain->attr.FillColorRef(), inGroup->attr.FillColorRef()}))
        << "the plain path and the one in a group; not the mask's, the patterned or the far one";
    EXPECT_STREQ(made->GetName(), "made");
    // The pattern takes the box's own rectangle, not the preview area, whose right edge is at 20.
    EXPECT_EQ(made->x1, 10.0f);
    EXPECT_TRUE(Alerts().empty());

    plain->attr.opacity = 0.5f;
    // The value and its flag are set together, since the pattern's copy must have both reset.
    plain->attr.flags |= GraphAttr::kOpacitySet;
    made = box->BuildPatDef(&view_, "made");
    EXPECT_EQ(Alerts(), std::vector<std::string>{"Opacity of translucent objects in the pattern has been reset to 100%."});
    EXPECT_EQ(made->Art()->firstChild->attr.opacity, 1.0f);
    EXPECT_FALSE(made->Art()->firstChild->attr.flags & GraphAttr::kOpacitySet);
    EXPECT_EQ(plain->attr.opacity, 0.5f) << "the document keeps its own";
}

TEST_F(PattDefCompTest, NothingToTakeIsAlerted) {
    auto* box = new PattDefComp(0, 0, 10, 10, nullptr, nullptr);
    // The square covers 50 to 52, well outside the box, and the box itself is no art either.
    Document({box, PatternSquare(50, 50, 2, RGB(0, 0, 0))});
    // A name is given, so it is the lack of art and not a cancelled prompt that keeps the store
    // empty.
    doc_.askAnswers = {"lonely"};
    box->DefinePattern(&view_);
    EXPECT_EQ(Alerts(), std::vector<std::string>{"No valid object inside the pattern defination area."});
    EXPECT_EQ(gPatternStore->Count(), 0);
    EXPECT_EQ(box->lastPattern, nullptr);
}

TEST_F(PattDefCompTest, DefinePatternNewOverwriteAndDecline) {
    auto* box = new PattDefComp(0, 0, 10, 10, nullptr, nullptr);
    auto* art = PatternSquare(1, 1, 3, RGB(255, 0, 0));
    // Stands outside the box, so it never becomes art. It is the component that will be filled
    // with the pattern.
    auto* user = PatternSquare(40, 40, 20, RGB(0, 0, 0));
    Document({box, art, user});

    // Cancelled, and an empty name: nothing.
    doc_.askAnswers = {nullptr, ""};
    // The first call uses up the nil answer, the second the empty name.
    box->DefinePattern(&view_);
    box->DefinePattern(&view_);
    EXPECT_EQ(gPatternStore->Count(), 0);

    // New.
    doc_.askAnswers = {"Bricks"};
    box->DefinePattern(&view_);
    ASSERT_EQ(gPatternStore->Count(), 1);
    PatDef* stored = AsPatternDefinition(gPatternStore->At(0));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(box->lastPattern, stored);
    EXPECT_EQ(doc_.patternLists, 1);
    EXPECT_FALSE(art->IsSelected()) << "everything deselected";
    // From here on a component points at the stored pattern, which an overwrite has to respect.
    user->attr.SetFillPattern(stored);

    // Overwrite: the same object takes the new art; both views' users are
    // brought up to date.
    art->Nodes()[0].x = 0.5f;
    art->Nodes()[art->NodeCount() - 1].x = 0.5f;  // the closing node
    // The nodes were changed directly, so the path cannot know that its cached bounds are out of
    // date.
    art->InvalidateBounds();
    user->ComputeBounds();
    doc_.dialogs.clear();
    doc_.invalidations = 0;
    doc_.askAnswers = {"Bricks"};
    doc_.messageAnswers = {1};
    box->DefinePattern(&view_);
    // The prompt suggests Bricks because that is the name of the pattern this box defined last.
    EXPECT_EQ(doc_.dialogs, (std::vector<std::string>{"Define Pattern: Please Enter the name of new pattern [Bricks]",
                                                      "Define Pattern: Overwrite the existing pattern with the same name?"}));
    ASSERT_EQ(gPatternStore->Count(), 1);
    // The address must not change: the user's fill still points at this object, so overwriting
    // exchanges the content and keeps the definition itself.
    EXPECT_EQ(gPatternStore->At(0), static_cast<NamedDef*>(stored));
    EXPECT_EQ(box->lastPattern, stored);
    EXPECT_FLOAT_EQ(static_cast<PathComp*>(stored->Art()->firstChild)->Nodes()[0].x, 0.5f);
    // This counter is not reset above, so the total covers the first definition as well.
    EXPECT_EQ(doc_.modified, 2) << "each view's document";
    EXPECT_EQ(doc_.invalidations, 2) << "the user brought up to date in each view";
    EXPECT_EQ(doc_.patternLists, 2);

    // Again, by the allocator's counts: the old content went, nothing was
    // freed twice.
    doc_.recordDialogs = false;
    doc_.askAnswers = {"Bricks"};
    doc_.messageAnswers = {1};
    // Taken after the answers are in place, because filling those lists can allocate too.
    const std::uint64_t before = Blocks();
    box->DefinePattern(&view_);
    // The art is the same as last time, so new content in and old content out must balance
    // exactly.
    EXPECT_EQ(Blocks(), before);
    EXPECT_EQ(gPatternStore->At(0), static_cast<NamedDef*>(stored));

    // Declined: the store keeps what it had, the new pattern is freed.
    doc_.askAnswers = {"bricks"};
    // The name differs from the stored one only in case and still counts as taken; otherwise the
    // store would hold two patterns afterwards.
    doc_.messageAnswers = {2};
    const std::uint64_t start = Blocks();
    box->DefinePattern(&view_);
    EXPECT_EQ(Blocks(), start);
    EXPECT_EQ(gPatternStore->Count(), 1);
    // Declining leaves the box's memory of its last pattern alone as well.
    EXPECT_EQ(box->lastPattern, stored);
    EXPECT_FLOAT_EQ(static_cast<PathComp*>(stored->Art()->firstChild)->Nodes()[0].x, 0.5f);
}

// The pattern the box defined last may be deleted from the store; the next
// definition must not read it for its name (AddressSanitizer watches).
TEST_F(PattDefCompTest, ALastPatternDeletedFromTheStoreIsForgotten) {
    auto* box = new PattDefComp(0, 0, 10, 10, nullptr, nullptr);
    Document({box, PatternSquare(1, 1, 3, RGB(255, 0, 0))});
    doc_.askAnswers = {"Bricks"};
    box->DefinePattern(&view_);
    ASSERT_EQ(gPatternStore->Count(), 1);
    // Deletes the pattern that the box remembers as its last one.
    gPatternStore->FreeItems();
    doc_.dialogs.clear();
    doc_.askAnswers = {"Tiles"};
    box->DefinePattern(&view_);
    ASSERT_FALSE(doc_.dialogs.empty());
    // Empty brackets: with its last pattern gone, the box has no name to suggest.
    EXPECT_EQ(doc_.dialogs[0], "Define Pattern: Please Enter the name of new pattern []");
    ASSERT_EQ(gPatternStore->Count(), 1);
    EXPECT_EQ(box->lastPattern, AsPatternDefinition(gPatternStore->At(0)));
    EXPECT_STREQ(box->lastPattern->GetName(), "Tiles");
}

TEST_F(PattDefCompTest, TheBoxDrawsItsFramesAndThePreview) {
    auto* box = new PattDefComp(10, 10, 20, 20, nullptr, nullptr);
    auto* art = PatternSquare(12, 12, 4, RGB(255, 0, 0));
    Document({box, art});
    RSeamOverride<seam::EditingViewBoundsFn> bounds{seam::EditingViewBounds,
                                                    [](ViewTransform*) { return RECT{0, 0, 40, 40}; }};
    // A view matching the 40 pixel bitmap: device y is 40 - document y, so row 40 - 14 runs
    // through the middle of the art, which spans y 12 to 16.
    FlatView view(40);
    PushWhiteBitmap(40, 40);
    // Only the box is drawn, never the art itself. Any trace of the square in the bitmap therefore
    // comes from the preview, and pixel 14 inside the box stays white.
    box->DrawComp(&view, 0, 0, 40, 40, 0x200, nullptr, -1);
    const xBmp& bmp = *gCurrentPort.bmp;
    // The art's copies as grey outlines in the grey ring (the one to the
    // left of the box from x 2 to 6), the box itself not painted.
    EXPECT_EQ(bmp.GetPixel(2, 40 - 14), RGB(128, 128, 128));
    // Inside the copy, yet the ring's grey shows: the copies are outlined and not filled with the
    // art's red.
    EXPECT_EQ(bmp.GetPixel(4, 40 - 14), RGB(0xCC, 0xCC, 0xCC));
    EXPECT_EQ(bmp.GetPixel(8, 40 - 14), RGB(0xCC, 0xCC, 0xCC));
    EXPECT_EQ(bmp.GetPixel(14, 40 - 14), RGB(255, 255, 255)) << "inside the box";
    EXPECT_NE(bmp.GetPixel(0, 40 - 14), RGB(255, 255, 255)) << "the outer frame";
}

}  // namespace
