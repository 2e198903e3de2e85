// Duplicating, cloning and transforming the selection, each undone by
// replaying its recorded steps: copies placed with the duplicate transform,
// dependents re-linked to their masters' copies, copies into a destination,
// clones of paths and groups, and transforms of whole components and nodes.
#include <gtest/gtest.h>

#include "core/memory_manager.h"
#include "core/tests/support/failure_testing.h"
#include "drawing/model/clone.h"
#include "drawing/model/rect_comp.h"
#include "drawing/tests/list_ops_support.h"
#include "drawing/text/text_comp.h"
#include "render/seams.h"
#include "strokes/seams.h"

namespace {

// Runs the list's duplicate, clone and transform operations on one small tree of two layers and
// checks both the result and its undo. A test selects components, passes the operation and its
// checks to Undone or RunAndUndo, and the recorded steps are then replayed backwards and the tree
// compared with its earlier description. Components made by an operation have no name, so they
// show up as "#" and their id, which ties the expected strings to the id counter set in SetUp. The
// globals feed the replaced seams and outlive a test, so a test that sets an option clears it
// again.
bool gDupToTop = false;
bool gDupPatterns = false;
// Answers 1 for one of the two options while its flag is set, and 0 for other keys, so a test sees
// the default behaviour unless it turns a flag on.
std::int32_t DupOptions(const char* key) {
    const std::string name(key);
    return (name == "DuplicateToTop" && gDupToTop) || (name == "TransformPatterns" && gDupPatterns) ? 1 : 0;
}

// Refers to the head slot inside the running fixture, so SetUp has to renew it for each test.
CompList gDupDocument;
CompList DupDocumentObjects(ViewTransform*) { return gDupDocument; }
// The three recorders share one vector so that the order of calls across different seams can be
// compared.
std::vector<std::string> gDupCalls;
void DupUndoAction(ViewTransform*, std::int16_t action) { gDupCalls.push_back("action " + std::to_string(action)); }
void DupSuspend(ViewTransform*) { gDupCalls.push_back("suspend"); }
void DupResume(ViewTransform*) { gDupCalls.push_back("resume"); }

FloatPoint Offset(const GraphComp* c) {
    const TransformMatrix m = c->transform.Numbers();
    return {m.tx, m.ty};
}

// Layers L1 { a, m, k (clone of m), G { b, c }, r (a rectangle) }, L2 { q }.
class ListDuplicate : public ::testing::Test {
protected:
    // Builds from the leaves up, because each holder takes a finished chain of children. The clone
    // k needs m to exist first, and the chain order given here is the order the expected strings
    // show.
    void SetUp() override {
        a = Name(OpsPath(0), "a");
        m = Name(OpsPath(100), "m");
        k = Name(new Clone(m), "k");
        b = Name(OpsPath(200), "b");
        c = Name(OpsPath(300), "c");
        q = Name(OpsPath(400), "q");
        r = Name(new RectComp(0, 0, 10, 10, nullptr, nullptr), "r");
        g = Name(new GroupComp(OpsChain({b, c}), nullptr, nullptr, true), "G");
        l1 = Name(new Layer(OpsChain({a, m, k, g, r}), nullptr, nullptr, true), "L1");
        l2 = Name(new Layer(q, nullptr, nullptr, true), "L2");
        head = OpsChain({l1, l2});
        list = CompList(&head);
        gDupDocument = list;
        SelectChainDeep(head, false);
        // Set last, after the tree is built, so that the first component an operation numbers is
        // "#100".
        gNextCompId = 100;
    }
    // Only the original tree is left to delete here: copies that were undone have already been
    // freed by the undo double.
    void TearDown() override { DeleteCompChain(&head); }

    template <class T>
    T* Name(T* comp, const char* name) {
        names.Name(comp, name);
        return comp;
    }
    // Covers the children of L1 only; results in L2 or inside G are read with names.Chain.
    std::string Inner() const { return names.Chain(l1->firstChild); }
    // The checks run between the operation and the replay, so a copy reached through a->next
    // exists only inside them. Selection is not compared and not brought back, so a caller selects
    // again before its next run.
    void Undone(const std::function<void()>& operation, const std::function<void()>& check) {
        RunAndUndo(&head, names, operation, check, false);
    }

    GraphComp* head = nullptr;
    CompList list;
    TreeNames names;
    ListOpsView view;
    PathComp *a = nullptr, *m = nullptr, *b = nullptr, *c = nullptr, *q = nullptr;
    Clone* k = nullptr;
    RectComp* r = nullptr;
    GroupComp* g = nullptr;
    Layer *l1 = nullptr, *l2 = nullptr;
    // As members, the replaced seams are in place before SetUp runs and stay for the whole test.
    RSeamOverride<seam::AppOptionLongFn> options{seam::AppOptionLong, DupOptions};
    RSeamOverride<seam::DocumentObjectsFn> document{seam::DocumentObjects, DupDocumentObjects};
};

// The sources lie in different layers, and each copy must land directly behind its own source, in
// that source's layer.
TEST_F(ListDuplicate, CopiesSitNextToTheirSourcesMovedByTheDuplicateTransform) {
    a->Select(true);
    q->Select(true);
    Undone([&] { EXPECT_TRUE(list.DuplicateSelected(&view, list, 0, nullptr)); }, [&] {
        EXPECT_EQ(Inner(), "a #100 m k G r");
        EXPECT_EQ(names.Chain(l2->firstChild), "q #101");
        GraphComp* copy = a->next;
        EXPECT_EQ(Offset(copy).x, 36.0f);
        EXPECT_EQ(Offset(copy).y, 36.0f);
        EXPECT_EQ(copy->IsSelected(), 1);
        EXPECT_EQ(a->IsSelected(), 0);
    });
    // Two copies took ids 100 and 101. Replaying the steps does not give ids back.
    EXPECT_EQ(gNextCompId, 102);

    // With "TransformPatterns" the base transform moves too.
    SelectChainDeep(head, false);
    a->Select(true);
    // The first pass expects the copy's base transform to stay at 0, the second expects it to move
    // by the same 36 as the copy.
    for (bool patterns : {false, true}) {
        gDupPatterns = patterns;
        Undone([&] { list.DuplicateSelected(&view, list, 0, nullptr); },
               [&] { EXPECT_EQ(a->next->GetBaseTransform().Numbers().tx, patterns ? 36.0f : 0.0f); });
        // The operation moved the selection to the copy, which the undo removed, so the next pass
        // would otherwise have nothing to duplicate.
        a->Select(true);
    }
    gDupPatterns = false;
}

TEST_F(ListDuplicate, DependentsFollowTheCopyOfTheirMasterOrBecomePaths) {
    // With its master: a clone of the master's copy.
    m->Select(true);
    k->Select(true);
    Undone([&] { list.DuplicateSelected(&view, list, 0, nullptr); }, [&] {
        // Asserted rather than expected, since the lines below follow next pointers that are only
        // meaningful with this layout.
        ASSERT_EQ(Inner(), "a m #100 k #101 G r");
        GraphComp* masterCopy = m->next;
        GraphComp* cloneCopy = k->next;
        EXPECT_EQ(cloneCopy->TypeCode(), comptype::kClone);
        EXPECT_EQ(cloneCopy->GetMaster(), masterCopy);
        EXPECT_EQ(masterCopy->firstDependent, cloneCopy);
        // The original pair must stay linked as before: the new clone belongs in the list of the
        // copied master, not in that of m.
        EXPECT_EQ(m->firstDependent, k);
    });
    // Alone: an independent converted copy.
    SelectChainDeep(head, false);
    k->Select(true);
    Undone([&] { list.DuplicateSelected(&view, list, 0, nullptr); }, [&] {
        GraphComp* copy = k->next;
        // With m not selected there is no copied master to link to, so the copy has to be a path
        // of its own.
        EXPECT_TRUE(comptype::IsPathFamily(copy->TypeCode()));
        EXPECT_EQ(copy->GetMaster(), nullptr);
        EXPECT_EQ(m->firstDependent, k);
        // Together with the line above, this shows that m lists k and nothing else, so the copy
        // was not added as a second dependent.
        EXPECT_EQ(k->NextDependent(), nullptr);
    });
}

TEST_F(ListDuplicate, ATextFollowsTheCopyOfItsPathOrBecomesGlyphs) {
    TextStyleRun run;
    run.style = std::make_unique<TextStyle>();
    auto* text = Name(new TextComp("ab", run, 1, nullptr, nullptr), "T");
    // Makes a the text's master, the link that both halves of this test follow.
    text->AttachToPath(nullptr, a);
    // The layer is already built, so the text is hooked by hand behind r, its last child. Being in
    // the tree, it takes part in the comparisons and is deleted by TearDown.
    text->prev = r;
    r->next = text;
    // With its path: the copy is a text along the path's copy.
    a->Select(true);
    text->Select(true);
    Undone([&] { list.DuplicateSelected(&view, list, 0, nullptr); }, [&] {
        GraphComp* pathCopy = a->next;
        GraphComp* textCopy = text->next;
        // The text was last in its layer, so a null here means that no copy was made.
        ASSERT_NE(textCopy, nullptr);
        EXPECT_EQ(textCopy->TypeCode(), comptype::kText);
        EXPECT_EQ(textCopy->GetMaster(), pathCopy);
        EXPECT_EQ(pathCopy->firstDependent, textCopy);
        EXPECT_EQ(a->firstDependent, text);
    });
    // Alone: an independent group of its glyphs as paths.
    SelectChainDeep(head, false);
    text->Select(true);
    Undone([&] { list.DuplicateSelected(&view, list, 0, nullptr); }, [&] {
        // The copy is no longer a text but a group, whose children are checked one by one.
        auto* glyphs = dynamic_cast<GroupComp*>(text->next);
        ASSERT_NE(glyphs, nullptr);
        EXPECT_EQ(glyphs->GetMaster(), nullptr);
        for (GraphComp* k = glyphs->firstChild; k; k = k->next) EXPECT_TRUE(comptype::IsPathFamily(k->TypeCode()));
        EXPECT_EQ(a->firstDependent, text);
    });
}

// Selecting b and c, all the children of G, counts as selecting G as a whole; selecting c alone
// duplicates it inside G.
TEST_F(ListDuplicate, GroupsAreCopiedWholeOrInside) {
    SelectChainDeep(g->firstChild, true);
    Undone([&] { list.DuplicateSelected(&view, list, 0, nullptr); }, [&] {
        // The children are numbered before their holder: b and c give #100 and #101, and the new
        // group gets #102.
        ASSERT_EQ(Inner(), "a m k G #102 r");
        auto* copy = dynamic_cast<GroupComp*>(g->next);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(names.Chain(g->firstChild), "b c");
        ASSERT_NE(copy->firstChild, nullptr);
        EXPECT_EQ(Offset(copy->firstChild).x, 36.0f);
        EXPECT_EQ(names.Chain(copy->firstChild), "#100 #101");
        EXPECT_EQ(copy->IsSelected(), 1);
        EXPECT_EQ(g->IsSelected(), 0);
    });
    SelectChainDeep(head, false);
    c->Select(true);
    // The first run moved the counter on. Its copies are gone by now, so the numbers can start at
    // 100 again.
    gNextCompId = 100;
    Undone([&] { list.DuplicateSelected(&view, list, 0, nullptr); },
               [&] { EXPECT_EQ(names.Chain(g->firstChild), "b c #100"); });
}

TEST_F(ListDuplicate, AGroupWhoseCopyFailsKeepsItsChildren) {
    // Each allocation of the group's copy in turn fails: the group keeps its
    // children whatever the failure, and the tree stays whole.
    SelectChainDeep(g->firstChild, true);
    // Pass 0 fails the first allocation, pass 1 the second, and so on, until a pass lets the copy
    // finish and ends the loop.
    for (std::uint64_t skip = 0; skip < 40; ++skip) {
        SCOPED_TRACE(skip);
        const std::string before = names.Describe(head);
        MemTestFailAllocations(skip, 1);
        const auto raised = RaisedBy([&] { g->Duplicate(0.0); });
        // Cleared before the checks, which allocate too, and needed as well when the copy finished
        // without reaching the failure.
        MemTestClearAllocationFailures();
        if (raised == kNothingRaised) break;
        // The list operation raising from the same copy.
        MemTestFailAllocations(skip, 1);
        // A separate empty chain as destination, emptied again after each pass whatever the failed
        // operation left in it.
        GraphComp* spare = nullptr;
        CompList into(&spare);
        CompList layer(&l1->firstChild);
        const auto listRaised = RaisedBy([&] { layer.DuplicateSelected(nullptr, layer, 1, &into); });
        MemTestClearAllocationFailures();
        DeleteCompChain(&spare);
        EXPECT_NE(listRaised, kNothingRaised);
        // One check for both failures of this pass: neither the direct copy nor the list operation
        // may have taken children from G.
        EXPECT_EQ(names.Chain(g->firstChild), "b c");
        EXPECT_EQ(names.Describe(head), before);
    }
}

// Adds small and large blocks, so a block left behind is noticed whichever kind it is.
std::uint64_t DupBlocksInUse() {
    const RMemStatistics s = MemGetStatistics();
    return s.smallBlocksInUse + s.largeBlocksInUse;
}

// Every allocation of a group's copy in turn fails, the group's own among
// them: the children copied before it go with the failure, none is left.
TEST_F(ListDuplicate, AGroupWhoseCopyFailsLeavesNoCopiedChild) {
    // Stands outside the fixture's tree and is built before the first count, so its own blocks
    // belong to the starting figure.
    GroupEffect effect(OpsChain({OpsPath(500), OpsPath(600)}), nullptr, nullptr, true);
    const std::pair<const char*, std::function<void()>> copies[] = {
        {"group", [&] { g->Duplicate(0.0); }},
        {"layer", [&] { l1->Duplicate(0.0); }},
        {"effect", [&] { effect.Duplicate(0.0); }},
        {"clone group", [&] { g->MakeCloneGroup(); }},
        {"clone effect", [&] { effect.MakeCloneGroup(); }},
    };
    // Each kind of copy gets its own run of failures, with its label and pass number in the trace.
    for (const auto& [what, copy] : copies) {
        int failed = 0;
        for (std::uint64_t skip = 0; skip < 200; ++skip) {
            SCOPED_TRACE(std::string(what) + " " + std::to_string(skip));
            const std::uint64_t before = DupBlocksInUse();
            MemTestFailAllocations(skip, 1);
            const auto raised = RaisedBy(copy);
            MemTestClearAllocationFailures();
            // Compared before the loop can end, so the successful pass counts too: there the
            // discarded copy must have released its blocks.
            EXPECT_EQ(DupBlocksInUse(), before);
            if (raised == kNothingRaised) break;
            ++failed;
        }
        // Shows that failures really struck several different allocations; a copy that succeeded
        // at once would leave the count at 0.
        EXPECT_GT(failed, 2) << what;
    }
}

TEST_F(ListDuplicate, IntoADestinationTheSourcesStayAndMayComeToTheFront) {
    a->Select(true);
    m->Select(true);
    k->Select(true);
    GraphComp* clip = nullptr;
    CompList board(&clip);
    gDupToTop = true;
    Undone([&] { EXPECT_TRUE(list.DuplicateSelected(&view, list, 0, &board)); }, [&] {
        // The front is the end of the chain: a, m and k move behind r and keep their order among
        // themselves.
        EXPECT_EQ(Inner(), "G r a m k");
        EXPECT_EQ(a->IsSelected(), 1);
        ASSERT_EQ(names.Chain(clip), "#100 #101 #102");
        // The board holds the copies of a, m and k in that order, so its third entry must name the
        // second as master.
        EXPECT_EQ(clip->next->next->GetMaster(), clip->next);
        EXPECT_EQ(clip->next->firstDependent, clip->next->next);
        EXPECT_EQ(m->firstDependent, k);
    });
    gDupToTop = false;
    // The undo works on the tree below head, so the copies in the board survive it and are freed
    // here.
    DeleteCompChain(&clip);
}

TEST_F(ListDuplicate, ClonesOfPathsAndGroups) {
    // Paths in two layers and a group are cloned; a rectangle is only
    // deselected.
    a->Select(true);
    q->Select(true);
    r->Select(true);
    SelectChainDeep(g->firstChild, true);
    Undone([&] { EXPECT_TRUE(list.MakeClones(&view, list, 0)); }, [&] {
        // The ids follow the tree order: a, then G, then q in the second layer.
        EXPECT_EQ(Inner(), "a #100 m k G #101 r");
        EXPECT_EQ(names.Chain(l2->firstChild), "q #102");
        EXPECT_EQ(r->IsSelected(), 0);
        EXPECT_EQ(a->IsSelected(), 0);
        GraphComp* clone = a->next;
        EXPECT_EQ(clone->GetMaster(), a);
        EXPECT_EQ(a->firstDependent, clone);
        EXPECT_EQ(Offset(clone).x, 36.0f);
        auto* groupClone = dynamic_cast<GroupComp*>(g->next);
        ASSERT_NE(groupClone, nullptr);
        ASSERT_NE(groupClone->firstChild, nullptr);
        // Cloning a group gives a group whose children are clones, each tied to the matching child
        // of G, and the offset is found on those children.
        EXPECT_EQ(groupClone->firstChild->GetMaster(), b);
        EXPECT_EQ(b->firstDependent, groupClone->firstChild);
        EXPECT_EQ(Offset(groupClone->firstChild).x, 36.0f);
    });

    // The view's command names its undo action around the tool.
    gDupCalls.clear();
    // Local overrides, so these recorders are in place only for the command below.
    RSeamOverride<seam::SetUndoActionFn> action(seam::SetUndoAction, DupUndoAction);
    RSeamOverride<seam::ViewToolFn> suspend(seam::SuspendTool, DupSuspend);
    RSeamOverride<seam::ViewToolFn> resume(seam::ResumeTool, DupResume);
    a->Select(true);
    Undone([&] { CloneSelection(&view); }, [&] { EXPECT_EQ(a->next->GetMaster(), a); });
    // Demands the exact sequence: the action is named before the tool is suspended, and each call
    // comes once.
    EXPECT_EQ(gDupCalls, (std::vector<std::string>{"action 22", "suspend", "resume"}));
}

TEST_F(ListDuplicate, TransformsMoveWholeComponentsOrTheirNodes) {
    const TransformHandle shift = TransformHandle::Translation(5, 7);
    a->Select(true);
    r->Select(true);
    b->Select(true);
    // One tagged node is what sets b apart from a and r, which are selected without tagged nodes.
    b->TagNode(0, 0);
    // Flags 2 leave the path with tagged nodes alone.
    RunAndUndo(&head, names, [&] { EXPECT_EQ(list.TransformSelected(&view, shift, 3), 2); }, [&] {
        EXPECT_EQ(Offset(a).x, 5.0f);
        EXPECT_EQ(Offset(r).y, 7.0f);
        EXPECT_EQ(Offset(b).x, 0.0f);
    });
    // Without flag 2 its tagged node moves, not its transform.
    const float before = b->Nodes()[0].x;
    // The selection still stands from the first run. The answer is 2 again although b changes this
    // time.
    RunAndUndo(&head, names, [&] { EXPECT_EQ(list.TransformSelected(&view, shift, 1), 2); }, [&] {
        EXPECT_EQ(Offset(b).x, 0.0f);
        EXPECT_FLOAT_EQ(b->Nodes()[0].x, before + 5.0f);
        // The second node starts at 200 + 10 and is not tagged, so it must stay there while the
        // first goes from 200 to 205.
        EXPECT_FLOAT_EQ(b->Nodes()[1].x, 210.0f);
    });
    // The tree description holds only the number of nodes, not their positions, so their return
    // needs this check of its own.
    EXPECT_FLOAT_EQ(b->Nodes()[0].x, before);
}

}  // namespace
