/*
 * Turns a walk over a drawing into a stream of token blocks and passes them to a filter library.
 * The exporter wraps the library's entry points; the sink receives the document, object and path
 * calls and builds the blocks. If the filter takes curves, paths become point lists directly;
 * otherwise the calls go to TGdiSink and shapes are written from the polygons given to
 * DrawPolygon, FillPolygon and StrokePolyline. Blocks pass through Post, which holds them back
 * while a radial gradient waits for its object's bounds. Capabilities must be read before the sink
 * gets its first call.
 */
#include "formats/filters/gtf_export.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/error_codes.h"
#include "core/failure_frames.h"

// ---- The exporter ----

RGTFExporter::RGTFExporter(std::uint32_t type, const RString& libraryPath, const std::uint8_t* identifier)
    : RGraphicFilter(type, libraryPath, identifier) {
    // The flag has to be set by the time Open runs, because Open passes the mode to FLTNew.
    AddModeFlags(kGTFModeExport);
}

void RGTFExporter::BindEntryPoints() {
    // The base class goes first because it loads the library; until then Resolve answers null for
    // any name.
    RGraphicFilter::BindEntryPoints();
    postToken_ = GTFEntry<FLTPostTokenProc>(Resolve("FLTPostToken"));
    endExport_ = GTFEntry<FLTEndTokenExportProc>(Resolve("FLTEndTokenExport"));
    beginExport_ = GTFEntry<FLTBeginTokenExportProc>(Resolve("FLTBeginTokenExport"));
}

void RGTFExporter::ReadCapabilities() {
    RaiseIfNull(reinterpret_cast<const void*>(GetInfo()));
    for (std::uint32_t index = 0; index < kGTFCapabilityCount; ++index) {
        // The library gets the address of a copy, so whatever it writes there cannot disturb the
        // loop. The instance passed here exists only after Open.
        std::uint32_t parameter = index;
        CheckFilterStatus(GetInfo()(Instance(), kGTFInfoCapability, &parameter, capabilities_[index]));
    }
}

std::uint32_t RGTFExporter::Capability(std::uint32_t index) const {
    if (index >= kGTFCapabilityCount) return 0;
    // The stored bytes are read lowest first, so 0x34 0x12 gives 0x1234. Of a capability wider
    // than four bytes the first four count, and an index out of range answers 0.
    const std::size_t size = std::min<std::size_t>(kGTFCapabilitySizes[index], 4);
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size; ++i) value |= std::uint32_t{capabilities_[index][i]} << (8 * i);
    return value;
}

void RGTFExporter::BeginExport(GTFExportRecord& record) {
    RaiseIfNull(reinterpret_cast<const void*>(beginExport_));
    CheckFilterStatus(beginExport_(Instance(), &record));
}

void RGTFExporter::PostToken(GTFTokenBlock& block) {
    RaiseIfNull(reinterpret_cast<const void*>(postToken_));
    CheckFilterStatus(postToken_(Instance(), block.Bytes()));
}

void RGTFExporter::EndExport() {
    RaiseIfNull(reinterpret_cast<const void*>(endExport_));
    CheckFilterStatus(endExport_(Instance()));
}

void RGTFExporter::PostBeginObject(std::uint32_t kind, std::uint32_t index) {
    GTFTokenBlock block(kGTFBeginObject);
    block.U32(kind).U32(index).U16(0);
    PostToken(block);
}

void RGTFExporter::PostEndObject() { PostCode(kGTFEndObject); }

void RGTFExporter::PostCode(std::uint16_t code) {
    GTFTokenBlock block(code);
    PostToken(block);
}

void RGTFExporter::PostWord(std::uint16_t code, std::uint16_t value) {
    GTFTokenBlock block(code);
    block.U16(value);
    PostToken(block);
}

void RGTFExporter::PostLong(std::uint16_t code, std::uint32_t value) {
    GTFTokenBlock block(code);
    block.U32(value);
    PostToken(block);
}

void RGTFExporter::PostText(std::uint16_t code, const char* text) {
    GTFTokenBlock block(code);
    block.Text(text, std::strlen(text));
    PostToken(block);
}

// ---- The sink ----

namespace {

// Values other than 1 and 2, negative ones included, are written as 0.
std::uint16_t LineCode(std::int16_t value) { return value == 1 || value == 2 ? static_cast<std::uint16_t>(value) : 0; }

bool Names(const RString& name) { return !name.IsEmpty(); }

// The 1-based place of the name in the list, 0 when it is not there.
std::uint32_t NumberOf(const std::vector<RString31>& names, const RString& name) {
    // The comparison is exact, case included. The place found here equals the number BeginGradient
    // or BeginPattern gave the definition; of two with the same name the first is used.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (std::strcmp(names[i].CStr(), name.CStr()) == 0) return static_cast<std::uint32_t>(i + 1);
    }
    return 0;
}

// Converts to 16.16 fixed point: 0.5 becomes 32768. The clamp comes before the scaling so that the
// largest result, 32767 * 65536 = 2147418112, still fits 32 bits. Infinities and NaN give 0, since
// llround has no defined result for them.
RFixed FixedOfFraction(double f) {
    if (!std::isfinite(f)) return RFixed(0);
    return RFixed(static_cast<std::int32_t>(std::llround(std::clamp(f, -32767.0, 32767.0) * 65536.0)));
}

// The first fraction sits at this offset and the second four bytes later; ReleaseHeld overwrites
// both.
constexpr std::size_t kPlacementOffset = 4;  // the payload of a 287 block

}  // namespace

RGTFExportSink::RGTFExportSink(std::unique_ptr<RGTFExporter> exporter, const RString& path)
    : exporter_(std::move(exporter)) {
    const std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(path.Length()), kGTFPathSize - 1);
    std::memcpy(record_.path, path.CStr(), length);
}

RGTFExportSink::~RGTFExportSink() = default;

bool RGTFExportSink::TakesCurves() const { return exporter_->HasCapability(kGTFCapCurves, kGTFCapCurvesMask); }
bool RGTFExportSink::TakesGradients() const {
    return exporter_->HasCapability(kGTFCapGradients, kGTFCapGradientsMask);
}
bool RGTFExportSink::TakesPatterns() const { return exporter_->HasCapability(kGTFCapPatterns, kGTFCapPatternsMask); }
bool RGTFExportSink::TakesCMYK() const { return exporter_->HasCapability(kGTFCapCMYK, kGTFCapCMYKMask); }
bool RGTFExportSink::AppliesTransforms() const {
    return exporter_->HasCapability(kGTFCapTransforms, kGTFCapTransformsMask);
}

std::int32_t RGTFExportSink::Supports(std::int32_t feature) {
    switch (feature) {
        case kSinkGradientFill: return TakesGradients();
        case kSinkPatternFill: return TakesPatterns();
        case 2: return TakesCurves();
        default: return 0;
    }
}

// The sink's own blocks all come through here, so while holding_ is set they queue in held_ and
// keep their order. A block sent straight to the exporter during that time would overtake them.
void RGTFExportSink::Post(GTFTokenBlock& block) {
    if (holding_) held_.push_back(std::move(block));
    else exporter_->PostToken(block);
}

void RGTFExportSink::PostBegin(std::uint32_t kind, std::uint32_t index) {
    GTFTokenBlock block(kGTFBeginObject);
    block.U32(kind).U32(index).U16(0);
    Post(block);
}

void RGTFExportSink::PostEnd() {
    GTFTokenBlock block(kGTFEndObject);
    Post(block);
}

void RGTFExportSink::PostWord(std::uint16_t code, std::uint16_t value) {
    GTFTokenBlock block(code);
    block.U16(value);
    Post(block);
}

void RGTFExportSink::PostLong(std::uint16_t code, std::uint32_t value) {
    GTFTokenBlock block(code);
    block.U32(value);
    Post(block);
}

void RGTFExportSink::PostColor(std::uint16_t code, const TColor& color) {
    GTFColorRecord record;
    // CMYK is written only if the colour is CMYK and the filter takes it; in the other cases the
    // colour is written as RGB.
    if (color.IsCMYK() && TakesCMYK()) {
        record.kind = kGTFColorCMYK;
        color.GetCMYK16(&record.components[0], &record.components[1], &record.components[2], &record.components[3]);
    } else {
        record.kind = kGTFColorRGB;
        color.GetRGB16(&record.components[0], &record.components[1], &record.components[2]);
    }
    GTFTokenBlock block(code);
    block.Color(record);
    Post(block);
}

void RGTFExportSink::OpenFrame() {
    // The frame is opened late, by the first object or shape, so gradient and pattern definitions
    // posted before it stay outside. Shapes of a pattern belong to the pattern's definition and
    // must not open it. EndDocument closes the frame only if frameOpen_ says it was opened.
    if (frameOpen_ || insidePattern_) return;
    PostBegin(kGTFKindFrame, 0);
    GTFTokenBlock block(kGTFBounds);
    block.Bounds(GTFBoundsRecord{bounds_.minH, Flip(bounds_.minV), bounds_.maxH, Flip(bounds_.maxV)});
    Post(block);
    frameOpen_ = true;
}

// Posts line attributes first and then exactly one kind of fill, tried in the order gradient,
// pattern, solid, none. A gradient or pattern the filter does not take is passed over, so the
// object falls back to the next kind its style has. The two flags let a caller draw the fill and
// the outline of one style as separate objects.
void RGTFExportSink::PostStyle(const TPaintStyle& style, bool strokeAllowed, bool fillAllowed) {
    // The width is posted even without a stroke; -1 then stands in the place of a real width.
    RFixed width(-1);
    if (strokeAllowed && style.hasStroke) {
        PostWord(kGTFLineJoin, LineCode(style.lineJoin));
        PostWord(kGTFLineCap, LineCode(style.lineCap));
        PostColor(kGTFLineColor, style.strokeColor);
        width = FixedMultiply(style.strokeWidth, Scale());
    }
    PostLong(kGTFLineWidth, static_cast<std::uint32_t>(width.value));
    if (fillAllowed && Names(style.gradient.name) && TakesGradients()) {
        const std::uint32_t number = NumberOf(gradients_, style.gradient.name);
        // The definition has to be in the stream before an object uses it; a name that
        // BeginGradient never received raises here.
        if (number == 0) RaiseError(kErrGeneral, 0);
        PostLong(kGTFFillDefinition, kGTFKindGradient);
        PostLong(kGTFUseFill, number);
        // A linear gradient's direction is known now; a radial one's centre
        // becomes fractions of the object's bounds once its points are in.
        HeldPlacement placement;
        placement.gradient = style.gradient;
        RFixed u, v;
        if (style.gradient.type == 2) {
            // The centre takes the same mapping as the path points, so ReleaseHeld can measure it
            // against their box. Until then the block carries zeros for both fractions.
            RFixedPoint centre;
            MapToDevice(RFixedPoint(style.gradient.originX, style.gradient.originY), centre);
            placement.gradient.originX = centre.x;
            placement.gradient.originY = centre.y;
        } else {
            // The direction is found by mapping the origin and a point one unit along the angle,
            // so rotation or mirroring in the mapping is taken in. The difference is brought to
            // length 1 and its y negated for the stream: a mapped step of (3, 4) has length 5 and
            // gives 0.6 and -0.8. A step that collapses to nothing gives (1, 0).
            const double angle = FixedToDouble(style.gradient.angle);
            RFixedPoint from, to;
            MapToDevice(RFixedPoint(style.gradient.originX, style.gradient.originY), from);
            MapToDevice(RFixedPoint(style.gradient.originX + FixedOfFraction(std::cos(angle)),
                                    style.gradient.originY + FixedOfFraction(std::sin(angle))),
                        to);
            const double dx = FixedToDouble(to.x) - FixedToDouble(from.x);
            const double dy = FixedToDouble(to.y) - FixedToDouble(from.y);
            const double length = std::hypot(dx, dy);
            u = FixedOfFraction(length > 0 ? dx / length : 1.0);
            v = FixedOfFraction(length > 0 ? -dy / length : 0.0);
        }
        GTFTokenBlock block(kGTFGradientPlacement);
        block.Fixed(u).Fixed(v).U16(0);
        if (style.gradient.type == 2) {
            // If an earlier radial fill is already holding blocks, its box goes on growing and
            // this placement shares it; only a fresh start resets the box.
            if (!holding_) {
                holding_ = true;
                widened_ = false;
            }
            // The index must be taken before Post, which appends the block at just this place
            // because holding_ is now set.
            placement.block = held_.size();
            placements_.push_back(placement);
        }
        Post(block);
        return;
    }
    if (fillAllowed && Names(style.pattern.name) && TakesPatterns()) {
        const std::uint32_t number = NumberOf(patterns_, style.pattern.name);
        // As with gradients, an object cannot use a pattern whose definition was not posted first.
        if (number == 0) RaiseError(kErrGeneral, 0);
        PostLong(kGTFFillDefinition, kGTFKindPattern);
        PostWord(kGTFFillKind, kGTFFillPattern);
        PostLong(kGTFPattern, number);
        return;
    }
    if (fillAllowed && style.hasFill) {
        PostWord(kGTFFillKind, kGTFFillSolid);
        PostColor(kGTFFillColor, style.fillColor);
    } else {
        PostWord(kGTFFillKind, kGTFFillNone);
    }
}

void RGTFExportSink::Widen(RFixedPoint device) {
    // Bounds matter only to held placements, so points are ignored at other times. The first point
    // after holding starts sets both corners; later ones stretch them. Control points are counted
    // too, so for a curve this is the box of its control polygon.
    if (!holding_) return;
    if (!widened_) {
        min_ = max_ = device;
        widened_ = true;
        return;
    }
    min_.x = std::min(min_.x, device.x), min_.y = std::min(min_.y, device.y);
    max_.x = std::max(max_.x, device.x), max_.y = std::max(max_.y, device.y);
}

void RGTFExportSink::ReleaseHeld() {
    if (!holding_) return;
    // Holding ends before anything is sent, and the box collected so far serves all waiting
    // placements.
    holding_ = false;
    const double w = widened_ ? FixedToDouble(max_.x) - FixedToDouble(min_.x) : 0;
    const double h = widened_ ? FixedToDouble(max_.y) - FixedToDouble(min_.y) : 0;
    for (const HeldPlacement& placement : placements_) {
        // The inverse of the import's origin = (u·w + x1, −(v·h + y1)) with
        // y1 the stream's minimum y, the drawing's maximum negated.
        const double cx = FixedToDouble(placement.gradient.originX), cy = FixedToDouble(placement.gradient.originY);
        // Example: with a box from (100, 50) to (300, 150) and a centre at (150, 125), u is 50 /
        // 200 = 0.25 and v is (150 - 125) / 100 = 0.25. A box without width or height gives 0
        // instead of a division by zero.
        const double u = w > 0 ? (cx - FixedToDouble(min_.x)) / w : 0;
        const double v = h > 0 ? (FixedToDouble(max_.y) - cy) / h : 0;
        held_[placement.block].PatchU32(kPlacementOffset, static_cast<std::uint32_t>(FixedOfFraction(u).value));
        held_[placement.block].PatchU32(kPlacementOffset + 4, static_cast<std::uint32_t>(FixedOfFraction(v).value));
    }
    placements_.clear();
    // The queue is emptied into a local first, so a block the filter refuses leaves nothing behind
    // in held_ to be sent again.
    std::vector<GTFTokenBlock> held = std::move(held_);
    held_.clear();
    for (GTFTokenBlock& block : held) exporter_->PostToken(block);
}

void RGTFExportSink::PostTransform(const TObjectAttr& attributes) {
    if (!AppliesTransforms()) return;  // the points went through it already
    const TTransform& t = attributes.transform;
    if (!t.hasTransform) return;
    GTFTransformRecord record;
    if (t.hasMatrix) {
        record.kind = 1;
        record.values[0] = t.r11, record.values[1] = t.r21, record.values[2] = t.r12, record.values[3] = t.r22;
        record.values[4] = t.translation.x, record.values[5] = Flip(t.translation.y);
    } else {
        record.kind = 2;
        record.values[0] = t.translation.x, record.values[1] = Flip(t.translation.y);
    }
    GTFTokenBlock block(kGTFTransform);
    block.Transform(record);
    Post(block);
}

void RGTFExportSink::MapToDevice(const RFixedPoint& point, RFixedPoint& out) {
    // The object's transform must take effect once: either the filter applies it from the block
    // PostTransform writes, or it is worked into the points here. This test and the one in
    // PostTransform have to agree.
    if (AppliesTransforms()) TOutputSink::MapToDevice(point, out);
    else TOutputSink::MapToDevice(CurrentTransform().Map(point), out);
}

void RGTFExportSink::BeginDocument(const TBoundsAttr& bounds) {
    // A second call before EndDocument does nothing. The export itself must begin before the first
    // block is posted.
    if (started_) return;
    exporter_->BeginExport(record_);
    started_ = true;
    // The stream opens with a begin token that carries version and code where others carry kind
    // and index. It counts as an open object and is closed by the last PostEnd of EndDocument.
    GTFTokenBlock header(kGTFBeginObject);
    header.U32(kGTFStreamVersion).U32(kGTFStreamCode).U16(0);
    Post(header);
    PostWord(kGTFSetting1, 0);
    PostWord(kGTFSetting2, 4);
    PostWord(kGTFSetting3, 2);
    PostWord(kGTFSetting4, 4);
    PostBegin(kGTFKindDocument, 0);
    GTFTokenBlock writer(kGTFWriter);
    writer.Text(kGTFWriterName, std::strlen(kGTFWriterName));
    Post(writer);
    GTFTokenBlock writer2(kGTFWriter2);
    writer2.Text(kGTFWriterName2, std::strlen(kGTFWriterName2));
    Post(writer2);
    bounds_ = bounds;
    frameOpen_ = insidePattern_ = false;
    if (TakesCurves()) TOutputSink::BeginDocument(bounds);
    else TGdiSink::BeginDocument(bounds);
}

void RGTFExportSink::BeginObject(const TObjectAttr& attributes) {
    const bool recording = IsRecording();
    if (!TakesCurves()) {
        TGdiSink::BeginObject(attributes);
        // Recording is tested before and after the base call, because that call can change the
        // state; in either case nothing is written. No style is posted in this branch, since
        // PostPolygon writes it for each polygon.
        if (recording || IsRecording()) return;
        OpenFrame();
        PostBegin(kGTFKindGroup, 0);
        PostTransform(attributes);
        return;
    }
    TOutputSink::BeginObject(attributes);
    if (recording || IsRecording()) return;
    OpenFrame();
    // In a compound path the object itself is the graphic and its subpaths add point lists to it.
    // Outside one it is a group, and MoveTo opens a graphic for each path.
    PostBegin(CompoundLevel() != 0 ? kGTFKindGraphic : kGTFKindGroup, 0);
    PostTransform(attributes);
    PostStyle(attributes.paintStyle, true, true);
}

void RGTFExportSink::AppendPoint(const RFixedPoint& point, std::uint16_t flags) {
    RFixedPoint device;
    MapToDevice(point, device);
    // The box is kept in device coordinates, as the gradient centre is; y is flipped only in the
    // point written to the stream.
    Widen(device);
    points_.push_back(GTFPointRecord{flags, device.x, Flip(device.y)});
}

void RGTFExportSink::MoveTo(const RFixedPoint& point, const TPaintStyle& style) {
    const bool recording = IsRecording();
    if (!TakesCurves()) {
        TGdiSink::MoveTo(point, style);
        if (!recording && !IsRecording()) OpenFrame();
        return;
    }
    TOutputSink::MoveTo(point, style);
    if (recording || IsRecording()) return;
    OpenFrame();
    points_.clear();
    // Starts a new path: the degree rises with the segments that follow and decides in EndPath
    // which token the points are written under.
    degree_ = 0;
    // Inside a compound path BeginObject has already opened the graphic, so only the style and the
    // points follow.
    if (CompoundLevel() == 0) PostBegin(kGTFKindGraphic, 0);
    PostStyle(style, true, true);
    AppendPoint(point, kGTFPointAnchor);
}

void RGTFExportSink::LineTo(const RFixedPoint& point) {
    if (!TakesCurves()) return TGdiSink::LineTo(point);
    // An empty points_ means that no MoveTo was written, for instance while recording, so the
    // segment is left out of the stream.
    if (!IsRecording() && !points_.empty()) {
        degree_ = std::max(degree_, 1);
        AppendPoint(point, kGTFPointAnchor);
    }
    TOutputSink::LineTo(point);
}

void RGTFExportSink::QuadTo(const RFixedPoint& control, const RFixedPoint& end) {
    if (!TakesCurves()) return TGdiSink::QuadTo(control, end);
    if (!IsRecording() && !points_.empty()) {
        degree_ = std::max(degree_, 2);
        AppendPoint(control, 0);
        AppendPoint(end, kGTFPointAnchor);
    }
    TOutputSink::QuadTo(control, end);
}

void RGTFExportSink::CurveTo(const RFixedPoint& control1, const RFixedPoint& control2, const RFixedPoint& end) {
    if (!TakesCurves()) return TGdiSink::CurveTo(control1, control2, end);
    if (!IsRecording() && !points_.empty()) {
        // Three is the highest degree, so no comparison is needed. The whole path is written under
        // this one degree; flags tell anchors from control points, which lets lines and curves
        // share a list.
        degree_ = 3;
        AppendPoint(control1, 0);
        AppendPoint(control2, 0);
        AppendPoint(end, kGTFPointAnchor);
    }
    TOutputSink::CurveTo(control1, control2, end);
}

namespace {

std::uint16_t CodeOfDegree(std::int32_t degree) {
    return degree <= 1 ? kGTFLines : degree == 2 ? kGTFQuadratics : kGTFCubics;
}

}  // namespace

void RGTFExportSink::PostPointLists(std::uint16_t code, std::vector<GTFPointRecord>& points, std::uint16_t endFlags) {
    if (points.empty()) return;
    // The end flag is added to the flags the last point already has. When the points are split
    // over several lists, only the final one carries it.
    points.back().flags = static_cast<std::uint16_t>(points.back().flags + endFlags);
    std::size_t start = 0;
    while (start < points.size()) {
        std::size_t end = points.size();  // one past the list's last point
        if (end - start > kGTFMaxListPoints) {
            // Cut after the last anchor that fits, so a segment's controls
            // stay with its end point.
            end = start + kGTFMaxListPoints;
            // Suppose the limit were 6 and the points anchor, control, control, anchor, control,
            // control, anchor. The search goes back from the sixth point to the fourth, so the
            // first list has four points and the second the remaining three. The list's first
            // point alone is not accepted as a cut; without another anchor the list ends at the
            // limit.
            for (std::size_t i = end; i > start + 1; --i) {
                if (points[i - 1].flags & kGTFPointAnchor) {
                    end = i;
                    break;
                }
            }
        }
        GTFTokenBlock block(code);
        block.U16(static_cast<std::uint16_t>(end - start));
        for (std::size_t i = start; i < end; ++i) block.Point(points[i]);
        Post(block);
        start = end;
    }
}

void RGTFExportSink::EndPath() {
    if (!TakesCurves()) return TGdiSink::EndPath();
    if (IsRecording() || points_.empty()) {
        TOutputSink::EndPath();
        return;
    }
    const bool compound = CompoundLevel() != 0;
    // A subpath of a compound gets its own end flag and leaves the graphic open for the next one,
    // which EndObject closes. A single path ends its graphic here, and with its points complete
    // the held blocks can go.
    PostPointLists(CodeOfDegree(degree_), points_, compound ? kGTFPointLastInCompound : kGTFPointLast);
    points_.clear();
    if (!compound) {
        PostEnd();
        ReleaseHeld();
    }
    TOutputSink::EndPath();
}

void RGTFExportSink::EndObject() {
    const bool recording = IsRecording();
    // While recording, or with no object open, there is no begin token to match, so the base class
    // alone is told.
    if (recording || ObjectDepth() == 0) {
        if (TakesCurves()) TOutputSink::EndObject();
        else TGdiSink::EndObject();
        return;
    }
    if (!TakesCurves()) {
        // The base class ends the object first, so polygons it may still draw land inside the
        // group before its end token.
        TGdiSink::EndObject();
        PostEnd();
        if (CompoundLevel() == 0) ReleaseHeld();
        return;
    }
    if (CurrentObject().mode == kObjectCompoundPath && CompoundLevel() == 1) {
        // The outermost compound path is finished by an extra list of one zero point that carries
        // only the compound's end flag. It must come before the end token.
        std::vector<GTFPointRecord> closing{GTFPointRecord{0, RFixed(0), RFixed(0)}};
        PostPointLists(CodeOfDegree(degree_), closing, kGTFPointLastInCompound);
    }
    PostEnd();
    TOutputSink::EndObject();
    // The level is read after the base call has left the object, so blocks held for a compound
    // path go out when the outermost one ends.
    if (CompoundLevel() == 0) ReleaseHeld();
}

void RGTFExportSink::EndDocument() {
    if (!started_) return;
    // Shapes the base class still draws at this point must come before the end tokens below.
    if (!TakesCurves()) TGdiSink::EndDocument();
    ReleaseHeld();
    // Objects close from the inside out: the frame if one was opened, then the document, then the
    // stream header's object.
    if (frameOpen_) PostEnd();
    PostEnd();
    PostEnd();
    GTFTokenBlock end(kGTFEndOfStream);
    Post(end);
    started_ = false;
    frameOpen_ = false;
    exporter_->EndExport();
}

void RGTFExportSink::BeginGradient(const TGradient& gradient) {
    if (!TakesGradients()) return TGdiSink::BeginGradient(gradient);
    RString31 name;
    name.Append(gradient.name);
    gradients_.push_back(name);
    // The number is the name's 1-based place in gradients_, which PostStyle finds again through
    // NumberOf. The name therefore has to be appended before the size is read.
    PostBegin(kGTFKindGradient, static_cast<std::uint32_t>(gradients_.size()));
    if (gradient.type == 1) PostWord(kGTFFillKind, kGTFFillLinear);
    else if (gradient.type == 2) PostWord(kGTFFillKind, kGTFFillRadial);
    GTFTokenBlock block(kGTFName);
    block.Text(name.CStr(), static_cast<std::size_t>(name.Length()));
    Post(block);
    // A list in stops_ marks the gradient as open: AddGradientStop drops stops without one, and
    // EndGradient takes it away.
    stops_ = std::make_unique<std::vector<TGradientStop>>();
}

void RGTFExportSink::AddGradientStop(const TGradientStop& stop) {
    if (!TakesGradients()) return TGdiSink::AddGradientStop(stop);
    if (stops_) stops_->push_back(stop);
}

void RGTFExportSink::EndGradient() {
    if (!TakesGradients()) return TGdiSink::EndGradient();
    if (!stops_) return;  // no gradient open: nothing of its to close
    const std::unique_ptr<std::vector<TGradientStop>> stops = std::move(stops_);
    // The ramp is written as segments between neighbouring stops, one fewer than the stops, each
    // with both end colours and its length. Below two stops there is no segment, and the gradient
    // closes without a ramp. The loop has the same limit of 65535 as the count, so the two agree.
    if (stops->size() >= 2) {
        GTFTokenBlock block(kGTFGradientRamp);
        block.U16(static_cast<std::uint16_t>(std::min<std::size_t>(stops->size() - 1, 0xFFFF)));
        for (std::size_t i = 0; i + 1 < stops->size() && i < 0xFFFF; ++i) {
            const TGradientStop& a = (*stops)[i];
            const TGradientStop& b = (*stops)[i + 1];
            GTFColorRecord colours[2];
            for (int k = 0; k < 2; ++k) {
                const TColor& color = (k == 0 ? a : b).color;
                if (color.IsCMYK() && TakesCMYK()) {
                    colours[k].kind = kGTFColorCMYK;
                    color.GetCMYK16(&colours[k].components[0], &colours[k].components[1], &colours[k].components[2],
                                    &colours[k].components[3]);
                } else {
                    color.GetRGB16(&colours[k].components[0], &colours[k].components[1], &colours[k].components[2]);
                }
            }
            // The ramp positions are percents; the span a fraction of 65535.
            const double span = (FixedToDouble(b.rampPosition) - FixedToDouble(a.rampPosition)) / 100.0 * 65535.0;
            block.Color(colours[0]).Color(colours[1]);
            // Stops at 0, 25 and 100 percent give spans of 16384 and 49151. Where a stop lies
            // before its predecessor the negative span becomes 0.
            block.U16(static_cast<std::uint16_t>(std::clamp(std::llround(span), 0LL, 65535LL)));
        }
        Post(block);
    }
    PostEnd();
}

void RGTFExportSink::BeginPattern(const TPatternRef& pattern) {
    if (!TakesPatterns()) return TGdiSink::BeginPattern(pattern);
    RString31 name;
    name.Append(pattern.name);
    patterns_.push_back(name);
    PostBegin(kGTFKindPattern, static_cast<std::uint32_t>(patterns_.size()));
    PostWord(kGTFFillKind, kGTFFillPattern);
    GTFTokenBlock block(kGTFName);
    block.Text(name.CStr(), static_cast<std::size_t>(name.Length()));
    Post(block);
    PostLong(kGTFPattern, static_cast<std::uint32_t>(-2));
    // From here on shapes go into the pattern's definition, because OpenFrame does nothing until
    // EndPattern clears the flag.
    insidePattern_ = true;
}

void RGTFExportSink::EndPattern() {
    if (!TakesPatterns()) return TGdiSink::EndPattern();
    if (!insidePattern_) return;
    PostEnd();
    insidePattern_ = false;
}

void RGTFExportSink::PostPolygon(const GdiPolygon& polygon, bool closed, bool strokeAllowed, bool fillAllowed) {
    if (polygon.empty()) return;
    OpenFrame();
    PostBegin(kGTFKindGraphic, 0);
    PostStyle(PathStyle(), strokeAllowed, fillAllowed);
    std::vector<GTFPointRecord> points;
    points.reserve(polygon.size());
    for (const RFixedPoint& p : polygon) {
        // The polygon's points are used as device coordinates without mapping them again; only y
        // is flipped for the stream.
        Widen(p);
        points.push_back(GTFPointRecord{kGTFPointAnchor, p.x, Flip(p.y)});
    }
    // The points carry the anchor flag already and PostPointLists adds to it, so the anchor's
    // value is taken off first. The last point then ends up with exactly the closed or open
    // polygon flag.
    PostPointLists(kGTFLines, points,
                   static_cast<std::uint16_t>((closed ? kGTFPolygonClosed : kGTFPolygonOpen) - kGTFPointAnchor));
    PostEnd();
    ReleaseHeld();
}

void RGTFExportSink::DrawPolygon(const GdiPolygon& polygon) {
    if (polygon.empty()) return;
    // Equal first and last points mean a closed outline, which can carry fill and stroke in one
    // object. A style that paints nothing writes no object at all.
    if (polygon.front() == polygon.back()) {
        const TPaintStyle& style = PathStyle();
        if (!style.hasFill && !style.hasStroke && !Names(style.gradient.name) && !Names(style.pattern.name)) return;
        PostPolygon(polygon, true, true, true);
    } else {
        // An open outline is split in two: a closed polygon with the fill alone, then an open one
        // with the stroke alone, so the side that closes the fill gets no line. The stroke comes
        // second and lies on top.
        FillPolygon(polygon);
        StrokePolyline(polygon);
    }
}

void RGTFExportSink::FillPolygon(const GdiPolygon& polygon) {
    const TPaintStyle& style = PathStyle();
    if (style.hasFill || Names(style.gradient.name) || Names(style.pattern.name)) PostPolygon(polygon, true, false, true);
}

void RGTFExportSink::StrokePolyline(const GdiPolygon& polygon) {
    if (PathStyle().hasStroke) PostPolygon(polygon, false, true, false);
}
