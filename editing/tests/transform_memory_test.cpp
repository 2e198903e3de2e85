// Transform memory: what the selection tools remember, Repeat Transform and
// Duplicate with the accumulated transform, and the new sequences that
// recorded changes, undo and redo start.
#include <cmath>

#include <gtest/gtest.h>

#include "editing/seams.h"
#include "editing/tests/undo_support.h"

namespace {

class TransformMemoryTest : public UndoDocTest {
public:
    // A selection tool's copying move: the copies placed by the offset, then
    // remembered as a transform that made copies.
    void CopyingMove(float dx, float dy) {
        TransformHandle& option = seam::OptionDuplicateTransform();
        TransformHandle saved;
        saved.CopyFrom(option);
        const TransformHandle move = TransformHandle::Translation(dx, dy);
        option.CopyFrom(move);
        view_.SetUndoAction(12);
        view_.objects.DuplicateSelected(&view_, view_.objects, 0, nullptr);
        option.CopyFrom(saved);
        view_.newSequence = 1;
        view_.RememberTransform(move, true);
    }
};

TEST_F(TransformMemoryTest, ACopyingMoveThenDuplicateTwicePlacesCopiesAt20And30) {
    Seed();
    Select({p1});
    CopyingMove(10, 0);
    GraphComp* first = p1->next;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->transform.Numbers().tx, 10.0f);
    for (float expected : {20.0f, 30.0f}) {
        view_.SetUndoAction(21);
        view_.RepeatTransform(true, true);
        GraphComp* copy = first->next;
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->transform.Numbers().tx, expected);
        EXPECT_EQ(copy->IsSelected(), 1);
        first = copy;
    }
    EXPECT_EQ(view_.newSequence, 0);
    // Undo ends the sequence.
    view_.UndoRedo(false, false);
    EXPECT_EQ(view_.newSequence, 1);
}

TEST_F(TransformMemoryTest, RepeatTransformRotatesAgainOrMakesARotatedCopy) {
    Seed();
    Select({rect});
    TransformHandle turn;
    turn.RotateRadians(static_cast<float>(15.0 * 3.14159265358979 / 180.0));
    view_.SetUndoAction(13);
    view_.TransformSelection(turn);
    view_.RememberTransform(turn, false);
    const std::string before = Text();
    view_.SetUndoAction(34);
    view_.RepeatTransform(view_.lastMadeCopies != 0, false);
    EXPECT_NEAR(rect->transform.Numbers().m11, std::cos(30.0 * 3.14159265358979 / 180.0), 1e-5);
    view_.UndoRedo(false, false);
    EXPECT_SAME_TEXT(Text(), before);
    // The last move made copies: the repeat makes a rotated copy.
    Select({rect});
    view_.newSequence = 1;
    view_.RememberTransform(turn, true);
    view_.SetUndoAction(34);
    view_.RepeatTransform(view_.lastMadeCopies != 0, false);
    ASSERT_NE(rect->next, nullptr);
    EXPECT_NEAR(rect->next->transform.Numbers().m11, std::cos(30.0 * 3.14159265358979 / 180.0), 1e-5);
    EXPECT_NEAR(rect->transform.Numbers().m11, std::cos(15.0 * 3.14159265358979 / 180.0), 1e-5);
}

TEST_F(TransformMemoryTest, DuplicateAfterAnotherChangeUsesTheOptionsOffset) {
    Seed();
    Select({p1});
    CopyingMove(10, 0);
    // Another change: a recorded step that is not a transform.
    view_.SetUndoAction(4);
    view_.RecordUndo(3, p2, view_.objects.head, view_.objects.last);
    EXPECT_EQ(view_.newSequence, 1);
    Select({p1});
    view_.SetUndoAction(21);
    view_.RepeatTransform(true, true);
    const TransformMatrix m = p1->next->transform.Numbers();
    EXPECT_EQ(m.tx, 36.0f);
    EXPECT_EQ(m.ty, 36.0f);
    // The options' offset is the same afterwards.
    EXPECT_EQ(seam::OptionDuplicateTransform().Numbers().tx, 36.0f);
}

TEST_F(TransformMemoryTest, RememberingJoinsTheSequenceAndResetForgetsIt) {
    TEditingView view;
    EXPECT_EQ(view.newSequence, 1);
    view.RememberTransform(TransformHandle::Translation(5, 0), false);
    view.RememberTransform(TransformHandle::Translation(0, 7), true);
    const TransformMatrix sum = view.accumulatedTransform.Numbers();
    EXPECT_EQ(sum.tx, 5.0f);
    EXPECT_EQ(sum.ty, 7.0f);
    EXPECT_EQ(view.lastTransform.Numbers().tx, 0.0f);
    EXPECT_EQ(view.lastMadeCopies, 1);
    EXPECT_EQ(view.sequenceMadeCopies, 1);
    view.ResetState(0);
    EXPECT_TRUE(view.accumulatedTransform.IsIdentity());
    EXPECT_TRUE(view.lastTransform.IsIdentity());
    EXPECT_EQ(view.sequenceMadeCopies, 0);
    EXPECT_EQ(view.newSequence, 1);
}

}  // namespace
