// The Illustrator and EPS reader: a small stack machine over the tokens of an
// Illustrator 3 to 5 file (ai_scanner.h) that describes the drawing to a
// drawing sink.
//
// A read, as ReadIllustrator runs it:
//   1. The header: words up to "%%BoundingBox:" and its four numbers, then
//      up to "%AI3_TileBox:" (four numbers: the translation to the tile box's
//      corner and the tile origin) or "%%BeginSetup"; BeginDocument.
//   2. The body: operands are pushed; every operator word or structured
//      comment runs its handler, which pops its operands (last written first)
//      and updates the graphics state or talks to the sink. Painted paths
//      reach the sink through the reader's import path.
//   3. "%%Trailer" ends the body: EndDocument. Nothing after it is read.
//
// The sink sees the file's own coordinates and the brackets in the order the
// file writes them; their nesting is the sink's to check. Failures are raised
// and whatever the sink received stays with it (no EndDocument):
//   -39    the header or "%%Trailer" missing, the end of the data inside a
//          string, an operand missing or of the wrong kind, "]" without "[";
//   -36    a stream error in the header;
//   17001  a malformed number;  32000  a value beyond ±32,767;
//   -7     a text too long for its field (a pattern, gradient, layer or font
//          name, a string of a text run);
//   -1     a gradient's geometry without "Bb", a layer operator outside a
//          layer, a layer opened inside another;
//   -39    also procedures nested deeper than kMaxProcedureDepth;
//   and what the sink raises.
//
// A DOS binary EPS file (bytes C5 D0 D3 C6 and the offset and length of its
// PostScript) is read from its PostScript section alone when the section
// lies inside the stream; otherwise from its first byte like any other file.
#pragma once

#include <cstdint>
#include <memory>

#include "core/array.h"
#include "core/fixed.h"
#include "core/ptr_list.h"
#include "core/rstring.h"
#include "drawing/format/tagged_attr.h"
#include "formats/illustrator/ai_scanner.h"
#include "formats/illustrator/ai_text.h"
#include "formats/import/import_path.h"

class RStream;
class TDrawingSink;

// Colour kinds of the graphics state.
inline constexpr std::int32_t kAIColorNone = 0;
inline constexpr std::int32_t kAIColorGray = 1;
inline constexpr std::int32_t kAIColorProcess = 2;  // process or custom CMYK
inline constexpr std::int32_t kAIColorPattern = 3;

// Paint modes.
inline constexpr std::int32_t kAIPaintFill = 0;
inline constexpr std::int32_t kAIPaintStroke = 1;
inline constexpr std::int32_t kAIPaintNeither = 2;
inline constexpr std::int32_t kAIPaintFillAndStroke = 3;

// The reader's graphics state. Colours are CMYK ink fractions as the file
// gives them (grey as black ink); the flatness, miter limit, dash, overprint
// flags and text matrix are kept and never handed to the sink.
struct TAIGraphicsState {
    std::uint8_t fillOverprint = 0;
    std::uint8_t strokeOverprint = 0;
    std::int32_t fillKind = kAIColorNone;
    double fill[4] = {};  // C, M, Y, K
    std::int32_t strokeKind = kAIColorNone;
    double stroke[4] = {};
    double flatness = 0.0;
    std::int32_t cap = 0;
    std::int32_t join = 0;
    double lineWidth = 0.0;
    double miterLimit = 1.0;
    RArray dashArray{2};  // std::int16_t elements
    std::int16_t dashPhase = 0;
    std::int32_t paintMode = kAIPaintNeither;
    TAIMatrix textMatrix;  // where the next text block goes
    TPatternRef pattern;
};

class TIllustratorReader {
public:
    using ProgressCallback = void (*)(void* data);
    // Procedures (strings run by "@" or "&") running inside one another; one
    // more fails with -39.
    static constexpr std::int32_t kMaxProcedureDepth = 32;

    // Reads from the stream's current position; the stream and the sink
    // must outlive the reader.
    TIllustratorReader(RStream& stream, TDrawingSink& sink);
    TIllustratorReader(const TIllustratorReader&) = delete;
    TIllustratorReader& operator=(const TIllustratorReader&) = delete;
    // Frees the current gradient and layer, the tokens left on the stack, the path.
    ~TIllustratorReader();

    // Called once per token of the body.
    void SetProgress(ProgressCallback callback, void* data);
    // The header scan and the body, to "%%Trailer".
    void Run();
    // The handler of an operator code; codes without one do nothing (their
    // operands stay on the stack).
    void Execute(std::uint32_t code);

    // ---- Operands: typed pops delete the token they take also when its
    // kind is wrong (-39, as for an empty stack).
    double PopNumber();
    // Truncated toward zero (saturated at the 32-bit range).
    std::int32_t PopInteger();
    std::unique_ptr<TAIStringToken> PopString();
    std::unique_ptr<TAINameToken> PopName();
    std::unique_ptr<TAIArrayToken> PopArray();
    // The text of a string operand; -7 beyond 255 bytes.
    RString255 PopText();
    // A point (x y) through DoubleToFixed.
    RFixedPoint PopPoint();
    // Pops and deletes up to n operands of any kind.
    void Discard(std::int32_t n);
    // Takes the token (pushed on top); -108 leaves it with the caller.
    void Push(TAIToken* token) { stack_.Push(token); }
    std::int32_t StackDepth() const { return stack_.Count(); }
    TAIToken* Top() const { return static_cast<TAIToken*>(stack_.Last()); }

    // ---- State
    const TAIGraphicsState& GraphicsState() const { return state_; }
    // The gradient fill in force, nil when none.
    const TGradient* CurrentGradient() const { return currentGradient_.get(); }
    // The layer between its opening and closing comments, nil otherwise.
    const TLayerAttr* CurrentLayer() const { return layer_.get(); }
    const TAITextState& TextState() const { return text_; }
    bool TextPending() const { return textPending_; }
    std::int32_t CompoundDepth() const { return compoundDepth_; }
    bool DirectionFlag() const { return direction_ != 0; }
    double TileOriginX() const { return tileOriginX_; }
    double TileOriginY() const { return tileOriginY_; }
    TImportPath& Path() { return path_; }
    TDrawingSink& Sink() const { return *sink_; }

private:
    // The handlers of paths, painting, brackets and the graphics state
    // (ai_paths.cpp) and of colours (ai_colors.cpp); false for a code that is
    // not theirs.
    bool ExecutePathOperator(std::uint32_t code);
    bool ExecuteColorOperator(std::uint32_t code);
    // Gradients, patterns and procedures, placed art, layers
    // (ai_definitions.cpp).
    bool ExecuteDefinitionOperator(std::uint32_t code);
    // Text (ai_text.cpp).
    bool ExecuteTextOperator(std::uint32_t code);
    void RecomputeTextMatrix();
    void MoveTextLine(double tx, double ty);
    void TakeTextString();
    // Emits the pending run, when there is one, and clears the flag.
    void FlushPendingText();
    void EmitTextBlock();
    void ReadHeader();
    double HeaderNumber();
    void CloseArray();
    void CloseSubpath();
    void Paint(std::int32_t mode);
    void BeginBracket(std::uint32_t mode);
    void SetDash();
    void SetGray(double* color, std::int32_t* kind);
    void SetProcessColor(double* color, std::int32_t* kind);
    void SetCustomColor(double* color, std::int32_t* kind);
    void SetPatternFill(bool apply);
    void BeginGradientDefinition();
    void EndGradientDefinition();
    void SetGradientGeometry();
    void BeginPatternDefinition();
    void RunProcedure();
    void RequireLayer() const;
    void SetLayerFlags();

    ProgressCallback progress_ = nullptr;
    void* progressData_ = nullptr;
    TAIScanner scanner_;
    RPtrList stack_;  // TAIToken*, owned; top = last
    TDrawingSink* sink_;
    TImportPath path_;
    RFixedPoint currentPoint_;
    RFixedPoint subpathStart_;
    TAIGraphicsState state_;
    std::uint8_t direction_ = 0;
    std::int32_t compoundDepth_ = 0;
    double tileOriginX_ = 0.0;
    double tileOriginY_ = 0.0;
    std::unique_ptr<TGradient> currentGradient_;
    // The layer from its opening comment to its closing one.
    std::unique_ptr<TLayerAttr> layer_;
    std::int32_t procedureDepth_ = 0;
    TAITextState text_;
    bool textPending_ = false;
};

// Reads the stream into the sink (see above); the callback, when not nil, is
// called with its data once per token of the body.
void ReadIllustrator(RStream& stream, TDrawingSink& sink, TIllustratorReader::ProgressCallback progress,
                     void* data);

// The paint style of the next painted path: both colours as CMYK whatever
// their kinds, fill and stroke by the paint mode, the line width only when
// stroked, cap and join from the state, the gradient in force, the pattern
// reference for a pattern fill.
TPaintStyle BuildPaintStyle(const TIllustratorReader& reader);
