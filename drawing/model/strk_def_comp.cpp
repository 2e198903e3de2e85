/*
 * Implements a rectangle that holds the art of a stroke together with its name and file name. art_
 * is a raw pointer this object owns: SetArt, DeleteArt, the copy constructor, the swaps and the
 * destructor share that duty. ComputeBounds may delete the art when it can be reloaded, so art_
 * can be null afterwards and pointers into the art must not be kept across the call. A full swap
 * takes two steps in a fixed order, SwapFields and then SwapBasePartsLeftBySwapFields.
 */
#include "drawing/model/strk_def_comp.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

#include "core/rstring.h"
#include "core/failure_frames.h"
#include "core/memory_manager.h"
#include "core/memory_stream.h"
#include "core/saturate.h"
#include "drawing/geom/fuzzy_zero.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/pat_def.h"
#include "drawing/seams.h"
#include "drawing/geom/view_mapping.h"
#include "strokes/stroke_engine.h"

namespace seam {
ReloadStrokeArtFn ReloadStrokeArtSlot = nullptr;
}  // namespace seam

namespace {

// The stroke engine bounds every stroked path through its seam from program
// start; installed here, with the definitions every stroke needs.
[[maybe_unused]] const bool gStrokeEngineInstalled = InstallStrokeEngine();

// In the box's own units, because HitTest compares after taking the point back through the
// transform.
constexpr float kHitTolerance = 3.0f;


}  // namespace

StrkDefComp::StrkDefComp(float ax, float ay, float bx, float by, GraphComp* artChain, const GraphAttr* attributes,
                         const TransformHandle* t)
    : RectComp(ax, ay, bx, by, attributes, t) {
    attr.typeCode = comptype::kStrokeDef;
    if (artChain) art_ = new GroupComp(artChain, nullptr, nullptr, false);
}

// Starts as an empty box at the origin with the header's attributes, whose type code is then
// overwritten.
StrkDefComp::StrkDefComp(const GraphAttr& header) : RectComp(0, 0, 0, 0, &header, nullptr) {
    attr.typeCode = comptype::kStrokeDef;
}

StrkDefComp::StrkDefComp(const StrkDefComp& other)
    : RectComp(other),
      mode(other.mode),
      reservedWord(other.reservedWord),
      aspect(other.aspect),
      aspectAsRead(other.aspectAsRead),
      parameter(other.parameter),
      width(other.width),
      unusedWord(other.unusedWord),
      hashFlag(other.hashFlag) {
    owner = other.owner;
    markFlags = other.markFlags & kWrittenMark;
    frameTransform.CopyFrom(other.frameTransform);
    // A text that cannot be copied leaves the copy without it; no failure
    // reaches the caller.
    bool ok = true;
    name_ = CopyCText(other.name_.get(), ok);
    fileName_ = CopyCText(other.fileName_.get(), ok);
    if (other.art_) {
        // A deep copy, since both objects delete their art. The cast relies on a group duplicating
        // itself as a group.
        std::unique_ptr<GraphComp> copy = other.art_->Duplicate(0.0);
        art_ = static_cast<GroupComp*>(copy.release());
    }
}

StrkDefComp::~StrkDefComp() { DeleteArt(); }

std::unique_ptr<NamedDef> StrkDefComp::Clone() const { return CloneShared(*this); }

// Compares addresses, so a component whose stroke uses an equal but separate definition is no
// user.
bool StrkDefComp::IsUsedBy(const GraphComp& component) const {
    const MapDefn* mapping = component.attr.StrokeMapping();
    return mapping && mapping->strokeDef == this;
}

void StrkDefComp::UpdateUser(ViewTransform* view, GraphComp& component) {
    NamedDef::UpdateUserInvalidating(view, component);
}

void StrkDefComp::DeleteArt() {
    delete art_;
    art_ = nullptr;
}

void StrkDefComp::SetArt(GroupComp* art) {
    // Setting the group already held must do nothing, or DeleteArt would free it just before it is
    // stored.
    if (art == art_) return;
    DeleteArt();
    art_ = art;
}

void StrkDefComp::SetName(const char* name) {
    bool ok = true;
    // The copy is made before the old text goes, so a failed copy leaves the name as it was, and
    // name may point into the current text.
    std::unique_ptr<char[]> copy = CopyCText(name, ok);
    if (ok) name_ = std::move(copy);
}

void StrkDefComp::SetFileName(const char* fileName) {
    bool ok = true;
    std::unique_ptr<char[]> copy = CopyCText(fileName, ok);
    if (ok) fileName_ = std::move(copy);
}

void StrkDefComp::ComputeBounds() {
    RectComp::ComputeBounds();
    // The art of a named definition is rebuilt from its stroke file; without
    // a file, or nothing to reload it, it would be gone for good.
    if (name_ && fileName_ && seam::ReloadStrokeArtSlot) DeleteArt();
}

std::uint32_t StrkDefComp::HitTest(ViewTransform* view, std::int32_t x, std::int32_t y, std::uint32_t hitMode,
                                   PathHit*) {
    if (!(hitMode & 1) || !view) return 0;
    const FloatPoint p = DeviceToObject(*view, transform, DevicePoint16{ClampTo16(x), ClampTo16(y)});
    // The reader keeps the corners as written; the rules want them ordered.
    const float left = std::min(x0, x1), right = std::max(x0, x1);
    const float bottom = std::min(y0, y1), top = std::max(y0, y1);
    const float t = kHitTolerance;
    // For a box from (0, 0) to (100, 40), middleY is 20, quarterX 25, threeQuarterX 75 and
    // quarterY 30. The mark is therefore hit along y 20 between x 25 and 75, and along x 25
    // between y 20 and 30.
    const float middleY = (bottom + top) / 2.0f;
    const float quarterX = 0.75f * left + 0.25f * right;
    const float threeQuarterX = 0.25f * left + 0.75f * right;
    const float quarterY = 0.25f * bottom + 0.75f * top;
    const bool insideX = left < p.x && p.x < right;
    const bool insideY = bottom < p.y && p.y < top;
    // Near a corner but outside both spans there is no hit: (-1, -1) is close to two edge lines,
    // yet insideX and insideY are both false.
    if ((std::fabs(p.x - left) < t || std::fabs(p.x - right) < t) && insideY) return 1;
    if ((std::fabs(p.y - bottom) < t || std::fabs(p.y - top) < t) && insideX) return 1;
    if (std::fabs(p.y - middleY) < t && quarterX < p.x && p.x < threeQuarterX) return 1;
    if (std::fabs(p.x - quarterX) < t && middleY < p.y && p.y < quarterY) return 1;
    return 0;
}

// SwapFields exchanges the definition's parts and the box's; the rest of the
// base part (flags but the bounds bit, id, dependents) follows here.
void StrkDefComp::SwapContents(GraphComp& other) {
    if (&other == this) return;
    auto& definition = static_cast<StrkDefComp&>(other);
    SwapFields(definition);
    SwapBasePartsLeftBySwapFields(definition);
}

void StrkDefComp::SwapBasePartsLeftBySwapFields(StrkDefComp& other) {
    // SwapFields has already exchanged the bounds bit along with the bounds. Swapping the whole
    // flag word would send it back, so both values are saved and put in again: if the bit is clear
    // here and set in other, that still holds afterwards.
    const std::uint16_t boundsBit = kBoundsValid;
    const std::uint16_t mine = flags & boundsBit, theirs = other.flags & boundsBit;
    std::swap(flags, other.flags);
    flags = static_cast<std::uint16_t>((flags & ~boundsBit) | mine);
    other.flags = static_cast<std::uint16_t>((other.flags & ~boundsBit) | theirs);
    std::swap(firstDependent, other.firstDependent);
    std::swap(id, other.id);
}

std::unique_ptr<GraphComp> StrkDefComp::Duplicate(double offset) const {
    auto copy = std::make_unique<StrkDefComp>(*this);
    // A practically zero offset skips Translate, so the copy keeps exactly the transform of the
    // original.
    if (!IsFuzzyZero(offset, gFuzzy3e9))
        copy->transform.Translate(static_cast<float>(offset), static_cast<float>(offset));
    return copy;
}

void StrkDefComp::DebugPrint() {
    if (art_) {
        art_->DebugPrint();
        return;
    }
    AlertMsg("`%s': No paths defined yet", name_ ? name_.get() : "");
}

bool StrkDefComp::SameDefinition(const StrkDefComp& other) const { return SameStrokeDefinition(*this, other); }

// Exchanges what the definition contains but not which component it is: id, firstDependent and the
// flags other than the bounds bit stay with their objects.
void StrkDefComp::SwapFields(StrkDefComp& other) {
    if (&other == this) return;
    std::swap(x0, other.x0);
    std::swap(y0, other.y0);
    std::swap(x1, other.x1);
    std::swap(y1, other.y1);
    std::swap(corners, other.corners);
    std::swap(bounds, other.bounds);
    std::swap(tagCount, other.tagCount);
    const std::uint16_t boundsBit = kBoundsValid;
    const std::uint16_t mine = flags & boundsBit, theirs = other.flags & boundsBit;
    flags = static_cast<std::uint16_t>((flags & ~boundsBit) | theirs);
    other.flags = static_cast<std::uint16_t>((other.flags & ~boundsBit) | mine);
    std::swap(transform, other.transform);
    // Deep copies each way: the records own their parts.
    GraphAttr held(attr);
    attr.Assign(other.attr);
    other.attr.Assign(held);
    std::swap(owner, other.owner);
    std::swap(markFlags, other.markFlags);
    std::swap(frameTransform, other.frameTransform);
    std::swap(parameterTable, other.parameterTable);
    std::swap(parameterCount, other.parameterCount);
    std::swap(parameterAux, other.parameterAux);
    std::swap(mode, other.mode);
    std::swap(reservedWord, other.reservedWord);
    std::swap(aspect, other.aspect);
    std::swap(aspectAsRead, other.aspectAsRead);
    std::swap(parameter, other.parameter);
    std::swap(width, other.width);
    std::swap(unusedWord, other.unusedWord);
    std::swap(hashFlag, other.hashFlag);
    std::swap(fileName_, other.fileName_);
    std::swap(name_, other.name_);
    // Exchanging the pointers moves ownership both ways, so no art is copied or deleted.
    std::swap(art_, other.art_);
}
