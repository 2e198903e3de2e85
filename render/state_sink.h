// TStateSink: the first concrete layer under TDrawingSink. It keeps the
// graphics state a producer implies through its brackets (the current
// transform and paint style, stacked for nested objects and paths), collects
// the gradient and pattern definitions, and makes gradient and pattern fills
// work on sinks that cannot draw them.
//
// The expansion: a path (or object bracket) whose style names a gradient the
// sink does not Support(kSinkGradientFill), or a pattern it does not
// Support(kSinkPatternFill), is recorded instead of drawn. When the recording
// is complete the sink itself receives a clipping group: the recording as the
// clip, then plain filled bands (gradients: linear bands or radial discs) or
// one translated copy of the pattern's art per tile. While the expansion is
// pending no new recording starts, so the replayed clip is drawn as it is.
//
// Contract for subclasses: call the operations of this class from every
// override and draw nothing while IsRecording(); Supports is asked of the
// sink itself, so the most derived class answers. A sink that supports a
// feature receives the definitions and draws the feature itself.
//
// Every inconsistent call raises -1 and leaves the state as it was: a
// definition opened while another is open, stops or ends without an open
// definition, a pattern opened during a recording, a recording needed while
// one runs, a gradient or pattern named without any definition of its kind,
// a gradient of no stops, a pattern without art, of a tile size of 0 or less,
// or of more than kMaxPatternTiles tiles over the area.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "render/recording_sink.h"

// The most bands a gradient expansion draws: a band is at least 1/65,536 of
// the gradient wide in 16.16.
inline constexpr std::int64_t kMaxGradientBands = 65536;
// Bands per stop.
inline constexpr std::int64_t kGradientBandsPerStop = 16;
// The most tiles one pattern expansion replays (a 1,024 × 1,024 grid).
inline constexpr std::int64_t kMaxPatternTiles = 1 << 20;

struct TGradientDefinition {
    TGradient gradient;  // origin, angle, length, type, name
    std::vector<TGradientStop> stops;
};

struct TPatternDefinition {
    TPatternRef pattern;                  // name, tile min and max
    std::unique_ptr<TRecordingSink> art;  // nil until the definition ends
};

// The definition being collected (nil between definitions) and the finished
// ones in the order they were ended.
template <class Definition>
struct TDefinitionTable {
    std::unique_ptr<Definition> collecting;
    std::vector<std::unique_ptr<Definition>> finished;
};

struct TSinkState {
    std::unique_ptr<TDefinitionTable<TGradientDefinition>> gradients;  // made on the first BeginGradient
    std::unique_ptr<TDefinitionTable<TPatternDefinition>> patterns;    // made on the first BeginPattern
    std::unique_ptr<TRecordingSink> recording;                         // being filled, or nil
    // The style of the path being recorded: its gradient or pattern name is
    // non-empty exactly while an expansion is pending.
    TPaintStyle pendingFill;
    TTransform currentTransform;
    TPaintStyle currentStyle;
    std::vector<TTransform> transformStack;
    std::vector<TPaintStyle> styleStack;
};

class TStateSink : public TDrawingSink {
public:
    // Starts a recording for the object's style when it needs one (passing
    // the call on to it), then stacks the style and composes the object's
    // transform (applied first) into the current one.
    void BeginObject(const TObjectAttr& attributes) override;
    // Stacks the path's style, starts a recording when it needs one, and
    // passes the call on while recording.
    void MoveTo(const RFixedPoint& point, const TPaintStyle& style) override;
    void LineTo(const RFixedPoint& point) override;
    void QuadTo(const RFixedPoint& control, const RFixedPoint& end) override;
    void CurveTo(const RFixedPoint& control1, const RFixedPoint& control2, const RFixedPoint& end) override;
    // Unstacks the style, passes the call on while recording and flushes a
    // recording it completes.
    void EndPath() override;
    // Unstacks style and transform, passes the call on while recording and
    // flushes a recording it completes.
    void EndObject() override;
    void BeginGradient(const TGradient& gradient) override;
    void AddGradientStop(const TGradientStop& stop) override;
    void EndGradient() override;
    // The pattern's art that follows is recorded, not drawn, until EndPattern.
    void BeginPattern(const TPatternRef& pattern) override;
    void EndPattern() override;

    bool IsRecording() const { return state_.recording != nullptr; }
    const TTransform& CurrentTransform() const { return state_.currentTransform; }
    const TPaintStyle& CurrentPaintStyle() const { return state_.currentStyle; }
    const TSinkState& State() const { return state_; }

    // Starts a recording of the style's fill when the sink cannot draw it
    // and no expansion is pending.
    void BeginFillRecording(const TPaintStyle& style);
    // The clipping group of a complete recording: the recording as the clip,
    // then the bands or tiles; nothing while a pattern is being collected.
    void FlushRecordedFill();

private:
    TSinkState state_;
};

// The gradient's colour at f (stops equally spaced, their positions and
// midpoints unused): the first stop's at or below 0 (or with one stop), the
// last's above 1, between them the blend of the two stops around f. No stops
// raise -1.
TColor GradientRampColor(const TGradientDefinition& definition, RFixed f);
// 16 bands a stop, at most kMaxGradientBands.
std::int64_t GradientBandCount(const TGradientDefinition& definition);
// Linear (type 1) bands or radial (type 2) discs over the rectangle, each a
// path filled with its colour; other types draw nothing. No stops raise -1.
void ExpandGradientFill(TDrawingSink& sink, const TGradientDefinition& definition, RFixedPoint min, RFixedPoint max);
// The pattern's art replayed at every tile position that meets the
// rectangle (one tile more on each side), columns outside, rows inside.
void TilePatternFill(TDrawingSink& sink, const TPatternDefinition& definition, RFixedPoint min, RFixedPoint max);
