// A seeded random sequence of list operations on a random document: after
// every step no link names a component outside the tree; replaying every
// recorded step backwards gives the original tree; and when the document
// and the undo double are freed no block is left behind.
#include <gtest/gtest.h>

#include <random>

#include "core/memory_manager.h"
#include "drawing/model/clone.h"
#include "drawing/model/rect_comp.h"
#include "drawing/tests/list_ops_support.h"
#include "strokes/seams.h"

namespace {

// Alerts are dropped unrecorded: the recorded ones would count as blocks.
void SequenceAlert(const char*, std::va_list) {}

// RunSequence sets this before each operation, and the seam function below returns it whichever
// view is passed. It is global because the seam takes a plain function, which cannot carry the
// document along.
CompList gSequenceDocument;
CompList SequenceDocumentObjects(ViewTransform*) { return gSequenceDocument; }

// Builds a tree of three layers from a seed and then supplies the random choices of the sequence.
// Building and choosing draw from the same generator, so a seed fixes both the document and the
// operations run on it. An added or removed draw changes everything that follows it for that seed.
class RandomDocument {
public:
    explicit RandomDocument(std::uint32_t seed) : random_(seed) {
        std::vector<GraphComp*> layers;
        for (int l = 0; l < 3; ++l) {
            std::vector<GraphComp*> items;
            const int count = Pick(2, 6);
            for (int i = 0; i < count; ++i) items.push_back(Item(2));
            auto* layer = new Layer(OpsChain(items), nullptr, nullptr, true);
            Name(layer);
            layers.push_back(layer);
        }
        head = OpsChain(layers);
        SelectChainDeep(head, false);
    }
    ~RandomDocument() { DeleteCompChain(&head); }
    // The destructor deletes the chain under head, so a copy would delete the same components a
    // second time.
    RandomDocument(const RandomDocument&) = delete;
    RandomDocument& operator=(const RandomDocument&) = delete;

    // Both bounds are included, and lo must not exceed hi.
    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }

    // A random selection of leaves (groups whole at times) and tags.
    void RandomSelection() {
        std::vector<GraphComp*> all;
        CollectTree(head, all);
        for (GraphComp* c : all) {
            if (comptype::IsGroupFamily(c->TypeCode()) || comptype::IsText(c->TypeCode())) continue;
            c->UntagAllNodes(0);
            // One leaf in three is selected on average. A selected path then has its first node
            // tagged one time in four, and that second draw is made only for selected paths, so
            // the number of draws depends on the tree.
            c->Select(Pick(0, 2) == 0);
            if (comptype::IsPathFamily(c->TypeCode()) && c->IsSelected() && Pick(0, 3) == 0) c->TagNode(0, 0);
        }
    }
    GraphComp* AnyLeaf() {
        std::vector<GraphComp*> all;
        CollectTree(head, all);
        std::vector<GraphComp*> leaves;
        for (GraphComp* c : all)
            if (!comptype::IsGroupFamily(c->TypeCode())) leaves.push_back(c);
        // Deletions can leave no leaf at all. The empty case must be tested first, since Pick(0,
        // -1) would break the rule on its bounds.
        return leaves.empty() ? nullptr : leaves[static_cast<std::size_t>(Pick(0, static_cast<int>(leaves.size()) - 1))];
    }
    GraphComp* AnyLayer() {
        // Takes zero to two steps from the head and gives null if the chain ends sooner.
        int n = Pick(0, 2);
        GraphComp* c = head;
        while (c && n-- > 0) c = c->next;
        return c;
    }

    GraphComp* head = nullptr;
    TreeNames names;

private:
    GraphComp* Name(GraphComp* c) {
        // Numbers follow the order of creation, so the children of a group are named before the
        // group itself: a group of two new paths could be c5 around c3 and c4.
        names.Name(c, "c" + std::to_string(next_++));
        return c;
    }
    GraphComp* Item(int depth) {
        // At depth 0 the kinds stop at 3, which rules out groups and ends the recursion. Item(2)
        // therefore nests groups at most two deep inside a layer. Kinds 2 and 3 give a path, as
        // does kind 0 while no path exists to clone.
        const int kind = Pick(0, depth > 0 ? 5 : 3);
        const float x = static_cast<float>(Pick(0, 400));
        if (kind == 0 && !masters_.empty()) {
            // A clone of an earlier path.
            return Name(new Clone(masters_[static_cast<std::size_t>(Pick(0, static_cast<int>(masters_.size()) - 1))]));
        }
        if (kind == 1) return Name(new RectComp(x, 0, x + 20, 20, nullptr, nullptr));
        if (kind >= 4) {
            std::vector<GraphComp*> children;
            const int count = Pick(1, 3);
            for (int i = 0; i < count; ++i) children.push_back(Item(depth - 1));
            GroupComp* group = kind == 4 ? new GroupComp(OpsChain(children), nullptr, nullptr, true)
                                         : new GroupEffect(OpsChain(children), nullptr, nullptr, true);
            return Name(group);
        }
        PathComp* p = OpsPath(x, Pick(3, 6));
        masters_.push_back(p);
        return Name(p);
    }

    std::mt19937 random_;
    // Read only while the constructor builds the tree; later operations may delete these paths.
    std::vector<GraphComp*> masters_;
    int next_ = 0;
};

// Runs a seeded sequence; answers the tree described after the replay and
// before the sequence (selection left out: the copying operations deselect
// their sources without a step).
void RunSequence(std::uint32_t seed, std::string& before, std::string& after) {
    RandomDocument doc(seed);
    // Results go out through references because the ASSERT macros need a function that returns
    // void. A failed assertion leaves only this function, so the caller's comparisons still run.
    before = doc.names.Describe(doc.head, 0, false);
    ListOpsView view;
    {
        // The inner block destroys the undo double while the document it points into still exists.
        UndoDouble undo(&doc.head);
        for (int step = 0; step < 40; ++step) {
            doc.RandomSelection();
            CompList list(&doc.head);
            gSequenceDocument = list;
            // Seventeen equally likely operations; 16 falls to the default case.
            const int op = doc.Pick(0, 16);
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", step " << step << ", operation " << op);
            switch (op) {
            case 0: list.DeleteSelection(&view, 0); break;
            case 1: list.DeleteSelection(&view, 1); break;
            case 2: list.DeleteSelection(&view, 2); break;
            case 3: if (GraphComp* c = doc.AnyLeaf()) list.Delete(&view, c); break;
            case 4: list.ToFront(&view, list); break;
            case 5: list.ToBack(&view, list); break;
            case 6: list.UpOne(&view, list); break;
            case 7: list.DownOne(&view, list); break;
            case 8: list.MakeGroup(&view); break;
            case 9: list.MakeMask(&view); break;
            case 10: list.UngroupSelected(&view, list, doc.Pick(0, 1)); break;
            case 11: list.DuplicateSelected(&view, list, 0, nullptr); break;
            case 12: list.MakeClones(&view, list, 0); break;
            case 13: list.TransformSelected(&view, TransformHandle::Translation(3, 4), 3); break;
            case 14: list.ToPath(&view); break;
            case 15: list.MoveSelectionToLayer(&view, doc.AnyLayer()); break;
            default: list.LayerToTop(&view, doc.AnyLayer()); break;
            }
            ASSERT_EQ(DependencyFaults(doc.head, doc.names), "");
            ASSERT_FALSE(undo.ForeignRoot());
        }
        undo.ReplayAll();
    }
    after = doc.names.Describe(doc.head, 0, false);
}

TEST(ListSequence, RandomOperationsKeepLinksInTheTreeAndUndoWhole) {
    RSeamOverride<seam::DocumentObjectsFn> document(seam::DocumentObjects, SequenceDocumentObjects);
    RSeamOverride<seam::AlertMsgFn> alerts(seam::AlertMsgSlot, SequenceAlert);
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        std::string before, after;
        RunSequence(seed, before, after);  // the first run settles the pools
        // Taken once the first run has freed its document and undo double. The second run repeats
        // the same seed, so any rise in the counts comes from blocks it did not give back.
        const RMemStatistics start = MemGetStatistics();
        RunSequence(seed, before, after);
        const RMemStatistics end = MemGetStatistics();
        EXPECT_EQ(after, before) << "seed " << seed;
        EXPECT_EQ(end.smallBlocksInUse, start.smallBlocksInUse) << "seed " << seed;
        EXPECT_EQ(end.largeBlocksInUse, start.largeBlocksInUse) << "seed " << seed;
    }
}

}  // namespace
