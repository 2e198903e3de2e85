// Deleting and replacing components: each operation is undone by replaying
// its recorded steps backwards, after which the tree (structure, links,
// dependents, selection) is the original again; the dependents of removed
// masters, group pruning, node deletion and the positional lookups.
#include <gtest/gtest.h>

#include <functional>

#include "drawing/model/clone.h"
#include "drawing/tests/list_ops_support.h"
#include "drawing/text/text_comp.h"

namespace {

// A document: layer L { a, G { b, c }, m (master of k1 k2 k3 in that chain
// order), k1, k2, k3 }, every leaf unselected.
class ListDelete : public ::testing::Test {
protected:
    void SetUp() override {
        a = Named(OpsPath(0), "a");
        b = Named(OpsPath(100), "b");
        c = Named(OpsPath(200), "c");
        m = Named(OpsPath(300), "m");
        // Clone() puts itself first in the chain: made last to first.
        k3 = Named(new Clone(m), "k3");
        k2 = Named(new Clone(m), "k2");
        k1 = Named(new Clone(m), "k1");
        k1->transform.Translate(1, 0);
        k2->transform.Translate(2, 0);
        k3->transform.Translate(3, 0);
        g = Named(new GroupComp(OpsChain({b, c}), nullptr, nullptr, true), "G");
        layer = Named(new Layer(OpsChain({a, g, m, k1, k2, k3}), nullptr, nullptr, true), "L");
        head = layer;
        list = CompList(&head);
        SelectChainDeep(head, false);
    }
    void TearDown() override { DeleteCompChain(&head); }

    template <class T>
    T* Named(T* comp, const char* name) {
        names.Name(comp, name);
        return comp;
    }
    void RunAndUndo(const std::function<void()>& operation, const std::function<void()>& check) {
        ::RunAndUndo(&head, names, operation, check);
    }

    GraphComp* head = nullptr;
    CompList list;
    TreeNames names;
    ListOpsView view;
    PathComp *a = nullptr, *b = nullptr, *c = nullptr, *m = nullptr;
    Clone *k1 = nullptr, *k2 = nullptr, *k3 = nullptr;
    GroupComp* g = nullptr;
    Layer* layer = nullptr;
};

TEST_F(ListDelete, KeeperTakesACopyOfTheRemovedMaster) {
    // Only the first clone is selected with the master: the second becomes
    // a copy of the master at its own transform; the third follows it.
    m->Select(true);
    k1->Select(true);
    RunAndUndo([&] { list.DeleteSelection(&view, 0); },
               [&] {
                   GraphComp* copy = layer->firstChild->next->next;  // a G copy k3
                   EXPECT_EQ(names.Chain(layer->firstChild), "a G #0 k3");
                   EXPECT_EQ(copy->TypeCode(), comptype::kPath);
                   EXPECT_EQ(copy->IsSelected(), 0);
                   EXPECT_TRUE(copy->transform.Equals(k2->transform));
                   EXPECT_EQ(copy->firstDependent, k3);
                   EXPECT_EQ(k3->GetMaster(), copy);
                   EXPECT_EQ(k3->NextDependent(), nullptr);
               });
}

TEST_F(ListDelete, DependentsOfARemovedMasterAreSetFreeOrRehomed) {
    struct Case {
        const char* name;
        std::function<void()> select;
        std::function<void()> run;
        const char* chain;  // the layer afterwards
        bool copyMade;
    };
    const Case cases[] = {
        // Every clone selected too: all lose their master, no copy is made.
        {"all clones selected", [&] { m->Select(true); k1->Select(true); k2->Select(true); k3->Select(true); },
         [&] { list.Delete(&view, m); }, "a G k1 k2 k3", false},
        // A master removed while unselected still lets no clone point at it:
        // the first clone becomes its copy and the others follow the copy.
        {"unselected master", [] {}, [&] { list.Delete(&view, m); }, "a G #0 k2 k3", true},
        {"through Replace", [] {}, [&] { list.Replace(&view, m, OpsPath(500)); }, "a G #0 #0 k2 k3", true},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        cs.select();
        RunAndUndo(cs.run, [&] {
            EXPECT_EQ(names.Chain(layer->firstChild), cs.chain);
            if (!cs.copyMade) {
                for (Clone* k : {k1, k2, k3}) EXPECT_EQ(k->GetMaster(), nullptr);
            } else {
                EXPECT_EQ(k2->GetMaster()->firstDependent, k2);
                EXPECT_EQ(k2->NextDependent(), k3);
            }
        });
        SelectChainDeep(head, false);
    }
}

TEST_F(ListDelete, RemovalsPruneGroupsButNotLayers) {
    struct Case {
        const char* name;
        std::vector<GraphComp*> selected;
        const char* chain;
    };
    const Case cases[] = {
        {"one of two dissolves the group", {b}, "a c m k1 k2 k3"},
        {"both remove the group", {b, c}, "a m k1 k2 k3"},
        {"everything leaves an empty layer", {a, b, c, m, k1, k2, k3}, ""},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        for (GraphComp* x : cs.selected) x->Select(true);
        RunAndUndo([&] { list.DeleteSelection(&view, 0); },
                   [&] {
                       EXPECT_EQ(names.Chain(layer->firstChild), cs.chain);
                       EXPECT_EQ(head, layer);
                   });
        SelectChainDeep(head, false);
    }
}

TEST_F(ListDelete, TaggedNodesGoAloneOrWithTheirPath) {
    // 5 taggable nodes: 4 tagged take the whole path (5 <= 4 + 1), 2 tagged
    // only those nodes; mode 2 leaves untagged selected components.
    struct Case {
        int mode;
        std::int32_t tagged;
        bool pathStays;
        std::int32_t nodesLeft;
        bool untaggedStays;
    };
    const Case cases[] = {
        {1, 4, false, 0, false},
        {1, 2, true, 3, false},
        {2, 2, true, 3, true},
        {0, 2, false, 0, false},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << cs.mode << ", " << cs.tagged << " tagged");
        PathComp* five = Named(OpsPath(400, 5), "five");
        ASSERT_EQ(five->CountTaggableNodes(), 5);
        layer->firstChild->prev = five;
        five->next = layer->firstChild;
        layer->firstChild = five;
        five->Select(true);
        a->Select(true);
        for (std::int32_t i = 0; i < cs.tagged; ++i) five->TagNode(i, 0);
        const std::int32_t nodesBefore = five->NodeCount();
        RunAndUndo([&] { list.DeleteSelection(&view, cs.mode); },
                   [&] {
                       EXPECT_EQ(layer->firstChild == five, cs.pathStays);
                       if (cs.pathStays) {
                           EXPECT_EQ(five->CountTaggableNodes(), cs.nodesLeft);
                       }
                       EXPECT_EQ(five->NodeCount() < nodesBefore, cs.pathStays);
                       EXPECT_EQ(list.FindOwnerList(a, false).head != nullptr, cs.untaggedStays);
                   });
        five->UntagAllNodes(0);
        SelectChainDeep(head, false);
        layer->firstChild = five->next;
        layer->firstChild->prev = nullptr;
        delete five;
    }
}

TEST_F(ListDelete, ReplaceDestroyAndPositions) {
    const std::string before = names.Describe(head);
    EXPECT_FALSE(list.Replace(&view, nullptr, a));
    EXPECT_FALSE(list.Replace(&view, a, nullptr));
    EXPECT_EQ(names.Describe(head), before);

    // Positions count groups and layers themselves: L a G b c m k1 k2 k3.
    std::int32_t at = -1;
    EXPECT_TRUE(list.IndexOf(c, at));
    EXPECT_EQ(at, 4);
    std::int32_t want = 4;
    EXPECT_EQ(list.ComponentAt(want), c);
    PathComp outside;
    EXPECT_FALSE(list.IndexOf(&outside, at));
    EXPECT_EQ(at, 9);
    want = 20;
    EXPECT_EQ(list.ComponentAt(want), nullptr);
    EXPECT_EQ(want, 9);

    // Destroying without undo: the selected ones of one chain go.
    GraphComp* loose = OpsChain({OpsPath(0), OpsPath(1), OpsPath(2)});
    CompList chain(&loose);
    loose->Select(false);
    loose->next->next->Select(false);
    GraphComp* middleLast = loose->next->next;
    loose->next->Select(true);
    chain.DestroySelected();
    EXPECT_EQ(loose->next, middleLast);
    EXPECT_EQ(middleLast->prev, loose);
    EXPECT_EQ(chain.last, middleLast);
    middleLast->Select(true);
    loose->Select(true);
    chain.DestroySelected();
    EXPECT_EQ(loose, nullptr);
    EXPECT_EQ(chain.last, nullptr);
}

// Box glyphs 10 points wide and 7 high, for texts set along paths.
void DelBoxOutline(const TTextCharAttr&, const TFontSpec&, const seam::OutlineCallbacks& callbacks,
                   RFixedPoint* advance, void* context) {
    auto at = [](float x, float y) { return RFixedPoint(DoubleToFixed(x), DoubleToFixed(y)); };
    callbacks.moveTo(at(0, 0), 0, context);
    callbacks.lineTo(at(10, 0), context);
    callbacks.lineTo(at(10, 7), context);
    callbacks.lineTo(at(0, 0), context);
    callbacks.close(context);
    *advance = at(10, 0);
}

const TextComp* gDelEditedText = nullptr;
const TextComp* DelEditedText() { return gDelEditedText; }

TEST_F(ListDelete, TextsOfARemovedPathStayFreeWhereTheyWere) {
    RSeamOverride<seam::GetCharOutlineFn> outline(seam::GetCharOutline, DelBoxOutline);
    TextStyleRun run;
    run.style = std::make_unique<TextStyle>();
    auto* text = Named(new TextComp("ab", run, 1, nullptr, nullptr), "T");
    text->AttachToPath(nullptr, m);
    text->next = nullptr;
    text->prev = k3;
    k3->next = text;
    FloatPoint min, max;
    text->GetBounds(min, max, 0);
    m->Select(true);
    RunAndUndo([&] { list.DeleteSelection(&view, 0); },
               [&] {
                   EXPECT_EQ(text->GetMaster(), nullptr);
                   EXPECT_EQ(text->NextDependent(), nullptr);
                   const FloatPoint origin = TransformPoint(text->transform, FloatPoint{0, 0});
                   EXPECT_NEAR(origin.x, min.x, 1e-3);
                   EXPECT_NEAR(origin.y, min.y, 1e-3);
                   EXPECT_EQ(text->layoutFlags & TextComp::kLaidOnPath, 0);
               });

    // The text being typed into survives the deletion of the selection.
    gDelEditedText = text;
    RSeamOverride<seam::TextBeingEditedFn> edited(seam::TextBeingEdited, DelEditedText);
    text->Select(true);
    a->Select(true);
    RunAndUndo([&] { list.DeleteSelection(&view, 0); }, [&] { EXPECT_EQ(k3->next, text); });
    list.Delete(&view, text);
    EXPECT_EQ(k3->next, text);
    gDelEditedText = nullptr;
}

}  // namespace
