/*
 * Holds a pattern definition, a box of art repeated as tiles, and draws one tile into an image
 * bitmap and a mask bitmap that are reused while the view's scale and angle, the object's
 * transform and the colours stay the same. ComputeOverhang counts how many neighbouring tiles the
 * art reaches into. PrepareTile asks CacheValid first; otherwise it measures the tile in device
 * pixels, widens those counts for pixel rounding and has DrawTileCopies draw the art into each
 * bitmap. The counts must therefore be up to date before PrepareTile runs. The functions at the
 * end compare paths, definitions and rectangles.
 */
#include "drawing/model/pat_def.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <utility>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/memory_manager.h"
#include "core/memory_stream.h"
#include "drawing/geom/fuzzy_zero.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/geom/view_transform.h"
#include "drawing/model/comp_list.h"
#include "drawing/model/draw_comp.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/pattern_fill.h"
#include "render/port.h"
#include "render/port_bits.h"
#include "render/raster.h"
#include "render/xbmp.h"

namespace {

// Pattern fills exist once pattern definitions do: the tiling is installed
// with them, from program start.
[[maybe_unused]] const bool gPatternFillInstalled = [] {
    gPatternFillSlot = PatternTileFill;
    return true;
}();

// A count of whole tiles from a reach beyond the box, capped.
std::uint16_t TileCount(double reach, double size) {
    // A reach of 1.5 tiles gives trunc(1.5) + 1 = 2, and an exact 2.0 gives 3, one tile more than
    // needed. The negated test below also sends NaN to the cap.
    const double n = std::trunc(reach / size) + 1.0;
    if (!(n < PatDef::kMaxOverhang)) return PatDef::kMaxOverhang;
    return static_cast<std::uint16_t>(std::max(n, 0.0));
}

// The repetition count grown by the reach of the pixel-rounded tile.
std::int32_t GrownCount(std::int32_t count, double reach, double size) {
    // With a count of 1 and a reach of a quarter tile this is trunc(1 + 0.25 + 1) = 2. The cap
    // lies two above that of TileCount, so a capped count can still grow.
    const double n = std::trunc(count + reach / size + 1.0);
    if (!(n < PatDef::kMaxOverhang + 2)) return PatDef::kMaxOverhang + 2;
    return static_cast<std::int32_t>(std::max(n, 0.0));
}

void DestroyTilePort(std::unique_ptr<xPort>& record) {
    if (!record) return;
    if (record->bmp) {
        // destroyport works on the current port, so the record has to be pushed before its bitmap
        // can be destroyed.
        PushPort(*record);
        destroyport();
    }
    record.reset();
}

bool SameColour(const PaintColor& a, const PaintColor& b) {
    if (a.kind != b.kind) return false;
    if (a.kind >= PaintColor::kFirstNamed) return a.tint == b.tint;
    return a.value == b.value;
}

// The cache key stores the four colours in this order and CacheValid compares them index by index,
// so both sides must come from here.
void ColoursOf(const ColorAdjustment& c, PaintColor out[4]) {
    out[0] = c.background;
    out[1] = c.prim1;
    out[2] = c.prim2;
    out[3] = c.prim3;
}

std::string WrittenText(GraphComp& component) {
    RMemoryStream stream;
    component.Write(stream);
    return stream.Text();
}

// Art read again refers to paint definitions of the same names that are
// other objects (the document's own copies), so art compares by its text
// form, which names them, and which describes groups and texts whole.
bool SameArtComponent(GraphComp& a, GraphComp& b) { return WrittenText(a) == WrittenText(b); }

// The mask brush paints the palette index of black, which is not 0 on every
// palette; the blit through a mask copies where it holds 0. Whatever was
// drawn becomes 0, the rest stays 0xFF.
void SettleMask(xBmp& mask) {
    for (std::int32_t y = 0; y < mask.height; ++y) {
        std::uint8_t* p = mask.PixelAddress(0, y);
        for (std::int32_t x = 0; x < mask.width; ++x) p[x] = p[x] == 0xFF ? 0xFF : 0;
    }
    // The pixels were rewritten directly, so what the bitmap had noted about them no longer holds.
    mask.known.Forget();
}

}  // namespace

PatDef::PatDef(float ax, float ay, float bx, float by, GraphComp* artChain, const GraphAttr* attributes,
               const TransformHandle* t, const char* name)
    : StrkDefComp(ax, ay, bx, by, artChain, attributes, t) {
    // Set after the base constructor has run, so that the pattern's type code is the one that
    // stays. ComputeOverhang also needs the box, art and transform the base was given.
    attr.typeCode = comptype::kPatternDef;
    ComputeOverhang();
    // A name that cannot be copied leaves the definition unnamed.
    RGuarded([&] { SetName(name); }, [](RFailureFrame&) {});
}

// Computes no overhang here; Read does that once the box and the art have been read.
PatDef::PatDef(const GraphAttr& header) : StrkDefComp(header) { attr.typeCode = comptype::kPatternDef; }

// The tile bitmaps and their key are not copied: the copy starts without a tile, and its first
// PrepareTile builds one.
PatDef::PatDef(const PatDef& other)
    : StrkDefComp(other),
      overhangMaxX(other.overhangMaxX),
      overhangMinX(other.overhangMinX),
      overhangMinY(other.overhangMinY),
      overhangMaxY(other.overhangMaxY) {
    attr.typeCode = comptype::kPatternDef;
}

PatDef::~PatDef() { DropTile(); }

std::unique_ptr<NamedDef> PatDef::Clone() const { return CloneShared(*this); }

// Compares by address, so a definition of the same name in another document does not count as
// used. The kind is tested first because the pattern pointer counts for pattern fills alone.
bool PatDef::IsUsedBy(const GraphComp& component) const {
    return component.attr.FillKind() == GraphAttr::kFillPattern && component.attr.fill.pattern == this;
}

void PatDef::SwapContents(GraphComp& other) {
    if (&other == this) return;
    // The caller must pass another PatDef; the cast does not check it.
    auto& definition = static_cast<PatDef&>(other);
    SwapFields(definition);
    SwapBasePartsLeftBySwapFields(definition);
    std::swap(tileBuilds, definition.tileBuilds);
}

std::unique_ptr<GraphComp> PatDef::Duplicate(double offset) const {
    auto copy = std::make_unique<PatDef>(*this);
    if (!IsFuzzyZero(offset, gFuzzy3e9))
        copy->transform.Translate(static_cast<float>(offset), static_cast<float>(offset));
    return copy;
}

RStream& PatDef::Write(RStream& stream) { return StrkDefComp::Write(stream); }

RStream& PatDef::Read(RStream& stream) {
    StrkDefComp::Read(stream);
    attr.typeCode = comptype::kPatternDef;
    // A tile drawn from the former art must not outlive it, and CacheValid would not notice the
    // change, since its key holds nothing about the art or the box.
    DropTile();
    ComputeOverhang();
    return stream;
}

// Besides refusing boxes too thin to repeat, this protects the divisions by width and height in
// ComputeOverhang and PrepareTile, which both ask it first.
bool PatDef::CanTile() const {
    // Written so that NaN corners cannot tile either.
    return std::fabs(x1 - x0) >= kMinBoxSize && std::fabs(y1 - y0) >= kMinBoxSize;
}

void PatDef::ComputeOverhang() {
    GroupComp* art = Art();
    // Without art the counts stay as they were; with art but a box that cannot tile they become 0.
    if (!art) return;
    overhangMaxX = overhangMinX = overhangMinY = overhangMaxY = 0;
    if (!CanTile()) return;
    if (!art->BoundsValid()) art->ComputeBounds();
    const FloatBounds& b = art->bounds;
    TransformHandle inverse;
    // The art's bounds lie outside the definition's own frame, so the inverse brings them back to
    // where x0..x1 and y0..y1 are measured.
    inverse.CopyFrom(transform).Invert();
    const FloatPoint corners[4] = {{b.minX, b.minY}, {b.minX, b.maxY}, {b.maxX, b.maxY}, {b.maxX, b.minY}};
    // TransformPoint makes the inverse the current transform, which ApplyCurrentTransform uses for
    // the other corners, so this call must come first. All four corners are needed because a
    // rotation can make any of them the extreme one.
    FloatPoint min = TransformPoint(inverse, corners[0]), max = min;
    for (int i = 1; i < 4; ++i) {
        const FloatPoint p = ApplyCurrentTransform(corners[i]);
        min = FloatPoint{std::min(min.x, p.x), std::min(min.y, p.y)};
        max = FloatPoint{std::max(max.x, p.x), std::max(max.y, p.y)};
    }
    const double w = static_cast<double>(x1) - x0, h = static_cast<double>(y1) - y0;
    // For a box from 0 to 10 and art reaching to 25, the reach is 15 and the count trunc(1.5) + 1
    // = 2: the art enters two tiles beyond its own.
    if (max.x > x1) overhangMaxX = TileCount(static_cast<double>(max.x) - x1, w);
    if (max.y > y1) overhangMaxY = TileCount(static_cast<double>(max.y) - y1, h);
    if (min.x < x0) overhangMinX = TileCount(static_cast<double>(x0) - min.x, w);
    if (min.y < y0) overhangMinY = TileCount(static_cast<double>(y0) - min.y, h);
}

const xBmp* PatDef::TileImageBitmap() const { return tileImage_ ? tileImage_->bmp : nullptr; }
const xBmp* PatDef::TileMaskBitmap() const { return tileMask_ ? tileMask_->bmp : nullptr; }

void PatDef::DropTile() {
    DestroyTilePort(tileImage_);
    DestroyTilePort(tileMask_);
}

bool PatDef::CacheValid(const ViewTransform& view, const TransformHandle& objectTransform,
                        const ColorAdjustment* colours) const {
    const xBmp* image = TileImageBitmap();
    if (!image || !image->HasPixels()) return false;
    // Depth matters only when drawing into a bitmap; on another kind of port the tile is accepted
    // at the depth it has.
    if ((gCurrentPort.kind & xBmpPORT) && gCurrentPort.bmp && gCurrentPort.bmp->bytesPerPixel != image->bytesPerPixel)
        return false;
    // PrepareTile stores its key before drawing, so after a failed build the key may match; the
    // missing bitmap is what forces a new attempt.
    const xBmp* mask = TileMaskBitmap();
    if (!mask || !mask->HasPixels()) return false;
    // The view's origin is not compared, because PrepareTile draws the tile with an origin of its
    // own and scrolling leaves it usable.
    if (!IsFuzzyZero(key_.xScale - view.xScale, gFuzzy3e9) || !IsFuzzyZero(key_.yScale - view.yScale, gFuzzy3e9))
        return false;
    if (key_.angle != view.angle) return false;
    // Equals answers false for exactly one identity only.
    if (!(key_.transform.IsIdentity() && objectTransform.IsIdentity()) && !key_.transform.Equals(objectTransform))
        return false;
    if (key_.coloursGiven != (colours != nullptr)) return false;
    if (colours) {
        PaintColor now[4];
        ColoursOf(*colours, now);
        for (int i = 0; i < 4; ++i)
            if (!SameColour(now[i], key_.colours[i])) return false;
    }
    return true;
}

void PatDef::DrawTileCopies(ViewTransform& view, const TransformHandle& h, FloatPoint e1, FloatPoint e2,
                            FloatPoint o, std::int32_t right, std::int32_t left, std::int32_t up, std::int32_t down,
                            std::uint32_t drawFlags, ColorAdjustment* colours) {
    GroupComp* art = Art();
    if (!art) return;
    CompIter leaves;
    // A copy at i = -1 lies one tile to the left, and its art sticking out on the right falls into
    // this tile. That is why the right and up counts run on the negative side. Copies drawn later
    // cover earlier ones where they overlap.
    for (std::int32_t j = -up; j <= down; ++j) {
        for (std::int32_t i = -right; i <= left; ++i) {
            // Taking away o brings the box corner (x0, y0) to the coordinate origin, where
            // PrepareTile expects it when it sets the view's origin.
            const float dx = static_cast<float>(i) * e1.x + static_cast<float>(j) * e2.x - o.x;
            const float dy = static_cast<float>(i) * e1.y + static_cast<float>(j) * e2.y - o.y;
            for (GraphComp* c = leaves.First(art->firstChild, walk::kEnterGroups); c; c = leaves.Next()) {
                // The art itself is drawn, not a copy, so its transform is only lent for this
                // pass. Each pass starts again from the component's own transform, and the shifts
                // do not add up.
                const TransformLoan loan(*c);
                c->transform.CopyFrom(loan.Own()).Concat(h).Translate(dx, dy);
                c->InvalidateBounds();
                GraphAttr::ColourSave spare;
                if (colours) c->attr.SetColours(colours, spare);
                // Declared after the loan and therefore destroyed before it: the colours are put
                // back first, then the transform.
                struct RestoreColours {
                    GraphComp& c;
                    GraphAttr::ColourSave& spare;
                    bool on;
                    ~RestoreColours() {
                        if (on) c.attr.RestoreColours(spare);
                    }
                } restoreColours{*c, spare, colours != nullptr};
                c->DrawComp(&view, 0, 0, tileWidth, tileHeight, drawFlags, nullptr, -1);
            }
        }
    }
}

// Answers true only when image and mask are both ready for this view, transform and colours; after
// false there is no complete tile to use.
bool PatDef::PrepareTile(ViewTransform& view, const TransformHandle& objectTransform, const ColorAdjustment* colours) {
    if (CacheValid(view, objectTransform, colours)) return true;

    key_.xScale = view.xScale;
    key_.yScale = view.yScale;
    key_.angle = view.angle;
    key_.transform.CopyFrom(objectTransform);
    key_.coloursGiven = colours != nullptr;
    if (colours) ColoursOf(*colours, key_.colours);
    // Dropped before the checks below, so that an early false cannot leave an old tile beside the
    // new key.
    DropTile();
    if (!CanTile() || !(view.xScale > 0.0) || !(view.yScale > 0.0)) return false;

    TransformHandle h;
    // Box coordinates go through the definition's transform first and the object's second; the
    // order of the two matters.
    h.CopyFrom(transform).Concat(objectTransform);
    const float savedX = view.originX, savedY = view.originY;
    // The view belongs to the caller, so its origin is put back on each way out, the early returns
    // included.
    struct RestoreOrigin {
        ViewTransform& view;
        float x, y;
        ~RestoreOrigin() {
            view.originX = x;
            view.originY = y;
        }
    } restoreOrigin{view, savedX, savedY};
    // With the origin at 0 the measured size and offsets do not depend on where the view is
    // scrolled, which the cache key relies on.
    view.originX = 0.0f;
    view.originY = 0.0f;

    const FloatPoint box[4] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
    DevicePoint d[4];
    d[0] = ObjectToDevice(view, h, box[0]);
    for (int i = 1; i < 4; ++i) d[i] = CurrentToDevice(box[i]);
    std::int32_t minX = d[0].x, minY = d[0].y, maxX = d[0].x, maxY = d[0].y;
    for (const DevicePoint& p : d) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    // Both end pixels count: corners from -3 to 12 give 12 + 3 + 1 = 16 pixels. The 64-bit type
    // keeps the difference of two extreme coordinates from overflowing before the limit is tested.
    const std::int64_t tw = std::max<std::int64_t>(static_cast<std::int64_t>(maxX) - minX + 1, 1);
    const std::int64_t th = std::max<std::int64_t>(static_cast<std::int64_t>(maxY) - minY + 1, 1);
    if (tw > kMaxTilePixels || th > kMaxTilePixels) return false;
    tileWidth = static_cast<std::int32_t>(tw);
    tileHeight = static_cast<std::int32_t>(th);
    // The distance from the box corner (x0, y0) to the tile's left edge, 0 or less: a corner at 5
    // with minX -3 gives -8.
    tileOffsetX = minX - d[0].x;
    tileOffsetY = minY - d[0].y;

    // o is the transformed box corner, and e1 and e2 are the steps from one tile to the next along
    // the box's two sides; under a rotation or skew each has an x and a y part.
    const FloatPoint o = TransformPoint(h, box[0]);
    const FloatPoint ex = ApplyCurrentTransform(FloatPoint{x1, y0});
    const FloatPoint ey = ApplyCurrentTransform(FloatPoint{x0, y1});
    const FloatPoint e1{ex.x - o.x, ex.y - o.y}, e2{ey.x - o.x, ey.y - o.y};

    // How far the pixel-rounded tile reaches beyond the box, in its frame.
    const auto clamp16 = [](std::int32_t v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); };
    const DevicePoint16 td[4] = {{clamp16(minX), clamp16(minY)},
                                 {clamp16(minX), clamp16(minY + tileHeight)},
                                 {clamp16(minX + tileWidth), clamp16(minY + tileHeight)},
                                 {clamp16(minX + tileWidth), clamp16(minY)}};
    // Has to run while the view's origin is still 0, as the device corners were measured with it;
    // the origin changes further down.
    FloatPoint m = DeviceToObject(view, h, td[0]);
    FloatPoint mMin = m, mMax = m;
    for (int i = 1; i < 4; ++i) {
        m = DeviceToCurrent(td[i]);
        mMin = FloatPoint{std::min(mMin.x, m.x), std::min(mMin.y, m.y)};
        mMax = FloatPoint{std::max(mMax.x, m.x), std::max(mMax.y, m.y)};
    }
    const double w = static_cast<double>(x1) - x0, hh = static_cast<double>(y1) - y0;
    // The sides cross over: art sticking out at the maximum side needs copies on the negative
    // side. Likewise a pixel tile reaching past x0 shows more of the left neighbour, so right
    // grows there, from 1 to 2 for a quarter of a tile.
    std::int32_t right = overhangMaxX, left = overhangMinX, up = overhangMaxY, down = overhangMinY;
    if (x0 > mMin.x) right = GrownCount(right, static_cast<double>(x0) - mMin.x, w);
    if (x1 < mMax.x) left = GrownCount(left, static_cast<double>(mMax.x) - x1, w);
    if (y0 > mMin.y) up = GrownCount(up, static_cast<double>(y0) - mMin.y, hh);
    if (y1 < mMax.y) down = GrownCount(down, static_cast<double>(mMax.y) - y1, hh);

    // Places the tile's top left pixel at device 0, 0. With an offset of -8 and a scale of 2 the
    // origin becomes -4, so the box corner lands 8 pixels inside the tile; y takes the opposite
    // sign.
    view.originX = static_cast<float>(tileOffsetX / view.xScale);
    view.originY = static_cast<float>(-tileOffsetY / view.yScale);

    // Read before a tile port is pushed, since gCurrentPort is then the tile's own. CacheValid
    // later compares this depth with that of the port drawn to.
    const std::int32_t depth =
        (gCurrentPort.kind & xBmpPORT) && gCurrentPort.bmp ? gCurrentPort.bmp->bytesPerPixel : 0;
    // DrawTileCopies takes the colours by a pointer that is not const, so it gets a copy and the
    // caller's stay unchanged.
    ColorAdjustment keyColours;
    if (colours) keyColours = *colours;
    ++tileBuilds;

    // Each bitmap is drawn on its own port; a raise while drawing destroys
    // it with the stacks as they were.
    const auto drawBitmap = [&](std::unique_ptr<xPort>& slot, bool mask) -> bool {
        slot.reset(new (std::nothrow) xPort{});
        if (!slot) return false;
        *slot = xPort{};
        // The depth before the push is the way to tell whether a port was pushed; without one,
        // destroyport or PopPort would hit the caller's port.
        const int before = gPortStack.depth;
        if (mask)
            PushMaskPort(tileWidth, tileHeight);
        else
            PushBitmapPort(tileWidth, tileHeight, depth);
        // A full port stack pushes nothing.
        if (gPortStack.depth == before) {
            slot.reset();
            return false;
        }
        // The port was pushed even though its bitmap has no pixels, so it must be destroyed to
        // keep the stack level.
        if (!gCurrentPort.bmp || !gCurrentPort.bmp->HasPixels()) {
            destroyport();
            slot.reset();
            return false;
        }
        RGuarded(
            [&] {
                if (!mask) FillRectWithRop(RECT{0, 0, tileWidth, tileHeight}, 0);
                // The mask records only where something is drawn, so colour adjustments are left
                // out of it.
                DrawTileCopies(view, h, e1, e2, o, right, left, up, down, mask ? drawflag::kMask : 0,
                               mask || !colours ? nullptr : &keyColours);
            },
            [&](RFailureFrame& frame) {
                destroyport();
                slot.reset();
                RaiseError(frame.error, frame.message);
            });
        // The mask is reached through the current port, so this has to happen before PopPort takes
        // it away.
        if (mask) SettleMask(*gCurrentPort.bmp);
        *slot = PopPort();
        return true;
    };
    if (!drawBitmap(tileImage_, false)) return false;
    // If the mask fails the image stays, but CacheValid asks for both, and the next call builds
    // both again.
    if (!drawBitmap(tileMask_, true)) return false;
    return true;
}

// The bitmaps, their size and offsets and the key they were drawn for must change hands together,
// or CacheValid would accept a tile drawn for the other definition. A new cached field belongs
// here too.
void PatDef::SwapFields(PatDef& other) {
    if (&other == this) return;
    StrkDefComp::SwapFields(other);
    std::swap(overhangMaxX, other.overhangMaxX);
    std::swap(overhangMinX, other.overhangMinX);
    std::swap(overhangMinY, other.overhangMinY);
    std::swap(overhangMaxY, other.overhangMaxY);
    std::swap(tileImage_, other.tileImage_);
    std::swap(tileMask_, other.tileMask_);
    std::swap(tileWidth, other.tileWidth);
    std::swap(tileHeight, other.tileHeight);
    std::swap(tileOffsetX, other.tileOffsetX);
    std::swap(tileOffsetY, other.tileOffsetY);
    std::swap(key_.xScale, other.key_.xScale);
    std::swap(key_.yScale, other.key_.yScale);
    std::swap(key_.angle, other.key_.angle);
    std::swap(key_.transform, other.key_.transform);
    std::swap(key_.coloursGiven, other.key_.coloursGiven);
    std::swap(key_.colours, other.key_.colours);
}

bool SamePathGeometry(const PathComp& a, const PathComp& b) {
    // Equal node counts are needed before the loop, which reads both arrays by the same index.
    if (a.NodeCount() != b.NodeCount() || a.SegmentCount() != b.SegmentCount()) return false;
    if (!a.attr.Equals(b.attr)) return false;
    if (!(a.transform.IsIdentity() && b.transform.IsIdentity()) && !a.transform.Equals(b.transform)) return false;
    const PathPoint* p = a.Nodes();
    const PathPoint* q = b.Nodes();
    for (std::int32_t i = 0; i < a.NodeCount(); ++i) {
        // Coordinates may differ by rounding, within the fuzzy limit, while the flags must match
        // exactly.
        if (!IsFuzzyZero(static_cast<double>(p[i].x) - q[i].x, gFuzzy5e10)) return false;
        if (!IsFuzzyZero(static_cast<double>(p[i].y) - q[i].y, gFuzzy5e10)) return false;
        if (p[i].flags != q[i].flags) return false;
    }
    return true;
}

bool SameStrokeDefinition(const StrkDefComp& a, const StrkDefComp& b) {
    if (StringCompareNoCase(a.GetName(), b.GetName()) != 0) return false;
    if (!(a.frameTransform.IsIdentity() && b.frameTransform.IsIdentity()) && !a.frameTransform.Equals(b.frameTransform))
        return false;
    if (!IsFuzzyZero(static_cast<double>(a.aspect) - b.aspect, gFuzzy5e10)) return false;
    if (!IsFuzzyZero(static_cast<double>(a.width) - b.width, gFuzzy5e10)) return false;
    const GroupComp* artA = a.Art();
    const GroupComp* artB = b.Art();
    // Two definitions without art count as the same; if just one has art they differ.
    if (!artA || !artB) return !artA && !artB;
    GraphComp* p = artA->firstChild;
    GraphComp* q = artB->firstChild;
    for (; p && q; p = p->next, q = q->next)
        if (!SameArtComponent(*p, *q)) return false;
    // Both chains must end together; otherwise one has components the other lacks, even if the
    // shared beginning matches.
    return p == nullptr && q == nullptr;
}

// Corners may come in either order. Touching edges count as overlap: 0 to 10 and 10 to 20 meet at
// 10 and give true.
bool RectsOverlap(float ax0, float ay0, float ax1, float ay1, float bx0, float by0, float bx1, float by1) {
    if (ax0 > ax1) std::swap(ax0, ax1);
    if (ay0 > ay1) std::swap(ay0, ay1);
    if (bx0 > bx1) std::swap(bx0, bx1);
    if (by0 > by1) std::swap(by0, by1);
    return ax0 <= bx1 && bx0 <= ax1 && ay0 <= by1 && by0 <= ay1;
}
