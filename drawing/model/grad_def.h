// GradDef: a named colour gradient, its stops (colour, position, midpoint),
// its kind (linear or radial) and the 1,024-entry colour ramp computed from
// them, with the display tables the renderer draws with.
//
// The signed stop count says the kind: n >= 2 linear, -n radial, 0 (or +-1)
// no usable stops and no ramp. Text form ("%G"):
//
//     %G {White To Black} L2
//     <1:16777215><1:0>
//     0
//     0.5
//     ...
#pragma once

#include <cstdint>
#include <memory>

#include "drawing/model/named_store.h"
#include "drawing/color/paint_color.h"
#include "render/gradient_ramp.h"

struct ColorAdjustment;

struct GradientStop {
    float position = 0.0f;  // 0..1 along the gradient
    float midpoint = 0.5f;  // 0..1 within the segment starting here
};

class GradDef final : public NamedDef {
public:
    static constexpr std::int32_t kRampSize = 1024;
    static constexpr std::int32_t kMaxNameLength = 255;  // longest name read back
    static constexpr const char* kAnonymousName = "noname";

    // Owner 0, name "noname", then SetStops.
    GradDef(int radial, std::int32_t count, std::unique_ptr<PaintColor[]> colors,
            std::unique_ptr<GradientStop[]> positions);
    // No stops (count 0), name "noname".
    GradDef();
    ~GradDef() override = default;

    // Takes the arrays (count entries each) when count >= 2 and radial is 0
    // or 1, and builds the ramp; otherwise the count becomes 0 and the
    // arrays are dropped.
    void SetStops(int radial, std::int32_t count, std::unique_ptr<PaintColor[]> colors,
                  std::unique_ptr<GradientStop[]> positions);
    // Copies the other's stops (nil: only rebuilds the ramp); nothing changes
    // when the copies cannot be made.
    void CopyStopsFrom(const GradDef* other);
    // A copy of the source, its colours remapped by the adjustment when one is
    // given; owner 0. Nil only when the gradient itself cannot be allocated.
    static std::unique_ptr<GradDef> CloneAdjusted(const GradDef& source, const ColorAdjustment* adjustment);
    // Replaces the name by a copy (nil: no name); the old name stays when the
    // copy cannot be made.
    void SetName(const char* name);

    std::unique_ptr<NamedDef> Clone() const override;
    const char* GetName() const override { return name_.get(); }
    bool IsUsedBy(const GraphComp& component) const override;

    // No name, or "noname": a gradient of one object, not a store entry. The
    // component writer writes it inline with its object, never as a shared
    // definition.
    bool IsAnonymous() const;

    void Write(RStream& stream) const;
    // Never raises for bad or short data (count 0 then); raises -1 for a name
    // longer than kMaxNameLength, which the gradient could not keep, and -108
    // when memory runs out (the text may be sound: no damaged entry). Answers
    // whether the text was a whole gradient (the "?" form of one without
    // usable stops included), so that readers of lists can tell a damaged
    // entry from a gradient.
    bool Read(RStream& stream);
    // Clamps, spreads and sorts the stops, then computes the ramp and its
    // display tables. Runs after every change of the stops.
    void BuildRamp();

    std::int32_t StopCount() const { return count_; }
    std::int32_t Stops() const { return count_ < 0 ? -count_ : count_; }
    bool IsRadial() const { return count_ <= -2; }
    const PaintColor* Colors() const { return colors_.get(); }
    const GradientStop* Positions() const { return positions_.get(); }
    // 1,024 entries (colour at t = j / 1024), or nil without usable stops.
    const PaintColor* Ramp() const { return ramp_.get(); }
    // The display tables (stop count, pixels, 16- and 24-bit colours), or nil.
    const GradientRamp* DisplayRamp() const { return display_.get(); }

private:
    void Reset();
    void FillDisplayTables();

    std::unique_ptr<char[]> name_;
    std::unique_ptr<PaintColor[]> colors_;
    std::unique_ptr<GradientStop[]> positions_;
    std::unique_ptr<PaintColor[]> ramp_;
    std::unique_ptr<GradientRamp> display_;
    std::int32_t count_ = 0;
};
