// SwapContents: undo's exchange of a component and its saved copy. Every
// class exchanges every field but the list links, so each text form moves to
// the other object and every owned part keeps one owner (ASan watches).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/memory_stream.h"
#include "drawing/image/image_comp.h"
#include "drawing/model/arc_comp.h"
#include "drawing/model/clone.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/rect_comp.h"
#include "drawing/model/strk_def_comp.h"

namespace {

// The written text stands for the contents of a component in the comparisons below.
std::string BodyOf(GraphComp& c) {
    RMemoryStream s;
    c.Write(s);
    return s.Text();
}

// Points lie 10 apart with y alternating between 0 and 1: x0 = 50 and n = 3 give (50,0), (60,1),
// (70,0). The caller owns the path.
PathComp* SwapPath(float x0, std::int32_t n) {
    std::vector<FloatPoint> pts;
    for (std::int32_t i = 0; i < n; ++i) pts.push_back({x0 + 10.0f * static_cast<float>(i), static_cast<float>(i % 2)});
    auto* p = new PathComp();
    p->InitFromPoints(PathComp::kPolyline, n, pts.data(), nullptr, nullptr, false);
    return p;
}

// Holds factories instead of objects, so a pair is built when its case runs. Both must return a
// new component whose text differs from the other's; the loop takes ownership.
struct SwapCase {
    const char* name;
    std::function<GraphComp*()> first;
    std::function<GraphComp*()> second;
};

TEST(SwapContents, EveryClassExchangesItsFieldsButNotItsListLinks) {
    const std::vector<SwapCase> cases = {
        {"path",
         [] {
             PathComp* p = SwapPath(0, 3);
             p->attr.strokeWidth = 2;
             // The second path has no width profile, so the swap must move one into an object
             // without it.
             const WidthPair pairs[2] = {{0, 1}, {1, 2}};
             p->SetWidthProfile(2, pairs);
             return p;
         },
         [] {
             PathComp* p = SwapPath(50, 5);
             p->transform.Rotate(40);
             return p;
         }},
        {"arc",
         [] {
             FloatPoint s{10, 0}, e{0, 10};
             return new ArcComp(FloatPoint{0, 0}, 10, nullptr, s, e, 0, nullptr, nullptr);
         },
         [] {
             FloatPoint s{30, 0}, e{-30, 0};
             // The first arc is built without a frame, so the exchange runs between an arc with
             // one and an arc without.
             auto frame = TransformHandle::Translation(4, 4);
             return new ArcComp(FloatPoint{0, 0}, 30, &frame, s, e, 1, nullptr, nullptr);
         }},
        {"rectangle", [] { return new RectComp(0, 0, 10, 10, nullptr, nullptr); },
         [] { return new RectComp(5, 5, 70, 30, nullptr, nullptr); }},
        {"group",
         [] {
             auto* g = new GroupComp(SwapPath(0, 3), nullptr, nullptr, true);
             g->SetName("first");
             return g;
         },
         [] {
             GraphComp* a = SwapPath(0, 4);
             GraphComp* b = SwapPath(9, 3);
             // The two children are linked in both directions by hand before the group receives
             // the head of the chain.
             a->next = b;
             b->prev = a;
             return new GroupComp(a, nullptr, nullptr, true);
         }},
        {"layer",
         [] { return new Layer(SwapPath(0, 3), nullptr, nullptr, true); },
         [] {
             // A layer without children against one with a path: the child must change owner, not
             // be shared.
             auto* l = new Layer(nullptr, nullptr, nullptr, true);
             l->visible = 0;
             l->highlightColor = 7;
             return l;
         }},
        {"clone",
         [] {
             // Neither clone has a master here, so the translation alone tells them apart. The
             // master link has its own test below.
             auto* c = new Clone(nullptr);
             c->transform.Translate(3, 3);
             return c;
         },
         [] { return new Clone(nullptr); }},
        {"image",
         [] {
             FloatPoint a{0, 0}, b{4, 4};
             auto* i = new ImageComp(nullptr, &a, &b);
             i->firstCorner = a;
             i->secondCorner = b;
             return i;
         },
         [] {
             auto* i = new ImageComp();
             i->displayValue = 9;
             return i;
         }},
        {"stroke definition", [] { return new StrkDefComp(0, 0, 10, 10, nullptr, nullptr, nullptr); },
         [] {
             auto* d = new StrkDefComp(0, 0, 40, 20, SwapPath(0, 3), nullptr, nullptr);
             d->SetName("wide");
             return d;
         }},
    };
    for (const SwapCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<GraphComp> a(c.first());
        std::unique_ptr<GraphComp> b(c.second());
        a->id = 11;
        b->id = 22;
        PathComp before, after;
        // The two stack paths act as list neighbours of a. Since b gets none, its prev must still
        // be null after the swap.
        a->prev = &before;
        a->next = &after;
        const std::string textA = BodyOf(*a), textB = BodyOf(*b);
        // Equal texts would let the checks below pass even if nothing were exchanged.
        ASSERT_NE(textA, textB);
        a->SwapContents(*b);
        EXPECT_EQ(BodyOf(*a), textB);
        EXPECT_EQ(BodyOf(*b), textA);
        // The id travels with the contents, unlike prev and next.
        EXPECT_EQ(a->id, 22);
        EXPECT_EQ(a->prev, &before);
        EXPECT_EQ(a->next, &after);
        EXPECT_EQ(b->prev, nullptr);
        // A second swap has to undo the first, as undo followed by redo needs.
        a->SwapContents(*b);
        EXPECT_EQ(BodyOf(*a), textA);
        // before and after are destroyed ahead of a, which was declared earlier, so a must not
        // point at them when its destructor runs.
        a->prev = a->next = nullptr;
    }
}

TEST(SwapContents, AClonesMasterAndChainGoWithItsContents) {
    std::unique_ptr<PathComp> master(SwapPath(0, 3));
    Clone a(master.get());
    Clone b(nullptr);
    a.SwapContents(b);
    EXPECT_EQ(a.GetMaster(), nullptr);
    EXPECT_EQ(b.GetMaster(), master.get());
    // Both clones are destroyed before the master. Clearing the head of the chain leaves the
    // master with no pointer to either of them.
    master->firstDependent = nullptr;
}

}  // namespace
