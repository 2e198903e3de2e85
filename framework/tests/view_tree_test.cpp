// The view tree: links, lookups, destruction, size determiners, coordinates
// and the port translation; the weak view reference and off-screen drawing.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/error_codes.h"
#include "core/tests/support/failure_testing.h"
#include "framework/handlers/application.h"
#include "framework/platform/native_ui.h"
#include "framework/tests/support/test_platform.h"
#include "framework/tests/view_testing.h"
#include "framework/views/drawers.h"
#include "framework/views/view.h"
#include "framework/views/view_loader.h"
#include "framework/views/view_ref.h"

namespace view_tree_tests {

using view_testing::Frame;
using view_testing::MakeView;
using view_testing::RRootView;

// AddSubview treats nil and a view that is already a child as no-ops, so the count stays at 1.
// RemoveSubview treats nil as an error and raises, which RaisedBy turns into a comparable code.
TEST(ViewTree, AddingIgnoresNilAndRepeatsRemovingNilRaises) {
    RView root;
    auto* child = new RView;
    root.AddSubview(nullptr);
    root.AddSubview(child);
    root.AddSubview(child);
    EXPECT_EQ(root.SubviewCount(), 1);
    EXPECT_EQ(child->Superview(), &root);
    // The superview becomes the next handler of a view that had none.
    EXPECT_EQ(child->NextHandler(), &root);
    EXPECT_EQ(RaisedBy([&] { root.RemoveSubview(nullptr); }), kErrNilPointer);
    root.RemoveSubview(child);
    EXPECT_EQ(child->Superview(), nullptr);
    EXPECT_EQ(child->NextHandler(), nullptr);
    EXPECT_EQ(root.SubviewCount(), 0);
    // A removed view is no longer owned by the tree, so the test must free it; a view still
    // attached would be deleted along with root.
    delete child;
}

// Adding fills in the next handler only when it is empty, and removal clears it only when it is
// the superview. Here it is another view, so it survives both steps.
TEST(ViewTree, AnOwnNextHandlerIsKept) {
    RView root;
    RView other;
    auto* child = new RView;
    child->SetNextHandler(&other);
    root.AddSubview(child);
    EXPECT_EQ(child->NextHandler(), &other);
    root.RemoveSubview(child);
    EXPECT_EQ(child->NextHandler(), &other);
    delete child;
}

// The identifiers "same" and "frst" each occur twice. The whole subtree of first is searched
// before its sibling later, so "same" gives the grandchild; a level-by-level search would give
// later instead. "frst" gives the direct child, not the one nested under direct.
TEST(ViewTree, FindViewByIdIsDepthFirstAChildBeforeItsGrandchildren) {
    RView root;
    RView* first = MakeView(&root, "frst", Frame(0, 0, 10, 10));
    RView* grandchild = MakeView(first, "same", Frame(0, 0, 5, 5));
    RView* later = MakeView(&root, "same", Frame(20, 0, 30, 10));
    RView* direct = MakeView(&root, "dirc", Frame(40, 0, 50, 10));
    MakeView(direct, "frst", Frame(0, 0, 1, 1));
    EXPECT_EQ(root.FindViewById(RFourCharCode(FourCharCode("same"))), grandchild);
    EXPECT_NE(root.FindViewById(RFourCharCode(FourCharCode("same"))), later);
    EXPECT_EQ(root.FindViewById(RFourCharCode(FourCharCode("frst"))), first);
    EXPECT_EQ(root.FindViewById(RFourCharCode(FourCharCode("none"))), nullptr);
    EXPECT_TRUE(root.IsAncestorOf(grandchild));
    // Ancestry is strict: a view is not its own ancestor, and nil has none.
    EXPECT_FALSE(root.IsAncestorOf(&root));
    EXPECT_FALSE(first->IsAncestorOf(later));
    EXPECT_FALSE(root.IsAncestorOf(nullptr));
    EXPECT_EQ(grandchild->GetRootView(), &root);
}

// Lets a test switch at run time whether the view accepts being the target.
struct RTargetView final : RView {
    bool target = false;
    bool CanBeTarget() override { return target; }
};

TEST(ViewTree, FindFirstTargetAndHitTests) {
    RView root;
    root.MoveResize(Frame(0, 0, 100, 100), false);
    RView* a = MakeView(&root, "aaaa", Frame(10, 10, 40, 40));
    auto* b = new RTargetView;
    b->SetIdentifier(RFourCharCode(FourCharCode("bbbb")));
    a->AddSubview(b);
    b->MoveResize(Frame(5, 5, 15, 15), false);
    EXPECT_EQ(root.FindFirstTarget(), nullptr);
    b->target = true;
    EXPECT_EQ(root.FindFirstTarget(), b);
    // Hit tests take local coordinates. The frame runs from 10 to 40 on both axes, so the local
    // range is 0 to 30, and the far edge counts as inside: 30 hits, 31 misses.
    EXPECT_TRUE(a->HitTestPoint({0, 0}));
    EXPECT_TRUE(a->HitTestPoint({30, 30}));
    EXPECT_FALSE(a->HitTestPoint({31, 0}));
    // Hiding only the parent is enough: its own hit test fails, and b no longer counts as shown in
    // the tree although b's own flag was not touched.
    a->SetShownFlag(false);
    EXPECT_FALSE(a->HitTestPoint({1, 1}));
    EXPECT_FALSE(b->IsShownInTree());
    // The base view answers nil for itself at every level.
    EXPECT_EQ(root.FindViewAt(0, {20, 20}, nullptr), nullptr);
}

// Records the order of validation calls. The base Validate asks FindInvalidSubject and reports
// when it answers a view, so setting refuse makes the view fail. The log pointer must be set
// before validation, since both logging methods use it unchecked.
struct RRefusingView final : RView {
    bool refuse = false;
    std::vector<std::string>* log = nullptr;
    RObject* FindInvalidSubject() override { return refuse ? this : nullptr; }
    void ReportValidationError(std::int16_t) override { log->push_back(std::string("report ") + (refuse ? "me" : "")); }
    bool Validate() override {
        log->push_back("validate");
        return RView::Validate();
    }
};

TEST(ViewTree, ValidateTreeStopsAtTheFirstRefusal) {
    std::vector<std::string> log;
    RView root;
    RRefusingView* views[3];
    for (auto*& v : views) {
        v = new RRefusingView;
        v->log = &log;
        root.AddSubview(v);
    }
    EXPECT_TRUE(root.ValidateTree());
    EXPECT_EQ(log.size(), 3u);
    log.clear();
    views[1]->refuse = true;
    EXPECT_FALSE(root.ValidateTree());
    // The second view is asked, refuses and reports; the third never logs "validate", which shows
    // that the walk ended there.
    EXPECT_EQ(log, (std::vector<std::string>{"validate", "validate", "report me"}));
}

TEST(ViewTree, InitJoinsTheSuperview) {
    RView root;
    auto* view = new RView;
    // Points are given vertical first, but the two determiners come horizontal first: the first
    // one passed is read back at index 1, the second at index 0.
    view->Init(nullptr, &root, {10, 20}, {30, 40}, kSizeFollowsFrame, kSizeFromSuperview);
    EXPECT_EQ(view->Superview(), &root);
    EXPECT_EQ(view->NextHandler(), &root);
    EXPECT_EQ(view->Location(), (RPoint{10, 20}));
    EXPECT_EQ(view->Size(), (RPoint{30, 40}));
    EXPECT_EQ(view->SizeDeterminer(1), kSizeFollowsFrame);
    EXPECT_EQ(view->SizeDeterminer(0), kSizeFromSuperview);
}

struct RDestructionView final : RView {
    std::vector<std::string>* log = nullptr;
    std::string name;
    // This body runs before the base destructor, so the count shows how many subviews are still
    // held at that moment. The log must be set and must outlive the view.
    ~RDestructionView() override { log->push_back(name + " " + std::to_string(SubviewCount())); }
};

TEST(ViewTree, DestructionDeletesSubviewsLastFirstThenClearsTheReferenceAndTheTarget) {
    std::vector<std::string> log;
    RTestPlatform platform;  // makes the application's shell
    RApplication application;
    auto* root = new RDestructionView;
    root->log = &log;
    root->name = "root";
    for (const char* name : {"a", "b"}) {
        auto* v = new RDestructionView;
        v->log = &log;
        v->name = name;
        root->AddSubview(v);
    }
    RViewRef* ref = root->GetViewRef();
    // Takes a hold on the record so that it can still be read after the view is deleted. Without
    // it the record would go with the view and the check of View() below would read freed memory.
    ref->AddRef();
    application.SetTarget(root);
    delete root;
    // The subclass part runs first; by then the subviews are still held.
    EXPECT_EQ(log, (std::vector<std::string>{"root 2", "b 0", "a 0"}));
    EXPECT_EQ(ref->View(), nullptr);
    // The application's target pointed at the deleted view; it falls back to the application
    // itself, not to nil.
    EXPECT_EQ(application.GetTarget(), &application);
    ref->Release();
}

// ---- Size determiners --------------------------------------------------------

TEST(ViewGeometry, DeterminerTable) {
    struct Case {
        const char* what;
        std::int32_t vertical, horizontal;
        RRect superFrame, frame, expected;
    };
    // Traces: with 0 the far edges become the near edges plus the superview's size, 5 + 200 = 205
    // and 7 + 300 = 307. With 3 on either axis both are centred: (100 - 50) / 2 = 25 and (120 -
    // 50) / 2 = 35. In a superview 30 high, (30 - 50) / 2 would be -10, so the top is held at 0.
    const Case cases[] = {
        {"0 takes the superview's size", 0, 0, Frame(0, 0, 200, 300), Frame(5, 7, 15, 17), Frame(5, 7, 205, 307)},
        {"4 keeps the frame", 4, 4, Frame(0, 0, 200, 300), Frame(5, 7, 15, 17), Frame(5, 7, 15, 17)},
        {"2 keeps the frame", 2, 2, Frame(0, 0, 200, 300), Frame(5, 7, 15, 17), Frame(5, 7, 15, 17)},
        {"9 acts as 2", 9, 9, Frame(0, 0, 200, 300), Frame(5, 7, 15, 17), Frame(5, 7, 15, 17)},
        {"3 centres both axes", 3, 4, Frame(0, 0, 100, 120), Frame(0, 0, 50, 50), Frame(25, 35, 75, 85)},
        {"3 on the width centres too", 4, 3, Frame(0, 0, 100, 120), Frame(0, 0, 50, 50), Frame(25, 35, 75, 85)},
        {"3 in a smaller superview goes to 0", 3, 3, Frame(0, 0, 30, 120), Frame(10, 0, 60, 50), Frame(0, 35, 50, 85)},
    };
    for (const Case& c : cases) {
        RView root;
        root.MoveResize(c.superFrame, false);
        RView* view = MakeView(&root, "view", c.frame);
        // Index 0 is the vertical determiner and index 1 the horizontal one. Both are set after
        // the frame, so placing the view is not affected by the values under test.
        view->SetSizeDeterminer(0, c.vertical);
        view->SetSizeDeterminer(1, c.horizontal);
        RRect frame;
        view->GetFrameRect(frame);
        // RecalcFrame works on the rectangle passed in, so it must first hold the view's current
        // frame.
        view->RecalcFrame(frame);
        EXPECT_EQ(frame, c.expected) << c.what;
    }
}

TEST(ViewGeometry, Determiner1MovesTheFarEdgeByTheSuperviewsGrowth) {
    RView root;
    root.MoveResize(Frame(0, 0, 100, 100), false);
    RView* view = MakeView(&root, "view", Frame(10, 10, 60, 60));
    view->SetSizeDeterminer(0, kSizeFollowsFrame);
    // The root grows by 50 in height only, so the view's bottom edge moves from 60 to 110 while
    // its top stays: the height goes from 50 to 100 and the width stays 50.
    root.MoveResize(Frame(0, 0, 150, 100), false);
    EXPECT_EQ(view->Location(), (RPoint{10, 10}));
    EXPECT_EQ(view->Size(), (RPoint{100, 50}));
}

TEST(ViewGeometry, RecalcFrameTreeGivesDeterminer0TheSuperviewsSize) {
    RView root;
    root.MoveResize(Frame(0, 0, 200, 300), false);
    RView* view = MakeView(&root, "view", Frame(0, 0, 10, 10));
    view->SetSizeDeterminer(0, kSizeFromSuperview);
    view->SetSizeDeterminer(1, kSizeFromSuperview);
    root.RecalcFrameTree();
    EXPECT_EQ(view->Size(), (RPoint{200, 300}));
}

// Counts notices in both directions: SubviewChanged arrives from a child, SuperviewResized from
// the parent. Only the second passes on to the base class, so the usual resizing still happens.
struct RNoticeView final : RView {
    int subviewChanges = 0;
    int superviewResizes = 0;
    void SubviewChanged(RView*, const RRect&, const RRect&, bool) override { ++subviewChanges; }
    void SuperviewResized(const RRect& o, const RRect& n, bool redraw) override {
        ++superviewResizes;
        RView::SuperviewResized(o, n, redraw);
    }
};

TEST(ViewGeometry, MoveResizeWithTheCurrentFrameDoesNothing) {
    RNoticeView root;
    auto* child = new RNoticeView;
    root.AddSubview(child);
    child->MoveResize(Frame(10, 10, 20, 20), false);
    EXPECT_EQ(root.subviewChanges, 1);
    // Added after the first move, so its counter starts at 0 and shows only what the following two
    // calls send down.
    auto* grandchild = new RNoticeView;
    child->AddSubview(grandchild);
    child->MoveResize(Frame(10, 10, 20, 20), false);
    EXPECT_EQ(root.subviewChanges, 1);
    EXPECT_EQ(grandchild->superviewResizes, 0);
    // One changed edge is enough: the parent gets one more notice and the subview its first.
    child->MoveResize(Frame(10, 10, 25, 20), false);
    EXPECT_EQ(root.subviewChanges, 2);
    EXPECT_EQ(grandchild->superviewResizes, 1);
}

TEST(ViewGeometry, CoordinateConversions) {
    RView root;
    root.MoveResize(Frame(0, 0, 500, 500), false);
    RView* a = MakeView(&root, "aaaa", Frame(100, 50, 300, 250));
    RView* b = MakeView(a, "bbbb", Frame(10, 20, 60, 80));
    b->SetLocalOrigin({-5, -7}, false);  // the local origin becomes {5, 7}
    EXPECT_EQ(b->LocalOrigin(), (RPoint{5, 7}));
    // The offset is the location minus the local origin: 10 - 5 = 5 and 20 - 7 = 13. Adding the
    // parent's location, local {5, 7} reaches the window at 5 + 5 + 100 = 110 and 7 + 13 + 50 =
    // 70.
    EXPECT_EQ(b->OffsetToSuperview(), (RPoint{5, 13}));
    EXPECT_EQ(b->Extent(), Frame(5, 7, 55, 67));
    EXPECT_EQ(b->LocalToWindow({5, 7}), (RPoint{110, 70}));
    EXPECT_EQ(b->WindowToLocalPoint({110, 70}), (RPoint{5, 7}));
    EXPECT_EQ(b->LocalToSuper({0, 0}), (RPoint{5, 13}));
    EXPECT_EQ(b->SuperToLocal({5, 13}), (RPoint{0, 0}));
    // Port coordinates of small views are the local ones.
    EXPECT_EQ(b->LocalToPort({5, 7}), (RPoint16{7, 5}));
    // RPoint16 is horizontal first, unlike RPoint. The port origin is what must be added to a
    // window position to get the port position: 70 - 63 = 7 and 110 - 105 = 5.
    EXPECT_EQ(b->PortOrigin(), (RPoint16{-63, -105}));
    EXPECT_EQ(b->VisibleRect(), Frame(5, 7, 55, 67));
}

TEST(ViewGeometry, TheVisibleAreaIsCutByTheSuperviews) {
    RView root;
    root.MoveResize(Frame(0, 0, 100, 100), false);
    RView* a = MakeView(&root, "aaaa", Frame(50, 50, 150, 150));
    RView* b = MakeView(a, "bbbb", Frame(40, 40, 80, 80));
    // The root ends at 100 and a starts at 50, so 50 units of a remain. Of those b, starting at
    // 40, keeps 10. The view starting at 60 has nothing left and answers an all-zero rectangle
    // instead of an inverted one.
    EXPECT_EQ(a->VisibleRect(), Frame(0, 0, 50, 50));
    EXPECT_EQ(b->VisibleRect(), Frame(0, 0, 10, 10));
    RView* outside = MakeView(a, "outs", Frame(60, 60, 70, 70));
    EXPECT_EQ(outside->VisibleRect(), RRect{});
    EXPECT_EQ(outside->PortVisibleRect(), RRect16{});
}

// The port translation against the same mapping computed in 64 bits: a point
// whose window position a 16-bit port can hold lands at that position plus
// the port origin, which itself always fits.
TEST(ViewGeometry, LocalToPortStaysExactOnTreesWithLargeOrigins) {
    // The fixed seed makes the engine give the same sequence on each run, so a failing round can
    // be repeated.
    std::mt19937 random(20261217);
    std::uniform_int_distribution<std::int32_t> far(-3000000, 3000000);
    std::uniform_int_distribution<std::int32_t> near(-20000, 20000);
    std::uniform_int_distribution<std::int32_t> extent(1, 200000);
    int checked = 0;
    for (int round = 0; round < 200; ++round) {
        RView root;
        root.MoveResize(Frame(0, 0, 800, 1000), false);
        RView* parent = &root;
        std::int64_t windowV = 0;
        std::int64_t windowH = 0;
        for (int depth = 0; depth < 4; ++depth) {
            // The round number mixes small and large offsets per axis: round 0 is small on both,
            // round 1 large on both, round 2 large only horizontally, round 3 large only
            // vertically.
            const std::int32_t v = round % 2 ? far(random) : near(random);
            const std::int32_t h = round % 3 ? far(random) : near(random);
            RView* view = MakeView(parent, "deep", Frame(v, h, v + extent(random), h + extent(random)));
            const RPoint scroll{near(random), near(random)};
            view->SetLocalOrigin(scroll, false);
            // Sums each level's location minus local origin, so a window position is the local one
            // plus this sum. The origin is read back from the view because SetLocalOrigin stores
            // the negated argument.
            windowV += std::int64_t(view->Location().v) - view->LocalOrigin().v;
            windowH += std::int64_t(view->Location().h) - view->LocalOrigin().h;
            const RPoint16 origin = view->PortOrigin();
            ASSERT_LE(std::abs(origin.h), 32767);
            // A view is large as soon as one edge of its extent passes the limit. Its port origin
            // must then stay within 1023 either way, while smaller views may have a larger one.
            const bool large = !(view->Extent().top >= -kPortExtentLimit && view->Extent().bottom <= kPortExtentLimit &&
                                 view->Extent().left >= -kPortExtentLimit && view->Extent().right <= kPortExtentLimit);
            if (large) {
                EXPECT_LE(std::abs(origin.h), 1023);
                EXPECT_LE(std::abs(origin.v), 1023);
            }
            for (int k = 0; k < 20; ++k) {
                // A point the window can show: window coordinates inside the root.
                const std::int64_t wv = random() % 800;
                const std::int64_t wh = random() % 1000;
                // Works backwards from a visible window point to the local one. The next two lines
                // skip points whose local value does not fit 32 bits or whose port value does not
                // fit 16, where no exact answer exists.
                const RPoint local{static_cast<std::int32_t>(wv - windowV), static_cast<std::int32_t>(wh - windowH)};
                if (std::int64_t(local.v) != wv - windowV || std::int64_t(local.h) != wh - windowH) continue;
                if (std::abs(wv + origin.v) > 32767 || std::abs(wh + origin.h) > 32767) continue;
                const RPoint16 port = view->LocalToPort(local);
                ASSERT_EQ(port.v, wv + origin.v) << "round " << round << " depth " << depth;
                ASSERT_EQ(port.h, wh + origin.h) << "round " << round << " depth " << depth;
                EXPECT_EQ(view->PortToLocal(port), local);
                ++checked;
            }
            parent = view;
        }
    }
    // At most 200 * 4 * 20 = 16000 points can be checked. The lower bound keeps the skips above
    // from quietly emptying the test.
    EXPECT_GT(checked, 10000);
}

// ---- Focus, RViewRef and off-screen drawing -----------------------------------------

TEST(ViewFocus, AViewOutsideAWindowTakesNoFocus) {
    RView root;
    RView* child = MakeView(&root, "chld", Frame(0, 0, 10, 10));
    EXPECT_FALSE(child->Focus(true));
    EXPECT_EQ(gFocusedView, nullptr);
}

TEST(ViewFocus, FocusSetsTheDrawingOriginAndAnyGeometryChangeReleasesIt) {
    view_testing::RRecordingNativeWindow window;
    RRootView root(&window);
    root.MoveResize(Frame(0, 0, 100, 100), false);
    RView* child = MakeView(&root, "chld", Frame(10, 20, 30, 40));
    ASSERT_TRUE(child->Focus(true));
    EXPECT_EQ(gFocusedView, child);
    // The log shows horizontal first: a child at top 10, left 20 shifts the origin and the clip by
    // -20 and -10. The clip offset is the last call made.
    EXPECT_EQ(window.log.back(), "OffsetClip -20 -10");
    EXPECT_NE(std::find(window.log.begin(), window.log.end(), "SetDrawingOrigin -20 -10"), window.log.end());
    // Only the bottom edge moves, so the drawing origin would still be right, yet the focus is
    // dropped all the same.
    child->MoveResize(Frame(10, 20, 35, 40), false);
    EXPECT_EQ(gFocusedView, nullptr);
}

TEST(ViewRef, TheRecordLivesUntilTheViewIsGoneAndNoHolderIsLeft) {
    view_testing::RRecordingNativeWindow window;
    {
        // Release to 0 while the view lives keeps the record; the view's death frees it.
        auto* root = new RRootView(&window);
        RViewRef* ref = root->GetViewRef();
        EXPECT_EQ(root->GetViewRef(), ref);
        ref->AddRef();
        ref->Release();
        EXPECT_EQ(ref->View(), root);
        EXPECT_EQ(ref->Count(), 0);
        ref->Focus();
        EXPECT_EQ(gFocusedView, root);
        delete root;  // frees the record (ASan would find a leak or a double free)
        EXPECT_EQ(gFocusedView, nullptr);
    }
    {
        // The view dies while a holder remains: Focus drops the focus instead.
        auto* root = new RRootView(&window);
        RView other;
        RViewRef* ref = root->GetViewRef();
        ref->AddRef();
        delete root;
        EXPECT_EQ(ref->View(), nullptr);
        // Puts some other view in focus first, so that the nil seen afterwards can only come from
        // the dead record's Focus call.
        gFocusedView = &other;
        ref->Focus();
        EXPECT_EQ(gFocusedView, nullptr);
        ref->Release();
    }
}

TEST(ViewRef, TheInstalledServicesReachTheRecords) {
    // Swaps the global seam function pointers for the real view services. RemoveViewServices must
    // follow, or later tests would run with them still installed.
    InstallViewServices();
    view_testing::RRecordingNativeWindow window;
    auto* root = new RRootView(&window);
    RViewRef* ref = seam::GetViewRef(root);
    EXPECT_EQ(ref, root->GetViewRef());
    seam::ViewRefAddRef(ref);
    seam::ViewRefFocus(ref);
    EXPECT_EQ(seam::FocusView(), root);
    seam::ClearFocusView();
    EXPECT_EQ(gFocusedView, nullptr);
    delete root;
    // The hold taken through the seam kept the record alive past the view. It has to be given back
    // while the services are still installed.
    seam::ViewRefRelease(ref);
    RemoveViewServices();
    EXPECT_EQ(seam::GetViewRef, &seam::DefaultGetViewRef);
}

TEST(ViewRef, TheApplicationServesTheViewsWhileItLivesAndPutsBackWhatItFound) {
    RTestPlatform platform;
    {
        RApplication outer;
        EXPECT_NE(seam::GetViewRef, &seam::DefaultGetViewRef);
        view_testing::RRecordingNativeWindow window;
        auto* root = new RRootView(&window);
        {
            // An application made inside another must leave the outer one's
            // views served when it goes.
            RApplication inner;
            // The caller owns the loader. Declared after inner, it is destroyed before it.
            std::unique_ptr<RViewLoader> loader(inner.MakeViewLoader());
            EXPECT_NE(loader, nullptr);
        }
        // The inner application put back the services it found, which were the outer one's, not
        // the defaults.
        EXPECT_NE(seam::GetViewRef, &seam::DefaultGetViewRef);
        RViewRef* ref = seam::GetViewRef(root);
        ASSERT_NE(ref, nullptr);
        EXPECT_EQ(ref, root->GetViewRef());
        seam::ViewRefFocus(ref);
        EXPECT_EQ(seam::FocusView(), root);
        seam::ClearFocusView();
        delete root;
    }
    EXPECT_EQ(seam::GetViewRef, &seam::DefaultGetViewRef);
    EXPECT_EQ(seam::FocusView, &seam::DefaultFocusView);
}

TEST(OffscreenDrawing, NestedDrawingsGetAPrivatePairAndTheSharedPairGrowsOnly) {
    RTestPlatform platform;
    struct Step {
        RRect16 rect;
        RPoint16 sharedSizeAfter;  // h width, v height
    };
    // A first Begin sizes the shared pair; the later sizes stay at least as large.
    ROffscreenDrawing first;
    // While this drawing is open it holds the shared pair, which forces the nested one below onto
    // a pair of its own. The shared pair is static and may already be larger from earlier use,
    // hence the lower bounds on its size.
    first.Begin({0, 0, 100, 400});
    ASSERT_TRUE(first.UsesSharedPair());
    const RPoint16 start = ROffscreenDrawing::SharedSize();
    EXPECT_GE(start.h, 400);
    EXPECT_GE(start.v, 100);
    {
        ROffscreenDrawing nested;
        nested.Begin({10, 20, 30, 60});
        EXPECT_FALSE(nested.UsesSharedPair());
        EXPECT_NE(nested.Image(), ROffscreenDrawing::SharedImage());
        std::int32_t w = 0, h = 0;
        std::int16_t depth = 0;
        nested.Image()->Dimensions(w, h, depth);
        // A private image is exactly as large as its rectangle: 60 - 20 = 40 wide and 30 - 10 = 20
        // high. Drawing in it still uses the caller's coordinates, as the fill and the copy show.
        EXPECT_EQ(w, 40);
        EXPECT_EQ(h, 20);
        auto* port = static_cast<RTestPort*>(nested.Port());
        EXPECT_EQ(port->log.back(), "FillRectColor 10 20 30 60 ffff ffff ffff");
        RTestPort screen;
        nested.CopyTo(screen, 0);
        EXPECT_EQ(screen.log.back(), "CopyFromPort 10 20 30 60");
        nested.End();
        EXPECT_TRUE(nested.Ended());
        // After End a copy is ignored, so the screen's log keeps its single entry.
        nested.CopyTo(screen, 0);
        EXPECT_EQ(screen.log.size(), 1u);
    }
    EXPECT_TRUE(ROffscreenDrawing::SharedInUse());
    first.End();
    EXPECT_FALSE(ROffscreenDrawing::SharedInUse());
    // Width and height grow separately. Starting from 400 by 100, a request 300 wide and 200 high
    // leads to 400 by 200, and the 10 by 10 one shrinks nothing.
    const Step steps[] = {
        {{0, 0, 100, 400}, {std::max<std::int16_t>(start.h, 400), std::max<std::int16_t>(start.v, 100)}},
        {{0, 0, 200, 300}, {std::max<std::int16_t>(start.h, 400), std::max<std::int16_t>(start.v, 200)}},
        {{0, 0, 10, 10}, {std::max<std::int16_t>(start.h, 400), std::max<std::int16_t>(start.v, 200)}},
    };
    for (const Step& step : steps) {
        // End is not called here; the destructor gives the shared pair back. If it did not, the
        // next round would get a private pair and fail the check on UsesSharedPair.
        ROffscreenDrawing drawing;
        drawing.Begin(step.rect);
        EXPECT_TRUE(drawing.UsesSharedPair());
        EXPECT_EQ(ROffscreenDrawing::SharedSize(), step.sharedSizeAfter);
        std::int32_t w = 0, h = 0;
        std::int16_t depth = 0;
        drawing.Image()->Dimensions(w, h, depth);
        EXPECT_EQ(w, step.sharedSizeAfter.h);
        EXPECT_EQ(h, step.sharedSizeAfter.v);
    }
    EXPECT_FALSE(ROffscreenDrawing::SharedInUse());
}

}  // namespace view_tree_tests
