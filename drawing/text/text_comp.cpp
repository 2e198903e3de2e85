// Text objects: construction, copies, transforms, bounds, hit tests, drawing
// and the attributes pushed into the glyphs.

#include "drawing/text/text_comp.h"

#include <utility>
#include <cmath>
#include <cstring>
#include <new>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "drawing/geom/fuzzy_zero.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/geom/view_transform.h"
#include "drawing/model/comp_list.h"
#include "drawing/model/draw_comp.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/path_hit.h"
#include "drawing/seams.h"
#include "drawing/text/glyph_path.h"
#include "render/port.h"

namespace seam {
// Keeps a text as a chain of GlyphPath children, a parallel array of character records and a list
// of style runs; glyph i belongs to record i, so the orders must stay equal. Each glyph carries
// its own transform within the text. Bounds, hit tests and drawing concatenate the text's
// transform for a moment through TemporaryPlacement, which makes glyph bounds cached meanwhile
// useless afterwards. With a master the text runs along a path, and FollowMaster passes changes of
// it on to FollowPath. The seams supply the start marker and the text being edited.
PathComp* DefaultTextStartMarker() { return nullptr; }
const TextComp* DefaultTextBeingEdited() { return nullptr; }
FloatPoint DefaultInsertionPoint(ViewTransform*) { return FloatPoint{}; }
constinit TextStartMarkerFn TextStartMarker = DefaultTextStartMarker;
constinit TextBeingEditedFn TextBeingEdited = DefaultTextBeingEdited;
constinit InsertionPointFn InsertionPoint = DefaultInsertionPoint;
}  // namespace seam

// The result is added to the pen, so it is in the pen's units: an amount of -3500 moves the next
// character back by 0.5.
float Kerning(TextStyleRun& run, std::int32_t a, std::int32_t b) {
    constexpr double kKerningScale = 1.0 / 7000.0;
    return static_cast<float>(run.KerningAmount(static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b)) *
                              kKerningScale);
}

namespace {

// Drawing flags used here (the others are the glyphs').
constexpr std::uint32_t kDrawBaselines = 2;
// Leaves the small-text flag as the caller passed it instead of choosing it run by run.
constexpr std::uint32_t kDrawNoSmallText = 0x40;
constexpr std::uint32_t kDrawMarker = 0x200;
// Below this many device pixels a run is drawn as small text.
constexpr double kSmallTextPixels = 12.0;
// A text with this stroke angle has none to hand down: PushAttributesToChildren skips it, and
// writes it back after each push.
constexpr std::uint16_t kAngleUnset = 0x8000;

// The glyph's transform concatenated with the text's while it is drawn,
// measured or hit, its own put back afterwards.
class TemporaryPlacement {
public:
    // The own transform is saved before the text's is concatenated. The glyph must outlive this
    // object, and no other change to its transform during that time survives.
    TemporaryPlacement(GraphComp& glyph, const TransformHandle& text) : glyph_(glyph) {
        saved_.CopyFrom(glyph.transform);
        glyph.transform.Concat(text);
    }
    // Runs on early returns too, such as a hit in HitTest. Cached bounds are not touched, so code
    // that computed them under the placement has to invalidate them itself.
    ~TemporaryPlacement() { glyph_.transform = std::move(saved_); }
    TemporaryPlacement(const TemporaryPlacement&) = delete;
    TemporaryPlacement& operator=(const TemporaryPlacement&) = delete;

private:
    GraphComp& glyph_;
    TransformHandle saved_;
};

// Translation, p1 and p2 must vanish as well, so a plain shift is not an identity and Transform
// still applies it.
bool IsLinearIdentity(const TransformHandle& t) {
    if (t.IsIdentity()) return true;
    const TransformMatrix m = t.Numbers();
    return IsFuzzyZero(m.tx, gFuzzy3e9) && IsFuzzyZero(m.ty, gFuzzy3e9) && IsFuzzyZero(m.m11 - 1.0, gFuzzy3e9) &&
           IsFuzzyZero(m.m12, gFuzzy3e9) && IsFuzzyZero(m.m21, gFuzzy3e9) && IsFuzzyZero(m.m22 - 1.0, gFuzzy3e9) &&
           IsFuzzyZero(m.p1, gFuzzy3e9) && IsFuzzyZero(m.p2, gFuzzy3e9);
}

}  // namespace

TextComp::TextComp(const char* text, const TextStyleRun& run, std::uint16_t flagsIn, const GraphAttr* attributes,
                   const TransformHandle* t)
    : GroupComp(nullptr, attributes, t, true) {
    attr.typeCode = comptype::kText;
    if (attributes) attr.Assign(*attributes);
    // Set again because Assign can bring along the type code of the source attributes.
    attr.typeCode = comptype::kText;
    if (t) baseTransform_.CopyFrom(*t);
    layoutFlags = flagsIn;
    const std::size_t length = text ? std::strlen(text) : 0;
    // Tested while still a size_t, before the length is narrowed to 32 bits.
    if (length > static_cast<std::size_t>(kMaxCharacters)) RaiseError(kErrGeneral, 0);
    runs_.InsertEntries(0, 1)->Assign(run);
    runs_.EntryAt(0)->start = 0;
    // Must come before count_ is set: ResizeRecords copies count_ old records, and there is no old
    // array yet.
    ResizeRecords(static_cast<std::int32_t>(length));
    count_ = static_cast<std::int32_t>(length);
    // The program's text is Windows-1252: bytes above 127 are characters, not
    // negative codes.
    for (std::int32_t i = 0; i < count_; ++i) Record(i).code = static_cast<unsigned char>(text[i]);

    TextStyleRun& first = *runs_.EntryAt(0);
    first.ComputeMetrics();
    float pen = 0.0f;
    CompList glyphs(&firstChild);
    for (std::int32_t i = 0; i < count_; ++i) {
        TextCharRecord& r = Record(i);
        // BuildOutline stores the centre and moves the pen. With advances of 6 and 5 and a kerning
        // of -0.5, the first centre is 3 and its pen 6; the second character starts at 5.5, has
        // its centre at 8 and leaves the pen at 10.5. The glyphs get no transform here, so these
        // positions exist only in the records.
        auto* glyph = new GlyphPath(static_cast<std::uint16_t>(r.code), first, &pen, &attr, nullptr, &r.centre);
        glyph->Select(false);
        // The pen after the character, before the kerning towards the next one is added.
        r.pen = pen;
        if (i + 1 < count_) {
            Record(i + 1).kerning = Kerning(first, r.code, Record(i + 1).code);
            pen += Record(i + 1).kerning;
        }
        glyphs.Append(glyph);
    }
}

TextComp::TextComp(const TextComp& other, double offset) : GroupComp(nullptr, &other.attr, &other.transform, true) {
    attr.Assign(other.attr);
    transform.CopyFrom(other.transform);
    // The offset goes into the text's transform alone. The glyphs are duplicated with 0.0, since
    // they are drawn through this transform and would otherwise move twice; the base transform is
    // not shifted.
    transform.Translate(static_cast<float>(offset), static_cast<float>(offset));
    baseTransform_.CopyFrom(other.baseTransform_);
    CompList glyphs(&firstChild);
    for (GraphComp* g = other.firstChild; g; g = g->next) glyphs.Append(g->Duplicate(0.0).release());
    runs_.CopyFrom(other.runs_);
    ResizeRecords(other.count_);
    count_ = other.count_;
    for (std::int32_t i = 0; i < count_; ++i) Record(i) = other.Record(i);
    layoutFlags = other.layoutFlags;
    // The copy refers to the same master; nextDependent_ is not copied.
    master_ = other.master_;
    std::memcpy(position, other.position, sizeof position);
    pathOffset = other.pathOffset;
    reserved[0] = other.reserved[0];
    reserved[1] = other.reserved[1];
    id = other.id;
    // The bounds are not copied and the offset would make them wrong, so the first use has to
    // compute them.
    flags = static_cast<std::uint16_t>(other.flags & ~kBoundsValid);
}

TextComp::~TextComp() {
    FreeRecords();
    baseTransform_.Release();
    runs_.Clear();
}

// Leaves count_ alone. It must be zero before ResizeRecords runs again, which would otherwise copy
// from the released array.
void TextComp::FreeRecords() {
    records_.reset();
    capacity_ = 0;
}

// Capacity only grows, doubling from 16: a request for 40 goes through 32 to 64. The caller sets
// count_ afterwards.
void TextComp::ResizeRecords(std::int32_t n) {
    if (n <= capacity_) return;
    std::int32_t grown = capacity_ ? capacity_ : 16;
    while (grown < n) grown *= 2;
    std::unique_ptr<TextCharRecord[]> records(new (std::nothrow) TextCharRecord[static_cast<std::size_t>(grown)]);
    if (!records) RaiseError(kErrNoMemory, 0);
    for (std::int32_t i = 0; i < count_; ++i) records[static_cast<std::size_t>(i)] = Record(i);
    records_ = std::move(records);
    capacity_ = grown;
}

// Walks the chain, so the cost grows with i. Past the end the answer is nil; a negative index
// answers the first glyph.
GlyphPath* TextComp::Glyph(std::int32_t i) const {
    GraphComp* g = firstChild;
    for (; g && i > 0; --i) g = g->next;
    return static_cast<GlyphPath*>(g);
}

void TextComp::SetBaseTransform(const TransformHandle& t) { baseTransform_.CopyFrom(t); }
void TextComp::ConcatBaseTransform(const TransformHandle& t) { baseTransform_.Concat(t); }
TransformHandle TextComp::GetBaseTransform() const {
    TransformHandle copy;
    copy.CopyFrom(baseTransform_);
    return copy;
}

void TextComp::Translate(ViewTransform* view, float dx, float dy) { GraphComp::Translate(view, dx, dy); }

// A master outside the path family is refused and the former one stays. Setting a master moves no
// glyphs; that is left to FollowMaster.
bool TextComp::SetMaster(GraphComp* master) {
    if (!master) {
        master_ = nullptr;
        return true;
    }
    if (!comptype::IsPathFamily(master->TypeCode())) return false;
    master_ = master;
    return true;
}

bool TextComp::SetNextDependent(GraphComp* dependent) {
    nextDependent_ = dependent;
    return true;
}

void TextComp::Transform(const TransformHandle& t, ViewTransform*, std::int32_t) {
    if (IsLinearIdentity(t)) return;
    transform.Concat(t);
    if (gTransformsApplyToBase) baseTransform_.Concat(t);
}

std::size_t TextComp::Size() const { return sizeof(TextComp); }

// Measures afresh on each call and does not store the box. Unlike ComputeBounds it leaves out the
// caret of a text on a path.
void TextComp::GetBounds(FloatPoint& min, FloatPoint& max, int option) {
    if (count_ == 0 || !firstChild) {
        min = FloatPoint{};
        max = FloatPoint{};
        flags &= ~kBoundsValid;
        return;
    }
    // The box starts inside out, so the first glyph's corners replace both limits.
    min = FloatPoint{99999.9f, 99999.9f};
    max = FloatPoint{-99999.9f, -99999.9f};
    for (GraphComp* g = firstChild; g; g = g->next) {
        TemporaryPlacement placed(*g, transform);
        FloatPoint gmin, gmax;
        g->GetBounds(gmin, gmax, option);
        ExtendBounds(min, max, gmin);
        ExtendBounds(min, max, gmax);
    }
}

void TextComp::ComputeBounds() {
    if (count_ == 0 || !firstChild) {
        bounds = FloatBounds{};
        // An empty text never counts as having valid bounds, so each user computes them again.
        flags &= ~kBoundsValid;
        return;
    }
    FloatPoint min{99999.9f, 99999.9f}, max{-99999.9f, -99999.9f};
    for (GraphComp* g = firstChild; g; g = g->next) {
        TemporaryPlacement placed(*g, transform);
        g->ComputeBounds();
        ExtendBounds(min, max, FloatPoint{g->bounds.minX, g->bounds.minY});
        ExtendBounds(min, max, FloatPoint{g->bounds.maxX, g->bounds.maxY});
        // This box was measured with the text's transform included and no longer fits once the
        // glyph has its own transform back.
        g->InvalidateBounds();
    }
    if (master_) {
        // The caret frame's top at the text's start, one run size above the path.
        const TransformHandle caret = TransformAtPosition(nullptr, 0, false, true);
        ExtendBounds(min, max, TransformPoint(caret, FloatPoint{0.0f, 1.0f}));
    }
    bounds = FloatBounds{min.x, min.y, max.x, max.y};
    flags |= kBoundsValid;
}

// True only if the whole box lies in the rectangle, edges included. a must hold the smaller
// coordinates and b the larger, since they are not sorted here.
bool TextComp::NodesInRect(DevicePoint a, DevicePoint b, bool, ViewTransform* view) {
    if (!view) return false;
    if (!BoundsValid()) ComputeBounds();
    DevicePoint corners[4];
    DocBoxToDevice(*view, FloatPoint{bounds.minX, bounds.minY}, FloatPoint{bounds.maxX, bounds.maxY}, corners);
    std::int32_t x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
    // Taking the extremes over all four corners allows for a view that flips or turns the box.
    for (const DevicePoint& c : corners) {
        x0 = std::min(x0, c.x);
        x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y);
        y1 = std::max(y1, c.y);
    }
    return x0 >= a.x && y0 >= a.y && x1 <= b.x && y1 <= b.y;
}

std::uint32_t TextComp::HitTest(ViewTransform* view, std::int32_t x, std::int32_t y, std::uint32_t mode, PathHit*) {
    if (!view) return 0;
    if (!BoundsValid()) ComputeBounds();
    // Clamping keeps far points on their side: a plain cast would turn 40000 into -25536, while
    // this gives 32767.
    auto clamp16 = [](std::int32_t v) {
        return static_cast<std::int16_t>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v));
    };
    // The start marker is tried before the glyphs, so it wins where both lie under the point.
    if ((mode & 0x100) && master_) {
        if (PathComp* marker = seam::TextStartMarker()) {
            TransformHandle saved;
            saved.CopyFrom(marker->transform);
            marker->transform = TransformAtPosition(view, 0, false, false);
            // The marker is shared, so its cached bounds are dropped after its transform is
            // replaced and again after it is put back.
            marker->InvalidateBounds();
            const std::uint32_t hit = marker->HitTest(view, x, y, 1, nullptr);
            marker->transform = std::move(saved);
            marker->InvalidateBounds();
            if (hit) return 0x100;
        }
    }
    if (mode & 1) {
        const FloatPoint p = DeviceToDocument(*view, DevicePoint16{clamp16(x), clamp16(y)});
        // A point outside the text's box spares the test of every glyph.
        if (p.x < bounds.minX || p.x > bounds.maxX || p.y < bounds.minY || p.y > bounds.maxY) return 0;
        for (GraphComp* g = firstChild; g; g = g->next) {
            TemporaryPlacement placed(*g, transform);
            g->ComputeBounds();
            const std::uint32_t hit = g->HitTest(view, x, y, 1, nullptr);
            g->InvalidateBounds();
            if (hit) return 1;
        }
    }
    return 0;
}

// Works in two passes: the glyphs, unless kDrawNoFill is set, then the baselines if kDrawBaselines
// asks for them.
std::int32_t TextComp::DrawComp(ViewTransform* view, std::int32_t left, std::int32_t top, std::int32_t right,
                                std::int32_t bottom, std::uint32_t drawFlags, const DeviceRect* second,
                                std::int32_t resume) {
    if (!BoundsValid()) ComputeBounds();
    if (!(drawFlags & kDrawNoFill)) {
        const std::uint32_t glyphFlags = drawFlags & ~(kDrawBaselines | kDrawFlag16);
        std::int32_t i = 0;
        for (GraphComp* g = firstChild; g && !gDrawAbort; g = g->next, ++i) {
            std::uint32_t f = glyphFlags;
            if (!master_ && !(drawFlags & kDrawNoSmallText) && view) {
                const TextStyleRun* run = runs_.RunAt(i);
                const TransformMatrix m = transform.Numbers();
                const double size = run ? run->Size() : 0.0;
                // The length on the device of an upright vector of one run size. Size 10 with m21
                // = 0, m22 = 2 and a view scale of 0.5 gives 10 pixels, which is below 12 and so
                // small text; exactly 12 is not. A missing run counts as size 0.
                const double length = std::hypot(m.m21 * size, m.m22 * size) * view->xScale;
                if (length < kSmallTextPixels)
                    f |= kSmallText;
                else
                    f &= ~kSmallText;
            }
            // Built before the placement below, while g->transform is still the glyph's own; later
            // it would contain the text's transform as well.
            TransformHandle base;
            base.CopyFrom(g->transform);
            base.Concat(baseTransform_);
            g->SetBaseTransform(base);
            TemporaryPlacement placed(*g, transform);
            // Bounds cached without the text's transform would be wrong for this drawing, and
            // those cached during it would be wrong afterwards.
            g->InvalidateBounds();
            g->DrawComp(view, left, top, right, bottom, f, second, resume);
            g->InvalidateBounds();
        }
    }
    if ((drawFlags & kDrawBaselines) && view && seam::TextBeingEdited() != this && count_ > 0) {
        auto line = [&](FloatPoint a, FloatPoint b, const TransformHandle& frame) {
            const DevicePoint p = ObjectToDevice(*view, frame, a);
            const DevicePoint q = ObjectToDevice(*view, frame, b);
            xMoveTo(gCurrentPort.deviceContext, p.x, p.y, nullptr);
            xLineTo(gCurrentPort.deviceContext, q.x, q.y);
        };
        if (!master_) {
            std::int32_t lineStart = 0;
            // Runs one step past the last character to close the last line. A line end closes the
            // line before it and starts the next: in A, B, line end, C the stretches are 0 to 1
            // and 2 to 3. The test i > lineStart keeps a line end from closing an empty stretch.
            for (std::int32_t i = 0; i <= count_; ++i) {
                if (i < count_ && !(i > lineStart && IsLineEnd(Record(i).code))) continue;
                const GlyphPath* a = Glyph(lineStart);
                const GlyphPath* b = Glyph(i - 1);
                if (a && b) {
                    // The boxes are relative to each glyph's origin, so the record's x is added.
                    // Both ends take the y of the line's first character, which keeps the line
                    // level within the text.
                    const float y0 = Record(lineStart).y;
                    line(FloatPoint{Record(lineStart).x + a->box.minX, y0},
                         FloatPoint{Record(i - 1).x + b->box.maxX, y0}, transform);
                }
                lineStart = i;
            }
        } else {
            // On a path each glyph has its own direction, so each gets its own piece of baseline
            // in its own frame.
            for (GraphComp* g = firstChild; g; g = g->next) {
                const auto* glyph = static_cast<const GlyphPath*>(g);
                TransformHandle frame;
                frame.CopyFrom(g->transform);
                frame.Concat(transform);
                line(FloatPoint{glyph->box.minX, 0.0f}, FloatPoint{glyph->box.maxX, 0.0f}, frame);
            }
            if (PathComp* marker = seam::TextStartMarker()) {
                TransformHandle saved;
                saved.CopyFrom(marker->transform);
                marker->transform = TransformAtPosition(view, 0, false, false);
                marker->InvalidateBounds();
                marker->DrawComp(view, left, top, right, bottom, kDrawMarker, nullptr, -1);
                marker->transform = std::move(saved);
                marker->InvalidateBounds();
            }
        }
    }
    // Cleared here so that an abort of this drawing does not carry over to the next one.
    gDrawAbort = false;
    return -1;
}

void TextComp::SwapContents(GraphComp& other) {
    if (&other == this) return;
    GroupComp::SwapContents(other);
    // The cast is unchecked: other must be a TextComp. Records, count and capacity have to change
    // hands together, along with the glyphs.
    auto& text = static_cast<TextComp&>(other);
    std::swap(position, text.position);
    std::swap(pathOffset, text.pathOffset);
    std::swap(reserved, text.reserved);
    std::swap(layoutFlags, text.layoutFlags);
    std::swap(count_, text.count_);
    std::swap(master_, text.master_);
    std::swap(nextDependent_, text.nextDependent_);
    std::swap(runs_, text.runs_);
    std::swap(records_, text.records_);
    std::swap(capacity_, text.capacity_);
    std::swap(baseTransform_, text.baseTransform_);
}

std::unique_ptr<GraphComp> TextComp::Duplicate(double offset) const {
    return std::unique_ptr<GraphComp>(new TextComp(*this, offset));
}

// A text has no single path to offer; ConvertToGroup answers its outlines as a group.
std::unique_ptr<PathComp> TextComp::CvtPathComp() const { return nullptr; }

std::unique_ptr<GroupComp> TextComp::ConvertToGroup() const {
    GraphComp* first = nullptr;
    CompList paths(&first);
    for (GraphComp* g = firstChild; g; g = g->next) {
        const auto* glyph = static_cast<const GlyphPath*>(g);
        // The placeholders of spaces and line ends (point types 1 and 9 only).
        bool placeholder = true;
        // Stops at the first node of another type. A glyph without nodes counts as a placeholder
        // too and is left out.
        for (std::int32_t n = 0; n < glyph->NodeCount() && placeholder; ++n) {
            const std::uint8_t type = glyph->Nodes()[n].Type();
            placeholder = type == 1 || type == 9;
        }
        if (placeholder) continue;
        std::unique_ptr<PathComp> path = glyph->CvtPathComp();
        if (!path) continue;
        // Both transforms are written into the path for good, the glyph's before the text's,
        // because the group made below gets no transform.
        path->transform.CopyFrom(g->transform);
        path->transform.Concat(transform);
        paths.Append(path.release());
    }
    return std::make_unique<GroupComp>(first, &attr, nullptr, true);
}

// Treats the text's attributes as changes waiting for the glyphs: only those holding a real value
// are copied down, and then all are set back to values that mean nothing to push.
void TextComp::PushAttributesToChildren() {
    // Tests the sign bit, so a width of 0.0 is pushed while -1.0 and even -0.0 are not.
    const bool widthKept = std::signbit(attr.strokeWidth) == false;
    MapDefn* mapping = attr.StrokeMapping();
    const std::uint32_t fill = attr.FillColorRef();
    const std::uint32_t stroke = attr.StrokeColorRef();
    for (GraphComp* g = firstChild; g; g = g->next) {
        if (widthKept) g->attr.strokeWidth = attr.strokeWidth;
        if (attr.strokeAngle != kAngleUnset) g->attr.strokeAngle = attr.strokeAngle;
        if (mapping) g->attr.SetStroke(mapping->strokeDef);
        // Only values that fit in 24 bits are taken as a colour to push; anything larger leaves
        // the glyph's fill as it is.
        if (fill <= 0xFFFFFF) g->attr.CopyFill(attr);
        if (stroke <= 0xFFFFFF) g->attr.SetStrokeColor(attr.GetStrokeColor());
        g->InvalidateBounds();
    }
    // Has to wait until the loop is done, since every glyph reads these attributes.
    attr.SetStroke(nullptr);
    attr.strokeWidth = -1.0f;
    attr.strokeAngle = kAngleUnset;
    attr.SetFillKind(GraphAttr::kFillOther);
    attr.SetStrokeKind(GraphAttr::kStrokeOther);
}

void TextComp::AppendReadGlyph(const GraphAttr& header, const TransformHandle& glyphTransform) {
    TextStyleRun none;
    float pen = 0.0f, centre = 0.0f;
    GraphAttr attributes(header);
    // Code 32 yields just a placeholder outline, and pen and centre are discarded. Only the chain
    // grows: count_ and the records are not touched.
    auto* glyph = new GlyphPath(32, none, &pen, &attributes, &glyphTransform, &centre);
    glyph->Select(false);
    CompList(&firstChild).Append(glyph);
}

bool TextComp::FollowMaster(ViewTransform* view, int change) {
    FollowPath(view, change);
    return true;
}
