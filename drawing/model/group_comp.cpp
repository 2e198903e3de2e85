#include "drawing/model/group_comp.h"

#include <utility>
#include <cmath>
#include <cstring>
#include <new>

#include "drawing/model/clone.h"
#include "drawing/model/comp_list.h"
#include "drawing/model/path_comp.h"
#include "drawing/seams.h"
#include "drawing/geom/view_mapping.h"

namespace {

// Deletes a chain being built unless it was handed over.
struct ChainGuard {
    GraphComp* first = nullptr;
    GraphComp* last = nullptr;
    ~ChainGuard() { DeleteCompChain(first); }
    void Append(std::unique_ptr<GraphComp> c) {
        GraphComp* raw = c.release();
        raw->next = nullptr;
        raw->prev = last;
        if (last)
            last->next = raw;
        else
            first = raw;
        last = raw;
    }
    GraphComp* Release() { return std::exchange(first, nullptr); }
};

// A group of kind G over a new chain of children. The chain has an owner
// until the group holds it: a group that cannot be made (its allocation or
// its attributes failing) leaves no child behind.
template <class G>
std::unique_ptr<G> GroupOver(GraphComp* children, const GraphAttr* attributes, const TransformHandle* t,
                             bool deselect) {
    ChainGuard owner;
    owner.first = children;
    auto group = std::make_unique<G>(children, attributes, t, deselect);
    owner.Release();
    return group;
}

// The stroke angle of mixed attributes: half a turn.
constexpr std::uint16_t kHalfTurn = 32768;

GraphAttr MixedAttributes() {
    GraphAttr attributes;
    attributes.SetFillKind(GraphAttr::kFillOther);
    attributes.SetStrokeKind(GraphAttr::kStrokeOther);
    attributes.strokeWidth = -1.0f;
    attributes.strokeAngle = kHalfTurn;
    return attributes;
}

}  // namespace

GraphComp** ChildSlot(GraphComp* component) {
    auto* group = dynamic_cast<GroupComp*>(component);
    return group ? &group->firstChild : nullptr;
}

GroupComp::GroupComp(GraphComp* children, const GraphAttr* attributes, const TransformHandle* t, bool deselect)
    : GraphComp(comptype::kGroup, nullptr) {
    if (attributes) {
        attr.Assign(*attributes);
        attr.SetStroke(nullptr);
    } else {
        attr.Assign(MixedAttributes());
    }
    attr.typeCode = comptype::kGroup;
    if (t) transform.CopyFrom(*t);
    firstChild = children;
    if (firstChild) firstChild->prev = nullptr;
    flags |= kSelected;
    Select(true);
    if (deselect) Select(false);
}

GroupComp::~GroupComp() { DeleteCompChain(&firstChild); }

void GroupComp::SetName(const char* name) {
    if (!name) {
        name_.reset();
        return;
    }
    const std::size_t n = std::strlen(name);
    char* copy = new (std::nothrow) char[n + 1];
    if (!copy) return;
    std::memcpy(copy, name, n + 1);
    name_.reset(copy);
}

GraphComp* GroupComp::TakeChildren(GraphComp** last) {
    GraphComp* lastChild = nullptr;
    for (GraphComp* c = firstChild; c; c = c->next) {
        c->Select(true);
        lastChild = c;
    }
    if (last) *last = lastChild;
    return std::exchange(firstChild, nullptr);
}

bool GroupComp::AllSelected() const {
    for (GraphComp* c = firstChild; c; c = c->next) {
        if (auto* group = dynamic_cast<GroupComp*>(c); group && comptype::IsGroupFamily(c->TypeCode())) {
            if (!group->AllSelected()) return false;
        } else if (!(c->flags & kSelected)) {
            return false;
        }
    }
    return true;
}

GraphComp* GroupComp::FirstLeaf() const {
    GraphComp* c = firstChild;
    while (c && comptype::IsGroupFamily(c->TypeCode())) {
        auto* group = static_cast<GroupComp*>(c);
        if (!group->firstChild) return c;
        c = group->firstChild;
    }
    return c;
}

GraphComp* GroupComp::NextLeaf(GraphComp* leaf) const {
    // The path from this group down to the leaf's chain.
    CompIter it;
    bool found = false;
    GraphComp* following = nullptr;
    for (GraphComp* c = it.First(firstChild, 1); c; c = it.Next()) {
        if (found) {
            following = c;
            break;
        }
        if (c == leaf) found = true;
    }
    if (!found) return nullptr;
    return following ? following : leaf;
}

void GroupComp::Translate(ViewTransform* view, float dx, float dy) {
    for (GraphComp* c = firstChild; c; c = c->next) {
        seam::RecordUndo(view, 4, c, nullptr, nullptr);
        c->transform.Translate(dx, dy);
    }
}

int GroupComp::IsSelected() const {
    bool any = false, all = true;
    for (GraphComp* c = firstChild; c; c = c->next) {
        const int s = c->IsSelected();
        if (s != 0) any = true;
        if (s != 1) all = false;
    }
    if (!any) return 0;
    return all ? 1 : 2;
}

void GroupComp::Select(bool on) { SelectChainDeep(firstChild, on); }

std::size_t GroupComp::Size() const { return sizeof(GroupComp); }

bool GroupComp::RefreshColor(ViewTransform* view, const PaintColor& color) {
    bool changed = false;
    for (GraphComp* c = firstChild; c; c = c->next) changed = c->RefreshColor(view, color) || changed;
    return changed;
}

bool GroupComp::InsideRect(GraphComp& other) {
    for (GraphComp* c = firstChild; c; c = c->next)
        if (!c->InsideRect(other)) return false;
    return true;
}

bool GroupComp::CrossesPolyline(const FloatPoint* points, std::int32_t count) {
    for (GraphComp* c = firstChild; c; c = c->next)
        if (c->CrossesPolyline(points, count)) return true;
    return false;
}

void GroupComp::TagAllNodes(int option) {
    std::uint32_t sum = 0;
    for (GraphComp* c = firstChild; c; c = c->next) {
        c->TagAllNodes(option);
        sum += c->tagCount;
    }
    tagCount = static_cast<std::uint16_t>(sum);
}

void GroupComp::UntagAllNodes(int option) {
    tagCount = 0;
    for (GraphComp* c = firstChild; c; c = c->next) c->UntagAllNodes(option);
}

void GroupComp::CountTagNodes() {
    std::uint32_t sum = 0;
    for (GraphComp* c = firstChild; c; c = c->next) {
        c->CountTagNodes();
        sum += c->tagCount;
    }
    tagCount = static_cast<std::uint16_t>(sum);
}

void GroupComp::InvalidateBounds() {
    for (GraphComp* c = firstChild; c; c = c->next) c->InvalidateBounds();
    flags &= ~kBoundsValid;
}

void GroupComp::ComputeBounds() {
    if (!firstChild) {
        bounds = FloatBounds{};
        flags &= ~kBoundsValid;
        return;
    }
    FloatPoint min{99999.9f, 99999.9f}, max{-99999.9f, -99999.9f};
    for (GraphComp* c = firstChild; c; c = c->next) {
        if (!c->BoundsValid()) c->ComputeBounds();
        ExtendBounds(min, max, FloatPoint{c->bounds.minX, c->bounds.minY});
        ExtendBounds(min, max, FloatPoint{c->bounds.maxX, c->bounds.maxY});
    }
    bounds = FloatBounds{min.x, min.y, max.x, max.y};
    flags |= kBoundsValid;
}

void GroupComp::GetBounds(FloatPoint& min, FloatPoint& max, int option) {
    if (!firstChild) {
        min = FloatPoint{};
        max = FloatPoint{};
        return;
    }
    min = FloatPoint{99999.9f, 99999.9f};
    max = FloatPoint{-99999.9f, -99999.9f};
    for (GraphComp* c = firstChild; c; c = c->next) {
        FloatPoint cmin, cmax;
        c->GetBounds(cmin, cmax, option);
        ExtendBounds(min, max, cmin);
        ExtendBounds(min, max, cmax);
    }
}

std::uint32_t GroupComp::HitTest(ViewTransform* view, std::int32_t x, std::int32_t y, std::uint32_t mode, PathHit*) {
    if (!firstChild || !view) return 0;
    if (!BoundsValid()) ComputeBounds();
    auto clamp16 = [](std::int32_t v) {
        return static_cast<std::int16_t>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v));
    };
    const FloatPoint p = DeviceToObject(*view, transform, DevicePoint16{clamp16(x), clamp16(y)});
    if (p.x < bounds.minX || p.x > bounds.maxX || p.y < bounds.minY || p.y > bounds.maxY) return 0;
    for (GraphComp* c = firstChild; c; c = c->next)
        if (c->HitTest(view, x, y, mode & 1, nullptr)) return 1;
    return 0;
}

GraphComp* GroupComp::DuplicateChildren() const {
    ChainGuard chain;
    for (GraphComp* c = firstChild; c; c = c->next)
        if (std::unique_ptr<GraphComp> copy = c->Duplicate(0.0)) chain.Append(std::move(copy));
    return chain.Release();
}

void GroupComp::FinishDuplicate(const GroupComp& source, double offset) {
    transform.CopyFrom(source.transform);
    transform.Translate(static_cast<float>(offset), static_cast<float>(offset));
    SetName(source.GetName());
    id = source.id;
}

// The children go with the contents: each chain keeps one holder.
void GroupComp::SwapContents(GraphComp& other) {
    if (&other == this) return;
    GraphComp::SwapContents(other);
    auto& group = static_cast<GroupComp&>(other);
    std::swap(firstChild, group.firstChild);
    std::swap(name_, group.name_);
}

std::unique_ptr<GraphComp> GroupComp::Duplicate(double offset) const {
    auto copy = GroupOver<GroupComp>(DuplicateChildren(), &attr, nullptr, true);
    copy->FinishDuplicate(*this, offset);
    return copy;
}

std::unique_ptr<PathComp> GroupComp::CvtPathComp() const { return nullptr; }

GraphComp* GroupComp::CloneChildren() const {
    ChainGuard chain;
    for (GraphComp* c = firstChild; c; c = c->next) {
        auto* group = comptype::IsGroupFamily(c->TypeCode()) ? dynamic_cast<GroupComp*>(c) : nullptr;
        if (group)
            chain.Append(group->MakeCloneGroup());
        else
            chain.Append(std::make_unique<Clone>(c));
    }
    return chain.Release();
}

std::unique_ptr<GroupComp> GroupComp::MakeCloneGroup() const {
    auto copy = GroupOver<GroupComp>(CloneChildren(), &attr, &transform, false);
    copy->id = id;
    return copy;
}

std::unique_ptr<GroupComp> GroupEffect::MakeCloneGroup() const {
    auto copy = GroupOver<GroupEffect>(CloneChildren(), &attr, &transform, false);
    copy->id = id;
    return copy;
}

void GroupComp::PushAttributesToChildren() {}

void Layer::PushAttributesToChildren() {
    const bool width = !std::signbit(attr.strokeWidth);
    const bool angle = attr.strokeAngle != kHalfTurn;
    const bool fill = attr.FillKind() == GraphAttr::kFillColor && attr.FillColorRef() <= 0xFFFFFFu;
    const bool stroke = attr.StrokeKind() == GraphAttr::kStrokeColor && attr.StrokeColorRef() <= 0xFFFFFFu;
    for (GraphComp* c = firstChild; c; c = c->next) {
        if (width) c->attr.strokeWidth = attr.strokeWidth;
        if (angle) c->attr.strokeAngle = attr.strokeAngle;
        if (fill) c->attr.SetFillColor(attr.fill.color);
        if (stroke) c->attr.SetStrokeColor(attr.stroke.color);
        c->InvalidateBounds();
    }
    // Given away: the layer holds the mixed attributes again, so a second
    // push changes nothing.
    const std::uint16_t code = attr.typeCode;
    attr.Assign(MixedAttributes());
    attr.typeCode = code;
}

Layer::Layer(GraphComp* children, const GraphAttr* attributes, const TransformHandle* t, bool deselect)
    : GroupComp(children, attributes, t, deselect) {
    attr.typeCode = comptype::kLayer;
}

int Layer::IsSelected() const { return GroupComp::IsSelected() != 0 ? 2 : 0; }

std::size_t Layer::Size() const { return sizeof(GroupComp); }

void Layer::SwapContents(GraphComp& other) {
    if (&other == this) return;
    GroupComp::SwapContents(other);
    auto& layer = static_cast<Layer&>(other);
    std::swap(editable, layer.editable);
    std::swap(visible, layer.visible);
    std::swap(reserved, layer.reserved);
    std::swap(highlightColor, layer.highlightColor);
    std::swap(displayMode, layer.displayMode);
}

std::unique_ptr<GraphComp> Layer::Duplicate(double) const {
    auto copy = GroupOver<Layer>(DuplicateChildren(), nullptr, nullptr, true);
    copy->SetName(GetName());
    copy->id = id;
    return copy;
}

GroupEffect::GroupEffect(GraphComp* children, const GraphAttr* attributes, const TransformHandle* t, bool deselect)
    : GroupComp(children, attributes, t, deselect) {
    attr.typeCode = comptype::kGroupEffect;
}

std::unique_ptr<GraphComp> GroupEffect::Duplicate(double offset) const {
    auto copy = GroupOver<GroupEffect>(DuplicateChildren(), &attr, nullptr, true);
    copy->FinishDuplicate(*this, offset);
    return copy;
}
