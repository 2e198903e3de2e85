/*
 * Turns incoming path and object calls into command objects and plays them back later in the same
 * order. The arguments are stored untransformed; the composed transform in recording_.current
 * serves the bounds alone, since replayed BeginObject calls carry the transforms again.
 * BeginObject and MoveTo raise the depth that EndObject and EndPath lower, so calls must come in
 * matched pairs for the recording to count as complete.
 */
#include "render/recording_sink.h"

#include <algorithm>
#include <tuple>

namespace {

// A recorded call: copies of its arguments, played into the sink's operation.
template <auto kOperation, class... Args>
class CallCommand final : public TSinkCommand {
public:
    explicit CallCommand(const Args&... args) : args_(args...) {}
    void Play(TDrawingSink& sink) const override {
        std::apply([&](const Args&... args) { (sink.*kOperation)(args...); }, args_);
    }

private:
    std::tuple<Args...> args_;
};

using BeginObjectCommand = CallCommand<&TDrawingSink::BeginObject, TObjectAttr>;
using MoveCommand = CallCommand<&TDrawingSink::MoveTo, RFixedPoint, TPaintStyle>;
using LineCommand = CallCommand<&TDrawingSink::LineTo, RFixedPoint>;
using QuadCommand = CallCommand<&TDrawingSink::QuadTo, RFixedPoint, RFixedPoint>;
using CubicCommand = CallCommand<&TDrawingSink::CurveTo, RFixedPoint, RFixedPoint, RFixedPoint>;
using EndPathCommand = CallCommand<&TDrawingSink::EndPath>;
using EndObjectCommand = CallCommand<&TDrawingSink::EndObject>;

}  // namespace

// The starting bounds are inverted, so the first point sets both corners; after that they can only
// widen.
void TRecordingSink::Extend(const RFixedPoint& point) {
    const RFixedPoint p = recording_.current.Map(point);
    recording_.boundsMin = RFixedPoint(std::min(recording_.boundsMin.x, p.x), std::min(recording_.boundsMin.y, p.y));
    recording_.boundsMax = RFixedPoint(std::max(recording_.boundsMax.x, p.x), std::max(recording_.boundsMax.y, p.y));
}

void TRecordingSink::BeginObject(const TObjectAttr& attributes) {
    recording_.commands.push_back(std::make_unique<BeginObjectCommand>(attributes));
    ++recording_.depth;
    // The outer transform is saved before the new one is composed from it, so EndObject can
    // restore it.
    recording_.stack.push_back(recording_.current);
    recording_.current = TTransform::Concat(recording_.stack.back(), attributes.transform);
}

void TRecordingSink::MoveTo(const RFixedPoint& point, const TPaintStyle& style) {
    recording_.commands.push_back(std::make_unique<MoveCommand>(point, style));
    ++recording_.depth;
    Extend(point);
}

void TRecordingSink::LineTo(const RFixedPoint& point) {
    recording_.commands.push_back(std::make_unique<LineCommand>(point));
    Extend(point);
}

void TRecordingSink::QuadTo(const RFixedPoint& control, const RFixedPoint& end) {
    recording_.commands.push_back(std::make_unique<QuadCommand>(control, end));
    // A curve stays within the hull of its points, so taking in the controls covers it without
    // finding its extremes; the box can be larger than the curve.
    Extend(control);
    Extend(end);
}

void TRecordingSink::CurveTo(const RFixedPoint& control1, const RFixedPoint& control2, const RFixedPoint& end) {
    recording_.commands.push_back(std::make_unique<CubicCommand>(control1, control2, end));
    Extend(control1);
    Extend(control2);
    Extend(end);
}

void TRecordingSink::EndPath() {
    recording_.commands.push_back(std::make_unique<EndPathCommand>());
    --recording_.depth;
}

void TRecordingSink::EndObject() {
    recording_.commands.push_back(std::make_unique<EndObjectCommand>());
    --recording_.depth;
    if (!recording_.stack.empty()) {
        recording_.current = recording_.stack.back();
        recording_.stack.pop_back();
    }
}

// The sink must not be this recorder: its commands would grow while the loop walks them.
void TRecordingSink::Replay(TDrawingSink& sink) const {
    for (const std::unique_ptr<TSinkCommand>& command : recording_.commands) command->Play(sink);
}

// The recorded bounds do not include this transform; a caller that needs the placed extent must
// map them.
void TRecordingSink::ReplayTransformed(TDrawingSink& sink, const TTransform& transform) const {
    TObjectAttr attributes;
    attributes.transform = transform;
    attributes.mode = kObjectTransformed;
    sink.BeginObject(attributes);
    Replay(sink);
    sink.EndObject();
}
