#include "drawing/model/clone.h"

#include <algorithm>
#include <utility>

#include "drawing/geom/view_mapping.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/path_comp.h"
#include "drawing/seams.h"

namespace {

// What the master borrows from the clone for one operation.
enum class Lend {
    kState,  // attributes, flags, id, bounds and tag count
    kLook,   // attributes and bounds (drawing)
    kFrame,  // bounds only (conversion)
};

// The spare record that keeps the master's own state while it is dressed.
struct SpareRecord final : GraphComp {
    SpareRecord() : GraphComp(0, nullptr) {}
};

// Dresses the master as the clone: the transform handles are exchanged, so
// each stays with one owner, and the master's own attributes wait in the
// spare record as a snapshot. The destructor undresses it, so a raise inside
// the master's operation leaves it as it was. The master keeps its own type
// code while dressed (the clone's attributes carry the clone's code, under
// which the master would not know itself); a path's stroked bit follows the
// borrowed attributes.
class Dressing {
public:
    Dressing(GraphComp& clone, GraphComp& master, Lend lend) : clone_(clone), master_(master), lend_(lend) {
        const std::uint16_t code = master.TypeCode();
        std::swap(master_.transform, clone_.transform);
        savedBounds_ = master_.bounds;
        switch (lend_) {
            case Lend::kState:
                master_.BorrowAppearance(clone_, &spare_);
                break;
            case Lend::kLook:
                master_.attr.SwapWithSnapshot(clone_.attr, spare_.attr);
                master_.bounds = clone_.bounds;
                break;
            case Lend::kFrame:
                master_.bounds = clone_.bounds;
                break;
        }
        master_.SetTypeCode(code);
    }
    ~Dressing() {
        switch (lend_) {
            case Lend::kState:
                master_.RestoreAppearance(spare_);
                break;
            case Lend::kLook:
                master_.attr.TakeFromSnapshot(spare_.attr);
                master_.bounds = savedBounds_;
                break;
            case Lend::kFrame:
                master_.bounds = savedBounds_;
                break;
        }
        std::swap(master_.transform, clone_.transform);
    }
    Dressing(const Dressing&) = delete;
    Dressing& operator=(const Dressing&) = delete;

private:
    GraphComp& clone_;
    GraphComp& master_;
    Lend lend_;
    SpareRecord spare_;
    FloatBounds savedBounds_;
};

}  // namespace

Clone::Clone(GraphComp* component) : GraphComp(comptype::kClone, nullptr) {
    attr.typeCode = comptype::kClone;
    if (!component) return;
    GraphComp* master = comptype::IsClone(component->TypeCode()) ? component->GetMaster() : component;
    transform.CopyFrom(component->transform);
    attr.Assign(component->attr);
    attr.typeCode = comptype::kClone;
    master_ = master;
    if (master_) {
        nextDependent_ = master_->firstDependent;
        master_->firstDependent = this;
    }
}

bool Clone::SetMaster(GraphComp* master) {
    master_ = master;
    return true;
}

bool Clone::SetNextDependent(GraphComp* dependent) {
    nextDependent_ = dependent;
    return true;
}

bool Clone::CrossesSegment(FloatPoint p, FloatPoint q) {
    if (!master_) return false;
    Dressing dressed(*this, *master_, Lend::kState);
    return master_->CrossesSegment(p, q);
}

std::uint32_t Clone::HitTest(ViewTransform* view, std::int32_t x, std::int32_t y, std::uint32_t mode, PathHit* out) {
    if (!master_) return 0;
    Dressing dressed(*this, *master_, Lend::kState);
    return master_->HitTest(view, x, y, mode, out);
}

void Clone::ComputeBounds() {
    if (master_) {
        Dressing dressed(*this, *master_, Lend::kState);
        master_->ComputeBounds();
        bounds = master_->bounds;
    } else {
        bounds = FloatBounds{};
    }
    flags |= kBoundsValid;
}

void Clone::GetBounds(FloatPoint& min, FloatPoint& max, int) {
    if (!master_) {
        min = FloatPoint{};
        max = FloatPoint{};
        return;
    }
    bool valid = false;
    {
        Dressing dressed(*this, *master_, Lend::kState);
        master_->GetBounds(min, max, 0);
        bounds = master_->bounds;
        valid = master_->BoundsValid();
    }
    if (valid) flags |= kBoundsValid;
}

void Clone::InvalidateBounds() {
    flags &= ~kBoundsValid;
    if (MapDefn* mapping = attr.RawMapping()) {
        mapping->ClearCache();
        mapping->dirty = 1;
    }
}

bool Clone::NodesInRect(DevicePoint a, DevicePoint b, bool, ViewTransform* view) {
    if (!master_ || !view) return false;
    if (!BoundsValid() || !master_->BoundsValid()) ComputeBounds();
    const FloatPoint corners[4] = {{bounds.minX, bounds.minY},
                                   {bounds.maxX, bounds.minY},
                                   {bounds.maxX, bounds.maxY},
                                   {bounds.minX, bounds.maxY}};
    DevicePoint d = DocumentToDevice(*view, corners[0]);
    std::int32_t minX = d.x, maxX = d.x, minY = d.y, maxY = d.y;
    for (int i = 1; i < 4; ++i) {
        d = DocumentToDevice(*view, corners[i]);
        minX = std::min(minX, d.x);
        maxX = std::max(maxX, d.x);
        minY = std::min(minY, d.y);
        maxY = std::max(maxY, d.y);
    }
    return minX >= a.x && maxX <= b.x && maxY <= a.y && minY >= b.y;
}

std::int32_t Clone::DrawComp(ViewTransform* view, std::int32_t left, std::int32_t top, std::int32_t right,
                             std::int32_t bottom, std::uint32_t drawFlags, const DeviceRect* second, std::int32_t) {
    if (!master_) return -1;
    if (!BoundsValid() || !master_->BoundsValid()) ComputeBounds();
    Dressing dressed(*this, *master_, Lend::kLook);
    master_->DrawComp(view, left, top, right, bottom, drawFlags, second, -1);
    return -1;
}

void Clone::SwapContents(GraphComp& other) {
    if (&other == this) return;
    GraphComp::SwapContents(other);
    auto& clone = static_cast<Clone&>(other);
    std::swap(nextDependent_, clone.nextDependent_);
    std::swap(master_, clone.master_);
}

std::unique_ptr<GraphComp> Clone::Duplicate(double offset) const {
    auto copy = std::make_unique<Clone>(master_);
    copy->transform.CopyFrom(transform);
    copy->transform.Translate(static_cast<float>(offset), static_cast<float>(offset));
    return copy;
}

std::unique_ptr<PathComp> Clone::CvtPathComp() const {
    if (!master_) return nullptr;
    // Converting is a question to the clone, yet it needs the bounds the
    // master computes under the clone's state.
    auto& self = const_cast<Clone&>(*this);
    if (!BoundsValid() || !master_->BoundsValid()) self.ComputeBounds();
    std::unique_ptr<PathComp> path;
    {
        Dressing dressed(self, *master_, Lend::kFrame);
        path = master_->CvtPathComp();
    }
    if (!path) return nullptr;
    const std::uint16_t code = path->TypeCode();
    path->attr.Assign(attr);
    path->SetTypeCode(code);
    path->firstDependent = nullptr;
    return path;
}

bool Clone::FollowMaster(ViewTransform* view, int change) {
    if (change != 2) return true;
    if (view) seam::InvalidateArea(view, DocBoxToDevice(*view, FloatPoint{bounds.minX, bounds.minY},
                                                       FloatPoint{bounds.maxX, bounds.maxY}, nullptr),
                                   true);
    InvalidateBounds();
    ComputeBounds();
    if (view) seam::InvalidateArea(view, GetDeviceBounds(view), true);
    return true;
}
