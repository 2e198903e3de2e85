// Failure frames: the program's non-local error exits.
//
// A failure carries a 16-bit error code and a 32-bit message reference (0 for
// none; else a STR# list id in the high half and an index in the low half).
// It travels as a C++ exception from the raise to the innermost open frame.
//
// The guarded block, written with RGuarded:
//
//     RGuarded(
//         [&] { body(); },
//         [&](RFailureFrame& frame) {
//             cleanUp();                                  // undo what body() acquired
//             RaiseError(frame.error, frame.message);     // or report, or swallow
//         });
//
// The handler runs after the frame is unlinked (gFailureChain is the outer
// frame again) and after the catch clause has closed, so it may raise again,
// yield to another cooperative thread or run a long report. Every entry point
// (program start, main loop, each cooperative thread, each callback from a
// foreign caller, each test) opens the outermost frame; a raise with no frame
// at all stops the program with a message.
#pragma once

#include <cstdint>
#include <exception>
#include <utility>

#include "core/error_codes.h"  // the names of the codes raised

struct RFailureFrame {
    std::int16_t error = 0;
    std::int32_t message = 0;
    RFailureFrame* previous = nullptr;
};

// The innermost open frame; nil when none is open. Cooperative threads swap it.
extern RFailureFrame* gFailureChain;

// What a raise throws. Only RGuarded catches it on purpose; a foreign catch
// that swallows it leaves the chain as it was, since frames unlink themselves.
class RFailure : public std::exception {
public:
    RFailure(std::int16_t error, std::int32_t message);
    std::int16_t Error() const { return error_; }
    std::int32_t Message() const { return message_; }
    const char* what() const noexcept override;

private:
    std::int16_t error_;
    std::int32_t message_;
    char text_[48] = {};  // what(): "failure <error> (message <hex>)"
};

// Unwinds to the innermost frame with the error and message. Never returns.
[[noreturn]] void RaiseError(std::int16_t error, std::int32_t message);
// RaiseError(kErrNilPointer, 0) when the pointer is nil.
void RaiseIfNull(const void* pointer);
// RaiseError(error, 0) when error is not 0.
void RaiseIfError(std::int16_t error);
// The user-cancel failure: error 0 with the message of STR# 130, item 0.
[[noreturn]] void RaiseCancel();
constexpr std::int32_t kCancelMessage = 130 << 16;
inline bool IsCancel(std::int16_t error, std::int32_t message) { return error == 0 && message == kCancelMessage; }

// The closing check of a guarded block: raises -7 when the frame's previous
// frame is not nil and is not the chain head. Skipped for an outermost frame.
void CheckCatchChain(const RFailureFrame& frame);

namespace failure_detail {
void Unbalanced(RFailureFrame& frame);
}

// Runs body(); when a failure is raised inside it, unlinks this frame, stores
// the error and message in it and runs handler(frame). Ends with the closing
// check. Exceptions that are not failures pass through, unlinking the frame.
template <class Body, class Handler>
void RGuarded(Body&& body, Handler&& handler) {
    RFailureFrame frame;
    frame.previous = gFailureChain;
    gFailureChain = &frame;
    bool failed = false;
    try {
        std::forward<Body>(body)();
    } catch (const RFailure& failure) {
        frame.error = failure.Error();
        frame.message = failure.Message();
        failed = true;
    } catch (...) {
        gFailureChain = frame.previous;
        throw;
    }
    if (failed) {
        gFailureChain = frame.previous;
        std::forward<Handler>(handler)(frame);
    } else if (gFailureChain == &frame) {
        gFailureChain = frame.previous;
    } else {
        failure_detail::Unbalanced(frame);
    }
    CheckCatchChain(frame);
}

// Runs body() in a guarded block and answers the error it failed with (0 when
// it did not fail, which a cancel also answers: see `message`).
template <class Body>
std::int16_t RTryCatch(Body&& body, std::int32_t* message = nullptr) {
    std::int16_t error = 0;
    if (message) *message = 0;
    RGuarded(std::forward<Body>(body), [&](RFailureFrame& frame) {
        error = frame.error;
        if (message) *message = frame.message;
    });
    return error;
}

// The stub of operations a class leaves abstract: raises -3 with message 0.
[[noreturn]] void RaiseAbstractCall();
