// Stacking order and layer moves: the arrange commands on chains whose
// order is read back by name, each undone by replaying its recorded steps.
#include <gtest/gtest.h>

#include "drawing/tests/list_ops_support.h"
#include "strokes/seams.h"

namespace {

CompList gStackDocument;
CompList StackDocumentObjects(ViewTransform*) { return gStackDocument; }

// Layers L1 { p1 }, L2 { u1 S1 u2 S2 u3 }, L3 { q1 } (first is bottom); the
// five of L2 sit apart on x unless a case moves them.
class ListStacking : public ::testing::Test {
protected:
    void SetUp() override {
        names = TreeNames();
        for (int i = 0; i < 5; ++i) {
            five[i] = OpsPath(100.0f * static_cast<float>(i));
            names.Name(five[i], i % 2 ? (i == 1 ? "S1" : "S2") : (i == 0 ? "u1" : i == 2 ? "u2" : "u3"));
        }
        p1 = OpsPath(0);
        q1 = OpsPath(0);
        names.Name(p1, "p1");
        names.Name(q1, "q1");
        l1 = new Layer(p1, nullptr, nullptr, true);
        l2 = new Layer(OpsChain({five[0], five[1], five[2], five[3], five[4]}), nullptr, nullptr, true);
        l3 = new Layer(q1, nullptr, nullptr, true);
        names.Name(l1, "L1");
        names.Name(l2, "L2");
        names.Name(l3, "L3");
        head = OpsChain({l1, l2, l3});
        list = CompList(&head);
        gStackDocument = list;
        SelectChainDeep(head, false);
        five[1]->Select(true);
        five[3]->Select(true);
    }
    void TearDown() override { DeleteCompChain(&head); }

    std::string Inner() const { return names.Chain(l2->firstChild); }

    GraphComp* head = nullptr;
    CompList list;
    TreeNames names;
    ListOpsView view;
    GraphComp* five[5] = {};
    GraphComp *p1 = nullptr, *q1 = nullptr;
    Layer *l1 = nullptr, *l2 = nullptr, *l3 = nullptr;
    RSeamOverride<seam::DocumentObjectsFn> document{seam::DocumentObjects, StackDocumentObjects};
};

TEST_F(ListStacking, SelectedObjectsMoveUpAndDownTheirChain) {
    struct Case {
        const char* name;
        std::function<void(GraphComp**)> arrange;  // bounds made to overlap
        std::function<void(CompList&, ViewTransform*)> run;
        const char* order;
    };
    auto overlapS1U2 = [](GraphComp** f) { f[1]->bounds.maxX = f[2]->bounds.minX; };
    auto overlapS2U2 = [](GraphComp** f) { f[3]->bounds.minX = f[2]->bounds.maxX; };
    const Case cases[] = {
        {"To Front", nullptr, [](CompList& l, ViewTransform* v) { l.ToFront(v, l); }, "u1 u2 u3 S1 S2"},
        {"To Back", nullptr, [](CompList& l, ViewTransform* v) { l.ToBack(v, l); }, "S1 S2 u1 u2 u3"},
        // Nothing later overlaps: each goes to the top, in order.
        {"Up One, apart", nullptr, [](CompList& l, ViewTransform* v) { l.UpOne(v, l); }, "u1 u2 u3 S1 S2"},
        // An overlapping later sibling (edges touching): directly above it.
        {"Up One, touching", overlapS1U2, [](CompList& l, ViewTransform* v) { l.UpOne(v, l); }, "u1 u2 S1 u3 S2"},
        {"Down One, apart", nullptr, [](CompList& l, ViewTransform* v) { l.DownOne(v, l); }, "S1 S2 u1 u2 u3"},
        {"Down One, touching", overlapS2U2, [](CompList& l, ViewTransform* v) { l.DownOne(v, l); },
         "S1 u1 S2 u2 u3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (c.arrange) c.arrange(five);
        RunAndUndo(&head, names, [&] { c.run(list, &view); }, [&] {
            EXPECT_EQ(Inner(), c.order);
            // Layers are entered, never moved.
            EXPECT_EQ(names.Chain(head), "L1 L2 L3");
        });
    }
}

TEST_F(ListStacking, AtTheLimitNothingMovesOrIsRecorded) {
    SelectChainDeep(head, false);
    five[0]->Select(true);
    UndoDouble undo(&head);
    list.DownOne(&view, list);
    EXPECT_EQ(undo.Count(), 0u);
    EXPECT_FALSE(list.LayerToTop(&view, l3));
    EXPECT_FALSE(list.LayerToBack(&view, l1));
    EXPECT_FALSE(list.LayerUpOne(&view, l3));
    EXPECT_FALSE(list.LayerDownOne(&view, l1));
    EXPECT_FALSE(list.LayerToTop(&view, p1));  // not a layer
    EXPECT_EQ(undo.Count(), 0u);
}

TEST_F(ListStacking, GroupsMoveWholeOrAreRearrangedInside) {
    // G { S1 u2 } fully selected moves as one; H { u3 S2 }, partly
    // selected, changes inside and stays in place.
    SelectChainDeep(head, false);
    GraphComp* first = l2->firstChild;  // u1
    for (GraphComp* x = first; x; x = x->next) x->prev = x->next = nullptr;
    auto* g = new GroupComp(OpsChain({five[1], five[2]}), nullptr, nullptr, true);
    auto* h = new GroupComp(OpsChain({five[4], five[3]}), nullptr, nullptr, true);
    names.Name(g, "G");
    names.Name(h, "H");
    l2->firstChild = OpsChain({five[0], g, h});
    SelectChainDeep(g->firstChild, true);
    five[3]->Select(true);
    RunAndUndo(&head, names, [&] { list.ToFront(&view, list); }, [&] {
        EXPECT_EQ(Inner(), "u1 H G");
        EXPECT_EQ(names.Chain(h->firstChild), "u3 S2");
    });
    list = CompList(&head);
    RunAndUndo(&head, names, [&] { list.ToBack(&view, list); }, [&] {
        EXPECT_EQ(Inner(), "G u1 H");
        EXPECT_EQ(names.Chain(h->firstChild), "S2 u3");
    });
}

TEST_F(ListStacking, LayerMoves) {
    struct Case {
        const char* name;
        bool (CompList::*move)(ViewTransform*, GraphComp*);
        int layer;
        const char* order;
    };
    const Case cases[] = {
        {"Up One", &CompList::LayerUpOne, 2, "L1 L3 L2"},
        {"Down One", &CompList::LayerDownOne, 2, "L2 L1 L3"},
        {"To Top", &CompList::LayerToTop, 1, "L2 L3 L1"},
        {"To Back", &CompList::LayerToBack, 3, "L3 L1 L2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layer* layers[] = {nullptr, l1, l2, l3};
        RunAndUndo(&head, names, [&] { EXPECT_TRUE((list.*c.move)(&view, layers[c.layer])); },
                   [&] { EXPECT_EQ(names.Chain(head), c.order); });
        list = CompList(&head);
    }
}

TEST_F(ListStacking, SelectionGathersIntoOneLayer) {
    // Selections above and below the target: below ones end below its own
    // components, above ones above them, each in its order.
    SelectChainDeep(head, false);
    GraphComp* p2 = OpsPath(50);
    GraphComp* q2 = OpsPath(50);
    names.Name(p2, "p2");
    names.Name(q2, "q2");
    l1->firstChild->next = p2;
    p2->prev = l1->firstChild;
    l3->firstChild->next = q2;
    q2->prev = l3->firstChild;
    for (GraphComp* x : {p1, p2, q1, q2}) x->Select(true);
    RunAndUndo(&head, names, [&] { EXPECT_TRUE(list.MoveSelectionToLayer(&view, l2)); }, [&] {
        EXPECT_EQ(Inner(), "p1 p2 u1 S1 u2 S2 u3 q1 q2");
        EXPECT_EQ(l1->firstChild, nullptr);
        EXPECT_EQ(l3->firstChild, nullptr);
    });

    // A hidden target alerts and moves nothing.
    seam::ClearRecordedAlerts();
    l2->visible = 0;
    UndoDouble undo(&head);
    EXPECT_FALSE(list.MoveSelectionToLayer(&view, l2));
    EXPECT_EQ(undo.Count(), 0u);
    ASSERT_FALSE(seam::RecordedAlerts().empty());
    EXPECT_EQ(seam::RecordedAlerts().back(), "Cannot move to a locked layer");
}

}  // namespace
