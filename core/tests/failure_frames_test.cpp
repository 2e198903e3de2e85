/*
 * Checks the failure frames: a chain, headed by gFailureChain, in which a raise resumes the
 * handler of the innermost open frame. RGuarded opens a frame around a body and gives failures to
 * a handler; RTryCatch and RaisedBy turn them into return values. Most tests compare the chain
 * head before and after, since a frame left linked would send a later raise to a place that no
 * longer exists.
 */
#include "core/failure_frames.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "core/tests/support/failure_testing.h"

namespace {

TEST(FailureFrames, RaiseResumesInnermostFrameAndReRaiseReachesOuter) {
    RFailureFrame* const testFrame = gFailureChain;
    RFailureFrame* outer = nullptr;
    RFailureFrame* seenInInnerHandler = nullptr;
    std::int16_t outerError = 0;
    std::int32_t outerMessage = 0;
    RGuarded(
        [&] {
            outer = gFailureChain;
            RGuarded([&] { RaiseError(kErrIO, 0x00800003); },
                     [&](RFailureFrame& frame) {
                         seenInInnerHandler = gFailureChain;
                         EXPECT_EQ(frame.error, kErrIO);
                         EXPECT_EQ(frame.message, 0x00800003);
                         // The inner frame is already off the chain when its handler runs, so
                         // raising again here reaches the outer handler and not this one.
                         RaiseError(frame.error, frame.message);
                     });
            ADD_FAILURE() << "the re-raise returned";
        },
        [&](RFailureFrame& frame) {
            EXPECT_EQ(gFailureChain, testFrame);
            outerError = frame.error;
            outerMessage = frame.message;
        });
    EXPECT_EQ(seenInInnerHandler, outer);
    EXPECT_EQ(outerError, kErrIO);
    EXPECT_EQ(outerMessage, 0x00800003);
    EXPECT_EQ(gFailureChain, testFrame);
}

TEST(FailureFrames, BodyWithoutFailureSkipsHandlerAndRestoresChain) {
    RFailureFrame* const before = gFailureChain;
    bool handled = false;
    int ran = 0;
    RGuarded([&] { ++ran; }, [&](RFailureFrame&) { handled = true; });
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(handled);
    EXPECT_EQ(gFailureChain, before);
}

TEST(FailureFrames, RaiseHelpers) {
    int dummy = 0;
    EXPECT_EQ(RTryCatch([] { RaiseIfError(0); }), 0);
    EXPECT_EQ(RTryCatch([&] { RaiseIfNull(&dummy); }), 0);
    EXPECT_EQ(RTryCatch([] { RaiseIfNull(nullptr); }), kErrNilPointer);
    EXPECT_EQ(RTryCatch([] { RaiseIfError(17004); }), kErrNotOpen);

    std::int32_t message = -1;
    // RTryCatch answers 0 for a cancel just as for no failure; only the message, 130 in its high
    // half, tells them apart.
    EXPECT_EQ(RTryCatch([] { RaiseCancel(); }, &message), 0);
    EXPECT_TRUE(IsCancel(0, message));
    EXPECT_EQ(message, 130 << 16);
}

TEST(FailureFrames, RaisedByTellsASilentFailureFromNone) {
    EXPECT_EQ(RaisedBy([] {}), kNothingRaised);
    EXPECT_EQ(RaisedBy([] { RaiseIfError(0); }), kNothingRaised);
    EXPECT_EQ(RaisedBy([] { RaiseError(kErrSilent, 0); }), kErrSilent);
    EXPECT_NE(RaisedBy([] { RaiseError(kErrSilent, 0); }), kNothingRaised);
    std::int32_t message = -1;
    EXPECT_EQ(RaisedBy([] { RaiseCancel(); }, &message), kErrSilent);
    EXPECT_EQ(message, kCancelMessage);
    EXPECT_EQ(RaisedBy([] {}, &message), kNothingRaised);
    // A run without a failure also resets the message, so the earlier cancel does not linger.
    EXPECT_EQ(message, 0);
}

TEST(FailureFrames, BodyLeavingAFrameOpenRaisesMinus7AtTheClosingCheck) {
    RFailureFrame* const before = gFailureChain;
    // The frame is declared outside the body because the chain still points to it when RGuarded
    // makes its closing check.
    RFailureFrame stray;
    std::int16_t error = RTryCatch([&] {
        RGuarded(
            [&] {
                stray.previous = gFailureChain;
                gFailureChain = &stray;  // opened by hand and never closed
            },
            [](RFailureFrame&) { ADD_FAILURE() << "no failure was raised in the body"; });
    });
    // The closing check raises to the frame outside, here that of RTryCatch, so the handler of the
    // guarded body does not run.
    EXPECT_EQ(error, kErrTooLong);
    EXPECT_EQ(gFailureChain, before);
}

TEST(FailureFrames, CheckCatchChain) {
    RFailureFrame frame;
    frame.previous = gFailureChain;
    EXPECT_EQ(RTryCatch([&] { CheckCatchChain(frame); }), kErrTooLong);  // the chain head is RTryCatch's frame
    RFailureFrame outermost;                                     // opened with an empty chain: not checked
    EXPECT_EQ(RTryCatch([&] { CheckCatchChain(outermost); }), 0);
    RFailureFrame balanced;
    balanced.previous = gFailureChain;
    // No frame was opened since the previous head was noted, so the check passes without raising.
    CheckCatchChain(balanced);
}

TEST(FailureFrames, ForeignCatchThatSwallowsAFailureKeepsTheChain) {
    RFailureFrame* const before = gFailureChain;
    bool handled = false;
    RGuarded(
        [&] {
            RFailureFrame* mine = gFailureChain;
            try {
                RaiseError(kErrGeneral, 0);
            } catch (...) {
            }
            // The raise travels as a C++ exception and ends in the catch above, so the frame of
            // this body is still open and must still be the head.
            EXPECT_EQ(gFailureChain, mine);
        },
        [&](RFailureFrame&) { handled = true; });
    EXPECT_FALSE(handled);
    EXPECT_EQ(gFailureChain, before);
}

TEST(FailureFrames, OtherExceptionsPassThroughAndUnlinkTheFrame) {
    RFailureFrame* const before = gFailureChain;
    // An exception of another type is not turned into a failure: it leaves RGuarded as it is, but
    // the frame is unlinked on the way out.
    EXPECT_THROW(RGuarded([] { throw std::runtime_error("not a failure"); }, [](RFailureFrame&) {}),
                 std::runtime_error);
    EXPECT_EQ(gFailureChain, before);
}

TEST(FailureFrames, HandlerMayOpenFramesOfItsOwn) {
    std::int16_t inner = 0;
    // The raise inside the handler goes to the new frame of RTryCatch, which answers -39 without
    // disturbing the outer call.
    RGuarded([] { RaiseError(kErrEndOfData, 0); },
             [&](RFailureFrame& frame) { inner = RTryCatch([&] { RaiseError(frame.error, 0); }); });
    EXPECT_EQ(inner, -39);
}

TEST(FailureFramesDeathTest, RaiseWithNoFrameStopsTheProgram) {
    // The statement runs in a child process, so emptying the chain there does not affect the other
    // tests.
    EXPECT_DEATH(
        {
            gFailureChain = nullptr;
            RaiseError(kErrGeneral, 0);
        },
        "no failure frame open");
}

}  // namespace
