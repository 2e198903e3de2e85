#include "drawing/model/clone.h"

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

std::unique_ptr<GraphComp> Clone::Duplicate(double offset) const {
    auto copy = std::make_unique<Clone>(master_);
    copy->transform.CopyFrom(transform);
    copy->transform.Translate(static_cast<float>(offset), static_cast<float>(offset));
    return copy;
}

bool Clone::FollowMaster(ViewTransform*, int change) {
    if (change == 2) InvalidateBounds();
    return true;
}
