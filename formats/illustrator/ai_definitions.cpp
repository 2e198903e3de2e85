// The handlers of gradients, patterns and their procedures, placed art and
// the operators read without effect, and layers.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "core/failure_frames.h"
#include "core/memory_stream.h"
#include "formats/illustrator/ai_operators.h"
#include "formats/illustrator/ai_reader.h"
#include "render/drawing_sink.h"

namespace {

// Degrees to radians, with the factor the format's writers use.
constexpr double kDegreesToRadians = 0.017453292519444445;

std::uint16_t Widened(std::int32_t component) {
    // A byte component to 16 bits (255 -> 65535); values outside a byte are
    // taken at the nearest end.
    if (component < 0) component = 0;
    if (component > 255) component = 255;
    return static_cast<std::uint16_t>(component * 257);
}

}  // namespace

bool TIllustratorReader::ExecuteDefinitionOperator(std::uint32_t code) {
    switch (code) {
        // ---- Gradients
        case kAIOp_Bn:
            PopNumber();
            return true;
        case kAIOp_Bd:
            BeginGradientDefinition();
            return true;
        case kAIOp_BD:
            EndGradientDefinition();
            return true;
        case kAIOp_Bb:
            currentGradient_ = std::make_unique<TGradient>();
            return true;
        case kAIOp_Bg:
            SetGradientGeometry();
            return true;
        case kAIOp_BB:
            PopNumber();
            currentGradient_.reset();
            return true;
        case kAIOp_Bm:
        case kAIOp_Bc:
            for (int i = 0; i < 6; ++i) PopNumber();
            return true;
        case kAIOp_Bh:
            for (int i = 0; i < 4; ++i) PopNumber();
            return true;
        // ---- Patterns and procedures
        case kAIOp_AI3_Tile:
            BeginPatternDefinition();
            return true;
        case kAIOp_AI3_EndPattern:
            sink_->EndPattern();
            return true;
        case kAIOp_E:
            PopArray();
            return true;
        case kAIOp_At:
        case kAIOp_Ampersand:
            RunProcedure();
            return true;
        // ---- Placed art and masks: the brackets' operands are dropped, the
        // art between them is read as any other.
        case kAIOp_Backquote:
            PopString();
            for (int i = 0; i < 4; ++i) PopNumber();
            PopArray();
            return true;
        case kAIOp_A:
            Discard(1);
            return true;
        case kAIOp_Ap:
        case kAIOp_Ar:
            PopNumber();
            return true;
        case kAIOp_Pb:
            PopNumber();
            PopNumber();
            return true;
        // ---- Layers
        case kAIOp_AI5_BeginLayer:
            if (layer_) RaiseError(kErrGeneral, 0);
            layer_ = std::make_unique<TLayerAttr>();
            return true;
        case kAIOp_Lb:
            SetLayerFlags();
            return true;
        case kAIOp_Ln: {
            RequireLayer();
            const RString255 name = PopText();
            layer_->name.AssignString(name);
            sink_->BeginLayer(*layer_);
            return true;
        }
        case kAIOp_LB:
            RequireLayer();
            sink_->EndLayer();
            return true;
        case kAIOp_AI5_EndLayerMinusMinus:
            RequireLayer();
            layer_.reset();
            return true;
        default:
            return false;
    }
}

// ---- Gradients -----------------------------------------------------------------------------

// name type count Bd
void TIllustratorReader::BeginGradientDefinition() {
    PopNumber();
    const double type = PopNumber();
    const RString255 name = PopText();
    TGradient gradient;
    gradient.type = type == 1.0 ? 2 : 1;
    gradient.name.AssignString(name);
    sink_->BeginGradient(gradient);
}

// The stops above a mark, each "colour operands, style, midpoint, ramp",
// sent last first; then everything down to the definition's own mark.
void TIllustratorReader::EndGradientDefinition() {
    TGradientStop stop;  // reused: a stop of an unknown style repeats the colour before it
    for (;;) {
        TAIToken* top = Top();
        if (!top) RaiseError(kErrEndOfData, 0);
        if (top->IsMark()) break;
        stop.rampPosition = DoubleToFixed(PopNumber());
        stop.midpoint = DoubleToFixed(PopNumber());
        const std::int32_t style = PopInteger();
        double cmyk[4];
        if (style == 0) {
            const double gray = PopNumber();
            stop.color.SetCMYK(RFixed(), RFixed(), RFixed(), DoubleToFixed(1.0 - gray));
        } else if (style == 1 || style == 3) {
            double tint = 0.0;
            if (style == 3) {
                tint = PopNumber();
                PopString();
            }
            for (int i = 3; i >= 0; --i) cmyk[i] = PopNumber() * (1.0 - tint);
            stop.color.SetCMYK(DoubleToFixed(cmyk[0]), DoubleToFixed(cmyk[1]), DoubleToFixed(cmyk[2]),
                               DoubleToFixed(cmyk[3]));
        }
        sink_->AddGradientStop(stop);
    }
    Discard(1);  // the mark
    while (TAIToken* token = Top()) {
        const bool mark = token->IsMark();
        Discard(1);
        if (mark) break;
    }
    sink_->EndGradient();
}

// flag name x y angle length a b c d tx ty Bg
void TIllustratorReader::SetGradientGeometry() {
    double m[6];
    for (int i = 5; i >= 0; --i) m[i] = PopNumber();
    const double length = PopNumber();
    const double angle = PopNumber();
    const double y = PopNumber();
    const double x = PopNumber();
    const RString255 name = PopText();
    const double flag = PopNumber();
    if (!currentGradient_) RaiseError(kErrGeneral, 0);
    currentGradient_->name.AssignString(name);
    if (flag == 2.0) return;
    const double theta = angle * kDegreesToRadians;
    const double x0 = tileOriginX_;
    const double y0 = tileOriginY_;
    // A point through the matrix relative to the tile origin, whose y runs
    // the other way.
    auto map = [&](double px, double py, double* ox, double* oy) {
        const double u = px - x0;
        const double v = y0 - py;
        *ox = x0 + (m[0] * u + m[2] * v + m[4]);
        *oy = y0 - (m[1] * u + m[3] * v + m[5]);
    };
    double sx, sy, ex, ey;
    map(x, y, &sx, &sy);
    map(x + length * std::cos(theta), y + length * std::sin(theta), &ex, &ey);
    currentGradient_->originX = DoubleToFixed(sx);
    currentGradient_->originY = DoubleToFixed(sy);
    currentGradient_->angle = DoubleToFixed(std::atan2(ey - sy, ex - sx));
    currentGradient_->length = DoubleToFixed(std::hypot(ex - sx, ey - sy));
}

// ---- Patterns and procedures ---------------------------------------------------------------

// name llx lly urx ury [ %AI3_Tile: the mark of the definition's array stays.
void TIllustratorReader::BeginPatternDefinition() {
    TAIToken* top = Top();
    if (!top || top->GetKind() != kAIKindNone) RaiseError(kErrEndOfData, 0);
    std::unique_ptr<TAIToken> mark(static_cast<TAIToken*>(stack_.Pop()));
    TPatternRef pattern;
    const RFixedPoint max = PopPoint();
    const RFixedPoint min = PopPoint();
    const RString255 name = PopText();
    pattern.name.AssignString(name);
    pattern.tileMin = min;
    pattern.tileMax = max;
    Push(mark.get());
    mark.release();
    sink_->BeginPattern(pattern);
}

// The string's text as tokens: operands pushed on this reader's stack, other
// tokens executed; the end code does nothing here.
void TIllustratorReader::RunProcedure() {
    std::unique_ptr<TAIStringToken> procedure = PopString();
    // Procedures nest through their strings; a file could nest them until
    // the machine's stack gave out.
    if (procedureDepth_ >= kMaxProcedureDepth) RaiseError(kErrEndOfData, 0);
    if (procedure->Length() == 0) return;
    std::string text(procedure->Text(), static_cast<std::size_t>(procedure->Length()));
    RMemoryStream stream(text.data(), static_cast<std::int32_t>(text.size()), RStream::kModeRead);
    TAIScanner scanner(stream);
    ++procedureDepth_;
    struct DepthGuard {
        std::int32_t* depth;
        ~DepthGuard() { --*depth; }
    } guard{&procedureDepth_};
    while (std::unique_ptr<TAIToken> token = scanner.NextToken()) {
        if (token->IsOperand()) {
            Push(token.get());
            token.release();
        } else {
            Execute(token->GetCode());
        }
    }
}

// ---- Layers --------------------------------------------------------------------------------

void TIllustratorReader::RequireLayer() const {
    if (!layer_) RaiseError(kErrGeneral, 0);
}

// visible - edit - - - - red green blue Lb
void TIllustratorReader::SetLayerFlags() {
    RequireLayer();
    const std::int32_t blue = PopInteger();
    const std::int32_t green = PopInteger();
    const std::int32_t red = PopInteger();
    for (int i = 0; i < 4; ++i) PopInteger();
    const std::int32_t edit = PopInteger();
    PopInteger();
    const std::int32_t visible = PopInteger();
    layer_->visible = static_cast<std::uint8_t>(visible & 0xFF);
    layer_->locked = (edit & 0xFF) == 0 ? 1 : 0;
    // Widened by 257 so that 255 stays full intensity.
    layer_->color.SetRGB16(Widened(red), Widened(green), Widened(blue));
}
