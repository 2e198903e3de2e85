// Converting components: To Path and Unstructure undone by replaying their
// recorded steps, the expansion of an applied stroke (document coordinates,
// opacity worked in, the exact mapping put back on every way out) and the
// opacity setter.
#include <gtest/gtest.h>

#include "core/failure_frames.h"
#include "core/tests/support/failure_testing.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/rect_comp.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/tests/list_ops_support.h"

namespace {

// The stroke engine's double: the results it makes and what it saw.
int gConvertResults = 2;
// At 1.0 the engine leaves the opacity of its results untouched.
float gConvertResultOpacity = 1.0f;
// The level and the exact-mapping flag are noted at each engine call. SetUp does not reset them,
// so they mean something only after an expansion in the same test.
std::int32_t gConvertLevel = -1;
std::uint32_t gConvertExact = 0;
bool gConvertRaise = false;

// Returns a chain linked in both directions, or null when no results are asked for. Result i
// starts at x = 10 * i, which lets a test tell the second path from the first. The caller has to
// delete the chain.
GraphComp* ConvertEngine(StrkDefComp&, PathComp&, std::uint16_t, std::int32_t level, std::int32_t*, GraphComp**) {
    gConvertLevel = level;
    gConvertExact = gExactMapping;
    // Raised after the inputs are noted but before a path is allocated, so a failing call leaves
    // nothing to free.
    if (gConvertRaise) RaiseError(-108, 0);
    GraphComp* first = nullptr;
    GraphComp* previous = nullptr;
    for (int i = 0; i < gConvertResults; ++i) {
        PathComp* r = OpsPath(10.0f * static_cast<float>(i), 3);
        r->attr.SetFillKind(GraphAttr::kFillNone);
        if (gConvertResultOpacity != 1.0f) r->attr.SetOpacity(gConvertResultOpacity);
        r->prev = previous;
        if (previous)
            previous->next = r;
        else
            first = r;
        previous = r;
    }
    return first;
}

// Layer L { s (a stroked path moved by (100, 50)), G { x (a rectangle), w } };
// layer H (locked) { y (a rectangle) }.
class ListConvert : public ::testing::Test {
protected:
    void SetUp() override {
        s = OpsPath(0);
        s->transform.Translate(100, 50);
        s->attr.SetStroke(&definition);
        s->SetTypeCode(comptype::kPath);
        x = new RectComp(0, 0, 10, 10, nullptr, nullptr);
        y = new RectComp(0, 0, 10, 10, nullptr, nullptr);
        w = OpsPath(500);
        g = new GroupComp(OpsChain({x, w}), nullptr, nullptr, true);
        layer = new Layer(OpsChain({s, g}), nullptr, nullptr, true);
        locked = new Layer(y, nullptr, nullptr, true);
        // Makes the whole layer off limits, so y must survive a conversion even when it is
        // selected.
        locked->editable = 0;
        names.Name(s, "s");
        names.Name(x, "x");
        names.Name(y, "y");
        names.Name(g, "G");
        names.Name(layer, "L");
        names.Name(locked, "H");
        head = OpsChain({layer, locked});
        list = CompList(&head);
        // Tests start with nothing selected and select just what they want converted.
        SelectChainDeep(head, false);
        gConvertResults = 2;
        gConvertResultOpacity = 1.0f;
        gConvertRaise = false;
    }
    // Runs before the fixture's members are destroyed, so the definition that s points to as its
    // stroke is still alive while the tree is deleted.
    void TearDown() override { DeleteCompChain(&head); }

    // As a member, the override is in place before SetUp and lasts through TearDown.
    RSeamOverride<seam::MapOntoPathFn> engine{seam::MapOntoPath, ConvertEngine};
    StrkDefComp definition{0, 0, 2, 2, OpsPath(0), nullptr, nullptr};
    GraphComp* head = nullptr;
    CompList list;
    TreeNames names;
    ListOpsView view;
    PathComp* s = nullptr;
    RectComp *x = nullptr, *y = nullptr;
    PathComp* w = nullptr;
    GroupComp* g = nullptr;
    Layer *layer = nullptr, *locked = nullptr;
};

// There is no rounding near full opacity: 0.9999 still sets the bit, and exactly 1.0 clears it.
TEST_F(ListConvert, OpacityBitFollowsTheValue) {
    GraphAttr a;
    a.SetOpacity(0.9999f);
    EXPECT_NE(a.flags & GraphAttr::kOpacitySet, 0);
    a.SetOpacity(1.0f);
    EXPECT_EQ(a.flags & GraphAttr::kOpacitySet, 0);
    EXPECT_EQ(a.opacity, 1.0f);
}

TEST_F(ListConvert, ToPathReplacesWhatIsNotAPathInPlace) {
    // Only paths selected: nothing happens, nothing is recorded.
    s->attr.SetStroke(nullptr);
    s->SetTypeCode(comptype::kPath);
    s->Select(true);
    {
        UndoDouble undo(&head);
        list.ToPath(&view);
        EXPECT_EQ(undo.Count(), 0u);
    }
    // A rectangle inside a group is replaced inside it; one in a locked
    // layer is never converted.
    x->Select(true);
    // y is selected as well, so its survival shows the effect of the lock and not of a missing
    // selection.
    y->Select(true);
    RunAndUndo(&head, names, [&] { list.ToPath(&view); }, [&] {
        ASSERT_NE(g->firstChild, nullptr);
        // The new path takes the rectangle's place as first child, ahead of w, and takes over its
        // selection; the group itself stays where it was.
        EXPECT_EQ(g->firstChild->TypeCode(), comptype::kPath);
        EXPECT_EQ(g->firstChild->next, w);
        EXPECT_EQ(g->firstChild->IsSelected(), 1);
        EXPECT_EQ(layer->firstChild->next, g);
        EXPECT_EQ(locked->firstChild, y);
    });
}

TEST_F(ListConvert, ExpansionLiesInDocumentSpaceWithOpacityWorkedIn) {
    struct Case {
        float pathOpacity;
        float resultOpacity;
        float expected;
    };
    // The two opacities multiply: 0.5 * 0.5 gives 0.25, and a factor of 1.0 leaves the other as it
    // is.
    const Case cases[] = {{0.5f, 0.5f, 0.25f}, {1.0f, 0.5f, 0.5f}, {0.5f, 1.0f, 0.5f}, {1.0f, 1.0f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pathOpacity << " x " << c.resultOpacity);
        s->attr.SetOpacity(c.pathOpacity);
        gConvertResultOpacity = c.resultOpacity;
        // A value that is neither 0 nor 1 shows that the old setting is put back, not merely
        // cleared. The engine itself must see 1 during the call.
        gExactMapping = 7;
        GraphComp* chain = s->ExpandStroke();
        EXPECT_EQ(gExactMapping, 7u);
        EXPECT_EQ(gConvertExact, 1u);
        EXPECT_EQ(gConvertLevel, MapDefn::kFinalLevel);
        ASSERT_NE(chain, nullptr);
        ASSERT_NE(chain->next, nullptr);
        EXPECT_EQ(chain->next->prev, chain);
        EXPECT_EQ(chain->next->next, nullptr);
        auto* second = dynamic_cast<PathComp*>(chain->next);
        ASSERT_NE(second, nullptr);
        // The path's move is worked into the nodes and not left in a transform: the second result
        // starts at x = 10, and moving it by (100, 50) gives (110, 50).
        EXPECT_TRUE(second->transform.IsIdentity());
        EXPECT_FLOAT_EQ(second->Nodes()[0].x, 110.0f);
        EXPECT_FLOAT_EQ(second->Nodes()[0].y, 50.0f);
        EXPECT_FLOAT_EQ(second->Nodes()[1].x, 120.0f);
        EXPECT_FLOAT_EQ(second->Nodes()[1].y, 60.0f);
        // The stored value is read only when its bit is set; a clear bit means fully opaque.
        const float opacity = (second->attr.flags & GraphAttr::kOpacitySet) ? second->attr.opacity : 1.0f;
        EXPECT_FLOAT_EQ(opacity, c.expected);
        DeleteCompChain(chain);
    }
    gExactMapping = 0;
    // A failure inside the mapping puts the flag back too.
    gConvertRaise = true;
    // Deleting inside the lambda frees the chain if the expansion unexpectedly succeeds.
    EXPECT_NE(RaisedBy([&] { DeleteCompChain(s->ExpandStroke()); }), kNothingRaised);
    EXPECT_EQ(gExactMapping, 0u);
}

TEST_F(ListConvert, ThePathsColoursAreWorkedIntoTheResults) {
    PaintColor red;
    red.kind = PaintColor::kRGB;
    red.value = 0x0000FF;
    PaintColor blue = red;
    blue.value = 0xFF0000;
    gConvertResults = 1;
    // Without a second primary, plain colours are remapped and the extra
    // colours taken off again.
    s->attr.SetPrims(red, PaintColor{}, blue);
    GraphComp* plain = s->ExpandStroke();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->attr.ExtraColors(), nullptr);
    EXPECT_EQ(plain->attr.paintFlags & (GraphAttr::kPrimsPresent | GraphAttr::kBackgroundPresent), 0);
    // The engine sets no stroke colour on its results, so a default attribute supplies the colour
    // that the remapping starts from.
    GraphAttr reference;
    EXPECT_EQ(plain->attr.GetStrokeColor().value, reference.GetStrokeColor().Remapped(s->attr.ExtraColors()).value);
    DeleteCompChain(plain);
    // With one, the results keep the block.
    s->attr.SetPrims(red, blue, blue);
    GraphComp* kept = s->ExpandStroke();
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(kept->attr.ExtraColors(), nullptr);
    EXPECT_EQ(kept->attr.GetPrim2().value, blue.value);
    DeleteCompChain(kept);
}

TEST_F(ListConvert, UnstructureMakesAGroupOrASinglePath) {
    struct Case {
        const char* name;
        bool filled;
        int results;
        int children;  // 0: a single path replaces the stroked one
    };
    // Two results plus a path for the fill make three children. Without a fill, a lone result
    // needs no group and replaces the path directly.
    const Case cases[] = {{"filled, two results", true, 2, 3}, {"unfilled, one result", false, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // RunAndUndo has restored the tree after the previous case, so the same s is converted
        // again; its selection is set afresh for each case.
        SelectChainDeep(head, false);
        s->attr.SetFillKind(c.filled ? GraphAttr::kFillColor : GraphAttr::kFillNone);
        gConvertResults = c.results;
        s->Select(true);
        RunAndUndo(&head, names, [&] { list.Unstructure(&view); }, [&] {
            GraphComp* n = layer->firstChild;
            ASSERT_NE(n, nullptr);
            EXPECT_NE(n, s);
            EXPECT_EQ(n->next, g);
            if (c.children == 0) {
                EXPECT_EQ(n->TypeCode(), comptype::kPath);
                // Leaves only the check, not the test, so the undo and the remaining cases still
                // run.
                return;
            }
            auto* group = dynamic_cast<GroupComp*>(n);
            ASSERT_NE(group, nullptr);
            int count = 0;
            for (GraphComp* k = group->firstChild; k; k = k->next, ++count) {
                // Checks the back links too, since a chain with a wrong prev would still give the
                // right count.
                if (k->next) {
                    EXPECT_EQ(k->next->prev, k);
                }
            }
            EXPECT_EQ(count, c.children);
            // The first child carries the fill alone. Its stroke kind and its stroke definition
            // must both be gone, or the stroke would appear a second time beside the expanded
            // results.
            GraphComp* bottom = group->firstChild;
            EXPECT_EQ(bottom->attr.StrokeKind(), GraphAttr::kStrokeNone);
            EXPECT_EQ(bottom->attr.StrokeMapping(), nullptr);
            EXPECT_TRUE(bottom->attr.IsFilled());
            EXPECT_EQ(group->IsSelected(), 1);
        });
    }
}

}  // namespace
