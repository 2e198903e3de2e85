// The text handlers: the text state, the text matrix and the emission of
// text blocks (ai_text.h).
#include "formats/illustrator/ai_text.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "core/failure_frames.h"
#include "drawing/text/font_record.h"
#include "formats/illustrator/ai_operators.h"
#include "formats/illustrator/ai_reader.h"
#include "render/drawing_sink.h"

// The other matrix acts on a point first and this one second. With this one scaling by 2 and
// placed at (10, 0), a move of (5, 3) lands at (2 * 5 + 10, 2 * 3) = (20, 6). The result is built
// aside because the old values are needed until the last line.
void TAIMatrix::Concat(const TAIMatrix& other) {
    const double* o = other.m;
    const double a = m[0], b = m[1], c = m[2], d = m[3];
    double r[6];
    r[0] = o[0] * a + o[1] * c;
    r[1] = o[0] * b + o[1] * d;
    r[2] = o[2] * a + o[3] * c;
    r[3] = o[2] * b + o[3] * d;
    r[4] = a * o[4] + c * o[5] + m[4];
    r[5] = b * o[4] + d * o[5] + m[5];
    Set(r);
}

namespace {

std::int16_t RenderModeOf(std::int32_t value) {
    // Outside the 16-bit range the value wraps, as a 16-bit field takes it.
    auto mode = static_cast<std::int16_t>(value);
    // 8 and 9 are taken as 0 and 1; 65544 wraps to 8 and so ends as 0 too. Other values pass
    // through, and those outside 0 to 3 leave the paint mode alone in EmitTextBlock.
    if (mode == 8) mode = 0;
    if (mode == 9) mode = 1;
    return mode;
}

// A text colour from the state's inks: red = 1 - min(1, cyan + black), ...
void InkToRGB(const double* cmyk, TColor* color) {
    // Cyan 0.3 with black 0.2 gives red 0.5; cyan 0.8 with black 0.5 is capped at 1 and gives 0.
    auto channel = [&](int ink) { return DoubleToFixed(1.0 - std::min(1.0, cmyk[ink] + cmyk[3])); };
    color->SetRGB(channel(0), channel(1), channel(2));
}

}  // namespace

// Strings gather in text_.buffer while textPending_ is set and go to the sink as one block, either
// at once (Tj, TS with a nonzero flag) or when something flushes them (a line move, TX, TO).
// EmitTextBlock reads the font, spacing, colours and matrix as they stand at that moment. Operands
// are popped last written first throughout.
bool TIllustratorReader::ExecuteTextOperator(std::uint32_t code) {
    TAITextState& t = text_;
    switch (code) {
        case kAIOp_To:
            t.kind = PopNumber();
            // The matrix in force becomes the base that line matrices build on and that TO puts
            // back.
            t.baseMatrix = state_.textMatrix;
            return true;
        case kAIOp_TO:
            // What is still pending belongs to this object: it is emitted
            // here, where the matrix is still this object's.
            FlushPendingText();
            // -1 stands for no render mode, so the next block keeps the paint mode it finds.
            t.renderMode = -1;
            state_.textMatrix = t.baseMatrix;
            return true;
        case kAIOp_Tp: {
            PopNumber();  // the start value
            double values[6];
            // Filled from the end because the last element is on top; the array then has the
            // file's order.
            for (int i = 5; i >= 0; --i) values[i] = PopNumber();
            t.lineMatrix.Set(values);
            // Back to the bare base; the new line matrix takes effect with the next
            // RecomputeTextMatrix, which TP calls.
            state_.textMatrix = t.baseMatrix;
            return true;
        }
        case kAIOp_TP:
        case kAIOp_iTm:
            RecomputeTextMatrix();
            return true;
        case kAIOp_TR:
        case kAIOp_Tm: {
            double values[6];
            for (int i = 5; i >= 0; --i) values[i] = PopNumber();
            // Must come before the recompute, which overwrites the matrix being saved. Tm keeps
            // the base it has; both replace the line matrix instead of adding to it.
            if (code == kAIOp_TR) t.baseMatrix = state_.textMatrix;
            t.lineMatrix.Set(values);
            RecomputeTextMatrix();
            return true;
        }
        case kAIOp_Td: {
            const double ty = PopNumber();
            const double tx = PopNumber();
            MoveTextLine(tx, ty);
            return true;
        }
        case kAIOp_TStar:
            // A leading of 12 moves by ty = -12 along the line's own vertical axis; the minus
            // variant below moves by +12.
            MoveTextLine(t.lineStepX, -t.leading);
            return true;
        case kAIOp_TStarMinus:
            MoveTextLine(t.lineStepX, t.leading);
            return true;
        case kAIOp_Tl:
            t.paragraphLeading = PopNumber();
            t.leading = PopNumber();
            t.lineStepX = 0.0;
            return true;
        case kAIOp_Tf: {
            t.fontSize = PopNumber();
            std::unique_ptr<TAINameToken> name = PopName();
            t.fontName.AssignBytes(name->Text(), name->Length());
            return true;
        }
        case kAIOp_Tc:
            t.characterSpacing = PopNumber();
            return true;
        case kAIOp_Tw:
            t.wordSpacing = PopNumber();
            return true;
        case kAIOp_Ts:
            t.rise = PopNumber();
            // Rise and horizontal scale are folded into the matrix, so a change needs a rebuild;
            // character and word spacing are read at emission and need none.
            RecomputeTextMatrix();
            return true;
        case kAIOp_Tz:
            // Given in percent: 100 becomes 1.0.
            t.horizontalScale = PopNumber() * 0.01;
            RecomputeTextMatrix();
            return true;
        case kAIOp_Tr:
            t.renderMode = RenderModeOf(PopInteger());
            return true;
        case kAIOp_Te:
            t.renderMode = -1;
            return true;
        case kAIOp_Tk: {
            const double amount = PopNumber();
            t.kerningFlag = PopNumber();
            // Scaled by the font size in force now; a later Tf does not rescale the stored
            // product.
            t.kerningAmount = amount * t.fontSize;
            return true;
        }
        case kAIOp_Tx:
            // The flag is set after the string is taken: TakeTextString uses the old value to
            // choose between joining a pending run and replacing text that is no longer pending.
            TakeTextString();
            textPending_ = true;
            return true;
        case kAIOp_Tj:
            TakeTextString();
            EmitTextBlock();
            // Emitted: a later flush must not send it again.
            textPending_ = false;
            return true;
        case kAIOp_TS:
            // The flag is written after the string and so is popped first: nonzero acts like Tj,
            // zero like Tx.
            if (PopNumber() != 0.0) {
                TakeTextString();
                EmitTextBlock();
                textPending_ = false;
            } else {
                TakeTextString();
                textPending_ = true;
            }
            return true;
        case kAIOp_TX:
            FlushPendingText();
            // The operand must be a string, or -39 is raised, but its text is dropped.
            PopString();
            return true;
        case kAIOp_TMinus: {
            // Sent through the stack so that TakeTextString treats it like a string from the file:
            // a pending "exam" becomes "exam-".
            auto hyphen = std::make_unique<TAIStringToken>();
            hyphen->SetText("-");
            Push(hyphen.get());
            hyphen.release();
            TakeTextString();
            textPending_ = true;
            return true;
        }
        case kAIOp_tr:
        case kAIOp_trj: {
            std::unique_ptr<TAIStringToken> string = PopString();
            double values[4] = {t.characterSpacing, t.unsetFirst, t.wordSpacing, t.unsetSecond};
            // The string was lifted off so the spacing values can go beneath it, two for tr and
            // four for trj; it then goes back on top, where PopString expects it.
            for (int i = 0; i < (code == kAIOp_tr ? 2 : 4); ++i) {
                auto number = std::make_unique<TAINumberToken>(values[i]);
                Push(number.get());
                number.release();
            }
            Push(string.get());
            string.release();
            return true;
        }
        case kAIOp_Ta:
            t.alignment = PopNumber();
            return true;
        case kAIOp_Tt:
            t.tracking = PopNumber();
            return true;
        case kAIOp_TW:
        case kAIOp_TC:
        case kAIOp_Ti: {
            double* stored = code == kAIOp_TW   ? t.wordSpacingLimits
                             : code == kAIOp_TC ? t.characterSpacingLimits
                                                : t.indents;
            // The three values keep the order in which the file writes them.
            for (int i = 2; i >= 0; --i) stored[i] = PopNumber();
            return true;
        }
        case kAIOp_TA:
            t.autokern = PopNumber();
            return true;
        case kAIOp_Tq:
            t.hangingPunctuation = PopNumber();
            return true;
        case kAIOp_TK: {
            const double amount = PopNumber();
            t.tkFlag = PopNumber();
            t.tkAmount = amount * t.fontSize;
            return true;
        }
        default:
            return false;
    }
}

void TIllustratorReader::RecomputeTextMatrix() {
    TAIMatrix& matrix = state_.textMatrix;
    // Rebuilt from the base each time, so rise and scale never accumulate. With an identity base,
    // a line matrix placed at (100, 200), rise 5 and scale 0.5, the result sits at (100, 205) with
    // m[0] = 0.5. The scale touches the horizontal axis alone.
    matrix = text_.baseMatrix;
    matrix.Concat(text_.lineMatrix);
    matrix.m[4] += matrix.m[2] * text_.rise;
    matrix.m[5] += matrix.m[3] * text_.rise;
    matrix.m[0] *= text_.horizontalScale;
    matrix.m[1] *= text_.horizontalScale;
}

// The next line, (tx, ty) away in the line's own axes.
void TIllustratorReader::MoveTextLine(double tx, double ty) {
    // Comes first so that the pending run is emitted at the position it was written for, before
    // the line moves.
    FlushPendingText();
    TAIMatrix move;
    move.m[4] = tx;
    move.m[5] = ty;
    text_.lineMatrix.Concat(move);
    RecomputeTextMatrix();
}

void TIllustratorReader::TakeTextString() {
    std::unique_ptr<TAIStringToken> string = PopString();
    // The limit applies to the new string by itself: 256 bytes raise -7, while 200 pending bytes
    // joined by 100 more are cut to 255 without an error.
    if (string->Length() > 255) RaiseError(kErrTooLong, 0);
    if (!textPending_) {
        // With nothing pending, the buffer may still hold the previous run, which is replaced
        // here.
        text_.buffer.AssignBytes(string->Text(), string->Length());
        return;
    }
    // Joined to the pending run, of which the first 255 bytes are kept.
    std::string joined(text_.buffer.CStr(), static_cast<std::size_t>(text_.buffer.Length()));
    joined.append(string->Text(), static_cast<std::size_t>(string->Length()));
    if (joined.size() > 255) joined.resize(255);
    text_.buffer.AssignBytes(joined.data(), static_cast<std::int32_t>(joined.size()));
}

void TIllustratorReader::FlushPendingText() {
    if (!textPending_) return;
    // Cleared before the emission, so a run on which the sink raises is not sent a second time.
    textPending_ = false;
    EmitTextBlock();
}

void TIllustratorReader::EmitTextBlock() {
    // The render mode decides the paint mode, also of the paths after it.
    switch (text_.renderMode) {
        case 0: state_.paintMode = kAIPaintFill; break;
        case 1: state_.paintMode = kAIPaintStroke; break;
        case 2: state_.paintMode = kAIPaintFillAndStroke; break;
        case 3: state_.paintMode = kAIPaintNeither; break;
        // Without a render mode from 0 to 3 the text is painted as the last setting of the paint
        // mode says.
        default: break;
    }
    TFontSpec font;
    // A font name that is not in the list leaves the default specification, which still receives
    // the size and spacing below.
    if (TFontSpec* found = GetFontList().Find(text_.fontName)) font.Assign(*found);
    font.size = DoubleToFixed(text_.fontSize);
    font.letterSpacing = DoubleToFixed(text_.characterSpacing);
    font.unusedFirst[1] = DoubleToFixed(text_.wordSpacing);

    const double* m = state_.textMatrix.m;
    TObjectAttr object;
    object.mode = 0;
    object.transform.SetMatrix(DoubleToFixed(m[0]), DoubleToFixed(m[1]), DoubleToFixed(m[2]), DoubleToFixed(m[3]),
                               RFixedPoint());
    TTextBlockAttr block;
    // The position travels here and not in the transform, which gets a default point: text at
    // (100, 205) sets numbers[0] to 205 and numbers[2] to 100.
    block.numbers[0] = DoubleToFixed(m[5]);
    block.numbers[2] = DoubleToFixed(m[4]);
    sink_->BeginText(object, block);

    TPaintStyle style;
    InkToRGB(state_.fill, &style.fillColor);
    InkToRGB(state_.stroke, &style.strokeColor);
    const std::int32_t mode = state_.paintMode;
    style.strokeWidth = mode == kAIPaintStroke || mode == kAIPaintFillAndStroke ? DoubleToFixed(state_.lineWidth)
                                                                                 : RFixed();
    // Judged by the converted width, so a stroking mode with a line width of zero counts as having
    // no stroke.
    style.hasStroke = style.strokeWidth != RFixed() ? 1 : 0;
    style.hasFill = mode == kAIPaintFill || mode == kAIPaintFillAndStroke ? 1 : 0;
    sink_->BeginTextRun(font, style);

    TTextCharAttr character;
    // Set once before the loop, so every character of the run carries the same advance.
    character.advanceX = DoubleToFixed(text_.kerningAmount);
    // A double-byte character of a Japanese system counts as one.
    for (const char* p = text_.buffer.CStr(); *p; p = SkipChars(p, 1)) {
        // An empty buffer never gets here, yet the sink still receives the opening and closing
        // calls around the run.
        character.code = GetCharCode(p);
        sink_->AddCharacter(character);
        sink_->EndCharacter();
    }
    sink_->EndTextRun();
    sink_->EndText();
}
