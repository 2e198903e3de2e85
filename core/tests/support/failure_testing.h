// Checking failures in tests, where RTryCatch's answer is not enough: it
// answers 0 both for a body that raised nothing and for one that raised a
// silent failure (kErrSilent), which the drawing layer raises on purpose.
//
//     EXPECT_EQ(RaisedBy([&] { PopPen(); }), kErrSilent);       // raised 0
//     EXPECT_EQ(RaisedBy([&] { ReadComp(s, &head); }), kNothingRaised);
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "core/error_codes.h"
#include "core/failure_frames.h"

// What RaisedBy answers for a body that raised nothing.
inline const std::optional<std::int16_t> kNothingRaised;

// Runs body() in a guarded block and answers the error it raised, or
// kNothingRaised. message, when given, receives the failure's message (0 when
// nothing was raised).
template <class Body>
std::optional<std::int16_t> RaisedBy(Body&& body, std::int32_t* message = nullptr) {
    std::optional<std::int16_t> raised;
    if (message) *message = 0;
    RGuarded(std::forward<Body>(body), [&](RFailureFrame& frame) {
        raised = frame.error;
        if (message) *message = frame.message;
    });
    return raised;
}
