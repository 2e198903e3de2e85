// The handlers of path construction, painting, groups, clipping groups and
// compound paths, and the graphics state.
#include <cstdint>
#include <memory>

#include "core/failure_frames.h"
#include "formats/illustrator/ai_operators.h"
#include "formats/illustrator/ai_reader.h"
#include "render/drawing_sink.h"

namespace {

// The number truncated toward zero, kept only when it is 0, 1 or 2.
bool StyleIndex(std::int32_t value, std::int32_t* out) {
    // A rejected value leaves *out as it was, so 3 j uses up its operand and keeps the earlier
    // join.
    if (value < 0 || value > 2) return false;
    *out = value;
    return true;
}

}  // namespace

// Closes the subpath with a line back to its start unless it stands there.
void TIllustratorReader::CloseSubpath() {
    // With a start of (0,0) and a current point of (10,10), this adds the line from (10,10) to
    // (0,0).
    if (!(currentPoint_ == subpathStart_)) path_.LineTo(subpathStart_);
}

// Close, direction, paint mode, style, emit, clear. Inside a compound path
// every subpath runs reversed; outside, a closed path turns anticlockwise
// and an open one runs as drawn.
void TIllustratorReader::Paint(std::int32_t mode) {
    path_.ClosePath();
    if (compoundDepth_ >= 1) path_.SetReversed(true);
    else path_.SetDirection(false, false);
    // The mode must be stored before BuildPaintStyle, which derives hasFill and hasStroke from it.
    // The style must be on the path before Emit, and Clear comes last so that the next path starts
    // empty.
    state_.paintMode = mode;
    path_.SetPaintStyle(BuildPaintStyle(*this));
    path_.Emit(*sink_);
    path_.Clear();
}

// Opens an object in the sink that stays open until U, Q or *U calls EndObject, so the paths
// painted in between fall inside it.
void TIllustratorReader::BeginBracket(std::uint32_t mode) {
    TObjectAttr attributes;
    attributes.mode = mode;
    sink_->BeginObject(attributes);
}

// The array's numbers in the order written, each truncated to 16 bits, join
// the dash array; the phase replaces the old one.
void TIllustratorReader::SetDash() {
    // The phase is written after the array and is therefore on top of the stack.
    const std::int32_t phase = PopInteger();
    std::unique_ptr<TAIArrayToken> array = PopArray();
    // Positions in the array token run from 1 to Count(), and an empty array appends nothing.
    for (std::int32_t i = array->Count(); i >= 1; --i) {
        const TAIToken* element = array->At(i);
        if (element->GetKind() != kAIKindNumber) RaiseError(kErrEndOfData, 0);
        const double value = static_cast<const TAINumberToken*>(element)->Value();
        std::int32_t whole = 0;
        // The range is tested on the double, because converting one that does not fit the integer
        // is undefined. 40000 becomes 32767, while 2.9 is cut to 2.
        if (value >= 32767.0) whole = 32767;
        else if (value <= -32768.0) whole = -32768;
        else whole = static_cast<std::int32_t>(value);
        const std::int16_t dash = static_cast<std::int16_t>(whole);
        state_.dashArray.Append(&dash);
    }
    // Only the low 16 bits of the phase are kept, so 65537 becomes 1, whereas dash lengths are
    // clamped.
    state_.dashPhase = static_cast<std::int16_t>(static_cast<std::uint32_t>(phase));
}

// Returns false, with no operand popped, for a code that has no case here, such as H or W.
bool TIllustratorReader::ExecutePathOperator(std::uint32_t code) {
    switch (code) {
        // ---- path construction
        case kAIOp_m: {
            const RFixedPoint p = PopPoint();
            path_.MoveTo(p);
            currentPoint_ = p;
            // Only m moves the subpath start; the line and curve operators advance currentPoint_
            // alone. CloseSubpath compares the two.
            subpathStart_ = p;
            return true;
        }
        case kAIOp_l:
        case kAIOp_L: {
            const RFixedPoint p = PopPoint();
            path_.LineTo(p);
            currentPoint_ = p;
            return true;
        }
        case kAIOp_c:
        case kAIOp_C: {
            // The end point was written last, so it is popped first and the control points follow
            // in reverse.
            const RFixedPoint p3 = PopPoint();
            const RFixedPoint p2 = PopPoint();
            const RFixedPoint p1 = PopPoint();
            path_.CurveTo(p1, p2, p3);
            currentPoint_ = p3;
            return true;
        }
        case kAIOp_v:
        case kAIOp_V: {
            const RFixedPoint p3 = PopPoint();
            const RFixedPoint p2 = PopPoint();
            // v leaves out the first control point, and the current point stands in for it. This
            // is why each drawing operator must keep currentPoint_ up to date.
            path_.CurveTo(currentPoint_, p2, p3);
            currentPoint_ = p3;
            return true;
        }
        case kAIOp_y:
        case kAIOp_Y: {
            const RFixedPoint p3 = PopPoint();
            const RFixedPoint p1 = PopPoint();
            // y leaves out the second control point, which coincides with the end point.
            path_.CurveTo(p1, p3, p3);
            currentPoint_ = p3;
            return true;
        }
        case kAIOp_h:
        case kAIOp_closepath:
            CloseSubpath();
            return true;
        // ---- painting
        case kAIOp_n:
        case kAIOp_N:
            Paint(kAIPaintNeither);
            return true;
        case kAIOp_F:
            Paint(kAIPaintFill);
            return true;
        case kAIOp_f:
            // The lower-case painters f, s and b add the closing line before painting; F, S and B
            // paint without it.
            CloseSubpath();
            Paint(kAIPaintFill);
            return true;
        case kAIOp_S:
            Paint(kAIPaintStroke);
            return true;
        case kAIOp_s:
            CloseSubpath();
            Paint(kAIPaintStroke);
            return true;
        case kAIOp_B:
            Paint(kAIPaintFillAndStroke);
            return true;
        case kAIOp_b:
            CloseSubpath();
            Paint(kAIPaintFillAndStroke);
            return true;
        case kAIOp_newpath:
            // Cleared first, the path paints as nothing at all.
            path_.Clear();
            Paint(kAIPaintNeither);
            return true;
        case kAIOp_Star: {
            // The operand is optional: a string or mark is consumed, anything else goes back on
            // the stack, and an empty stack gives null. release() follows Push so that the token
            // has an owner throughout.
            std::unique_ptr<TAIToken> top(static_cast<TAIToken*>(stack_.Pop()));
            if (top && !top->IsStringOrMark()) {
                Push(top.get());
                top.release();
            }
            path_.Clear();
            return true;
        }
        // ---- groups and compound paths
        case kAIOp_u:
            BeginBracket(kObjectGroup);
            return true;
        case kAIOp_q:
            BeginBracket(kObjectClipGroup);
            return true;
        case kAIOp_Staru:
            BeginBracket(kObjectCompoundPath);
            // A count rather than a flag, so that after an inner *U the paths of an outer compound
            // path still run reversed in Paint.
            ++compoundDepth_;
            return true;
        case kAIOp_U:
        case kAIOp_Q:
            sink_->EndObject();
            return true;
        case kAIOp_StarU:
            sink_->EndObject();
            --compoundDepth_;
            return true;
        // ---- graphics state
        case kAIOp_i: {
            const double flatness = PopNumber();
            // A flatness of zero is ignored and the previous value stays.
            if (flatness != 0.0) state_.flatness = flatness;
            return true;
        }
        case kAIOp_j:
            StyleIndex(PopInteger(), &state_.join);
            return true;
        case kAIOp_J:
            StyleIndex(PopInteger(), &state_.cap);
            return true;
        case kAIOp_M:
            state_.miterLimit = PopNumber();
            return true;
        case kAIOp_w:
            state_.lineWidth = PopNumber();
            return true;
        case kAIOp_d:
            SetDash();
            return true;
        case kAIOp_D:
            direction_ = PopInteger() != 0 ? 1 : 0;
            return true;
        case kAIOp_O:
            // Any nonzero operand is stored as 1, so 2 O turns fill overprint on just as 1 O does.
            state_.fillOverprint = PopInteger() != 0 ? 1 : 0;
            return true;
        case kAIOp_R:
            state_.strokeOverprint = PopInteger() != 0 ? 1 : 0;
            return true;
        default:
            return false;
    }
}
