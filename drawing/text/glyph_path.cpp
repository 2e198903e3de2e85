// Glyph paths: building the outline of a character, the glyph box, bounds,
// drawing in small-text mode, and the glyph iterator.

#include "drawing/text/glyph_path.h"

#include <cmath>
#include <utility>
#include <vector>

#include "core/failure_frames.h"
#include "drawing/geom/path_point.h"
#include "drawing/geom/runtime_heap.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/model/comp_type.h"
#include "render/pen_brush.h"
#include "render/port.h"

void FixedPointToFloatPoint(RFixedPoint fixed, FloatPoint* out) {
    out->x = static_cast<float>(FixedToDouble(fixed.x));
    out->y = static_cast<float>(FixedToDouble(fixed.y));
}

namespace {

// The node array grows by this many nodes.
constexpr std::int32_t kNodeStep = 32;
// The box starts empty at these extremes.
constexpr float kBoxStart = 99999.0f;
constexpr std::uint16_t kLineFeed = 10;
constexpr std::uint16_t kCarriageReturn = 13;
constexpr std::uint16_t kSpace = 32;
// The stroke margin of the control bounds (1 / 1.9).
constexpr double kMarginFactor = 0.5263157894736842;
// Paint-kind bits of a glyph that has a fill or a stroke.
constexpr std::uint16_t kPaintKindBits = 0xFC;
// The fixed colour of small text.
constexpr COLORREF kSmallTextColor = RGB(128, 128, 128);

// The outline under construction, the context of the five callbacks.
struct Builder {
    GeomArray<PathPoint> nodes = GeomArray<PathPoint>::Make(kNodeStep);
    std::int32_t count = 0;
    std::int32_t segmentStart = 0;
    std::vector<std::int32_t> segmentCounts;
    float xScale = 1.0f;

    // Room for node `index`, growing by 32 nodes when it reaches the capacity.
    void Reserve(std::int32_t index) {
        if (!nodes) RaiseError(kErrNoMemory, 0);
        if (static_cast<std::size_t>(index) + 1 < nodes.Size()) return;
        GeomArray<PathPoint> grown = GeomArray<PathPoint>::Make(nodes.Size() + kNodeStep);
        if (!grown) RaiseError(kErrNoMemory, 0);
        for (std::size_t i = 0; i < nodes.Size(); ++i) grown[i] = nodes[i];
        nodes = std::move(grown);
    }
    void Store(std::int32_t index, FloatPoint p) {
        Reserve(index);
        nodes[static_cast<std::size_t>(index)].x = p.x;
        nodes[static_cast<std::size_t>(index)].y = p.y;
    }
    void SetType(std::int32_t index, std::uint8_t type) {
        Reserve(index);
        nodes[static_cast<std::size_t>(index)].flags = type;
    }
    FloatPoint Point(RFixedPoint fixed) const {
        FloatPoint p;
        FixedPointToFloatPoint(fixed, &p);
        p.x *= xScale;
        return p;
    }
    FloatPoint Current() const {
        const PathPoint& n = nodes[static_cast<std::size_t>(count)];
        return FloatPoint{n.x, n.y};
    }
};

Builder& BuilderOf(void* context) {
    if (!context) FailureOccurred();
    return *static_cast<Builder*>(context);
}

void OutlineMoveTo(RFixedPoint p, int, void* context) {
    Builder& b = BuilderOf(context);
    b.Store(b.count, b.Point(p));
    b.segmentStart = b.count;
}

void OutlineLineTo(RFixedPoint p, void* context) {
    Builder& b = BuilderOf(context);
    b.SetType(b.count, pointtype::kLine);
    ++b.count;
    b.Store(b.count, b.Point(p));
}

void CubicTo(FloatPoint c1, FloatPoint c2, FloatPoint p, Builder& b) {
    b.SetType(b.count, pointtype::kBezier);
    ++b.count;
    b.Store(b.count, c1);
    b.SetType(b.count, pointtype::kControl1);
    ++b.count;
    b.Store(b.count, c2);
    b.SetType(b.count, pointtype::kControl2);
    ++b.count;
    b.Store(b.count, p);
}

// Raised to a cubic: the controls lie at 1/3 and 2/3 between the ends and
// twice the quadratic's control.
void OutlineQuadTo(RFixedPoint control, RFixedPoint end, void* context) {
    Builder& b = BuilderOf(context);
    const FloatPoint q = b.Current(), c = b.Point(control), p = b.Point(end);
    CubicTo(FloatPoint{(q.x + 2 * c.x) / 3, (q.y + 2 * c.y) / 3}, FloatPoint{(2 * c.x + p.x) / 3, (2 * c.y + p.y) / 3},
            p, b);
}

void CubicToCallback(RFixedPoint c1, RFixedPoint c2, RFixedPoint end, void* context) {
    Builder& b = BuilderOf(context);
    CubicTo(b.Point(c1), b.Point(c2), b.Point(end), b);
}

void OutlineClose(void* context) {
    Builder& b = BuilderOf(context);
    b.SetType(b.count, pointtype::kClosing);
    ++b.count;
    // A contour of fewer than three nodes (a lone point) outlines nothing.
    constexpr std::int32_t kLeastSegment = 3;
    if (b.count - b.segmentStart < kLeastSegment) {
        b.count = b.segmentStart;
        return;
    }
    b.segmentCounts.push_back(b.count - b.segmentStart);
}

}  // namespace

GlyphPath::GlyphPath(std::uint16_t code, const TextStyleRun& run, float* pen, const GraphAttr* attributes,
                     const TransformHandle* t, float* centre)
    : PathComp(0, nullptr, 0, nullptr, attributes, nullptr) {
    if (t) transform.CopyFrom(*t);
    BuildOutline(code, run, pen, centre);
}

GlyphPath::GlyphPath(const GlyphPath& other)
    : PathComp(other), box(other.box), advance(other.advance), lineEnd(other.lineEnd) {}

void GlyphPath::BuildOutline(std::uint16_t code, const TextStyleRun& run, float* pen, float* centre) {
    MakeEmpty();
    SetAnchorLists({});
    SetWidthProfile(0, nullptr);
    SetGradientPoints(nullptr);
    Select(false);

    lineEnd = code == kCarriageReturn || code == kLineFeed;
    TTextCharAttr character;
    character.code = lineEnd ? kSpace : code;
    Builder builder;
    const TFontSpec* font = run.style ? run.style->font.get() : nullptr;
    RFixedPoint advanceFixed;
    if (font) {
        builder.xScale = static_cast<float>(FixedToDouble(font->horizontalScale));
        seam::OutlineCallbacks callbacks;
        callbacks.moveTo = OutlineMoveTo;
        callbacks.lineTo = OutlineLineTo;
        callbacks.quadTo = OutlineQuadTo;
        callbacks.cubicTo = CubicToCallback;
        callbacks.close = OutlineClose;
        font->GetOutline(character, callbacks, &advanceFixed, &builder);
    }
    character.advanceX = advanceFixed.x;
    character.advanceY = advanceFixed.y;
    advance = static_cast<float>(FixedToDouble(character.advanceX)) * builder.xScale;

    std::int32_t segments = static_cast<std::int32_t>(builder.segmentCounts.size());
    std::int32_t count = builder.count;
    if (segments == 0) {
        // A placeholder: nothing to see, but a place in the line.
        count = 0;
        builder.Store(0, FloatPoint{-advance / 2, 0.0f});
        builder.SetType(0, pointtype::kOpenEnd);
        builder.Store(1, FloatPoint{advance / 2, 0.0f});
        builder.SetType(1, pointtype::kOpenEnd);
        builder.Store(2, FloatPoint{-advance / 2, 0.0f});
        builder.SetType(2, pointtype::kClosing);
        count = 3;
        segments = 1;
        builder.segmentCounts.assign(1, count);
    }

    box = FloatBounds{kBoxStart, kBoxStart, -kBoxStart, -kBoxStart};
    for (std::int32_t i = 0; i < count; ++i) {
        PathPoint& node = builder.nodes[static_cast<std::size_t>(i)];
        node.x -= advance / 2;
        box.minX = std::fmin(box.minX, node.x);
        box.minY = std::fmin(box.minY, node.y);
        box.maxX = std::fmax(box.maxX, node.x);
        box.maxY = std::fmax(box.maxY, node.y);
    }
    if (box.maxX < advance / 2) box.maxX = advance / 2;
    if (box.minX > -advance / 2) box.minX = -advance / 2;

    GeomArray<std::int32_t> counts;
    if (segments > 1) {
        counts = GeomArray<std::int32_t>::Make(static_cast<std::size_t>(segments));
        if (!counts) RaiseError(kErrNoMemory, 0);
        for (std::int32_t s = 0; s < segments; ++s) counts[static_cast<std::size_t>(s)] = builder.segmentCounts[s];
    }
    SetNodeData(segments, std::move(counts), count, std::move(builder.nodes));

    if (lineEnd) {
        if (centre) *centre = pen ? *pen : 0.0f;
    } else {
        if (centre) *centre = (pen ? *pen : 0.0f) + advance / 2;
        if (pen) *pen += advance;
    }
}

TransformHandle GlyphPath::GetBaseTransform() const {
    TransformHandle copy;
    copy.CopyFrom(transform);
    return copy;
}

void GlyphPath::ComputeBounds() {
    PathComp::ComputeBounds();
    FloatPoint min{bounds.minX, bounds.minY}, max{bounds.maxX, bounds.maxY};
    for (const FloatPoint corner : {FloatPoint{box.minX, box.minY}, FloatPoint{box.minX, box.maxY},
                                    FloatPoint{box.maxX, box.maxY}, FloatPoint{box.maxX, box.minY}})
        ExtendBounds(min, max, TransformPoint(transform, corner));
    bounds = FloatBounds{min.x, min.y, max.x, max.y};
}

void GlyphPath::GetControlBounds(FloatPoint& p1, FloatPoint& p2, FloatPoint& p3, FloatPoint& p4) const {
    double margin = attr.strokeWidth * kMarginFactor;
    if (attr.StrokeKind() >= GraphAttr::kStrokeColor && (attr.flags & GraphAttr::kJoinMask) == 0) {
        const double p = attr.penParameter;
        margin *= 1.414213562 / std::sqrt(1.0 + std::sqrt(std::fmax(0.0, 1.0 - p * p)));
    }
    const auto m = static_cast<float>(margin);
    p1 = TransformPoint(transform, FloatPoint{box.minX - m, box.minY - m});
    p2 = TransformPoint(transform, FloatPoint{box.minX - m, box.maxY + m});
    p3 = TransformPoint(transform, FloatPoint{box.maxX + m, box.maxY + m});
    p4 = TransformPoint(transform, FloatPoint{box.maxX + m, box.minY - m});
}

std::int32_t GlyphPath::DrawComp(ViewTransform* view, std::int32_t left, std::int32_t top, std::int32_t right,
                                 std::int32_t bottom, std::uint32_t drawFlags, const DeviceRect* second,
                                 std::int32_t resume) {
    if (!BoundsValid()) ComputeBounds();
    drawFlags &= ~kDrawFlag16;
    if (drawFlags & kSmallText) {
        if (!(drawFlags & kDrawNoFill) && (attr.paintFlags & kPaintKindBits) && view) {
            FloatPoint corners[4];
            GetControlBounds(corners[0], corners[1], corners[2], corners[3]);
            POINT device[4];
            for (int i = 0; i < 4; ++i) {
                const DevicePoint d = DocumentToDevice(*view, corners[i]);
                device[i].x = static_cast<LONG>(d.x);
                device[i].y = static_cast<LONG>(d.y);
            }
            PushNewPen(PS_SOLID, 1, kSmallTextColor, 0);
            PushNewBrush(kSmallTextColor, 0, 0);
            xPolygon(gCurrentPort.deviceContext, device, 4);
            PopBrush();
            PopPen();
        }
        drawFlags |= kDrawNoFill;
    }
    PathComp::DrawComp(view, left, top, right, bottom, drawFlags, second, resume);
    return -1;
}

void GlyphPath::SwapContents(GraphComp& other) {
    if (&other == this) return;
    PathComp::SwapContents(other);
    auto& glyph = static_cast<GlyphPath&>(other);
    std::swap(box, glyph.box);
    std::swap(advance, glyph.advance);
    std::swap(lineEnd, glyph.lineEnd);
}

std::unique_ptr<GraphComp> GlyphPath::Duplicate(double offset) const {
    auto copy = std::make_unique<GlyphPath>(*this);
    copy->transform.Translate(static_cast<float>(offset), static_cast<float>(offset));
    return copy;
}

std::unique_ptr<PathComp> GlyphPath::CvtPathComp() const {
    return std::make_unique<PathComp>(static_cast<const PathComp&>(*this));
}

// ---- GlyphIter ------------------------------------------------------------------------

void GlyphIter::Restore() {
    if (glyph_ && (flags_ & kFullTransforms)) {
        glyph_->transform = std::move(saved_);
        glyph_->InvalidateBounds();
    }
}

void GlyphIter::Take(GlyphPath* glyph) {
    glyph_ = glyph;
    if (glyph_ && (flags_ & kFullTransforms) && text_) {
        saved_.CopyFrom(glyph_->transform);
        glyph_->transform.Concat(*text_);
        glyph_->InvalidateBounds();
    }
}

GlyphPath* GlyphIter::First(GlyphPath* firstGlyph, const TransformHandle& textTransform, std::uint32_t iterFlags) {
    Release();
    flags_ = iterFlags;
    text_ = &textTransform;
    Take(firstGlyph);
    return glyph_;
}

GlyphPath* GlyphIter::Next() {
    if (!glyph_) return nullptr;
    Restore();
    Take(dynamic_cast<GlyphPath*>(glyph_->next));
    return glyph_;
}

void GlyphIter::Release() {
    Restore();
    glyph_ = nullptr;
    text_ = nullptr;
}
