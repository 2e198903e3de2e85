// TRecordingSink: a drawing sink that keeps the path and object calls made on
// it as commands and plays them back into any sink, as they were or inside a
// bracket of a transform of their own. While it records it follows the
// transforms of the objects recorded and keeps the bounds of every point
// (controls included) mapped through them, so the caller knows the extent of
// what it holds.
//
// Recipe: make one, drive one path or bracket of objects into it; it is
// complete when every path and object opened is closed again (IsComplete);
// then Replay or ReplayTransformed as often as needed. Document, layer, text,
// definition and hit-test calls are not recorded (the defaults ignore them).
// A recorded command keeps the points as given: a replay re-applies the
// object transforms through the BeginObject calls it replays. A point whose
// mapping leaves the 16.16 range raises 32000 (TTransform::Map).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "render/drawing_sink.h"

// One recorded call, played into a sink.
class TSinkCommand {
public:
    TSinkCommand() = default;
    TSinkCommand(const TSinkCommand&) = delete;
    TSinkCommand& operator=(const TSinkCommand&) = delete;
    virtual ~TSinkCommand() = default;
    virtual void Play(TDrawingSink& sink) const = 0;
};

// What a recording sink holds.
struct TRecording {
    std::vector<std::unique_ptr<TSinkCommand>> commands;  // in call order
    std::int32_t depth = 0;                               // open paths plus open objects
    RFixedPoint boundsMin{RFixed(32767 * 0x10000), RFixed(32767 * 0x10000)};
    RFixedPoint boundsMax{RFixed(-32767 * 0x10000), RFixed(-32767 * 0x10000)};
    TTransform current;  // identity at start
    std::vector<TTransform> stack;
};

class TRecordingSink : public TDrawingSink {
public:
    // Appends a begin-object command; depth + 1; the object's transform is
    // composed into the current one (applied first), the old one pushed.
    void BeginObject(const TObjectAttr& attributes) override;
    // Appends a move command; depth + 1; the bounds take the point.
    void MoveTo(const RFixedPoint& point, const TPaintStyle& style) override;
    void LineTo(const RFixedPoint& point) override;
    void QuadTo(const RFixedPoint& control, const RFixedPoint& end) override;
    void CurveTo(const RFixedPoint& control1, const RFixedPoint& control2, const RFixedPoint& end) override;
    // Appends an end-path command; depth - 1.
    void EndPath() override;
    // Appends an end-object command; depth - 1; the pushed transform comes
    // back (when there is one).
    void EndObject() override;

    // True when the depth is below 1.
    bool IsComplete() const { return recording_.depth < 1; }
    // The corners of the bounds: (+32767, +32767) and (-32767, -32767) while
    // no point was recorded.
    RFixedPoint BoundsMin() const { return recording_.boundsMin; }
    RFixedPoint BoundsMax() const { return recording_.boundsMax; }
    // Plays every command, first to last, into the sink; the recording stays
    // as it is.
    void Replay(TDrawingSink& sink) const;
    // BeginObject with default attributes of mode kObjectTransformed and the
    // given transform, Replay, EndObject. The brackets recorded keep their
    // own kinds.
    void ReplayTransformed(TDrawingSink& sink, const TTransform& transform) const;

private:
    void Extend(const RFixedPoint& point);

    TRecording recording_;
};
