#include "core/failure_frames.h"

#include <cstdio>
#include <cstdlib>

constinit RFailureFrame* gFailureChain = nullptr;

RFailure::RFailure(std::int16_t error, std::int32_t message) : error_(error), message_(message) {
    std::snprintf(text_, sizeof(text_), "failure %d (message 0x%08x)", error, static_cast<unsigned>(message));
}

const char* RFailure::what() const noexcept { return text_; }

void RaiseError(std::int16_t error, std::int32_t message) {
    RFailureFrame* frame = gFailureChain;
    if (!frame) {
        // Only static initialisers run without a frame; going on would use bad data.
        std::fprintf(stderr, "kestrin: failure %d (message 0x%08x) raised with no failure frame open\n", error,
                     static_cast<unsigned>(message));
        std::abort();
    }
    frame->error = error;
    frame->message = message;
    throw RFailure(error, message);
}

void RaiseIfNull(const void* pointer) {
    if (!pointer) RaiseError(kErrNilPointer, 0);
}

void RaiseIfError(std::int16_t error) {
    if (error != 0) RaiseError(error, 0);
}

void RaiseCancel() { RaiseError(kErrSilent, kCancelMessage); }

void CheckCatchChain(const RFailureFrame& frame) {
    if (frame.previous != nullptr && gFailureChain != frame.previous) RaiseError(kErrTooLong, 0);  // -7 also means unbalanced frames
}

namespace failure_detail {

// The body left a frame of its own open. The chain is put back to this frame's
// outer frame, so that the closing check's -7 reaches a frame that is open.
void Unbalanced(RFailureFrame& frame) {
    gFailureChain = frame.previous;
    if (frame.previous != nullptr) RaiseError(kErrTooLong, 0);
}

}  // namespace failure_detail

void RaiseAbstractCall() { RaiseError(kErrAbstractCall, 0); }
