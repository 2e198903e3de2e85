// Clone: a component that shows its master under its own transform and
// attributes. Clones of a master form its dependent chain; a clone of a
// clone is a clone of the same master. Drawing and geometry come with the
// port layer.
#pragma once

#include <memory>

#include "drawing/model/graph_comp.h"

class Clone : public GraphComp {
public:
    // With nil: no master and nothing else set. Otherwise copies of the
    // component's transform and attributes; the master is the component (or
    // its master when it is a clone), and the clone heads its chain.
    explicit Clone(GraphComp* component);

    std::size_t Size() const override { return sizeof(Clone); }
    GraphComp* GetMaster() const override { return master_; }
    GraphComp* NextDependent() const override { return nextDependent_; }
    bool SetMaster(GraphComp* master) override;
    bool SetNextDependent(GraphComp* dependent) override;
    // A new clone of the same master, its transform this one's moved by
    // (offset, offset).
    std::unique_ptr<GraphComp> Duplicate(double offset) const override;

protected:
    bool FollowMaster(ViewTransform* view, int change) override;

private:
    GraphComp* nextDependent_ = nullptr;
    GraphComp* master_ = nullptr;
};
