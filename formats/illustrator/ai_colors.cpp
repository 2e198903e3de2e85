// The colour handlers and the paint style of a painted path.
#include <cstdint>
#include <memory>

#include "core/failure_frames.h"
#include "formats/illustrator/ai_operators.h"
#include "formats/illustrator/ai_reader.h"

// Grey is kept as black ink.
void TIllustratorReader::SetGray(double* color, std::int32_t* kind) {
    // The operand counts light, the stored value counts ink, hence the inversion: 0.25 g gives
    // 0.75 black with the other three inks at zero. Nothing clamps the operand here.
    const double gray = PopNumber();
    color[0] = color[1] = color[2] = 0.0;
    color[3] = 1.0 - gray;
    *kind = kAIColorGray;
}

void TIllustratorReader::SetProcessColor(double* color, std::int32_t* kind) {
    double cmyk[4];
    // The last operand written is on top of the stack, so the inks come off from index 3 down to
    // 0. They wait in a local array, and color changes only after all four pops have returned.
    for (int i = 3; i >= 0; --i) cmyk[i] = PopNumber();
    for (int i = 0; i < 4; ++i) color[i] = cmyk[i];
    *kind = kAIColorProcess;
}

// A custom colour's inks scaled by 1 − tint; its name is dropped.
void TIllustratorReader::SetCustomColor(double* color, std::int32_t* kind) {
    // The operands stand as four inks, name, tint, so they are popped tint first.
    const double tint = PopNumber();
    PopString();
    double cmyk[4];
    for (int i = 3; i >= 0; --i) cmyk[i] = PopNumber();
    // A tint of 0 keeps full ink and 1 removes it all: with tint 0.25, an ink of 0.8 is stored as
    // 0.6.
    const double f = 1.0 - tint;
    for (int i = 0; i < 4; ++i) color[i] = cmyk[i] * f;
    *kind = kAIColorProcess;
}

// The operands of p and P: name px py sx sy angle rf r k ka matrix. Applied
// (p), the fill becomes a pattern fill of that name over the unit tile.
void TIllustratorReader::SetPatternFill(bool apply) {
    // The matrix array and the nine numbers are popped for P as well, so the stack is left the
    // same whether or not the pattern is applied.
    PopArray();
    for (int i = 0; i < 9; ++i) PopNumber();
    const RString255 name = PopText();
    if (!apply) return;
    state_.pattern.name.AssignString(name);
    state_.pattern.tileMin = RFixedPoint();
    state_.pattern.tileMax = RFixedPoint(gFixedOne, gFixedOne);
    state_.fillKind = kAIColorPattern;
}

// A false return means the code belongs to no colour operator and no operand was popped.
bool TIllustratorReader::ExecuteColorOperator(std::uint32_t code) {
    switch (code) {
        case kAIOp_g:
            SetGray(state_.fill, &state_.fillKind);
            return true;
        case kAIOp_G:
            SetGray(state_.stroke, &state_.strokeKind);
            return true;
        case kAIOp_k:
            SetProcessColor(state_.fill, &state_.fillKind);
            return true;
        case kAIOp_K:
            SetProcessColor(state_.stroke, &state_.strokeKind);
            return true;
        case kAIOp_x:
            SetCustomColor(state_.fill, &state_.fillKind);
            return true;
        case kAIOp_X:
            SetCustomColor(state_.stroke, &state_.strokeKind);
            return true;
        case kAIOp_p:
            SetPatternFill(true);
            return true;
        case kAIOp_P:
            SetPatternFill(false);
            return true;
        default:
            return false;
    }
}

TPaintStyle BuildPaintStyle(const TIllustratorReader& reader) {
    const TAIGraphicsState& state = reader.GraphicsState();
    TPaintStyle style;
    style.fillColor.SetCMYK(DoubleToFixed(state.fill[0]), DoubleToFixed(state.fill[1]), DoubleToFixed(state.fill[2]),
                            DoubleToFixed(state.fill[3]));
    style.strokeColor.SetCMYK(DoubleToFixed(state.stroke[0]), DoubleToFixed(state.stroke[1]),
                              DoubleToFixed(state.stroke[2]), DoubleToFixed(state.stroke[3]));
    const std::int32_t mode = state.paintMode;
    // Paint stores paintMode before calling this function, so both flags describe the path being
    // painted now.
    style.hasFill = mode == kAIPaintFill || mode == kAIPaintFillAndStroke ? 1 : 0;
    style.hasStroke = mode == kAIPaintStroke || mode == kAIPaintFillAndStroke ? 1 : 0;
    if (style.hasStroke) style.strokeWidth = DoubleToFixed(state.lineWidth);
    style.lineCap = static_cast<std::int16_t>(state.cap);
    style.lineJoin = static_cast<std::int16_t>(state.join);
    if (const TGradient* gradient = reader.CurrentGradient()) style.gradient = *gradient;
    // The pattern stays in the state after a later g, k or x, so fillKind decides whether it still
    // applies.
    if (state.fillKind == kAIColorPattern) style.pattern = state.pattern;
    return style;
}
