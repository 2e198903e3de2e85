// The status line and the measurement texts.
#include <gtest/gtest.h>

#include "editing/tests/support/editing_test.h"
#include "editing/tests/support/test_view_owner.h"
#include "editing/view/editing_view.h"

namespace {

// A view whose document reports itself modified or not.
class ModifiedDocumentView : public TEditingView {
public:
    // The "* " in front of the status line follows this answer, so a test can switch it by setting
    // the field.
    bool CurrentDocumentModified() const override { return modified; }
    bool modified = false;
};

class StatusTextTest : public EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
        view_.SetOwner(&owner_);
    }
    // Declared before the view, so it is destroyed after it and the view's owner pointer stays
    // good to the end.
    TestViewOwner owner_;
    ModifiedDocumentView view_;
};

TEST_F(StatusTextTest, FormatLengthInEachUnit) {
    struct Case {
        double unit;
        double length;
        const char* text;
    };
    // The number is the length divided by the unit, as in -30 / 12 = -2.50. The suffix comes from
    // the size of the unit and needs no exact match: 72 gives in, 70 still cm, 28 pc and 11 pt.
    const Case cases[] = {
        {72.0, 72.0, "1.00in"},       {72.0, 36.0, "0.50in"},   {28.34645669291, 28.3465, "1.00cm"},
        {12.0, 12.0, "1.00pc"},       {12.0, -30.0, "-2.50pc"}, {1.0, 7.126, "7.13pt"},
        {70.0, 70.0, "1.00cm"},       {28.0, 28.0, "1.00pc"},   {11.0, 11.0, "1.00pt"},
    };
    for (const Case& c : cases) {
        view_.rulerUnit = c.unit;
        char out[TEditingView::kLengthTextSize];
        EXPECT_STREQ(view_.FormatLength(out, c.length), c.text) << c.unit;
    }
    // With no buffer to write to, the answer is null.
    EXPECT_EQ(view_.FormatLength(nullptr, 1.0), nullptr);
}

TEST_F(StatusTextTest, MeasurementTexts) {
    view_.rulerUnit = 1.0;
    EXPECT_STREQ(view_.PositionText(FloatPoint{1.5f, -2.0f}), "(1.50pt -2.00pt)");
    // The differences are the current point minus the start: 4 - 1 = 3 and 0 - 2 = -2.
    EXPECT_STREQ(view_.DragText(FloatPoint{1, 2}, FloatPoint{4, 0}), "(1.00pt 2.00pt)-(4.00pt 0.00pt) dx:3.00pt dy:-2.00pt");
    EXPECT_STREQ(view_.RotateText(FloatPoint{0, 0}, 0.0), "ctr (0.00pt 0.00pt)  ang 0.0 deg");
    // The angle comes in radians: 0.5 is 28.648 degrees, which alone would print as 28.6; the bias
    // of 0.003 makes it 28.651, hence 28.7.
    EXPECT_STREQ(view_.RotateText(FloatPoint{1, 1}, 0.5), "ctr (1.00pt 1.00pt)  ang 28.7 deg");
    EXPECT_STREQ(view_.ShearText(FloatPoint{0, 0}, 0.25, 0.5), "ctr (0.00pt 0.00pt) ang 14.3deg  shear 0.50");
    EXPECT_STREQ(view_.ScaleText(FloatPoint{72, 0}, 2.0, 0.5), "ctr (72.00pt 0.00pt)  scale x:2.00 y:0.50");
    // The biases: rotation adds 0.3 hundredths of a degree, shear 0.003.
    EXPECT_STREQ(view_.RotateText(FloatPoint{0, 0}, -0.00087), "ctr (0.00pt 0.00pt)  ang -0.0 deg");
    // -0.004 + 0.003 = -0.001, which rounds to zero at two places but keeps its minus sign.
    EXPECT_STREQ(view_.ShearText(FloatPoint{0, 0}, 0.0, -0.004), "ctr (0.00pt 0.00pt) ang 0.0deg  shear -0.00");
}

TEST_F(StatusTextTest, StatusLineForEverySnapState) {
    struct Case {
        int nodes;
        int grid;
        int gridOn;
        const char* line;
    };
    // The grid spacing appears when either snapping to the grid or the grid itself is on, as the
    // last row shows with snapping off. Every row's line differs from the one before it, which
    // matters because an unchanged line is not sent again.
    const Case cases[] = {
        {0, 0, 0, "Snap off   Tool"},
        {0, 1, 0, "Snap to grid   Grid:36.00 pt   Tool"},
        {1, 0, 0, "Snap to nodes     Tool"},
        {1, 1, 0, "Snap to nodes and grid   Grid:36.00 pt   Tool"},
        {0, 0, 1, "Snap off Grid:36.00 pt   Tool"},
    };
    view_.gridSpacing = 36.0;
    for (const Case& c : cases) {
        view_.snapToNode = c.nodes;
        view_.snapToGrid = c.grid;
        view_.gridOn = c.gridOn;
        view_.UpdateStatusLine("Tool");
        EXPECT_STREQ(view_.StatusLine(), c.line);
        // Stops here if nothing was sent, since back() on an empty list is undefined.
        ASSERT_FALSE(owner_.statusTexts.empty());
        EXPECT_EQ(owner_.statusTexts.back(), c.line);
    }
    // One focus change for each of the five lines sent.
    EXPECT_EQ(owner_.focusCount, 5);
    view_.modified = true;
    view_.snapToNode = view_.snapToGrid = view_.gridOn = 0;
    view_.UpdateStatusLine(nullptr);  // no tool box: the empty name
    EXPECT_EQ(owner_.statusTexts.back(), "* Snap off   ");
}

TEST_F(StatusTextTest, ALineBuiltTwiceIsSentOnce) {
    view_.UpdateStatusLine("Pen");
    view_.UpdateStatusLine("Pen");
    EXPECT_EQ(owner_.statusTexts.size(), 1u);
    view_.UpdateStatusLine("Pencil");
    EXPECT_EQ(owner_.statusTexts.size(), 2u);
    EXPECT_EQ(owner_.focusCount, 2);
    // Without an owner nothing is sent, but the checksum is kept.
    view_.SetOwner(nullptr);
    view_.UpdateStatusLine("Zoom");
    view_.SetOwner(&owner_);
    view_.UpdateStatusLine("Zoom");
    // The "Zoom" built without an owner had already set the checksum, so attaching an owner again
    // does not by itself resend the line.
    EXPECT_EQ(owner_.statusTexts.size(), 2u);
}

TEST_F(StatusTextTest, ShowStatusTextCutsAt63Characters) {
    view_.ShowStatusText(std::string(100, 'z').c_str());
    // A null text sends nothing and leaves the focus alone, so both counts below stay at one.
    view_.ShowStatusText(nullptr);
    ASSERT_EQ(owner_.statusTexts.size(), 1u);
    EXPECT_EQ(owner_.statusTexts[0], std::string(63, 'z'));
    EXPECT_EQ(owner_.focusCount, 1);
}

}  // namespace
