// The layer commands: the names and colours of new layers, the refusals,
// gathering a document without layers, removing, the current layer and the
// status the layers palette changes.
#include <string>

#include <gtest/gtest.h>

#include "editing/document/folder.h"
#include "editing/seams.h"
#include "editing/tests/support/test_tools.h"
#include "editing/tests/undo_support.h"
#include "editing/tools/tool_box.h"
#include "platform/winapi/winapi_testing.h"

namespace {

int gLayerListUpdates = 0;
void CountLayerListUpdate() { ++gLayerListUpdates; }

// Seeds a document with two layers, l1 and l2, and counts the calls to update the layer list.
// SetUp is public and is called again inside a test to start over; the seam override is a member,
// so it stays in place through such a restart.
class LayerCommandsTest : public UndoDocTest {
public:
    void SetUp() override {
        UndoDocTest::SetUp();
        Seed();
        // Reset after Seed, so calls made while building the document do not count.
        gLayerListUpdates = 0;
    }
    Layer* LastLayer() {
        GraphComp* c = head_;
        while (c && c->next) c = c->next;
        // Null when the list is empty or when its last object is not a layer.
        return dynamic_cast<Layer*>(c);
    }
    RSeamOverride<seam::PaletteUpdateFn> layerList_{seam::UpdateLayerList, CountLayerListUpdate};
};

TEST_F(LayerCommandsTest, UnnamedLayersFollowTheCountAndTheLargestNumber) {
    constexpr std::uint32_t kMagenta = 0xFF00FF, kBlue = 0xFF0000;
    struct Case {
        const char* names[3];
        const char* expected;
        std::uint32_t colour;
    };
    // The new number is one more than the largest found: 1 and 7 give 8. The colour goes with that
    // number and not with how many layers there are: the last two rows both start with two layers
    // and still expect different colours.
    const Case cases[] = {
        {{"Layer 1", "Layer 7", "Background"}, "Layer 8", kMagenta},
        {{"Layer 1", "Layer 2", nullptr}, "Layer 3", kBlue},
        // The number read after "Layer " stops short of overflowing.
        {{"Layer 99999999999", "x", nullptr}, "Layer 2147483647", 0x80FF00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // Starts a new document for each row, so the layer made for one row is not counted in the
        // next.
        TearDown();
        SetUp();
        l1->SetName(c.names[0]);
        l2->SetName(c.names[1]);
        if (c.names[2]) {
            Layer* third = new Layer(nullptr, nullptr, nullptr, true);
            third->SetName(c.names[2]);
            view_.objects.Append(third);
        }
        ASSERT_TRUE(view_.NewLayer(nullptr));
        Layer* made = LastLayer();
        ASSERT_NE(made, nullptr);
        EXPECT_STREQ(made->GetName(), c.expected);
        EXPECT_EQ(made->highlightColor, c.colour);
        EXPECT_EQ(view_.CurrentLayer(), made);
        EXPECT_EQ(made->visible, 1u);
        EXPECT_EQ(made->editable, 1u);
        EXPECT_EQ(made->displayMode, 4096);
        EXPECT_STREQ(list_->UndoActionName(), "New Layer");
    }
}

TEST_F(LayerCommandsTest, NamesThatAreNotPlainStrokePagesAndFullListsAreRefused) {
    // An empty name, braces, parentheses, either kind of quote and a leading digit are each
    // refused.
    for (const char* name : {"", "{x}", "a(b", "it's", "say \"x\"", "1st"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(view_.NewLayer(name));
    }
    const std::string longName(300, 'n');
    // Length is no ground for refusal, and the name must come back whole.
    ASSERT_TRUE(view_.NewLayer(longName.c_str()));
    EXPECT_EQ(std::string(LastLayer()->GetName()), longName);
    EXPECT_EQ(LastLayer()->highlightColor, 0x0000FFu);  // a given name takes colour 0
    view_.pageMode = Folder::kModeStrokePage;
    EXPECT_FALSE(view_.NewLayer("Art"));
    EXPECT_FALSE(view_.RemoveLayer(0));
    // Back to an ordinary page, so that the refusal below comes from the number of layers and not
    // from the page mode.
    view_.pageMode = 0;
    // With the two seeded layers and the long-named one this makes 259. The test shows that such a
    // list is refused, not where exactly the limit lies.
    for (int i = 0; i < 256; ++i) view_.objects.Append(new Layer(nullptr, nullptr, nullptr, true));
    EXPECT_FALSE(view_.NewLayer("Art"));
}

TEST_F(LayerCommandsTest, ADocumentWithoutLayersIsGatheredIntoTheNewLayer) {
    GraphComp* loose = nullptr;
    CompList looseList(&loose);
    PathComp* a = UndoPath(0, 0);
    PathComp* b = UndoPath(50, 0);
    looseList.Append(a);
    looseList.Append(b);
    // The view now works on a chain headed by a local variable, while the seeded document stays
    // behind head_.
    view_.objects = looseList;
    ASSERT_TRUE(view_.NewLayer(nullptr));
    auto* layer = dynamic_cast<Layer*>(loose);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->next, nullptr);
    EXPECT_STREQ(layer->GetName(), "Layer 1");
    EXPECT_EQ(layer->firstChild, a);
    EXPECT_EQ(a->next, b);
    // Undo has to take the new layer out and put its children back at the top level, in order and
    // with the end of the chain intact.
    view_.UndoRedo(false, false);
    EXPECT_EQ(loose, a);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(b->next, nullptr);
    // The local chain is deleted here and the view pointed back at head_, because loose goes out
    // of scope at the end of the test.
    DeleteCompChain(&loose);
    view_.objects = CompList(&head_);
}

TEST_F(LayerCommandsTest, AnUndoneNewLayerIsNoLongerCurrent) {
    ASSERT_TRUE(view_.NewLayer("Art"));
    ASSERT_NE(view_.CurrentLayer(), nullptr);
    view_.UndoRedo(false, false);
    // The field is read directly, so a pointer left on the undone layer cannot be hidden by
    // CurrentLayer().
    EXPECT_EQ(view_.currentLayer, nullptr);
    EXPECT_EQ(LastLayer(), l2);
}

TEST_F(LayerCommandsTest, RemoveLayerRefusesWhatIsNoLayer) {
    EXPECT_FALSE(view_.RemoveLayer(-1));
    // Index 2 is first past the end of the two layers and then, after the append, a loose path.
    // Both are refused.
    EXPECT_FALSE(view_.RemoveLayer(2));
    view_.objects.Append(UndoPath(0, 0));
    EXPECT_FALSE(view_.RemoveLayer(2));  // a loose object
    view_.SetCurrentLayer(1);
    ASSERT_TRUE(view_.RemoveLayer(1));
    // Removing layer 1 closes the gap: l1 is now followed by the loose path.
    EXPECT_EQ(l1->next->TypeCode(), comptype::kPath);
    EXPECT_EQ(view_.CurrentLayer(), nullptr);
    EXPECT_STREQ(list_->UndoActionName(), "Remove Layer");
}

TEST_F(LayerCommandsTest, TheCurrentLayerByIndex) {
    // A negative index is taken as 0, while one past the end is ignored. An index that names a
    // loose object leaves no current layer at all, which reads as -1.
    view_.SetCurrentLayer(-5);
    EXPECT_EQ(view_.CurrentLayer(), l1);
    EXPECT_EQ(view_.CurrentLayerIndex(), 0);
    view_.SetCurrentLayer(1);
    EXPECT_EQ(view_.CurrentLayerIndex(), 1);
    view_.SetCurrentLayer(7);  // past the end: nothing changes
    EXPECT_EQ(view_.CurrentLayer(), l2);
    PathComp* loose = UndoPath(0, 0);
    view_.objects.Append(loose);
    view_.SetCurrentLayer(2);
    EXPECT_EQ(view_.CurrentLayer(), nullptr);
    EXPECT_EQ(view_.CurrentLayerIndex(), -1);
}

TEST_F(LayerCommandsTest, StatusChangesDeselectAndAHiddenLayerMadeEditableStaysHidden) {
    Select({p1});
    // The second argument picks the status: 0 editable, 1 visible, 2 display mode. A value of -1
    // toggles it.
    view_.SetLayerStatus(0, 1, -1);  // hide
    EXPECT_EQ(l1->visible, 0u);
    EXPECT_EQ(p1->IsSelected(), 0);
    EXPECT_EQ(gLayerListUpdates, 1);
    view_.SetLayerStatus(0, 0, -1);  // a hidden layer toggles to editable
    EXPECT_EQ(l1->editable, 1u);
    EXPECT_EQ(l1->visible, 0u);
    // Shown again first, because the toggle below depends on the layer being visible: visible and
    // editable turns to locked, and the next toggle back to editable.
    view_.SetLayerStatus(0, 1, 1);
    view_.SetLayerStatus(0, 0, -1);  // visible and editable: locked
    EXPECT_EQ(l1->editable, 0u);
    view_.SetLayerStatus(0, 0, -1);
    EXPECT_EQ(l1->editable, 1u);
    view_.SetLayerStatus(1, 2, Layer::kWireFrame);
    EXPECT_EQ(l2->displayMode, Layer::kWireFrame);
    // A status that is already set and an index without a layer must not update the layer list.
    const int updates = gLayerListUpdates;
    view_.SetLayerStatus(1, 2, Layer::kWireFrame);  // no change
    view_.SetLayerStatus(5, 1, 0);                  // no layer
    EXPECT_EQ(gLayerListUpdates, updates);
}

TEST_F(LayerCommandsTest, StatusChangesAreRefusedDuringAMultiClickSequence) {
    TBx box(MakeRecordingTool);
    gToolBox = &box;
    box.SelectTool(0, false);
    // Puts the current tool in the middle of a click sequence without running any gesture.
    box.CurrentTool()->clickState = 1;
    WinTestClearMessageBoxes();
    view_.SetLayerStatus(0, 1, 0);
    EXPECT_EQ(l1->visible, 1u);
    ASSERT_FALSE(WinTestMessageBoxes().empty());
    EXPECT_NE(WinTestMessageBoxes().back().text.find("Cannot change layer status when tool operation is in progress."),
              std::string::npos);
    // The box is local to the test, so the global pointer is cleared before it is destroyed.
    box.CurrentTool()->clickState = 0;
    gToolBox = nullptr;
}

}  // namespace
