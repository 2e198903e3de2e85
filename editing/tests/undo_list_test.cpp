// The undo list: the ring and its names, each record kind with its inverse,
// the ownership of removed objects and copies, the view's undo and redo, and
// the undo table of the commands that record.
#include <functional>
#include <random>

#include <gtest/gtest.h>

#include "core/memory_manager.h"
#include "drawing/edit/list_edit.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/model/paint.h"
#include "drawing/model/strk_def_comp.h"
#include "editing/core/ed_state.h"
#include "editing/tests/undo_support.h"
#include "strokes/boolean_ops.h"
#include "strokes/seams.h"

namespace {

// Drives an undo list against a small seeded document and compares the document's text form before
// a change, after it, after undo and after redo. An action number opens an entry, records taken
// before the change join it, and undoing the entry writes inverse records to a second list that
// redo plays back. The early tests call the list directly, the later ones go through the view and
// its commands. The helpers here share the fixture's list_ and view_, which must point at the same
// list, so a test that replaces list_ also resets view_.undoList. Table rows call TearDown, SetUp
// and Seed again to start from a fresh document.
class UndoListTest : public UndoDocTest {
public:
    // Names the action and records the kind for the object as a user edit.
    bool Edit(std::uint16_t action, std::uint16_t kind, GraphComp* c) {
        // The action has to be set first: it stays pending until a record succeeds, and that
        // record opens the entry. Without a pending action the record would join the newest entry,
        // or be refused on an empty list.
        list_->SetAction(action);
        return list_->Record(kind, c, view_.objects, 0);
    }
    // Returns the changed count that the list reports: 1 after one undone object in the tests
    // below, -1 when no entry is left. With noRedo the undone step leaves no redo list behind.
    int Undo(UndoList& list, bool noRedo = false) {
        DeviceRect r;
        int changed = 0;
        list.Undo(&view_, &view_.objects, r, changed, noRedo);
        return changed;
    }
    // Mirrors Undo on the document's list and also reports -1 when there is nothing to redo.
    int Redo() {
        DeviceRect r;
        int changed = 0;
        list_->Redo(&view_, &view_.objects, r, changed);
        return changed;
    }
    // The tests compare the complete list of alert texts, so they clear it just before the call
    // that should alert; an earlier alert would otherwise show up in the comparison.
    static void ClearAlerts() { WinTestClearMessageBoxes(); }
    // The rectangle moved over the open path of the group, so that every
    // boolean operation has a result.
    // The Flexbone stroke of the unstructure row; it outlives the document.
    std::unique_ptr<StrkDefComp> strokeDef_;
    // The corners are written straight into the fields, so the bounds are invalidated and computed
    // again. Without that, later code could still work with the rectangle's old place. The new
    // rectangle spans 45 to 65 across and 30 to 60 down.
    void OverlapRectWithP3() {
        rect->x0 = 45;
        rect->y0 = 30;
        rect->x1 = 65;
        rect->y1 = 60;
        rect->InvalidateBounds();
        rect->ComputeBounds();
    }
};

// Names exist for 1 to 72; 0 and numbers from 73 up give an empty string rather than null, so
// callers can show the result unchecked.
TEST_F(UndoListTest, ActionNamesCoverTheTableAndNothingOutsideIt) {
    EXPECT_STREQ(UndoActionText(0), "");
    EXPECT_STREQ(UndoActionText(1), "Cut");
    EXPECT_STREQ(UndoActionText(26), "Reset Transform");
    EXPECT_STREQ(UndoActionText(40), "Move Objs Across Layers");
    EXPECT_STREQ(UndoActionText(72), "Drag Text");
    EXPECT_STREQ(UndoActionText(73), "");
    EXPECT_STREQ(UndoActionText(0xFFFF), "");
    Seed();
    EXPECT_STREQ(list_->UndoActionName(), "");
    // A number outside the table still opens an entry of its own; it merely has no name to show.
    // Only 0 means that no new entry is wanted.
    for (std::uint16_t action : {73, 200}) {
        ASSERT_TRUE(Edit(action, undorec::kTransform, p1));
        EXPECT_STREQ(list_->UndoActionName(), "") << action;
    }
    ASSERT_TRUE(Edit(29, undorec::kTransform, p1));
    EXPECT_STREQ(list_->UndoActionName(), "Group");
    // Action 0 names nothing: the record joins the newest entry.
    ASSERT_TRUE(Edit(0, undorec::kTransform, p2));
    // Four records but three entries: 73, 200 and 29 each opened one, and the record with action 0
    // joined the entry of 29.
    EXPECT_EQ(list_->EntryCount(), 3);
    EXPECT_STREQ(list_->UndoActionName(), "Group");
    EXPECT_STREQ(list_->RedoActionName(), "");
}

// Checks the ring at its limit: a full list drops its oldest entry to take a new one, and an undo
// past the last kept entry changes nothing and alerts.
TEST_F(UndoListTest, ThreeLevelsKeepTheLastThreeActionsAndTheFourthUndoAlerts) {
    list_ = std::make_unique<UndoList>(3);
    view_.undoList = list_.get();
    Seed();
    // The ring has one slot more than the levels asked for, here 4 slots for 3 levels.
    EXPECT_EQ(list_->SlotCount(), 4);
    // Each record is taken before the move, so the five entries hold x offsets 0, 1, 2, 3 and 4
    // while p1 ends at 5. The entries for 0 and 1 fall out of the ring, and three undos step
    // through 4 and 3 down to 2.
    for (std::uint16_t action = 12; action < 17; ++action) {
        ASSERT_TRUE(Edit(action, undorec::kTransform, p1));
        p1->transform.Translate(1, 0);
    }
    EXPECT_EQ(list_->EntryCount(), 3);
    EXPECT_STREQ(list_->UndoActionName(), "Scale");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Undo(*list_), 1);
    EXPECT_EQ(p1->transform.Numbers().tx, 2.0f);  // the two oldest were dropped
    ClearAlerts();
    EXPECT_EQ(Undo(*list_), -1);
    EXPECT_EQ(MessageBoxTexts(), std::vector<std::string>{"No further undo information"});
    // The redo list has one slot more and the undone actions' names.
    ASSERT_NE(list_->OtherList(), nullptr);
    // The redo list is sized from the document's list: its 4 slots plus one give 5.
    EXPECT_EQ(list_->OtherList()->SlotCount(), 5);
    // Undo takes the newest action first, so 16, 15 and 14 went over in that order and 14, undone
    // last, is the next to redo.
    EXPECT_STREQ(list_->RedoActionName(), "Shear");
}

// Redo entries describe steps from the state just undone. A user edit leaves that state, so the
// whole redo list goes, even though this edit touches another object than the undone one.
TEST_F(UndoListTest, ANewEditAfterAnUndoEndsTheRedoList) {
    Seed();
    ASSERT_TRUE(Edit(12, undorec::kTransform, p1));
    Undo(*list_);
    EXPECT_STREQ(list_->RedoActionName(), "Translate");
    ASSERT_TRUE(Edit(13, undorec::kTransform, p2));
    EXPECT_EQ(list_->OtherList(), nullptr);
    EXPECT_STREQ(list_->RedoActionName(), "");
    ClearAlerts();
    EXPECT_EQ(Redo(), -1);
    EXPECT_EQ(MessageBoxTexts(), std::vector<std::string>{"Nothing to Redo"});
}

TEST_F(UndoListTest, RefusedRecordsAlertAndLeaveTheEntriesAlone) {
    Seed();
    ClearAlerts();
    // No action has been set and the list is empty, so there is no entry to join and none to open.
    EXPECT_FALSE(list_->Record(undorec::kTransform, p1, view_.objects, 0));
    PathComp outside;
    list_->SetAction(12);
    // The list searches the given objects for the one recorded. A path that is not in the document
    // is refused, even with an action pending.
    EXPECT_FALSE(list_->Record(undorec::kTransform, &outside, view_.objects, 0));
    EXPECT_EQ(MessageBoxTexts(), (std::vector<std::string>{"UndoList::Record(): nothing to append to",
                                                           "UndoList::Record() : No such object!"}));
    // The pending action stays: the next record opens the entry; a refused
    // one after it leaves that entry, and the position words, as they were.
    ASSERT_TRUE(list_->Record(undorec::kTransform, p1, view_.objects, 0));
    // The head slot and the commit count are taken together as the list's position; a refused
    // record may move neither, or code that compares them would believe that an entry had been
    // added.
    const std::int32_t head = list_->HeadSlot(), commits = list_->CommitCount();
    list_->SetAction(13);
    EXPECT_FALSE(list_->Record(undorec::kTransform, &outside, view_.objects, 0));
    EXPECT_EQ(list_->HeadSlot(), head);
    EXPECT_EQ(list_->CommitCount(), commits);
    EXPECT_STREQ(list_->UndoActionName(), "Translate");
    // A clone's master record on a document's list needs a master.
    ClearAlerts();
    // p1 has no master, so there is no link that this kind could save; the record is refused
    // before anything is stored.
    EXPECT_FALSE(Edit(14, undorec::kCloneMaster, p1));
    EXPECT_EQ(MessageBoxTexts(), std::vector<std::string>{"Record: not a dependent object."});
}

// A failed allocation in the constructor must leave a list that can still be called: it has no
// slots, refuses records and counts as empty.
TEST_F(UndoListTest, AListWhoseArraysCannotBeHadRecordsNothing) {
    MemTestFailAllocations(0, 1);
    UndoList starved(10);
    // The failure is lifted before Seed, so that it hits the list's own arrays and not the
    // document's objects.
    MemTestClearAllocationFailures();
    Seed();
    EXPECT_EQ(starved.SlotCount(), 0);
    starved.SetAction(12);
    EXPECT_FALSE(starved.Record(undorec::kTransform, p1, view_.objects, 0));
    EXPECT_TRUE(starved.Empty());
}

TEST_F(UndoListTest, ASnapshotOfAnotherClassAlertsAndLeavesTheObject) {
    Seed();
    // A kind-11 copy of another class than the object stands for an object
    // that changed its type in between.
    auto* other = new RectComp(0, 0, 5, 5, nullptr, nullptr);
    list_->SetAction(6);
    ASSERT_TRUE(list_->Record(undorec::kGivenSnapshot, p1, view_.objects, 0, other));
    const std::string before = Text();
    ClearAlerts();
    Undo(*list_);
    EXPECT_EQ(MessageBoxTexts(), std::vector<std::string>{"Undo: diff obj types"});
    // The mismatch is found before anything is copied back, so p1 keeps its state and the text
    // does not change.
    EXPECT_SAME_TEXT(Text(), before);
}

// Each kind against a direct change: record, change, undo (the state back and
// the inverse kind in the redo list), redo (the change back).
TEST_F(UndoListTest, EachKindUndoesItsChangeAndRecordsItsInverse) {
    // One kind of record with the change it must reverse. Object and change are functions of the
    // fixture because each case seeds a new document, so pointers taken while the table is built
    // would be stale.
    struct Case {
        const char* name;
        std::uint16_t kind;
        std::uint16_t inverse;
        std::function<GraphComp*(UndoListTest&)> object;
        std::function<void(UndoListTest&)> change;
        bool shows = true;  // the change shows in the text form
    };
    // Kinds that swap a saved value for the current one are their own inverse. The snapshot, 9,
    // comes back as 11, and the master link, 16, as 17.
    const std::vector<Case> cases = {
        {"attributes", 3, 3, [](UndoListTest& t) { return t.p1; },
         [](UndoListTest& t) { t.p1->attr.strokeWidth = 7; }},
        {"attributes 12", 12, 12, [](UndoListTest& t) { return t.rect; },
         [](UndoListTest& t) { t.rect->attr.SetFillRGB(0x0000FF); }},
        {"transform", 4, 4, [](UndoListTest& t) { return t.rect; },
         [](UndoListTest& t) { t.rect->transform.Rotate(30); }},
        {"place", 5, 5, [](UndoListTest& t) { return t.p1; },
         [](UndoListTest& t) {
             // Unlinks p1 and appends it at the end of its layer. Nothing in the object itself
             // changes, so the record has to remember its place among the siblings.
             CompList l(&t.l1->firstChild);
             l.RmObj(t.p1);
             l.Append(t.p1);
         }},
        {"snapshot", 9, 11, [](UndoListTest& t) { return t.p3; },
         [](UndoListTest& t) { t.p3->Nodes()[0].x = 99; }},
        {"nodes", 20, 20, [](UndoListTest& t) { return t.p4; },
         [](UndoListTest& t) { t.p4->Nodes()[1].y = -50; }},
        {"first dependent", 13, 13, [](UndoListTest& t) { return t.p1; },
         [](UndoListTest& t) { t.p1->firstDependent = nullptr; }},
        {"next dependent", 14, 14, [](UndoListTest& t) { return t.text; },
         [](UndoListTest& t) { t.text->SetNextDependent(t.clone); }},
        {"master", 16, 17, [](UndoListTest& t) { return t.clone; },
         [](UndoListTest& t) { t.clone->SetMaster(t.p2); }, false},
        {"gradient vector", 21, 21, [](UndoListTest& t) { return t.p3; },
         [](UndoListTest& t) {
             const float six[6] = {40, 40, 70, 50, 40, 50};
             t.p3->SetGradientPoints(six);
         }},
        {"text layout", 22, 22, [](UndoListTest& t) { return t.text; },
         [](UndoListTest& t) { t.text->pathOffset = 12.5; }},
        {"width profile", 27, 27, [](UndoListTest& t) { return t.p2; },
         [](UndoListTest& t) {
             const WidthPair pairs[2] = {{0, 1}, {1, 3}};
             t.p2->SetWidthProfile(2, pairs);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh document and list for each case keep the newest entry and the redo list free of
        // records from the case before.
        TearDown();
        SetUp();
        Seed();
        const std::string before = Text();
        GraphComp* object = c.object(*this);
        // The record saves the state at the moment of the call, so it has to come before the
        // change; taken later, it would save the changed value and the undo would do nothing.
        ASSERT_TRUE(Edit(19, c.kind, object));
        c.change(*this);
        const std::string after = Text();
        if (c.shows) {
            EXPECT_NE(after, before);
        } else {
            // The text form does not show the master link, so this case asks the clone itself: p2
            // after the change, p1 again after the undo.
            EXPECT_EQ(c.object(*this)->GetMaster(), p2);
        }
        Undo(*list_);
        EXPECT_SAME_TEXT(Text(), before);
        if (!c.shows) {
            EXPECT_EQ(c.object(*this)->GetMaster(), p1);
        }
        ASSERT_NE(list_->OtherList(), nullptr);
        const UndoEntry* inverse = list_->OtherList()->Newest();
        ASSERT_NE(inverse, nullptr);
        EXPECT_EQ(inverse->Kind(), c.inverse);
        // The inverse names the same object, which shows that the undo wrote the old state into
        // the object instead of putting a copy in its place. Other pointers to it, such as those
        // of dependents, therefore stay valid.
        EXPECT_EQ(inverse->object, object);
        // The redo entry carries the name of the undone action, 19, whatever kind of record it
        // holds.
        EXPECT_STREQ(list_->RedoActionName(), "Up One");
        Redo();
        EXPECT_SAME_TEXT(Text(), after);
        // This undo runs on the record that the redo wrote, not on the one made by Edit, so it
        // proves that the inverse of the inverse is complete.
        Undo(*list_);
        EXPECT_SAME_TEXT(Text(), before);
    }
}

TEST_F(UndoListTest, RemovalsAndInsertionsMoveTheObjectAndItsOwnership) {
    Seed();
    const std::string before = Text();
    // Kind 2 before the unlink: the record owns the removed object.
    ASSERT_TRUE(Edit(25, undorec::kRemoved, g));
    // The unlink follows the record, since a record needs its object still in the document and the
    // old place can only be read there. From here on the group hangs on the undo entry alone.
    CompList(&l1->firstChild).RmObj(g);
    const std::string removed = Text();
    EXPECT_TRUE(list_->Newest()->owns);
    Undo(*list_);
    EXPECT_SAME_TEXT(Text(), before);
    // Its inverse, kind 1, owns nothing; redoing hands the group to a new
    // kind-2 record, and undoing again back to the document.
    EXPECT_EQ(list_->OtherList()->Newest()->Kind(), undorec::kAdded);
    EXPECT_FALSE(list_->OtherList()->Newest()->owns);
    Redo();
    EXPECT_SAME_TEXT(Text(), removed);
    EXPECT_TRUE(list_->Newest()->owns);
    Undo(*list_);
    EXPECT_SAME_TEXT(Text(), before);
    // After the last undo the group belongs to the document again, so clearing the entries must
    // not free it. Reading its first child afterwards touches the memory and would expose an early
    // deletion.
    list_->Clear();  // frees nothing that the document holds (ASan watches)
    EXPECT_EQ(g->firstChild, p2);
}

// One action first changes rect and later removes it. The amending record turns the snapshot
// already in the entry into a removal, so a single undo both relinks the object and gives it its
// saved state.
TEST_F(UndoListTest, AmendingTurnsTheOldestSnapshotIntoARemoval) {
    Seed();
    const std::string before = Text();
    ASSERT_TRUE(Edit(61, undorec::kSnapshot, rect));
    ASSERT_TRUE(list_->Record(undorec::kTransform, p1, view_.objects, 0));
    // Still the same entry, as no action was set since 61. The amendment comes before the unlink
    // because the object must be found in the document.
    ASSERT_TRUE(list_->Record(undorec::kAmend, rect, view_.objects, 0));
    CompList(&l2->firstChild).RmObj(rect);
    p1->transform.Translate(5, 5);
    Undo(*list_);
    EXPECT_SAME_TEXT(Text(), before);
}

TEST_F(UndoListTest, AMarkerReportsNoListAndGradientsComeBack) {
    Seed();
    list_->SetAction(56);
    // A marker holds a place in the list without an object, so null is accepted here. Undoing it
    // returns an empty result and still leaves a marker to redo.
    ASSERT_TRUE(list_->Record(undorec::kMarker, nullptr, view_.objects, 0));
    DeviceRect r;
    int changed = 0;
    const CompList result = list_->Undo(&view_, &view_.objects, r, changed, false);
    EXPECT_EQ(result.head, nullptr);
    EXPECT_EQ(list_->OtherList()->Newest()->Kind(), undorec::kMarker);

    auto colors = std::make_unique<PaintColor[]>(2);
    auto stops = std::make_unique<GradientStop[]>(2);
    stops[1].position = 1.0f;
    GradDef gradient(0, 2, std::move(colors), std::move(stops));
    list_->SetAction(56);
    // A gradient is a definition and not part of the object tree, so it has its own call, which
    // needs no search for it among the objects.
    ASSERT_TRUE(list_->RecordDefinition(&gradient, view_.objects, 0));
    gradient.CopyStopsFrom(nullptr);
    auto three = std::make_unique<PaintColor[]>(3);
    auto threeStops = std::make_unique<GradientStop[]>(3);
    threeStops[1].position = 0.5f;
    threeStops[2].position = 1.0f;
    gradient.SetStops(0, 3, std::move(three), std::move(threeStops));
    EXPECT_EQ(gradient.Stops(), 3);
    list_->Undo(&view_, &view_.objects, r, changed, false);
    EXPECT_EQ(gradient.Stops(), 2);
    // The restored gradient counts as one change, but the rectangle to redraw stays zero: a
    // definition has no place of its own on the page.
    EXPECT_EQ(changed, 1);
    EXPECT_TRUE(r.IsZero());
}

// ---- The view's operations ----

TEST_F(UndoListTest, TheViewRecordsUndoesAndRedoesThroughTheSeams) {
    Seed();
    const std::string before = Text();
    view_.contentChanged = 0;
    seam::SetUndoAction(&view_, 29);
    Select({p1, arc});
    // The list is built on the address of the layer's child pointer, so a new first child would be
    // written back into the layer.
    CompList(&l1->firstChild).MakeGroup(&view_);
    EXPECT_EQ(view_.contentChanged, 1);
    EXPECT_STREQ(list_->UndoActionName(), "Group");
    const std::string grouped = Text();
    view_.UndoRedo(false, false);
    EXPECT_SAME_TEXT(Text(), before);
    view_.UndoRedo(true, false);
    EXPECT_SAME_TEXT(Text(), grouped);
    view_.UndoRedo(false, false);
    EXPECT_SAME_TEXT(Text(), before);
    // Transforms alone leave contentChanged.
    view_.contentChanged = 0;
    view_.SetUndoAction(12);
    // Kind 4 is the transform record. It leaves contentChanged at 0, while grouping, which relinks
    // objects, set it to 1.
    view_.RecordUndo(4, p1, view_.objects.head, view_.objects.last);
    EXPECT_EQ(view_.contentChanged, 0);
    // A nil list is the view's document list.
    view_.RecordUndo(4, p2, nullptr, nullptr);
    EXPECT_EQ(list_->Newest()->object, p2);
}

// The members need not be neighbours in the layer, so the undo has to put each back at its own
// place, and the redo has to gather them in the same order again.
TEST_F(UndoListTest, GroupUndoneRedoneAndUndoneKeepsTheChildrensOrder) {
    Seed();
    auto order = [](GraphComp* first) {
        std::vector<GraphComp*> out;
        for (GraphComp* c = first; c; c = c->next) out.push_back(c);
        return out;
    };
    const std::vector<GraphComp*> layer = order(l1->firstChild);
    view_.SetUndoAction(29);
    Select({p1, clone, arc});
    view_.objects.MakeGroup(&view_);
    GraphComp* group = l1->firstChild->next;  // the group stands where the first member stood
    ASSERT_NE(ChildSlot(group), nullptr);
    const std::vector<GraphComp*> inside = order(*ChildSlot(group));
    EXPECT_EQ(inside, (std::vector<GraphComp*>{p1, clone, arc}));
    view_.UndoRedo(false, false);
    EXPECT_EQ(order(l1->firstChild), layer);
    view_.UndoRedo(true, false);
    // The group pointer from before the undo is still good: the redo list kept the undone group,
    // and the redo linked that very object back in.
    EXPECT_EQ(order(*ChildSlot(group)), inside);
    view_.UndoRedo(false, false);
    EXPECT_EQ(order(l1->firstChild), layer);
}

// Withdrawing drops the newest step for good, as when a tool abandons what it began. The head slot
// returns to its earlier value, by which the tool can tell that its own entry is gone.
TEST_F(UndoListTest, WithdrawingAStepKeepsNoRedoAndTheToolSeesTheMove) {
    Seed();
    ASSERT_TRUE(Edit(12, undorec::kTransform, p1));
    const std::int32_t head = list_->HeadSlot(), commits = list_->CommitCount();
    ASSERT_TRUE(Edit(13, undorec::kTransform, p2));
    EXPECT_NE(list_->CommitCount(), commits);
    view_.UndoRedo(false, true);
    EXPECT_EQ(list_->OtherList(), nullptr);
    EXPECT_EQ(list_->HeadSlot(), head);
    EXPECT_STREQ(list_->UndoActionName(), "Translate");
}

TEST_F(UndoListTest, UndoOnTheRedoListKeepsTheDocumentsRedoList) {
    Seed();
    ASSERT_TRUE(Edit(12, undorec::kTransform, p1));
    p1->transform.Translate(3, 0);
    ASSERT_TRUE(Edit(13, undorec::kTransform, p1));
    p1->transform.Rotate(10);
    Undo(*list_);
    Undo(*list_);
    // The undos ran backwards, so the redo list holds Rotate below and Translate on top.
    UndoList* redo = list_->OtherList();
    ASSERT_EQ(redo->EntryCount(), 2);
    Redo();
    // The redo writes a record to the document's list, just as an edit does, yet the redo list
    // survives. Only a user's edit ends it; otherwise the second step, Rotate, would be lost after
    // redoing the first.
    EXPECT_EQ(list_->OtherList(), redo);
    EXPECT_EQ(redo->EntryCount(), 1);
    EXPECT_STREQ(list_->UndoActionName(), "Translate");
    EXPECT_STREQ(list_->RedoActionName(), "Rotate");
    DeviceRect r;
    int changed = 0;
    EXPECT_EQ(redo->Redo(&view_, &view_.objects, r, changed).head, nullptr);  // nothing on a redo list
}

// ---- The undo table: every command that records, undone and redone ----

struct UndoRow {
    const char* name;
    // Set as the pending action just before the command runs, so that the command's first record
    // opens an entry.
    int action;
    std::function<void(UndoListTest&)> command;
    // What the row's command starts from, done before the text is taken.
    std::function<void(UndoListTest&)> setup = nullptr;
};

// The cast is unchecked and holds because these tests pass only their editing view to the seam.
// The list is returned by value but still refers to the same objects.
CompList DocumentOf(ViewTransform* view) { return static_cast<TEditingView*>(view)->objects; }
void DeleteDocumentSelection(ViewTransform* view) { DocumentOf(view).DeleteSelection(view, 0); }
// The Flexbone engine's stand-in: one plain result path.
GraphComp* OneResultPath(StrkDefComp&, PathComp&, std::uint16_t, std::int32_t, std::int32_t*, GraphComp**) {
    // A new path for each call, which the caller puts into the document; the arguments are
    // ignored, so the result is the same for any source path.
    return UndoPath(5, 5);
}

// Each row runs a real command and compares texts, so a change that the command forgot to record
// shows up as a difference after the undo. The seams for the document, the deletion and the stroke
// engine are pointed at the functions above.
TEST_F(UndoListTest, EveryRecordingCommandUndoesAndRedoesToTheSameText) {
    RSeamOverride<seam::DocumentObjectsFn> document(seam::DocumentObjects, DocumentOf);
    RSeamOverride<seam::DeleteSelectionFn> deletion(seam::DeleteSelection, DeleteDocumentSelection);
    RSeamOverride<seam::MapOntoPathFn> engine(seam::MapOntoPath, OneResultPath);
    const std::vector<UndoRow> rows = {
        {"delete whole", 25,
         [](UndoListTest& t) {
             t.Select({t.p1, t.p2, t.rect});
             t.view_.objects.DeleteSelection(&t.view_, 0);
         }},
        {"delete tagged nodes", 52,
         [](UndoListTest& t) {
             t.Select({t.p3});
             // Mode 2 removes the tagged node and keeps the path, unlike mode 0 in the row before,
             // which removes whole objects.
             t.p3->TagNode(1, 0);
             t.view_.objects.DeleteSelection(&t.view_, 2);
         }},
        {"up one", 19, [](UndoListTest& t) { t.Select({t.p1}); t.view_.objects.UpOne(&t.view_, t.view_.objects); }},
        {"down one", 20,
         [](UndoListTest& t) { t.Select({t.arc}); t.view_.objects.DownOne(&t.view_, t.view_.objects); }},
        {"to front", 23,
         [](UndoListTest& t) { t.Select({t.p1}); t.view_.objects.ToFront(&t.view_, t.view_.objects); }},
        {"to back", 24,
         [](UndoListTest& t) { t.Select({t.arc}); t.view_.objects.ToBack(&t.view_, t.view_.objects); }},
        {"group", 29, [](UndoListTest& t) { t.Select({t.p1, t.arc}); t.view_.objects.MakeGroup(&t.view_); }},
        {"ungroup", 30,
         [](UndoListTest& t) {
             t.Select({t.g});
             t.view_.objects.UngroupSelected(&t.view_, t.view_.objects, 0);
         }},
        {"make mask", 31, [](UndoListTest& t) { t.Select({t.p1, t.arc}); t.view_.objects.MakeMask(&t.view_); }},
        {"release mask", 32,
         [](UndoListTest& t) { t.view_.objects.UngroupSelected(&t.view_, t.view_.objects, 1); },
         [](UndoListTest& t) {
             // The command selects nothing itself; it releases the mask that MakeMask leaves
             // selected.
             t.Select({t.p1, t.arc});
             t.view_.objects.MakeMask(&t.view_);
         }},
        {"duplicate", 21,
         [](UndoListTest& t) {
             t.Select({t.p1, t.g});
             t.view_.objects.DuplicateSelected(&t.view_, t.view_.objects, 0, nullptr);
         }},
        {"clone", 22,
         [](UndoListTest& t) { t.Select({t.p2}); t.view_.objects.MakeClones(&t.view_, t.view_.objects, 0); }},
        {"transform", 18,
         [](UndoListTest& t) {
             t.Select({t.p1, t.rect, t.g});
             TransformHandle h = TransformHandle::Translation(5, 7);
             h.Rotate(20);
             t.view_.objects.TransformSelected(&t.view_, h, 1);
         }},
        {"to path", 38, [](UndoListTest& t) { t.Select({t.rect, t.arc}); t.view_.objects.ToPath(&t.view_); }},
        {"layer to top", 41, [](UndoListTest& t) { t.view_.objects.LayerToTop(&t.view_, t.l1); }},
        {"layer to back", 42, [](UndoListTest& t) { t.view_.objects.LayerToBack(&t.view_, t.l2); }},
        {"layer up one", 43, [](UndoListTest& t) { t.view_.objects.LayerUpOne(&t.view_, t.l1); }},
        {"layer down one", 44, [](UndoListTest& t) { t.view_.objects.LayerDownOne(&t.view_, t.l2); }},
        {"move to layer", 40,
         [](UndoListTest& t) {
             t.Select({t.p1, t.g});
             t.view_.objects.MoveSelectionToLayer(&t.view_, t.l2);
         }},
        {"detach from master", 18, [](UndoListTest& t) { t.view_.objects.DetachFromMaster(&t.view_, t.clone); }},
        {"unite", 66,
         [](UndoListTest& t) {
             // The action is 66 plus the operation number, from 0 for unite to 3 for intersect. A
             // union has a result even without overlap, so this row does not move the rectangle as
             // the other three do.
             t.Select({t.p3, t.rect});
             CombinePaths(&t.view_, 0);
         }},
        {"unstructure", 39, [](UndoListTest& t) { t.Select({t.p2}); t.view_.objects.Unstructure(&t.view_); },
         [](UndoListTest& t) {
             // The document's attributes only point at the definition, so the fixture holds it.
             // Assigning here destroys the one of an earlier row, whose document TearDown has
             // already taken down.
             t.strokeDef_ = std::make_unique<StrkDefComp>(0, 0, 2, 2, UndoPath(0, 0), nullptr, nullptr);
             t.p2->attr.SetStroke(t.strokeDef_.get());
             t.p2->SetTypeCode(t.p2->TypeCode());
         }},
        {"front minus back", 67, [](UndoListTest& t) { t.Select({t.p3, t.rect}); CombinePaths(&t.view_, 1); },
         [](UndoListTest& t) { t.OverlapRectWithP3(); }},
        {"back minus front", 68, [](UndoListTest& t) { t.Select({t.p3, t.rect}); CombinePaths(&t.view_, 2); },
         [](UndoListTest& t) { t.OverlapRectWithP3(); }},
        {"intersect", 69, [](UndoListTest& t) { t.Select({t.p3, t.rect}); CombinePaths(&t.view_, 3); },
         [](UndoListTest& t) { t.OverlapRectWithP3(); }},
        {"nudge up", 12, [](UndoListTest& t) { t.Select({t.p1, t.rect}); t.view_.NudgeSelection(0, false); }},
        {"nudge down, half", 12, [](UndoListTest& t) { t.Select({t.p4}); t.view_.NudgeSelection(1, true); }},
        {"nudge left, tagged nodes", 12,
         [](UndoListTest& t) {
             t.Select({t.p3});
             t.p3->TagNode(1, 0);
             t.view_.NudgeSelection(2, false);
         }},
        {"nudge right, turned view", 12,
         [](UndoListTest& t) {
             // The angle belongs to the view and is not recorded. The nudge direction is worked
             // out for the turned view, while the undo restores plain document coordinates.
             t.view_.angle = 16384;
             t.Select({t.p1, t.g});
             t.view_.NudgeSelection(3, false);
         }},
        {"group command", 29, [](UndoListTest& t) { t.Select({t.p1, t.arc}); t.view_.GroupSelection(); }},
        {"ungroup command", 30, [](UndoListTest& t) { t.Select({t.g}); t.view_.UngroupSelection(); }},
        {"arrange up one", 19, [](UndoListTest& t) { t.Select({t.clone}); t.view_.DoArrangeCommand(1); }},
        {"arrange down one", 20, [](UndoListTest& t) { t.Select({t.arc}); t.view_.DoArrangeCommand(2); }},
        {"arrange duplicate", 21, [](UndoListTest& t) { t.Select({t.p1, t.rect}); t.view_.DoArrangeCommand(3); }},
        {"arrange to front", 23, [](UndoListTest& t) { t.Select({t.p1}); t.view_.DoArrangeCommand(4); }},
        {"arrange to back", 24, [](UndoListTest& t) { t.Select({t.arc}); t.view_.DoArrangeCommand(5); }},
        {"arrange delete", 25,
         [](UndoListTest& t) {
             t.Select({t.p3, t.rect});
             // Mixes both cases in one command: p3 has a tagged node and rect has none, and a
             // single undo must bring both back.
             t.p3->TagNode(1, 0);
             t.view_.DoArrangeCommand(6);
         }},
        {"repeat transform, moving", 34,
         [](UndoListTest& t) {
             t.Select({t.p1});
             t.view_.RepeatTransform(false, false);
         },
         [](UndoListTest& t) { t.view_.RememberTransform(TransformHandle::Translation(4, 2), false); }},
        {"duplicate by the sequence", 21,
         [](UndoListTest& t) {
             t.Select({t.p1, t.g});
             t.view_.RepeatTransform(true, true);
         },
         [](UndoListTest& t) {
             t.view_.newSequence = 1;
             t.view_.RememberTransform(TransformHandle::Translation(10, 0), true);
         }},
        {"apply all", 4,
         [](UndoListTest& t) {
             t.Select({t.p1, t.rect, t.p2});
             // Set bits in the argument name attributes to leave out, so 0 applies them all. In
             // the next rows 0xffff7fff leaves only bit 15 clear, for the stroke, and 0xfffffffd
             // only bit 1, for the stroke paint.
             t.view_.ApplyAttributesToSelection(0);
         },
         [](UndoListTest&) {
             gEdState->currentAttributes.SetFillRGBBytes(0, 200, 0);
             gEdState->currentAttributes.strokeWidth = 2;
         }},
        {"apply the Flexbone stroke", 4,
         [](UndoListTest& t) {
             t.Select({t.p1, t.p3});
             t.view_.ApplyAttributesToSelection(0xffff7fffu);
         },
         [](UndoListTest& t) {
             t.strokeDef_ = std::make_unique<StrkDefComp>(0, 0, 2, 2, UndoPath(0, 0), nullptr, nullptr);
             gEdState->currentAttributes.SetStroke(t.strokeDef_.get());
         }},
        {"apply the stroke paint", 4,
         [](UndoListTest& t) {
             t.Select({t.p1, t.arc});
             t.view_.ApplyAttributesToSelection(0xfffffffdu);
         },
         [](UndoListTest& t) {
             gEdState->currentAttributes.SetStrokeRGBBytes(0, 0, 255);
             // p1 starts without a stroke, so the undo must restore the missing stroke as well as
             // a colour.
             t.p1->attr.SetStrokeKind(GraphAttr::kStrokeNone);
         }},
        {"apply the text attributes", 4,
         [](UndoListTest& t) {
             t.Select({t.text});
             t.view_.ApplyAttributesToSelection(0x8ffffffu);
         },
         [](UndoListTest&) {
             TextStyleRun run;
             run.style = std::make_unique<TextStyle>();
             run.style->Set(RString255("DejaVu Sans"), 20.0f, 0, 400, 0, -1.0f, false, false, false, 0);
             gCurrentTextRun.Assign(run);
         }},
        {"make mask command", 31, [](UndoListTest& t) { t.Select({t.p1, t.arc}); t.view_.MakeMask(); }},
        {"release mask command", 32, [](UndoListTest& t) { t.view_.ReleaseMask(); },
         [](UndoListTest& t) {
             t.Select({t.p1, t.arc});
             t.view_.objects.MakeMask(&t.view_);
         }},
        {"make compound", 27, [](UndoListTest& t) { t.Select({t.p1, t.p3, t.arc}); t.view_.MakeCompound(); }},
        {"release compound", 28, [](UndoListTest& t) { t.Select({t.p1}); t.view_.ReleaseCompound(); },
         [](UndoListTest& t) {
             // The release row selects p1 again by its old pointer, so making the compound must
             // keep that object alive inside it.
             t.Select({t.p1, t.arc});
             t.view_.MakeCompound();
         }},
        {"reverse paths", 55, [](UndoListTest& t) { t.Select({t.p1, t.p3}); t.view_.ReversePaths(); }},
        {"unstructure command", 39, [](UndoListTest& t) { t.Select({t.p2}); t.view_.Unstructure(); },
         [](UndoListTest& t) {
             t.strokeDef_ = std::make_unique<StrkDefComp>(0, 0, 2, 2, UndoPath(0, 0), nullptr, nullptr);
             t.p2->attr.SetStroke(t.strokeDef_.get());
             t.p2->SetTypeCode(t.p2->TypeCode());
         }},
        {"new layer, named", 7, [](UndoListTest& t) { ASSERT_TRUE(t.view_.NewLayer("Art")); }},
        {"new layer, unnamed", 7, [](UndoListTest& t) { ASSERT_TRUE(t.view_.NewLayer(nullptr)); }},
        {"new layer in a document without layers", 7, [](UndoListTest& t) { ASSERT_TRUE(t.view_.NewLayer(nullptr)); },
         [](UndoListTest& t) {
             // Joins the children of both layers into one chain and makes it the document. The
             // children are taken out before the layers are deleted, or they would go with them.
             // An empty layer is skipped so that it cannot break the chain.
             GraphComp* chain = nullptr;
             GraphComp* tail = nullptr;
             for (Layer* l : {t.l1, t.l2}) {
                 GraphComp* last = nullptr;
                 GraphComp* first = l->TakeChildren(&last);
                 if (!first) continue;
                 // For the first non-empty layer tail is still null, which makes its first child
                 // the head; later chains are linked both ways to the last child so far.
                 first->prev = tail;
                 if (tail)
                     tail->next = first;
                 else
                     chain = first;
                 tail = last;
             }
             delete t.l1;
             delete t.l2;
             t.l1 = t.l2 = nullptr;
             t.head_ = chain;
             // The view's list still referred to the deleted layers, so it is built anew on the
             // head of the chain.
             t.view_.objects = CompList(&t.head_);
         }},
        {"remove layer", 8, [](UndoListTest& t) { ASSERT_TRUE(t.view_.RemoveLayer(1)); }},
        {"reset transform 0", 26,
         [](UndoListTest& t) {
             t.Select({t.p1, t.rect, t.arc});
             t.view_.ResetTransform(0);
         },
         [](UndoListTest& t) {
             t.rect->transform.Rotate(30);
             t.p1->transform.Rotate(30);
             t.arc->transform.Scale(2, 2);
         }},
        {"reset transform 1", 26,
         [](UndoListTest& t) {
             t.Select({t.p1, t.rect});
             t.view_.ResetTransform(1);
         },
         [](UndoListTest& t) { t.p1->transform.Rotate(30); }},
        {"drop a paint", 4,
         [](UndoListTest& t) {
             // The drop takes device coordinates, so a document point on an object is mapped
             // through the view first and the row does not depend on scale or scroll.
             const DevicePoint d = DocumentToDevice(t.view_, FloatPoint{5, 105});
             Paint paint;
             paint.SetColor(PaintColor::FromRGB(255, 0, 0));
             // A fatal assertion inside a lambda only leaves the lambda; the row's loop goes on
             // with its own checks.
             ASSERT_NE(t.view_.DropPaintAt(d.x, d.y, paint), nullptr);
         }},
        {"drop an attribute record", 4,
         [](UndoListTest& t) {
             const DevicePoint d = DocumentToDevice(t.view_, FloatPoint{5, 105});
             GraphAttr attributes;
             attributes.strokeWidth = 3.0f;
             ASSERT_NE(t.view_.DropAttributeAt(d.x, d.y, attributes), nullptr);
         }},
        {"paste from another view", 3,
         [](UndoListTest& t) {
             TEditingView clipboard;
             GraphComp* head = UndoPath(200, 200);
             clipboard.objects = CompList(&head);
             head->Select(true);
             EXPECT_EQ(clipboard.CopySelectionTo(&t.view_, false, false, true), 1);
             // The second view lets go of its list before the source path is deleted, so its
             // destructor meets no freed object. As the source dies here, the later undo and redo
             // can only work if the paste made a copy.
             clipboard.objects = CompList();
             DeleteCompChain(&head);
         }},
    };
    for (const UndoRow& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        Seed();
        if (row.setup) {
            row.setup(*this);
            // A setup may record steps of its own. The new list drops them, so the undo below
            // reverses the command alone and the check for an empty list means something.
            list_ = std::make_unique<UndoList>(10);
            view_.undoList = list_.get();
        }
        const std::string before = Text();
        view_.SetUndoAction(row.action);
        row.command(*this);
        const std::string after = Text();
        // Without an entry the undo below would only alert, so the row stops here if the command
        // recorded nothing.
        ASSERT_FALSE(list_->Empty());
        EXPECT_NE(after, before);
        view_.UndoRedo(false, false);
        EXPECT_SAME_TEXT(Text(), before);
        view_.UndoRedo(true, false);
        EXPECT_SAME_TEXT(Text(), after);
        view_.UndoRedo(false, false);
        EXPECT_SAME_TEXT(Text(), before);
    }
    // The text row left its style in a global that outlives the fixture; an empty run takes it out
    // again for whatever test runs next.
    gCurrentTextRun.Assign(TextStyleRun());
}

// ---- Random sequences of edits, undos and redos (under the sanitizers) ----

TEST_F(UndoListTest, RandomSequencesOfEditsUndosAndRedosKeepTheTreeSound) {
    RSeamOverride<seam::DocumentObjectsFn> document(seam::DocumentObjects, DocumentOf);
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        TearDown();
        SetUp();
        // At most 30 steps add entries, so 100 levels never drop one. With a shorter ring the
        // oldest steps would be lost and the way back to the seeded document would be cut.
        list_ = std::make_unique<UndoList>(100);
        view_.undoList = list_.get();
        Seed();
        const std::string seeded = Text();
        // The generator's numbers are fixed by the standard, so a failing seed gives the same
        // sequence again.
        std::mt19937 random(seed);
        for (int step = 0; step < 30; ++step) {
            // Collected anew at each step, since the step before may have added, removed or
            // regrouped objects.
            std::vector<GraphComp*> all;
            CompIter walk;
            // Before the two colons only types and namespaces are looked up, so the local variable
            // walk does not hide the namespace. Layers are left out, which also keeps l1 alive for
            // the comparison in later steps.
            for (GraphComp* c = walk.First(head_, walk::kEnterGroups | walk::kVisitGroups); c; c = walk.Next())
                if (!comptype::IsText(c->TypeCode()) && c->TypeCode() != l1->TypeCode()) all.push_back(c);
            // The selection is cleared inside groups too, so each step works only on its own
            // random choice of about a third of the objects.
            SelectChainDeep(head_, false);
            for (GraphComp* c : all)
                if (random() % 3 == 0) c->Select(true);
            const unsigned what = random() % 9;
            // The numbers 1 to 9 only serve to open entries; they are not the action numbers that
            // these commands have elsewhere.
            view_.SetUndoAction(static_cast<int>(1 + what));
            switch (what) {
            case 0: view_.objects.DeleteSelection(&view_, 0); break;
            case 1: view_.objects.UpOne(&view_, view_.objects); break;
            case 2: view_.objects.MakeGroup(&view_); break;
            case 3: view_.objects.UngroupSelected(&view_, view_.objects, 0); break;
            case 4: view_.objects.DuplicateSelected(&view_, view_.objects, 0, nullptr); break;
            case 5: view_.objects.TransformSelected(&view_, TransformHandle::Translation(3, 1), 1); break;
            case 6: view_.UndoRedo(false, false); break;
            case 7: view_.UndoRedo(true, false); break;
            default: view_.objects.ToBack(&view_, view_.objects); break;
            }
        }
        // The document's list holds the whole way back: undoing all of it
        // gives the seeded document.
        while (!list_->Empty()) view_.UndoRedo(false, false);
        // Undone steps left the list and redone ones came back to it, so at any moment it holds
        // just the steps between the seeded document and the present one.
        EXPECT_SAME_TEXT(Text(), seeded);
    }
}

}  // namespace
