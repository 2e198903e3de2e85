// Grouping, masks and ungrouping, each undone by replaying its recorded
// steps; the refusals change nothing and record nothing.
#include <gtest/gtest.h>

#include "drawing/tests/list_ops_support.h"

namespace {

// Groups, masks and ungroups parts of a single layer and checks both what succeeds and what is
// refused. Successful operations go through RunAndUndo, which also compares the selection, so the
// steps of a test can build on the selection left by the previous one. Refusals go through
// Refused, and LastAlert tells a refusal with a message from a silent one. The vector here
// collects redrawn areas for the test that dissolves a clip.
std::vector<DeviceRect> gGroupAreas;
void RecordGroupArea(ViewTransform*, const DeviceRect& area, bool) { gGroupAreas.push_back(area); }

// Layer L { a, b, G { c, d }, e }, nothing selected.
class ListGrouping : public ::testing::Test {
protected:
    // Leaf i starts at x = 100 * i and takes the i-th letter, so leaf[2] and leaf[3] are c and d,
    // the children of G.
    void SetUp() override {
        for (int i = 0; i < 5; ++i) {
            leaf[i] = OpsPath(100.0f * static_cast<float>(i));
            names.Name(leaf[i], std::string(1, static_cast<char>('a' + i)));
        }
        g = new GroupComp(OpsChain({leaf[2], leaf[3]}), nullptr, nullptr, true);
        layer = new Layer(OpsChain({leaf[0], leaf[1], g, leaf[4]}), nullptr, nullptr, true);
        names.Name(g, "G");
        names.Name(layer, "L");
        head = layer;
        list = CompList(&head);
        SelectChainDeep(head, false);
        // Alerts are kept outside the fixture, so one from an earlier test would otherwise be read
        // as this test's own.
        seam::ClearRecordedAlerts();
    }
    void TearDown() override { DeleteCompChain(&head); }

    std::string Inner() const { return names.Chain(layer->firstChild); }
    // The operation records nothing and changes nothing.
    void Refused(const std::function<void()>& operation) {
        // The description includes the selection, so a refused operation must leave that alone
        // too. No step is replayed here, so the operation itself must have left the tree as it
        // was.
        const std::string before = names.Describe(head);
        UndoDouble undo(&head);
        operation();
        EXPECT_EQ(undo.Count(), 0u);
        EXPECT_EQ(names.Describe(head), before);
    }
    // An empty string means that no alert was raised, which is how the tests recognise a silent
    // refusal.
    std::string LastAlert() const { return seam::RecordedAlerts().empty() ? "" : seam::RecordedAlerts().back(); }

    GraphComp* head = nullptr;
    CompList list;
    TreeNames names;
    ListOpsView view;
    GraphComp* leaf[5] = {};
    GroupComp* g = nullptr;
    Layer* layer = nullptr;
};

TEST_F(ListGrouping, GroupGoesToTheTopWithItsMembersInOrder) {
    leaf[0]->Select(true);
    leaf[4]->Select(true);
    RunAndUndo(&head, names, [&] { list.MakeGroup(&view); }, [&] {
        // The members a and e leave their places on either side of b and G, and the new group
        // comes last, which is the top. It has no name and shows as its id, 0.
        ASSERT_EQ(Inner(), "b G #0");
        auto* made = dynamic_cast<GroupComp*>(layer->firstChild->next->next);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->TypeCode(), comptype::kGroup);
        EXPECT_EQ(names.Chain(made->firstChild), "a e");
        // The members need no adjustment for their new holder, since it adds no transform.
        EXPECT_TRUE(made->transform.IsIdentity());
        EXPECT_EQ(made->IsSelected(), 1);
    });
}

TEST_F(ListGrouping, RefusalsChangeNothing) {
    // Inside and outside a group: alert.
    leaf[0]->Select(true);
    // Now a lies directly in the layer and c inside G, so the two have different holders.
    leaf[2]->Select(true);
    Refused([&] { list.MakeGroup(&view); });
    EXPECT_EQ(LastAlert(), "Cannot make a group of objects that\nare within different groups");
    // One component: nothing, silently.
    seam::ClearRecordedAlerts();
    leaf[2]->Select(false);
    Refused([&] { list.MakeGroup(&view); });
    EXPECT_EQ(LastAlert(), "");
    // A selected pattern box does not count as a member.
    leaf[1]->attr.typeCode = comptype::kPatternBox;
    // Both a and b are selected, but b counts for nothing now, so this is again the silent case of
    // one component.
    leaf[1]->Select(true);
    Refused([&] { list.MakeGroup(&view); });
    leaf[4]->Select(true);
    // Two members, a and e, are enough. The pattern box stays in the layer although it is
    // selected.
    RunAndUndo(&head, names, [&] { list.MakeGroup(&view); }, [&] { EXPECT_EQ(Inner(), "b G #0"); });
    // Gives b its real type back before TearDown deletes it.
    leaf[1]->attr.typeCode = comptype::kPath;
}

TEST_F(ListGrouping, MaskWithAGroupOnTopIsRefusedBeforeAnythingMoves) {
    // b below the fully selected group G: G would be the clip.
    leaf[1]->Select(true);
    // Selecting c and d selects G as a whole, which puts it above b as the topmost selected
    // component.
    SelectChainDeep(g->firstChild, true);
    Refused([&] { list.MakeMask(&view); });
    EXPECT_EQ(LastAlert(), "Cannot make a mask with a group at the top.");
    // With a path above, a group effect whose last child is the path.
    leaf[4]->Select(true);
    // With b out of the selection it stays in the layer, and G and e become the mask's children, e
    // on top.
    leaf[1]->Select(false);
    RunAndUndo(&head, names, [&] { list.MakeMask(&view); }, [&] {
        ASSERT_EQ(Inner(), "a b #0");
        auto* mask = dynamic_cast<GroupComp*>(layer->firstChild->next->next);
        ASSERT_NE(mask, nullptr);
        EXPECT_EQ(mask->TypeCode(), comptype::kGroupEffect);
        EXPECT_EQ(names.Chain(mask->firstChild), "G e");
    });
}

TEST_F(ListGrouping, UngroupAndReleaseMaskDissolveTheirKindOnly) {
    SelectChainDeep(g->firstChild, true);
    RunAndUndo(&head, names, [&] { list.UngroupSelected(&view, list, 0); }, [&] {
        // The children take the place of their group, between b and e, and stay selected.
        EXPECT_EQ(Inner(), "a b c d e");
        EXPECT_EQ(leaf[2]->IsSelected(), 1);
        EXPECT_EQ(leaf[3]->IsSelected(), 1);
    });
    // Turned into a mask: UnGroup leaves it, Release Mask dissolves it.
    GraphComp* children = g->TakeChildren(nullptr);
    auto* mask = new GroupEffect(children, nullptr, nullptr, false);
    names.Name(mask, "M");
    mask->prev = g->prev;
    mask->next = g->next;
    // G has b before it and e behind it, so both neighbours exist and the layer's first child does
    // not change.
    mask->prev->next = mask;
    mask->next->prev = mask;
    delete g;
    Refused([&] { list.UngroupSelected(&view, list, 0); });
    // The last argument picks the kind: 0 leaves the mask alone, as the refusal above shows, and 1
    // dissolves it.
    RunAndUndo(&head, names, [&] { list.UngroupSelected(&view, list, 1); },
               [&] { EXPECT_EQ(Inner(), "a b c d e"); });
}

TEST_F(ListGrouping, DissolvingAClipRedrawsWhatFollows) {
    leaf[2]->attr.SetFillKind(GraphAttr::kFillClip);
    SelectChainDeep(g->firstChild, true);
    // Taken beforehand: e does not move, so exactly this rectangle must be among the redrawn
    // areas.
    const DeviceRect after = leaf[4]->GetDeviceBounds(&view);
    gGroupAreas.clear();
    RSeamOverride<seam::InvalidateAreaFn> areas(seam::InvalidateArea, RecordGroupArea);
    // Other areas may be reported too; the test asks only that the bounds of e are among them.
    RunAndUndo(&head, names, [&] { list.UngroupSelected(&view, list, 0); },
               [&] { EXPECT_NE(std::find(gGroupAreas.begin(), gGroupAreas.end(), after), gGroupAreas.end()); });
}

}  // namespace
