/*
 * Builds a small tree of layers, groups and paths, and checks how it is walked, selected,
 * relinked, measured and copied. Siblings form chains through prev and next, a group holds the
 * head of its children's chain, and CompList works on the top chain through the address of its
 * head pointer. Walks are compared as strings of names, looked up by component address. Each
 * fixture test gets a new tree, and TearDown deletes whatever the head still reaches, so a test
 * must itself delete what it takes out.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "drawing/model/comp_list.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/path_comp.h"
#include "drawing/seams.h"
#include "drawing/geom/view_transform.h"

namespace {

// The bounds are written by hand and marked valid, so they are exactly the unit square at x,
// whatever the path's attributes would add. The caller owns the result until a chain takes it.
PathComp* Leaf(float x) {
    const FloatPoint pts[] = {{x, 0}, {x + 1, 1}};
    auto* p = new PathComp();
    p->InitFromPoints(PathComp::kPolyline, 2, pts, nullptr, nullptr, false);
    p->bounds = FloatBounds{x, 0, x + 1, 1};
    p->flags |= GraphComp::kBoundsValid;
    return p;
}

// Both links of each item are set, including the nulls at the two ends, so earlier links do not
// survive. An empty list gives a null head.
GraphComp* Chain(std::vector<GraphComp*> items) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        items[i]->prev = i ? items[i - 1] : nullptr;
        items[i]->next = i + 1 < items.size() ? items[i + 1] : nullptr;
    }
    return items.empty() ? nullptr : items[0];
}

// L1 { a, G1 { b, c }, E { d, e } }, L2 (hidden) { f }, g.
class CompTree : public ::testing::Test {
protected:
    // The tree is built from the inside out, because a group or layer is constructed on a finished
    // chain of children. The leaves a to g stand at x = 0 to 6, so G1 with b and c spans 1..3.
    void SetUp() override {
        auto leaf = [&](const char* name, float x) {
            PathComp* p = Leaf(x);
            names[p] = name;
            return p;
        };
        GraphComp* a = leaf("a", 0);
        GraphComp* b = leaf("b", 1);
        GraphComp* c = leaf("c", 2);
        GraphComp* d = leaf("d", 3);
        GraphComp* e = leaf("e", 4);
        GraphComp* f = leaf("f", 5);
        GraphComp* g = leaf("g", 6);
        g1 = new GroupComp(Chain({b, c}), nullptr, nullptr, true);
        effect = new GroupEffect(Chain({d, e}), nullptr, nullptr, true);
        l1 = new Layer(Chain({a, g1, effect}), nullptr, nullptr, true);
        l2 = new Layer(Chain({f}), nullptr, nullptr, true);
        l2->visible = 0;
        names[g1] = "G1";
        names[effect] = "E";
        names[l1] = "L1";
        names[l2] = "L2";
        head = Chain({l1, l2, g});
        list = CompList(&head);
    }
    // This frees the tree through its links, so a test must leave the chains whole and must not
    // leave a component of its own stack in them.
    void TearDown() override { DeleteCompChain(&head); }

    template <class Walk>
    std::string Collect(Walk&& step) {
        std::string out;
        // step(true) starts the walk and step(false) continues it until null. A component without
        // a name would show up as a lone space in the string.
        for (GraphComp* c = step(true); c; c = step(false)) out += names[c] + " ";
        return out;
    }

    GraphComp* head = nullptr;
    CompList list;
    GroupComp* g1 = nullptr;
    GroupEffect* effect = nullptr;
    Layer* l1 = nullptr;
    Layer* l2 = nullptr;
    std::map<GraphComp*, std::string> names;
};

TEST_F(CompTree, IteratorFlagsAndVisitingOrder) {
    struct Case {
        std::uint32_t flags;
        const char* compIter;      // CompIter forwards
        const char* listIter;      // CompListIter forwards
        const char* editableBack;  // editable CompFilterIter with flag 128, Prev
    };
    // Flag 0 stays on the top chain and 1 goes down to the leaves. Adding 16 gives the effect as a
    // whole, E instead of d e. Adding 8 makes CompListIter name each container before its
    // contents, while the other two iterators give the same as with 1 alone. The editable walk
    // leaves out the hidden L2 and its f in each row.
    const Case cases[] = {
        {0, "L1 L2 g ", "L1 L2 g ", "g L1 "},
        {1, "a b c d e f g ", "a b c d e f g ", "g e d c b a "},
        {1 | 16, "a b c E f g ", "a b c E f g ", "g E c b a "},
        {1 | 8, "a b c d e f g ", "L1 a G1 b c E d e L2 f g ", "g e d c b a "},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.flags);
        CompIter ci;
        EXPECT_EQ(Collect([&](bool first) { return first ? ci.First(head, k.flags) : ci.Next(); }), k.compIter);
        CompListIter li;
        EXPECT_EQ(Collect([&](bool first) { return first ? li.First(list.head, list.last, k.flags) : li.Next(); }),
                  k.listIter);
        EditableCompIter ei;
        // With 128 First begins at the far end, so Prev runs from g back toward a.
        EXPECT_EQ(Collect([&](bool first) { return first ? ei.First(head, k.flags | 128) : ei.Prev(); }),
                  k.editableBack);
    }
}

TEST_F(CompTree, AllSelectedGroupsAreVisitedWholeButLayersAreEntered) {
    g1->Select(true);
    CompIter it;
    // With 256 a group whose children are all selected is returned itself, here G1, while the
    // unselected effect is still entered and gives d and e.
    EXPECT_EQ(Collect([&](bool first) { return first ? it.First(head, 1 | 256) : it.Next(); }), "a G1 d e f g ");
    SelectChainDeep(head, true);
    // Now L1 is wholly selected too, yet its contents are listed and not the layer.
    EXPECT_EQ(Collect([&](bool first) { return first ? it.First(head, 1 | 256) : it.Next(); }), "a G1 E f g ");
}

TEST_F(CompTree, VisibleIterSkipsHiddenLayersAndRestoresTheMode) {
    l1->displayMode = Layer::kWireFrame;
    l1->highlightColor = 0x00FF00;
    std::uint16_t mode = 0;
    std::string seen;
    {
        // The iterator writes the current layer's mode through the pointer and its colour into the
        // global while it walks. The block ends its life early, so that the values it puts back
        // can be checked.
        VisibleCompIter it(0, &mode, true);
        for (GraphComp* c = it.First(head, 1); c; c = it.Next()) {
            seen += names[c] + " ";
            // This is g, which lies in no layer. The mode of L1 still holds there, since the
            // hidden L2 was skipped and set nothing.
            if (c == head->next->next) {
                EXPECT_EQ(mode, Layer::kWireFrame);
            }
        }
        EXPECT_EQ(gHighlightToolColor, 0x00FF00u);
    }
    EXPECT_EQ(seen, "a b c d e g ");
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(gHighlightToolColor, 255u);
}

TEST_F(CompTree, SelectionAnswersOfGroupsAndLayers) {
    // A group answers 0 when nothing in it is selected, 2 when a part is, and 1 when the whole is.
    EXPECT_EQ(g1->IsSelected(), 0);
    g1->firstChild->Select(true);
    EXPECT_EQ(g1->IsSelected(), 2);
    EXPECT_EQ(l1->IsSelected(), 2);
    g1->Select(true);
    EXPECT_EQ(g1->IsSelected(), 1);
    EXPECT_TRUE(g1->AllSelected());
    EXPECT_EQ(l1->IsSelected(), 2);  // a layer never answers 1
    // An empty group counts as not selected and as all selected at once, so code that asks only
    // AllSelected must expect true for it. With no child to measure, its bounds stay invalid.
    GroupComp empty(nullptr, nullptr, nullptr, false);
    EXPECT_EQ(empty.IsSelected(), 0);
    EXPECT_TRUE(empty.AllSelected());
    empty.ComputeBounds();
    EXPECT_FALSE(empty.BoundsValid());
}

TEST_F(CompTree, RmObjAndReplObjRelinkAndAlert) {
    // Alerts recorded by other tests would upset the count below.
    seam::ClearRecordedAlerts();
    GraphComp* c = g1->firstChild->next;
    // RmObj also finds components inside groups. It unlinks and returns them without deleting, so
    // the test deletes c and b itself.
    EXPECT_EQ(list.RmObj(c), c);
    EXPECT_EQ(g1->firstChild->next, nullptr);
    GraphComp* first = g1->firstChild;
    EXPECT_EQ(list.RmObj(first), first);
    delete c;
    // The group's only child went: its chain is empty, the top list's last
    // is unchanged.
    GraphComp* b = nullptr;
    for (auto& [comp, name] : names)
        if (name == "b") b = comp;
    EXPECT_EQ(g1->firstChild, nullptr);
    delete b;
    EXPECT_EQ(names[list.last], "g");
    // ReplObj never finds a group; RmObj of a stranger alerts.
    PathComp stranger;
    // A failed replacement leaves the tree alone, which matters here: the stranger lives on the
    // stack and must not be reached by TearDown.
    EXPECT_EQ(list.ReplObj(effect, &stranger), nullptr);
    EXPECT_EQ(list.RmObj(&stranger), nullptr);
    ASSERT_EQ(seam::RecordedAlerts().size(), 2u);
    EXPECT_EQ(seam::RecordedAlerts()[0], "ReplObj: obj not found");
    EXPECT_EQ(seam::RecordedAlerts()[1], "RmObj(): obj not in the list");
    // Replacing the last top component updates last.
    GraphComp* g = list.last;
    PathComp* h = Leaf(9);
    // The new component takes over the links of the old one, which now belongs to the test. h is
    // freed with the tree.
    EXPECT_EQ(list.ReplObj(g, h), h);
    EXPECT_EQ(list.last, h);
    EXPECT_EQ(h->prev, l2);
    delete g;
}

TEST_F(CompTree, ListInsertionsKeepFirstAndLast) {
    GraphComp* empty = nullptr;
    CompList chain(&empty);
    EXPECT_EQ(chain.last, nullptr);
    PathComp* p = Leaf(0);
    chain.Append(p);
    EXPECT_EQ(empty, p);
    EXPECT_EQ(chain.last, p);
    PathComp* q = Leaf(1);
    chain.InsertAfter(q, p);
    EXPECT_EQ(chain.last, q);
    PathComp* r = Leaf(2);
    // A null predecessor means the front, so the chain is now r, p, q.
    chain.InsertAfter(r, nullptr);
    EXPECT_EQ(empty, r);
    EXPECT_EQ(r->next, p);
    EXPECT_EQ(p->prev, r);
    // The second argument true limits the search to the top chain. The effect's child is therefore
    // found with false, which gives the address of the effect's own firstChild, and with true the
    // head is null.
    EXPECT_EQ(chain.FindOwnerList(q, true).head, &empty);
    EXPECT_EQ(list.FindOwnerList(effect->firstChild, false).head, &effect->firstChild);
    EXPECT_EQ(list.FindOwnerList(effect->firstChild, true).head, nullptr);
    // TearDown knows nothing of this separate chain.
    DeleteCompChain(&empty);
}

TEST_F(CompTree, GroupBoundsDuplicatesAndLeaves) {
    g1->ComputeBounds();
    // The union of b at 1..2 and c at 2..3.
    EXPECT_FLOAT_EQ(g1->bounds.minX, 1);
    EXPECT_FLOAT_EQ(g1->bounds.maxX, 3);
    g1->SetName("Sky");
    g1->id = 7;
    std::unique_ptr<GraphComp> copy = g1->Duplicate(10.0);
    auto* group = dynamic_cast<GroupComp*>(copy.get());
    ASSERT_NE(group, nullptr);
    EXPECT_STREQ(group->GetName(), "Sky");
    EXPECT_EQ(group->id, 7);
    EXPECT_EQ(group->TypeCode(), comptype::kGroup);
    EXPECT_FLOAT_EQ(group->transform.Numbers().tx, 10.0f);
    EXPECT_EQ(group->IsSelected(), 0);
    // The layer gets values other than the defaults so that the copy's 1 and 255 show a reset, not
    // a copy. Unlike the group, the new layer keeps an identity transform despite the offset of 5.
    l1->visible = 0;
    l1->highlightColor = 0;
    std::unique_ptr<GraphComp> layer = l1->Duplicate(5.0);
    auto* l = dynamic_cast<Layer*>(layer.get());
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->visible, 1u);
    EXPECT_EQ(l->highlightColor, 255u);
    EXPECT_TRUE(l->transform.IsIdentity());
    EXPECT_EQ(l->Size(), sizeof(GroupComp));
    EXPECT_EQ(names[l1->FirstLeaf()], "a");
    EXPECT_EQ(names[l1->NextLeaf(l1->FirstLeaf())], "b");
    // e is the last leaf and is answered with itself, not with null, so a loop that waits for null
    // would not end. A leaf from outside the layer does give null.
    EXPECT_EQ(names[l1->NextLeaf(effect->firstChild->next)], "e");
    EXPECT_EQ(l1->NextLeaf(l2->firstChild), nullptr);
}

TEST_F(CompTree, SelectionOperationsInvalidateTheirArea) {
    // Static, because the lambda passed to the seam cannot capture; it is cleared since it
    // outlives a single run.
    static std::vector<DeviceRect> areas;
    areas.clear();
    RSeamOverride<seam::InvalidateAreaFn> invalidate(
        seam::InvalidateArea, [](ViewTransform*, const DeviceRect& r, bool) { areas.push_back(r); });
    ViewTransform view;
    view.angle = 0;
    list.SelectAllEditable(&view, true);
    EXPECT_EQ(l2->firstChild->IsSelected(), 0);  // hidden layer untouched
    EXPECT_EQ(g1->IsSelected(), 1);
    ASSERT_EQ(areas.size(), 1u);
    // The leaves cover x 0..5 and y 0..1, which is y -1..0 on the device. Grown by 5 that gives
    // -5, -6, 10, 5.
    EXPECT_EQ(areas[0], (DeviceRect{-5, -6, 10, 5}));  // a .. e, grown by 5
    EXPECT_EQ(head->next->next->IsSelected(), 1);
    list.InvertSelection(&view, true);
    EXPECT_EQ(l1->IsSelected(), 0);
    EXPECT_EQ(head->next->next->IsSelected(), 0);
    // No view is needed to select.
    list.SelectAll(nullptr, true);
    EXPECT_EQ(l2->firstChild->IsSelected(), 1);  // every component, hidden or not
}

TEST(DocBoxToDevice, EmptyBoundsGiveATenPixelBoxAroundTheOrigin) {
    ViewTransform view;
    view.angle = 0;
    view.xScale = view.yScale = 2.0;
    view.originX = -10;
    view.originY = 10;
    DevicePoint corners[4];
    const DeviceRect r = DocBoxToDevice(view, FloatPoint{}, FloatPoint{}, corners);
    // The origin falls on ((0 + 10) * 2, (10 - 0) * 2) = (20, 20), and 5 pixels on each side give
    // 15..25. Device y grows downward, so the first corner, the lower left, has the larger y.
    EXPECT_EQ(r, (DeviceRect{15, 15, 25, 25}));
    EXPECT_EQ(corners[0], (DevicePoint{15, 25}));
    double x0, y0, x1, y1;
    // An empty chain returns 0 and leaves the limits inverted, minimum above maximum, so callers
    // must look at the result before using them.
    EXPECT_EQ(UnionBoundsOfChain(nullptr, x0, y0, x1, y1), 0);
    EXPECT_DOUBLE_EQ(x0, 99999.99);
    EXPECT_DOUBLE_EQ(x1, -99999.99);
}

}  // namespace
