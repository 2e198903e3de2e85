// Groups, layers and clipping groups: clipping on a bitmap port against masks
// derived by hand (a clip out of the drawing, a rectangle that does not clip,
// clipping groups nested directly and inside a plain group), the selection
// redraw and the alert of plain groups, hidden layers, the PostScript path
// text, clone groups, the layer's attributes pushed to its children, layer
// bodies and the busy cursor around group bodies.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "core/memory_stream.h"
#include "core/seams.h"
#include "core/tests/support/failure_testing.h"
#include "drawing/format/object_format.h"
#include "drawing/model/clone.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/rect_comp.h"
#include "drawing/seams.h"
#include "drawing/tests/draw_test_support.h"
#include "drawing/tests/model_test_support.h"

namespace {

// Side of the square bitmap in pixels and also the height given to the view, so one document unit
// covers one pixel.
constexpr int kPort = 40;
constexpr COLORREF kRed = RGB(220, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 220);
constexpr COLORREF kGreen = RGB(0, 160, 0);

// The device colour a fill of the colour paints (after the colour model).
COLORREF Painted(COLORREF c) {
    // Goes through an attribute record so that expected pixels pass the same colour conversion as
    // drawn ones. Comparing with the raw RGB value would fail wherever the colour model shifts it.
    GraphAttr a;
    a.SetFillRGBBytes(GetRValue(c), GetGValue(c), GetBValue(c));
    return a.FillColorRef();
}

// A chain of the components, in order; the caller's group takes it.
GraphComp* ChainOf(std::initializer_list<GraphComp*> parts) {
    GraphComp* first = nullptr;
    GraphComp* last = nullptr;
    for (GraphComp* c : parts) {
        // Links both ways. While last is null the conditional below writes to first, so the first
        // component becomes the head; an empty list returns null.
        c->prev = last;
        c->next = nullptr;
        (last ? last->next : first) = c;
        last = c;
    }
    return first;
}

// Corners are document coordinates with y up. The caller receives a bare pointer and has to hand
// it to a group, a layer or a smart pointer.
GraphComp* Square(float x0, float y0, float x1, float y1, COLORREF fill) {
    return FilledPath({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, fill).release();
}

// A clip path without a stroke of its own, so that only the clip shows.
GraphComp* ClipSquare(float x0, float y0, float x1, float y1) {
    auto clip = PolyPath({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
    clip->attr.SetStrokeKind(GraphAttr::kStrokeNone);
    return clip.release();
}

// A document box in device pixels of the 40-pixel port (y down).
struct Box {
    int left, top, right, bottom;
    // Flips y by subtracting from the port height, which also swaps the roles of y0 and y1: a
    // square from 4 to 14 gets top 26 and bottom 36.
    static Box Doc(int x0, int y0, int x1, int y1) { return Box{x0, kPort - y1, x1, kPort - y0}; }
    // Inside and Outside are not opposites. For a box from 10 to 30, x counts as inside from 11 to
    // 28 and as outside up to 8 or from 31, leaving 9, 10, 29 and 30 undecided for rounding and
    // outlines at the edges.
    bool Inside(int x, int y) const { return x > left && x < right - 1 && y > top && y < bottom - 1; }
    bool Outside(int x, int y) const { return x < left - 1 || x > right || y < top - 1 || y > bottom; }
};

class GroupDrawTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        PushWhiteBitmap(kPort, kPort);
    }
    // Every pixel clearly inside or outside the boxes against the colour the
    // mask gives it (nullopt: on an edge, not compared).
    template <class Mask>
    void ExpectMask(Mask mask) {
        // Counts the pixels that really were compared, so a mask that answers nullopt nearly
        // everywhere cannot pass by default.
        int compared = 0;
        for (int y = 0; y < kPort; ++y)
            for (int x = 0; x < kPort; ++x)
                if (const std::optional<COLORREF> want = mask(x, y)) {
                    ++compared;
                    // A mismatch leaves this helper at once, giving one report rather than
                    // hundreds; the calling test still goes on.
                    ASSERT_EQ(Bmp().GetPixel(x, y), *want) << x << "," << y;
                }
        EXPECT_GT(compared, kPort * kPort / 2);
    }
    // The clip found on entry is back: a square over the port paints all.
    void ExpectClipRestored() {
        // Paints over the whole bitmap, so call it after the other pixel checks. The two corners
        // examined lie outside the clips used here, and a clip left behind would keep them from
        // turning green.
        std::unique_ptr<GraphComp> all(Square(0, 0, kPort, kPort, kGreen));
        Draw(*all, view_);
        EXPECT_EQ(Bmp().GetPixel(1, 1), Painted(kGreen));
        EXPECT_EQ(Bmp().GetPixel(kPort - 2, kPort - 2), Painted(kGreen));
    }
    FlatView view_{static_cast<float>(kPort)};
};

// These repeat the coordinates given to the squares and clips in the tests below, and have to
// change together with them.
const Box kContent = Box::Doc(2, 2, 38, 38);
const Box kClipA = Box::Doc(10, 10, 30, 30);
const Box kClipB = Box::Doc(4, 4, 20, 36);

TEST_F(GroupDrawTest, ContentIsDrawnInsideTheClipPath) {
    // The last component of the chain acts as the clip path and the ones before it are the
    // content, so the order in ChainOf matters.
    GroupEffect group(ChainOf({Square(2, 2, 38, 38, kRed), ClipSquare(10, 10, 30, 30)}), nullptr, nullptr, false);
    Draw(group, view_);
    ExpectMask([](int x, int y) -> std::optional<COLORREF> {
        if (kClipA.Inside(x, y)) return Painted(kRed);
        if (kClipA.Outside(x, y)) return kWhite;
        return std::nullopt;
    });
    EXPECT_FALSE(gDrawAbort);
    ExpectClipRestored();
}

TEST_F(GroupDrawTest, TheClipPathsOwnStrokeIsDrawnOnTop) {
    // The group owns the path; the pointer is kept to give it back the stroke that ClipSquare
    // removed and to inspect it after drawing.
    GraphComp* clip = ClipSquare(10, 10, 30, 30);
    clip->attr.SetStrokeRGBBytes(0, 0, 0);
    GroupEffect group(ChainOf({Square(2, 2, 38, 38, kRed), clip}), nullptr, nullptr, false);
    // Taken before drawing, because the group alters the path's paint kinds while it uses it as a
    // clip and must put them back.
    const std::uint16_t kinds = clip->attr.paintFlags;
    Draw(group, view_);
    EXPECT_EQ(Bmp().GetPixel(10, 20), kBlack) << "the clip's left edge";
    EXPECT_EQ(Bmp().GetPixel(20, 20), Painted(kRed));
    EXPECT_EQ(clip->attr.paintFlags, kinds) << "the clip path's kinds come back";
}

TEST_F(GroupDrawTest, AClipOutOfTheDrawingDrawsNothingAndClearsTheAbort) {
    // The clip starts at 100 on a port 40 wide, so no content can show.
    GroupEffect group(ChainOf({Square(2, 2, 38, 38, kRed), ClipSquare(100, 100, 120, 120)}), nullptr, nullptr, false);
    Draw(group, view_);
    ExpectMask([](int, int) -> std::optional<COLORREF> { return kWhite; });
    // The flag is global. If it stayed set, the square drawn by the next check would be cut off
    // too.
    EXPECT_FALSE(gDrawAbort);
    ExpectClipRestored();
}

TEST_F(GroupDrawTest, ARectangleDoesNotClipAndIsDrawnWithoutFill) {
    auto* rect = new RectComp(10, 10, 30, 30, nullptr, nullptr);
    // The fill makes the test meaningful: green must not appear over the red, although the
    // rectangle is drawn last.
    rect->attr.SetFillRGBBytes(GetRValue(kGreen), GetGValue(kGreen), GetBValue(kGreen));
    GroupEffect group(ChainOf({Square(2, 2, 38, 38, kRed), rect}), nullptr, nullptr, false);
    Draw(group, view_);
    ExpectMask([](int x, int y) -> std::optional<COLORREF> {
        // Skips the band around the rectangle's edge, where its outline covers the content.
        // Everywhere else red has to reach the full content square, showing that nothing was
        // clipped.
        if (!kClipA.Outside(x, y) && !kClipA.Inside(x, y)) return std::nullopt;  // the outline
        if (kContent.Inside(x, y)) return Painted(kRed);
        if (kContent.Outside(x, y)) return kWhite;
        return std::nullopt;
    });
    EXPECT_EQ(Bmp().GetPixel(10, 20), kBlack) << "the rectangle's outline";
    // The fill is left out only for the drawing; afterwards the rectangle has it again.
    EXPECT_EQ(rect->attr.FillKind(), GraphAttr::kFillColor);
}

// Red in clip A; blue inside a clipping group of clip B, which lies in A,
// directly or inside a plain group: blue only where both clips are.
TEST_F(GroupDrawTest, NestedClippingGroupsAreClippedByBoth) {
    for (const bool insidePlainGroup : {false, true}) {
        SCOPED_TRACE(insidePlainGroup ? "inside a plain group" : "directly");
        // Each pass needs a fresh bitmap, since the closing check of the previous one painted it
        // green.
        PushWhiteBitmap(kPort, kPort);
        GraphComp* inner = new GroupEffect(ChainOf({Square(2, 2, 38, 38, kBlue), ClipSquare(4, 4, 20, 36)}), nullptr,
                                           nullptr, false);
        if (insidePlainGroup) inner = new GroupComp(inner, nullptr, nullptr, false);
        GroupEffect outer(ChainOf({Square(2, 2, 38, 38, kRed), inner, ClipSquare(10, 10, 30, 30)}), nullptr, nullptr,
                          false);
        Draw(outer, view_);
        ExpectMask([](int x, int y) -> std::optional<COLORREF> {
            // Clip A is tested first because B reaches beyond it on the left. At height 20, x = 7
            // is in B but outside A and stays white, 15 is in both and blue, and 25 is only in A
            // and red.
            if (kClipA.Outside(x, y)) return kWhite;
            if (!kClipA.Inside(x, y)) return std::nullopt;
            if (kClipB.Inside(x, y)) return Painted(kBlue);
            if (kClipB.Outside(x, y)) return Painted(kRed);
            return std::nullopt;
        });
        ExpectClipRestored();
    }
}

// Plain groups are entered by the view's walk: drawn alone they only
// redraw their selected children (flag 0x4); hidden layers draw nothing.
TEST_F(GroupDrawTest, PlainGroupsRedrawTheirSelectionAndLayersHide) {
    GraphComp* chosen = Square(4, 4, 14, 14, kRed);
    GraphComp* other = Square(24, 24, 34, 34, kRed);
    GroupComp group(ChainOf({chosen, other}), nullptr, nullptr, true);
    // Only this square is selected; the second serves as the control that has to stay without
    // marks.
    chosen->Select(true);
    seam::ClearRecordedAlerts();
    // Without redraw flags a plain group records an alert and paints nothing, not even the
    // selected child.
    Draw(group, view_);
    ASSERT_EQ(seam::RecordedAlerts().size(), 1u);
    EXPECT_EQ(seam::RecordedAlerts()[0], "GroupComp->DrawComp() should not be called.");
    ExpectMask([](int, int) -> std::optional<COLORREF> { return kWhite; });
    const std::uint32_t redraw = drawflag::kMarksOnly | drawflag::kNodeMarks;
    Draw(group, view_, redraw);
    // The square's upper right corner at document (14, 14) lands on pixel (14, 26), as 40 - 14 =
    // 26. The other square's corner (34, 34) lands on (34, 6).
    EXPECT_NE(Bmp().GetPixel(14, 26), kWhite) << "a mark on the selected square's corner";
    EXPECT_EQ(Bmp().GetPixel(34, 6), kWhite) << "none on the other";

    PushWhiteBitmap(kPort, kPort);
    Layer layer(ChainOf({Square(4, 4, 14, 14, kRed)}), nullptr, nullptr, false);
    // The square in this layer is not selected, yet the pixel changes once the layer is visible.
    // Visibility is what decides here, not the selection as in the plain group.
    layer.visible = 0;
    Draw(layer, view_, redraw);
    ExpectMask([](int, int) -> std::optional<COLORREF> { return kWhite; });
    layer.visible = 1;
    Draw(layer, view_, redraw);
    EXPECT_NE(Bmp().GetPixel(14, 26), kWhite);
    // The record of alerts is shared, so it is emptied for the tests that follow.
    seam::ClearRecordedAlerts();
}

std::string PathText(GraphComp& c) {
    RMemoryStream s;
    c.WritePSPath(s, 0);
    return s.Text();
}

TEST(GroupText, PathTextOfGroupsOfRectanglesIsExact) {
    auto* inner = new GroupComp(new RectComp(20, 0, 30, 5, nullptr, nullptr), nullptr, nullptr, false);
    GroupComp group(ChainOf({new RectComp(0, 0, 10, 10, nullptr, nullptr), inner}), nullptr, nullptr, false);
    // Each group wraps its children in its own gs and gr. The first rectangle stands directly in
    // the outer pair, the second inside another pair from the inner group, which explains the two
    // gr lines closing the text after the second outline.
    const std::string text =
        "gs\n"
        "np 0 0 mt\n0 10 lt 10 10 lt 10 0 lt cl\ngs bw\ngs 0 lw st gr\ngr\n"
        "gs\nnp 20 0 mt\n20 5 lt 30 5 lt 30 0 lt cl\ngs bw\ngs 0 lw st gr\ngr\ngr\n"
        "gr\n";
    EXPECT_EQ(PathText(group), text);
    // An abort left by an earlier drawing does not cut the text short, and
    // stays for the drawing.
    gDrawAbort = true;
    EXPECT_EQ(PathText(group), text);
    EXPECT_TRUE(gDrawAbort);
    // The flag is global and would otherwise stop the drawing of later tests.
    gDrawAbort = false;

    Layer layer(new RectComp(0, 0, 10, 10, nullptr, nullptr), nullptr, nullptr, false);
    EXPECT_EQ(PathText(layer).substr(0, 3), "gs\n");
    layer.visible = 0;
    EXPECT_EQ(PathText(layer), "");
    RMemoryStream hidden;
    // A hidden layer also answers 0, besides writing no text.
    EXPECT_EQ(layer.WritePSPath(hidden, 0), 0);
}

TEST(GroupText, CloneGroupsCloneEveryLeafInGroupsOfTheSameKind) {
    GraphComp* p = Square(0, 0, 1, 1, kRed);
    GraphComp* q = Square(2, 2, 3, 3, kRed);
    GraphComp* r = ClipSquare(0, 0, 5, 5);
    auto* effect = new GroupEffect(ChainOf({q, r}), nullptr, nullptr, false);
    GroupComp group(ChainOf({p, effect}), nullptr, nullptr, false);
    group.id = 5;
    group.transform.Translate(3, 4);
    {
        // The scope around the clones ends before the group does, so they are destroyed while
        // their masters still exist.
        std::unique_ptr<GroupComp> clones = group.MakeCloneGroup();
        ASSERT_NE(clones, nullptr);
        EXPECT_EQ(clones->TypeCode(), comptype::kGroup);
        EXPECT_EQ(clones->id, 5);
        EXPECT_TRUE(clones->transform.Equals(group.transform));
        GraphComp* first = clones->firstChild;
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->TypeCode(), comptype::kClone);
        EXPECT_EQ(first->GetMaster(), p);
        // The nested group is not cloned as one component. It is rebuilt as a group of its own
        // kind, and its content and clip path each get a clone in the same order.
        GraphComp* second = first->next;
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->TypeCode(), comptype::kGroupEffect);
        GraphComp* cq = static_cast<GroupComp*>(second)->firstChild;
        ASSERT_NE(cq, nullptr);
        EXPECT_EQ(cq->GetMaster(), q);
        ASSERT_NE(cq->next, nullptr);
        EXPECT_EQ(cq->next->GetMaster(), r);
        EXPECT_EQ(cq->next->next, nullptr);
    }
    // The clones went first; the masters' chains held only them.
    p->firstDependent = q->firstDependent = r->firstDependent = nullptr;
}

TEST(GroupText, ALayerGivesItsAttributesToItsChildren) {
    GraphComp* child = Square(0, 0, 1, 1, kRed);
    const float width = child->attr.strokeWidth;
    // A new layer starts with mixed attributes, so the first push has nothing definite to hand
    // down.
    Layer plainLayer(child, nullptr, nullptr, false);
    plainLayer.PushAttributesToChildren();
    EXPECT_EQ(child->attr.strokeWidth, width) << "mixed attributes push nothing";
    EXPECT_EQ(child->attr.FillColorRef(), Painted(kRed));

    // Setting a value on the layer makes that attribute definite. The push hands it to the
    // children and then returns the layer to mixed, shown by the negative width, so a second push
    // would not repeat it.
    plainLayer.attr.strokeWidth = 3;
    plainLayer.attr.SetFillRGBBytes(0, 0, 220);
    plainLayer.PushAttributesToChildren();
    EXPECT_EQ(child->attr.strokeWidth, 3);
    EXPECT_EQ(child->attr.FillColorRef(), Painted(kBlue));
    EXPECT_LT(plainLayer.attr.strokeWidth, 0) << "the layer holds mixed attributes again";
    EXPECT_EQ(plainLayer.TypeCode(), comptype::kLayer);

    GroupComp group(Square(0, 0, 1, 1, kRed), nullptr, nullptr, false);
    group.attr.strokeWidth = 3;
    group.PushAttributesToChildren();
    EXPECT_EQ(group.firstChild->attr.strokeWidth, width) << "plain groups push nothing";
}

TEST(GroupText, LayerModeCodesAndLongNamesReadBack) {
    struct Row {
        std::uint16_t mode;
        const char* line;
    } rows[] = {{Layer::kViewMode, "255 0\n"},
                {Layer::kFullPreview, "255 1\n"},
                {Layer::kWireFrame, "255 2\n"},
                {Layer::kWireFrameNoStrokes, "255 3\n"}};
    for (const Row& row : rows) {
        ChainOwner list;
        auto* layer = new Layer(Square(0, 0, 1, 1, kRed), nullptr, nullptr, false);
        list.head = layer;
        layer->displayMode = row.mode;
        layer->SetName(std::string(255, 'n').c_str());
        const std::string text = WriteList(list.head);
        // Searches from the end for the settings line together with its code. The position found
        // also serves for editing the code further down.
        const std::size_t settings = text.rfind(std::string("\n1 1\n") + row.line);
        ASSERT_NE(settings, std::string::npos) << row.mode;
        ChainOwner back;
        ASSERT_EQ(ReadList(text, &back.head), kNothingRaised);
        ASSERT_NE(back.head, nullptr);
        EXPECT_EQ(static_cast<Layer*>(back.head)->displayMode, row.mode);
        EXPECT_EQ(std::string(static_cast<Layer*>(back.head)->GetName()), std::string(255, 'n'));
        // Writing what was read must reproduce the text exactly, which also covers fields not
        // checked one by one.
        EXPECT_EQ(WriteList(back.head), text);
        if (row.mode != Layer::kWireFrame) continue;
        // An unknown code keeps the new layer's mode.
        std::string seven = text;
        // The match begins with five characters, \n1 1\n, followed by 255 and a space, so the mode
        // digit sits at offset 9. Here it turns from 2 into 7.
        seven[settings + 9] = '7';
        ChainOwner kept;
        ASSERT_EQ(ReadList(seven, &kept.head), kNothingRaised);
        // The layer was written as wire frame, so view mode can only be the default of the newly
        // made layer.
        EXPECT_EQ(static_cast<Layer*>(kept.head)->displayMode, Layer::kViewMode);
    }
}

// Globals, because the seams call plain functions that carry no state. The test sets them before
// use so that earlier runs do not count.
int gGroupBusyEnded = 0;
bool gGroupToolBusy = false;
void CountGroupBusyEnd() { ++gGroupBusyEnded; }
bool GroupToolBusy() { return gGroupToolBusy; }

TEST(GroupText, TheBusyCursorEndsWithAGroupBodyUnlessAToolRuns) {
    RSeamOverride<seam::EndBusyFn> end(seam::EndBusy, CountGroupBusyEnd);
    RSeamOverride<seam::ToolOperationInProgressFn> tool(seam::ToolOperationInProgress, GroupToolBusy);
    ChainOwner list;
    list.head = new GroupComp(Square(0, 0, 1, 1, kRed), nullptr, nullptr, false);
    gGroupBusyEnded = 0;
    gGroupToolBusy = false;
    const std::string text = WriteList(list.head);
    // Writing the single group ends the busy state once, and reading it back does so once more,
    // making 2.
    EXPECT_EQ(gGroupBusyEnded, 1);
    ChainOwner back;
    ASSERT_EQ(ReadList(text, &back.head), kNothingRaised);
    EXPECT_EQ(gGroupBusyEnded, 2);
    gGroupToolBusy = true;
    WriteList(list.head);
    // The count stays at 2, because a running tool keeps the busy cursor for itself.
    EXPECT_EQ(gGroupBusyEnded, 2);
}

}  // namespace
