// What the modules that run inside failure frames share: file calls that
// raise their error instead of leaving it in the context's result (so a
// handler reads as a straight line), the chunk sizing, the release on
// failure, and the budget handlers of modules without options.
#pragma once

#include <cstdint>

#include "plugins/frame/module_failures.h"
#include "plugins/frame/plugin_frame.h"

namespace module_raising {

// The most bytes a chunk of rows may take.
inline constexpr std::int32_t kChunkBudget = 65280;

inline void RaiseIf(std::int16_t error) {
    if (error) module_failures::RaiseError(error, 0);
}
// Raises the error a guarded call left in the result.
inline void RaiseResult(ModuleContext& context) {
    const std::int16_t error = context.result;
    context.result = 0;
    RaiseIf(error);
}
inline void Read(ModuleContext& context, void* buffer, std::int32_t count) {
    ReadGuarded(context, buffer, count);
    RaiseResult(context);
}
inline void Write(ModuleContext& context, const void* buffer, std::int32_t count) {
    WriteGuarded(context, buffer, count);
    RaiseResult(context);
}
inline void Seek(ModuleContext& context, std::int16_t mode, std::int32_t offset) {
    SeekGuarded(context, mode, offset);
    RaiseResult(context);
}

// The smaller of rows ÷ 16 and the chunk budget ÷ row bytes, at least 1.
inline std::int16_t RowsAChunk(std::int32_t rows, std::int32_t rowBytes) {
    if (rowBytes <= 0) return 1;
    std::int32_t chunk = rows >> 4;
    if (kChunkBudget / rowBytes < chunk) chunk = kChunkBudget / rowBytes;
    return static_cast<std::int16_t>(chunk < 1 ? 1 : chunk);
}

// Runs a handler's body; a failure runs `release` before it ends the selector.
template <class Body, class Release>
void ReleasingOnFailure(Body&& body, Release&& release) {
    module_failures::RGuarded(body, [&](module_failures::RFailureFrame& frame) {
        release();
        module_failures::RaiseError(frame.error, frame.message);
    });
}

// The budgets of the modules without options: none for options and
// estimate prepare, `budget` for write prepare, and an estimate of `budget`.
inline void SetNoBudget(ModuleContext& context) { context.record->maxData = 0; }
template <std::int32_t budget>
void SetBudget(ModuleContext& context) {
    context.record->maxData = budget;
}
template <std::int32_t budget>
void EstimateBudget(ModuleContext& context) {
    FormatRecord& record = *context.record;
    record.minDataBytes = record.maxDataBytes = budget;
    record.data = nullptr;
}

}  // namespace module_raising
